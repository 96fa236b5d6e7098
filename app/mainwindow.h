#pragma once

#include <QMainWindow>
#include <QSettings>

#include <memory>

class QAction;
class QMenu;

namespace Ui {
class MainWindow;
}

// The tool's working window. Built after the variant choice, for the number of
// output channels fixed there.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The number of output channels this window was built for.
    int outputChannelCount() const { return m_channelCount; }
    QMenu *settingsMenu() const { return m_settingsMenu; }
    QAction *darkModeAction() const { return m_darkModeAction; }

    // Where the settings menu opens: right edges aligned, top 2 pixels above
    // the bottom of the button (both in global coordinates).
    static QPoint settingsMenuPosition(const QRect &buttonRect, int menuWidth);

public slots:
    void reloadStyle();
    void reloadStyleblue();
    void changestyle(bool bw);

    void on_settingsButton_clicked();

private:
    void buildSettingsMenu();
    void addThemeShortcuts();
    void applyStoredTheme();

    std::unique_ptr<Ui::MainWindow> ui;
    QMenu *m_settingsMenu;
    QAction *m_darkModeAction = nullptr;
    const int m_channelCount;
    QSettings m_settings;
};

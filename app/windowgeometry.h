#pragma once

#include <QObject>
#include <QString>

class QSettings;
class QWidget;

// Remembers a window's size and position in the settings store: restores
// them at once and stores them when the window is closed.
class WindowGeometry : public QObject
{
    Q_OBJECT

public:
    WindowGeometry(QWidget *window, QSettings *settings, const QString &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QSettings *m_settings;
    const QString m_key;
};

#pragma once

#include "app/presetfiledialogs.h"
#include "app/serverchoice.h"
#include "device/devicesequencer.h"
#include "params/buildcontext.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QSettings>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class AboutDialog;
class ChannelControl;
class DacTabs;
class DeviceChooser;
class DeviceLink;
class DeviceSequencer;
class DeviceSession;
class FilterEditors;
class LazyTabPages;
class OutputsPage;
class ParamHub;
class ParamTree;
class ParamTreeDialog;
class PluginChoiceDialog;
class PluginFileWrite;
class PluginWritingProgress;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class RemotePage;
class RoutingPage;
class EditTools;
class ThemeSwitch;

namespace Ui {
class MainWindow;
} // namespace Ui

// The tool's working window. Built after the variant choice, for the number of
// output channels fixed there: it owns the parameter tree, the device session
// and the dialogs, and puts the pages (output and input strips, routing, the
// DAC and remote settings) under its tabs, each built when first shown.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Makes the link to the processor for the window's model, as a child of
    // `parent`. Without one the window takes the device on this machine.
    using LinkMaker = std::function<DeviceLink *(ParamTree *tree, ParamHub *hub, QObject *parent)>;

    explicit MainWindow(QWidget *parent = nullptr);
    explicit MainWindow(LinkMaker makeLink, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The number of output channels this window was built for.
    int outputChannelCount() const { return m_channelCount; }
    QMenu *settingsMenu() const { return m_settingsMenu; }
    QAction *darkModeAction() const { return m_darkModeAction; }
    QAction *readLevelsAction() const { return m_readLevelsAction; }
    QAction *forgetVariantAction() const { return m_forgetVariantAction; }
    // The same switch beside the strips.
    QCheckBox *readLevelsSwitch() const { return m_readLevelsSwitch; }

    ParamTree *paramTree() const { return m_paramTree.get(); }
    ParamHub *paramHub() const { return m_paramHub; }
    // Made on first use.
    ParamTreeDialog *paramTreeDialog();
    // The device on this machine; null while the window goes through a server.
    DeviceSession *session() const { return m_session; }
    // What the window talks to about the processor.
    DeviceLink *link() const { return m_link; }
    DeviceSequencer *sequencer() const;
    AboutDialog *aboutDialog() const { return m_aboutDialog; }
    DeviceChooser *deviceChooser() const { return m_deviceChooser; }
    PluginChoiceDialog *pluginChoiceDialog() const { return m_pluginChoiceDialog; }
    PluginFileWrite *pluginFileWrite() const { return m_pluginFileWrite; }
    // The crossover and equaliser editors, which the strips' buttons open.
    FilterEditors *filterEditors() const { return m_filterEditors; }
    ThemeSwitch *themeSwitch() const { return m_themeSwitch; }
    // Undo, A/B comparison and the Edit menu.
    EditTools *editTools() const { return m_editTools; }
    // Every output strip, made now if its tab was never shown.
    const QList<ChannelControl *> &outputStrips();
    // The outputs' rows in the routing grid and the subwoofer list; empty
    // until their tabs were shown.
    const QList<QLabel *> &routingLabels() const;
    const QList<QLabel *> &subwooferLabels() const;

    // Where the settings menu opens: right edges aligned, top 2 pixels above
    // the bottom of the button (both in global coordinates).
    static QPoint settingsMenuPosition(const QRect &buttonRect, int menuWidth);

    // A modal message box over this window; returns when it is closed.
    void showMessage(const QString &text);
    // Shows the messages of showMessage instead of a box (tests).
    void setMessagePresenter(std::function<void(const QString &)> present)
    {
        m_presentMessage = std::move(present);
    }
    // Answers askYesNo instead of a box (tests).
    void setQuestionPresenter(std::function<bool(const QString &)> ask)
    {
        m_askQuestion = std::move(ask);
    }
    // Answers offerReboot instead of a box (tests): true for "Reboot now".
    void setRebootOfferPresenter(std::function<bool(const QString &)> offer)
    {
        m_offerReboot = std::move(offer);
    }
    // The question before the bootloader is started: what it does and how
    // the processor comes back from it.
    static QString bootloaderQuestionText();
    // The file dialogs of Save and Load (tests answer without a window).
    struct PresetFileQuestions
    {
        PresetFileQuestion save = saveFileQuestion();
        PresetFileQuestion open = openFileQuestion();
    };
    void setPresetFileQuestions(PresetFileQuestions questions)
    {
        m_presetFileQuestions = std::move(questions);
    }
    // A Yes/No question; true only for Yes.
    bool askYesNo(const QString &text);
    // A message with OK and "Reboot now"; true for "Reboot now".
    bool offerReboot(const QString &text);

    // Replaces the "Connect to a server" dialog (tests).
    void setServerQuestion(std::function<std::optional<ServerChoice>(const ServerChoice &)> ask)
    {
        m_askServer = std::move(ask);
    }

signals:
    void connectionStatusChanged(bool connected);
    // Another server (or none) was chosen and remembered: the window is to
    // be built again on it.
    void serverChosen();

public slots:
    void onChannelLabelChanged(int channelIndex, const QString &text);
    void on_saveButton_clicked();
    void on_loadButton_clicked();
    void on_settingsButton_clicked();
    void on_actionRead_All_triggered();
    // The connection indicator: probes at once, or reads everything again.
    void on_connectButton_clicked();
    // The form's "Generate Plugin" action sits in no menu; nothing to do.
    void on_actionGenerate_Plugin_triggered() { }
    void onActionRebootTriggered(bool checked);
    void onActionRunBootloaderTriggered(bool checked);
    void onActionAboutTriggered(bool checked);

protected:
    void showEvent(QShowEvent *event) override;
    // A press that no control took (a label, the space between strips) takes
    // the keyboard focus away, so that keys go to the window again.
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Whether the keyboard focus is in a field that takes typed text.
    void buildSettingsMenu();
    void addPages();
    void addMuteKeys();
    // A new output strip joins the others' group, and adoptStrip.
    void adoptOutputStrip(ChannelControl *strip);
    // A new strip follows the level reading, and its filter buttons open
    // the editors.
    void adoptStrip(ChannelControl *strip);
    void connectParts();
    void addEditTools();
    void addReadLevelsSwitch();
    void useCustomPopups();
    void addShortcuts();
    void onSequencerConnectionChanged(bool connected);
    void showPresetNotice(const PresetFileNotice &notice);

    std::unique_ptr<Ui::MainWindow> ui;
    FrequencyGrid m_frequencyGrid;
    ThemeSwitch *m_themeSwitch = nullptr;
    EditTools *m_editTools = nullptr;

    AboutDialog *m_aboutDialog = nullptr;
    FilterEditors *m_filterEditors = nullptr;
    // Never shown, so kept out of the window's children: a theme switch
    // would otherwise polish it each time.
    std::unique_ptr<ParamTreeDialog> m_paramTreeDialog;
    PluginChoiceDialog *m_pluginChoiceDialog = nullptr;
    PluginWritingProgress *m_pluginWritingProgress = nullptr;
    PluginFileWrite *m_pluginFileWrite = nullptr;

    // Held until the tree's version nodes are gone (declared before the tree).
    ParamHub *m_paramHub = nullptr;
    std::unique_ptr<ParamTree> m_paramTree;

    QMenu *m_settingsMenu = nullptr;
    QAction *m_readLevelsAction = nullptr;
    QAction *m_darkModeAction = nullptr;
    QAction *m_forgetVariantAction = nullptr;
    QCheckBox *m_readLevelsSwitch = nullptr;

    LazyTabPages *m_lazyPages = nullptr;
    OutputsPage *m_outputsPage = nullptr;
    OutputsPage *m_outputsPage2 = nullptr;
    RoutingPage *m_routingPage = nullptr;
    DacTabs *m_dacTabs = nullptr;
    RemotePage *m_remotePage = nullptr;
    // Both pages' output strips, in the order of the outputs.
    QList<ChannelControl *> m_outputStrips;

    DeviceSession *m_session = nullptr;
    DeviceLink *m_link = nullptr;
    DeviceChooser *m_deviceChooser = nullptr;
    std::function<void(const QString &)> m_presentMessage;
    std::function<bool(const QString &)> m_askQuestion;
    std::function<bool(const QString &)> m_offerReboot;
    PresetFileQuestions m_presetFileQuestions;
    std::function<std::optional<ServerChoice>(const ServerChoice &)> m_askServer;

    bool m_firstShowDone = false;
    const int m_channelCount;
    QSettings m_settings;
};

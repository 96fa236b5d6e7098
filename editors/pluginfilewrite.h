#pragma once

#include <QObject>

#include <functional>

class DeviceLink;
class PluginChoiceDialog;
class PluginWritingProgress;
class QSettings;
class QWidget;

// Writing a plugin file to the processor, as the user starts it: choosing the
// file (or one from the catalogue), reading it, asking before anything is
// sent, then the transfer's progress and its outcome, which after a verified
// write offers the restart the new plugin needs.
class PluginFileWrite : public QObject
{
    Q_OBJECT

public:
    // How the window asks and tells; tests answer without a box.
    struct Prompts
    {
        std::function<void(const QString &)> message;
        std::function<bool(const QString &)> askYesNo;
        // A message with OK and "Reboot now"; true for "Reboot now".
        std::function<bool(const QString &)> offerReboot;
    };

    // Over `window`, whose settings (`settings`) remember the last plugin
    // directory; follows `catalogue`'s choice and shows the transfer in
    // `progress`.
    PluginFileWrite(DeviceLink *link, QSettings &settings, Prompts prompts,
                    PluginChoiceDialog *catalogue, PluginWritingProgress *progress,
                    QWidget *window);

public slots:
    // "Write Plugin…": a file dialog in the last plugin directory.
    void chooseFile();
    // The plugins listed in "plugins.json" next to the program.
    void openCatalogue();
    // Reads `path` and, once the user agreed, starts the write.
    void writeFile(const QString &path);

private:
    void showOutcome(const QString &message, bool succeeded);

    DeviceLink *m_link;
    QSettings &m_settings;
    Prompts m_prompts;
    PluginChoiceDialog *m_catalogue;
    QWidget *m_window;
};

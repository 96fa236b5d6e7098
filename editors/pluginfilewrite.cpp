#include "editors/pluginfilewrite.h"

#include "device/devicelink.h"
#include "device/plugintransfer.h"
#include "editors/pluginchoicedialog.h"
#include "editors/pluginwritingprogress.h"
#include "params/boundedfile.h"
#include "widgets/filedialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString lastPluginsDirKey = QStringLiteral("lastPluginsDir");

} // namespace

PluginFileWrite::PluginFileWrite(DeviceLink *link, QSettings &settings, Prompts prompts,
                                 PluginChoiceDialog *catalogue, PluginWritingProgress *progress,
                                 QWidget *window)
    : QObject(window)
    , m_link(link)
    , m_settings(settings)
    , m_prompts(std::move(prompts))
    , m_catalogue(catalogue)
    , m_window(window)
{
    connect(catalogue, &PluginChoiceDialog::pluginChoosen, this, &PluginFileWrite::writeFile);
    connect(link, &DeviceLink::pluginProgressLabelChanged, progress,
            &PluginWritingProgress::setLabelText);
    connect(link, &DeviceLink::pluginProgressChanged, progress,
            &PluginWritingProgress::setProgress);
    connect(link, &DeviceLink::pluginProgressVisibleChanged, progress,
            &PluginWritingProgress::setVisible);
    // Direct: the link sets its state around the modal box.
    connect(link, &DeviceLink::pluginTransferFinished, this, &PluginFileWrite::showOutcome,
            Qt::DirectConnection);
}

void PluginFileWrite::chooseFile()
{
    const QString directory = m_settings.value(lastPluginsDirKey).toString();
    const QString path = askToOpenFile()(m_window, QStringLiteral("Choose plugin binary"),
                                         directory, QStringLiteral("Binary (*.bin)"), nullptr);
    if (path.isEmpty())
        return;
    m_settings.setValue(lastPluginsDirKey, QFileInfo(path).absolutePath());
    writeFile(path);
}

void PluginFileWrite::openCatalogue()
{
    // An empty box would leave the user guessing what is missing.
    const QString unavailable = m_catalogue->unavailableText();
    if (!unavailable.isEmpty()) {
        m_prompts.message(unavailable);
        return;
    }
    m_catalogue->open();
    m_catalogue->raise();
}

void PluginFileWrite::writeFile(const QString &path)
{
    QByteArray image;
    QString why;
    const QString name = QFileInfo(path).fileName();
    switch (readBoundedFile(path, MaxPluginImageSize, &image, &why)) {
    case BoundedReadResult::Read:
        if (image.isEmpty()) {
            m_prompts.message(
                QStringLiteral("Error: the plugin file %1 is empty. Nothing was written.")
                    .arg(name));
            return;
        }
        if (!m_prompts.askYesNo(pluginConfirmationText(name, image.size())))
            return;
        m_link->writePlugin(image);
        return;
    case BoundedReadResult::TooLarge:
        m_prompts.message(
            QStringLiteral("Error: can't write plugin: %1, more than any plugin can be.").arg(why));
        return;
    case BoundedReadResult::CannotOpen:
    case BoundedReadResult::ReadError:
        m_prompts.message(
            QStringLiteral("Error: the plugin file %1 could not be read (%2). Nothing was "
                           "written.")
                .arg(QDir::toNativeSeparators(path), why));
        return;
    }
}

void PluginFileWrite::showOutcome(const QString &message, bool succeeded)
{
    if (!succeeded) {
        m_prompts.message(message);
        return;
    }
    // The box closed before the event: the sequencer is busy until then, so
    // the reboot waits its turn behind the transfer.
    if (m_prompts.offerReboot(message))
        m_link->reboot();
}

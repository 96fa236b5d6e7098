#include "app/presetfiledialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString jsonFilter = QStringLiteral("JSON (*.json)");
}

void rememberFileDirectory(QSettings &settings, const QString &key, const QString &filePath)
{
    settings.setValue(key, QFileInfo(filePath).absolutePath());
}

PresetFileQuestion saveFileQuestion()
{
    return [](QWidget *parent, const QString &caption, const QString &directory,
              const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, directory, filter);
    };
}

PresetFileQuestion openFileQuestion()
{
    return [](QWidget *parent, const QString &caption, const QString &directory,
              const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, directory, filter);
    };
}

PresetFileOutcome savePresetInteractively(QWidget *parent, QSettings &settings,
                                          const ParamTree &tree, const PresetFileQuestion &ask)
{
    const QString directory = settings.value(LastPresetsDirKey).toString();
    const QString chosen = ask(parent, QStringLiteral("Save settings"), directory, jsonFilter);
    if (chosen.isEmpty())
        return PresetFileOutcome::Cancelled;
    rememberFileDirectory(settings, LastPresetsDirKey, chosen);
    return savePresetFile(tree, presetFileName(chosen)) ? PresetFileOutcome::Done
                                                        : PresetFileOutcome::Failed;
}

PresetFileOutcome loadPresetInteractively(QWidget *parent, QSettings &settings, ParamTree &tree,
                                          const std::function<void()> &writeAll,
                                          const PresetFileQuestion &ask, PresetLoadReport *report)
{
    const QString directory = settings.value(LastPresetsDirKey).toString();
    const QString chosen = ask(parent, QStringLiteral("Load settings"), directory, jsonFilter);
    if (chosen.isEmpty())
        return PresetFileOutcome::Cancelled;
    rememberFileDirectory(settings, LastPresetsDirKey, chosen);
    const PresetLoadReport loaded = loadPresetFile(tree, chosen);
    if (report)
        *report = loaded;
    if (!loaded)
        return PresetFileOutcome::Failed;
    if (writeAll)
        writeAll();
    return PresetFileOutcome::Done;
}

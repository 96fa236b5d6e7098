/*
 * Connects the Save and Load buttons to preset files. A question callback asks for a path,
 * starting in the directory remembered under LastPresetsDirKey, and askPresetFile stores the
 * chosen file's directory back. The save and load routines then turn the result of savePresetFile
 * or loadPresetFile into an outcome and an optional notice for the window. Load calls writeAll
 * only after a load that did not fail.
 */
#include "app/presetfiledialogs.h"

#include "widgets/filedialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
// Passed to every dialog through askPresetFile, so only JSON files are offered.
const QString jsonFilter = QStringLiteral("JSON (*.json)");
}

void rememberFileDirectory(QSettings &settings, const QString &key, const QString &filePath)
{
    // Only the directory is kept, so the next dialog opens where the last file was chosen.
    settings.setValue(key, QFileInfo(filePath).absolutePath());
}

PresetFileQuestion saveFileQuestion()
{
    return [](QWidget *parent, const QString &caption, const QString &directory,
              const QString &filter) {
        // Adapts the five-argument dialog function to the four-argument PresetFileQuestion by
        // passing nullptr as the last argument.
        return askToSaveFile()(parent, caption, directory, filter, nullptr);
    };
}

PresetFileQuestion openFileQuestion()
{
    return [](QWidget *parent, const QString &caption, const QString &directory,
              const QString &filter) {
        return askToOpenFile()(parent, caption, directory, filter, nullptr);
    };
}

QString askPresetFile(QWidget *parent, QSettings &settings, const QString &caption,
                      const PresetFileQuestion &ask)
{
    const QString directory = settings.value(LastPresetsDirKey).toString();
    const QString chosen = ask(parent, caption, directory, jsonFilter);
    // A cancelled dialog leaves the remembered directory as it was.
    if (!chosen.isEmpty())
        rememberFileDirectory(settings, LastPresetsDirKey, chosen);
    return chosen;
}

PresetFileOutcome savePresetInteractively(QWidget *parent, QSettings &settings,
                                          const ParamTree &tree, const PresetFileQuestion &ask,
                                          PresetFileNotice *notice)
{
    const QString chosen = askPresetFile(parent, settings, QStringLiteral("Save settings"), ask);
    if (chosen.isEmpty())
        return PresetFileOutcome::Cancelled;
    // The file written is the one named by presetFileName, not the raw choice. Existence is
    // checked on that same path, so a failure text can say whether an older file was left
    // unchanged.
    const QString path = presetFileName(chosen);
    const bool existed = QFileInfo::exists(path);
    QString why;
    const bool saved = savePresetFile(tree, path, &why);
    PresetFileNotice said;
    if (saved)
        said.status = QStringLiteral("Saved to %1").arg(QFileInfo(path).fileName());
    else
        said.message = QStringLiteral("The preset was not saved to %1: %2. %3")
                           .arg(QDir::toNativeSeparators(path), why,
                                existed ? QStringLiteral("The file that was there is unchanged.")
                                        : QStringLiteral("No file was made."));
    if (notice)
        *notice = said;
    // The notice is filled in before this return on both success and failure.
    return saved ? PresetFileOutcome::Done : PresetFileOutcome::Failed;
}

PresetFileOutcome loadPresetInteractively(QWidget *parent, QSettings &settings, ParamTree &tree,
                                          const std::function<void()> &writeAll,
                                          const PresetFileQuestion &ask, PresetLoadReport *report,
                                          PresetFileNotice *notice)
{
    const QString chosen = askPresetFile(parent, settings, QStringLiteral("Load settings"), ask);
    if (chosen.isEmpty())
        return PresetFileOutcome::Cancelled;
    const PresetLoadReport loaded = loadPresetFile(tree, chosen);
    if (report)
        *report = loaded;
    if (notice) {
        // A refused file, and a load that left values out or changed them,
        // are said in a box; the write run of a load goes on while it is open.
        notice->status = loaded ? loaded.statusText(QFileInfo(chosen).fileName()) : QString();
        notice->message = loaded.clean()
            ? QString()
            : QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(chosen), loaded.summary());
    }
    // Returning here skips writeAll, so a refused file sends nothing to the device, though the
    // report and notice are already filled.
    if (!loaded)
        return PresetFileOutcome::Failed;
    // A null writeAll is allowed; the load then changes only the tree.
    if (writeAll)
        writeAll();
    return PresetFileOutcome::Done;
}

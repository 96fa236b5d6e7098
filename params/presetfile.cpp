#include "params/presetfile.h"

#include "params/boundedfile.h"
#include "params/paramtree.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonParseError>
#include <QSaveFile>
#include <QSettings>

namespace {
const QString jsonSuffix = QStringLiteral(".json");
const QString jsonFilter = QStringLiteral("JSON (*.json)");
} // namespace

QString presetFileName(const QString &chosenName)
{
    if (chosenName.endsWith(jsonSuffix, Qt::CaseInsensitive))
        return chosenName;
    return chosenName + jsonSuffix;
}

QByteArray presetFileText(const ParamTree &tree)
{
    return tree.writeDocument().toJson(QJsonDocument::Indented);
}

bool savePresetFile(const ParamTree &tree, const QString &path)
{
    // QSaveFile writes beside the target and renames over it only on commit,
    // so the user's previous preset survives any failure before that point.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug() << "Cannot write preset file" << path << file.errorString();
        return false;
    }
    const QByteArray text = presetFileText(tree);
    if (file.write(text) != text.size()) {
        qDebug() << "Cannot write preset file" << path << file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        qDebug() << "Cannot write preset file" << path << file.errorString();
        return false;
    }
    return true;
}

PresetLoadReport readPresetFile(const QString &path, QJsonDocument *document)
{
    using Result = PresetLoadReport::Result;
    QByteArray text;
    QString why;
    switch (readBoundedFile(path, MaxPresetFileSize, &text, &why)) {
    case BoundedReadResult::Read:
        break;
    case BoundedReadResult::TooLarge:
        return PresetLoadReport::refused(Result::TooLarge, why);
    case BoundedReadResult::CannotOpen:
    case BoundedReadResult::ReadError:
        return PresetLoadReport::refused(Result::Unreadable, why);
    }
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return PresetLoadReport::refused(
            Result::NotJson,
            QStringLiteral("%1 at byte %2").arg(error.errorString()).arg(error.offset));
    *document = parsed;
    return PresetLoadReport();
}

PresetLoadReport loadPresetFile(ParamTree &tree, const QString &path)
{
    QJsonDocument document;
    const PresetLoadReport read = readPresetFile(path, &document);
    if (!read)
        return read;
    // Judged before anything is set, so a refused document changes nothing.
    const PresetLoadReport report = analysePresetDocument(document, tree);
    if (report)
        tree.readDocument(document);
    return report;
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

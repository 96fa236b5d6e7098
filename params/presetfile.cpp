#include "params/presetfile.h"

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

bool readPresetFile(const QString &path, QJsonDocument *document)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    *document = parsed;
    return true;
}

bool loadPresetFile(ParamTree &tree, const QString &path)
{
    QJsonDocument document;
    if (!readPresetFile(path, &document))
        return false;
    tree.readDocument(document);
    return true;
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
                                          const PresetFileQuestion &ask)
{
    const QString directory = settings.value(LastPresetsDirKey).toString();
    const QString chosen = ask(parent, QStringLiteral("Load settings"), directory, jsonFilter);
    if (chosen.isEmpty())
        return PresetFileOutcome::Cancelled;
    rememberFileDirectory(settings, LastPresetsDirKey, chosen);
    if (!loadPresetFile(tree, chosen))
        return PresetFileOutcome::Failed;
    if (writeAll)
        writeAll();
    return PresetFileOutcome::Done;
}

#include "params/presetfile.h"

#include "params/boundedfile.h"
#include "params/paramtree.h"
#include "protocol/logcategories.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonParseError>
#include <QSaveFile>

namespace {
const QString jsonSuffix = QStringLiteral(".json");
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
        qCDebug(lcParams) << "Cannot write preset file" << path << file.errorString();
        return false;
    }
    const QByteArray text = presetFileText(tree);
    if (file.write(text) != text.size()) {
        qCDebug(lcParams) << "Cannot write preset file" << path << file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        qCDebug(lcParams) << "Cannot write preset file" << path << file.errorString();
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

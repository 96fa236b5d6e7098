#include "params/presetfile.h"

#include "params/boundedfile.h"
#include "params/paramtree.h"
#include "protocol/logcategories.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonParseError>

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

bool savePresetFile(const ParamTree &tree, const QString &path, QString *error)
{
    QString why;
    if (writeWholeFile(path, presetFileText(tree), &why))
        return true;
    qCDebug(lcParams) << "Cannot write preset file" << path << why;
    if (error)
        *error = why;
    return false;
}

QString jsonErrorPlace(const QByteArray &text, int offset)
{
    const QByteArray before = text.left(qBound(0, offset, text.size()));
    const int lineStart = before.lastIndexOf('\n') + 1;
    const int line = before.count('\n') + 1;
    // Columns count characters, not the bytes of UTF-8.
    const int column = QString::fromUtf8(before.mid(lineStart)).size() + 1;
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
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
            QStringLiteral("%1 at %2")
                .arg(error.errorString(), jsonErrorPlace(text, error.offset)));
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

#include "device/plugincatalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStandardPaths>

namespace {

bool readEntry(const QJsonValue &element, PluginCatalogueEntry &entry)
{
    if (!element.isObject())
        return false;
    const QJsonObject object = element.toObject();
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue file = object.value(QStringLiteral("file"));
    const QJsonValue description = object.value(QStringLiteral("description"));
    if (!name.isString() || !file.isString() || !description.isString())
        return false;
    entry = {name.toString(), file.toString(), description.toString()};
    return true;
}

} // namespace

PluginCatalogue PluginCatalogue::fromJson(const QByteArray &text)
{
    PluginCatalogue catalogue;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return catalogue;
    catalogue.parsed = true;
    // A document that parses but is not an array simply lists nothing.
    const QJsonArray elements = document.array();
    for (const QJsonValue &element : elements) {
        PluginCatalogueEntry entry;
        if (readEntry(element, entry))
            catalogue.entries.append(entry);
    }
    return catalogue;
}

QString PluginCatalogue::defaultDirectory(const QString &programDirectory)
{
    const QString besideProgram = QDir(programDirectory).filePath(QStringLiteral("plugins"));
    if (QFileInfo(besideProgram).isDir())
        return besideProgram;
    const QString installed =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                               QStringLiteral("ror-adad/plugins"), QStandardPaths::LocateDirectory);
    return installed.isEmpty() ? besideProgram : installed;
}

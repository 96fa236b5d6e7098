// The plugin catalogue "plugins.json": any text gives a catalogue, and the
// entries it lists are exactly the array's objects with three string members.
#include "device/plugincatalogue.h"
#include "tests/fuzz/fuzzapplication.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

namespace {

// The catalogue's entries written back as a catalogue of their own.
QByteArray catalogueText(const QVector<PluginCatalogueEntry> &entries)
{
    QJsonArray array;
    for (const PluginCatalogueEntry &entry : entries)
        array.append(QJsonObject {{QStringLiteral("name"), entry.name},
                                  {QStringLiteral("file"), entry.file},
                                  {QStringLiteral("description"), entry.description}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

bool sameEntries(const QVector<PluginCatalogueEntry> &a, const QVector<PluginCatalogueEntry> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].file != b[i].file
            || a[i].description != b[i].description)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(bytes), int(size));
    const PluginCatalogue catalogue = PluginCatalogue::fromJson(text);
    if (!catalogue.parsed) {
        FUZZ_CHECK(catalogue.entries.isEmpty());
        return 0;
    }
    const QJsonDocument document = QJsonDocument::fromJson(text);
    FUZZ_CHECK(!document.isNull());
    const QJsonArray array = document.array();
    FUZZ_CHECK(catalogue.entries.size() <= array.size());
    if (!document.isArray())
        FUZZ_CHECK(catalogue.entries.isEmpty());

    // The listed entries, written as a catalogue, read back the same and in order.
    const PluginCatalogue again = PluginCatalogue::fromJson(catalogueText(catalogue.entries));
    FUZZ_CHECK(again.parsed && sameEntries(again.entries, catalogue.entries));
    return 0;
}

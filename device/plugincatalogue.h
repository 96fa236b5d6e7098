#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// One accepted entry of "plugins.json".
struct PluginCatalogueEntry
{
    QString name; // shown in the list box
    QString file; // relative to the plugins folder, or absolute
    QString description; // shown while the entry is selected
};

// The plugin catalogue read from the text of "plugins.json": a JSON array of
// objects with the string members "name", "file" and "description". Elements
// that do not have all three as strings are left out; the rest keep their order.
struct PluginCatalogue
{
    bool parsed = false; // the text was valid JSON (an empty text is not)
    QVector<PluginCatalogueEntry> entries;

    static PluginCatalogue fromJson(const QByteArray &text);

    // The folder that holds "plugins.json": "plugins" next to the program
    // when it exists (a build tree, an unpacked Windows or macOS install);
    // otherwise "ror-adad/plugins" in the first of the platform's data
    // folders that has it (QStandardPaths; ~/.local/share, /usr/local/share,
    // /usr/share on Linux), since an installed program lives in /usr/bin.
    // With neither, the folder next to the program, which then has no
    // catalogue.
    static QString defaultDirectory(const QString &programDirectory);
};

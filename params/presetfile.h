#pragma once

#include "params/presetloadreport.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

class ParamTree;

// Preset files: the whole processing setting of the tree as one JSON document.

// The settings key of the directory of the last saved or loaded preset file.
inline constexpr char LastPresetsDirKey[] = "lastPresetsDir";

// A preset of the 16-output tree is about 90 KB of indented JSON. A file far
// beyond that is not a preset, and parsing it would freeze the window for
// seconds and take hundreds of megabytes, so it is refused before it is read.
inline constexpr qint64 MaxPresetFileSize = 4 * 1024 * 1024;

// The name a preset is saved under: ".json" is appended unless the name
// already ends with it, compared without regard to case.
QString presetFileName(const QString &chosenName);

// The tree's preset document as indented UTF-8 JSON text.
QByteArray presetFileText(const ParamTree &tree);

// Writes the tree's document to `path`. The previous file stays whole until
// the new text is completely on disk, so a failed save (full disk, crash, no
// permission) never leaves a truncated preset behind. False when nothing was
// replaced; *error (when given) then says why, completing "it ...".
bool savePresetFile(const ParamTree &tree, const QString &path, QString *error = nullptr);

// "line 3, column 14": where the byte offset of a JSON parse error lies in
// the text (both counted from 1, columns in characters).
QString jsonErrorPlace(const QByteArray &text, int offset);

// Reads and parses a preset file of at most MaxPresetFileSize bytes. A failed
// report (Unreadable, TooLarge or NotJson, with the reason) when the file
// cannot be read, is too large or is not valid JSON; `document` is then left
// untouched.
PresetLoadReport readPresetFile(const QString &path, QJsonDocument *document);

// Reads the file and, when it is a preset of this tree (see
// analysePresetDocument), hands its document to the tree, which sets every
// value it finds silently. Any failed report leaves the tree unchanged.
PresetLoadReport loadPresetFile(ParamTree &tree, const QString &path);

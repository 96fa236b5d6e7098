#pragma once

#include "params/presetfile.h"

#include <functional>

class QSettings;
class QWidget;

// The Save and Load buttons around the preset files: the file dialogs, the
// remembered directory and what follows a load.

// Stores the absolute directory of `filePath` under `key`.
void rememberFileDirectory(QSettings &settings, const QString &key, const QString &filePath);

// A file dialog: (parent, caption, directory, filter) -> chosen path, empty
// when cancelled. Tests answer without a window.
using PresetFileQuestion =
    std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;
PresetFileQuestion saveFileQuestion(); // the tool's save dialog (widgets/filedialogs.h)
PresetFileQuestion openFileQuestion(); // the tool's open dialog

enum class PresetFileOutcome { Cancelled, Failed, Done };

// What the window shows after a save or load: a status bar line when the file
// was saved or loaded, a message box text when it was not (or was loaded
// with values left out). Either may be empty.
struct PresetFileNotice
{
    QString status;
    QString message;
};

// Asks for a preset file in the last preset directory and remembers the
// directory of the choice; empty when cancelled.
QString askPresetFile(QWidget *parent, QSettings &settings, const QString &caption,
                      const PresetFileQuestion &ask = openFileQuestion());

// The Save button: asks for a name in the last preset directory, remembers
// the directory, applies the name rule and saves.
PresetFileOutcome savePresetInteractively(QWidget *parent, QSettings &settings,
                                          const ParamTree &tree,
                                          const PresetFileQuestion &ask = saveFileQuestion(),
                                          PresetFileNotice *notice = nullptr);

// The Load button: asks for a file, remembers its directory, loads it and,
// once it has been loaded, calls `writeAll` so the device receives every
// stored parameter. A file that cannot be read, is not a preset or holds no
// usable value changes nothing and writes nothing (Failed). What the load did
// goes to *report when given.
PresetFileOutcome loadPresetInteractively(QWidget *parent, QSettings &settings, ParamTree &tree,
                                          const std::function<void()> &writeAll,
                                          const PresetFileQuestion &ask = openFileQuestion(),
                                          PresetLoadReport *report = nullptr,
                                          PresetFileNotice *notice = nullptr);

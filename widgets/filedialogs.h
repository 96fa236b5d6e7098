#pragma once

#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

// The tool's file dialogs: wide enough that the detail view shows every
// column (name, size, type, date) without cutting the names.

// A file dialog: (parent, caption, suggested path or directory, filters,
// in/out the chosen filter) -> chosen path, empty when cancelled. Tests
// answer without a window.
using FileQuestion =
    std::function<QString(QWidget *, const QString &, const QString &, const QString &, QString *)>;
FileQuestion askToOpenFile();
FileQuestion askToSaveFile();

// The size the dialogs open at: their own size hint, widened for the columns,
// cut to the screen.
void sizeFileDialog(QFileDialog &dialog);
// Once shown: the size, type and date columns as wide as their contents, the
// name column the rest (giving way first where the screen is narrow).
void fitFileDialogColumns(QFileDialog &dialog);

// `path` with ".txt" added when its file name has no suffix.
QString withTextSuffix(const QString &path);

// What a failed export says: "The <what> were not exported to <path>: <why>.
// The file that was there is unchanged." (or "No file was made.").
QString exportFailureText(const QString &what, const QString &path, const QString &why,
                          bool existed);

// A file name made from a channel's name on screen and what is exported
// ("Out 3 label (Output 3) PEQ.txt"), without characters a file name cannot
// hold.
QString suggestedExportName(const QString &channel, const QString &what);

// Writes an export to `path`, as text or as biquads; false with `why` set
// when it could not.
using FilterExportWriter = std::function<bool(const QString &path, bool biquads, QString *why)>;
// A filter editor's Export: asks for the file ("Export <what>", text or
// biquads, `suggested` as its name), adds ".txt" where no suffix was given,
// writes it, and says a failure in a message box, as a preset save does.
void exportFilterFile(QWidget *parent, const FileQuestion &ask, const QString &what,
                      const QString &suggested, const FilterExportWriter &write);

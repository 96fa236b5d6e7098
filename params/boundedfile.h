#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Files picked by the user (presets, plugin images) are read whole into
// memory. A file far larger than any real one is refused before it is read:
// reading and parsing it would hold the window for seconds and take a lot of
// memory for nothing.

enum class BoundedReadResult { Read, CannotOpen, TooLarge, ReadError };

// Reads the whole file into *bytes when it holds at most `maxBytes` bytes.
// The size is checked before reading, and no more than maxBytes + 1 bytes are
// ever read, so a file that grows meanwhile, or a pipe, cannot get past the
// limit. On failure *bytes is left as it was and *error (when given) says why.
BoundedReadResult readBoundedFile(const QString &path, qint64 maxBytes, QByteArray *bytes,
                                  QString *error = nullptr);

// "4 MB", "100 KB", "12 bytes": a size for a message.
QString byteSizeText(qint64 bytes);

// Writes `bytes` as the whole new content of the file. The file is written
// beside the target and renamed over it only when complete, so the previous
// file survives any failure. On failure *error (when given) says why, in words
// for a message.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

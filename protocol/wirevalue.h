#pragma once

#include <QByteArray>
#include <QString>

// Value encodings of the device's parameters, little-endian throughout.

// IEEE-754 single precision, four bytes.
QByteArray floatToBytes(float value);
// Reads the first four bytes; the caller checks the length.
float floatFromBytes(const QByteArray &bytes);

constexpr int LabelCodePoints = 16;
constexpr int LabelBytes = LabelCodePoints * 4;
// At most 16 UCS-4 code points, padded with zero code points to 64 bytes.
QByteArray labelToBytes(const QString &text);
// The code points before the first zero one (all 16 when there is none).
// False when the array is not exactly 64 bytes.
bool labelFromBytes(const QByteArray &bytes, QString &text);

constexpr int VersionBytes = 32;
// 32 bytes whose last one is zero; the text is the bytes before the first zero.
// False when the length or the terminator is wrong.
bool versionFromBytes(const QByteArray &bytes, QString &text);

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// One parameter of the processor as the device stores it: the address path
// that names it, its fixed value length, its default and what it accepts.
struct VirtualParameter
{
    enum class Kind {
        Check, // 1 byte, 0 or 1
        Choice, // 1 byte, index below itemCount
        Number, // 4 bytes, binary32 within minimum..maximum
        Label, // 64 bytes, 16 UCS-4 code points
        Level, // 4 bytes, binary32 dB, read-only
        Version, // 32 bytes of ASCII, read-only
        Crossover, // 86-byte crossover record
        Equaliser, // 33-byte equaliser band record
    };

    QByteArray path;
    QString name; // "/"-joined names from the top, e.g. "Analog Output 3/Volume"
    Kind kind = Kind::Check;
    int length = 1;
    QByteArray defaultValue;
    bool savable = true;
    bool readOnly = false;
    int itemCount = 0;
    float minimum = 0.0f;
    float maximum = 0.0f;

    // Savable, writable parameters belong to the four presets.
    bool inPreset() const { return savable && !readOnly; }
};

namespace VirtualParameterMap {

constexpr int DigitalInputs = 2;
constexpr int AnalogInputs = 12;
constexpr int CrossoverRecordSize = 86;
constexpr int EqualiserRecordSize = 33;
constexpr int LabelSize = 64;
constexpr int VersionSize = 32;

// Every parameter of a processor with the given number of analog outputs, in
// the order of the device's parameter tree.
QVector<VirtualParameter> build(int outputCount);

// Checks bytes against the parameter's length and range; returns a status of
// VirtualStatus.
signed char validate(const VirtualParameter &parameter, const QByteArray &bytes);

QByteArray versionBytes(const QString &text);
QByteArray floatBytes(float value);

} // namespace VirtualParameterMap

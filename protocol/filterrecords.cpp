#include "protocol/filterrecords.h"

#include "protocol/fixedpoint.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace {
constexpr int XoverFrequencyOffset = 2;
constexpr int XoverCoefficientsOffset = 6;
constexpr int PEQGainOffset = 1;
constexpr int PEQFrequencyOffset = 5;
constexpr int PEQQOffset = 9;
constexpr int PEQCoefficientsOffset = 13;
constexpr int SectionSize = 5 * 4;

// Narrowing a double outside the float range is undefined in C++; saturate
// instead. Not-a-number stays not-a-number.
float toFloat32(double value)
{
    constexpr double largest = std::numeric_limits<float>::max();
    if (value > largest)
        return std::numeric_limits<float>::max();
    if (value < -largest)
        return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

void putFloat32(char *at, double value)
{
    const float f = toFloat32(value);
    quint32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    qToLittleEndian(bits, at);
}

float getFloat32(const char *at)
{
    const quint32 bits = qFromLittleEndian<quint32>(at);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void putSection(char *at, const BiquadSection &section)
{
    const double values[] = {section.a1, section.a2, section.b0, section.b1, section.b2};
    for (double value : values) {
        qToLittleEndian(toFixed824(value), at);
        at += 4;
    }
}

BiquadSection getSection(const char *at)
{
    auto word = [at](int i) {
        return fromFixed824(qFromLittleEndian<qint32>(at + 4 * i));
    };
    return BiquadSection {word(0), word(1), word(2), word(3), word(4)};
}
} // namespace

QByteArray encodeXoverRecord(const XoverFilterSettings &settings,
                             const XoverCoefficients &coefficients)
{
    QByteArray record(XoverRecordSize, '\0');
    char *data = record.data();
    data[0] = char(settings.type & 0xFF);
    data[1] = settings.highpass ? 1 : 0;
    putFloat32(data + XoverFrequencyOffset, settings.frequency);
    for (int i = 0; i < int(coefficients.size()); ++i)
        putSection(data + XoverCoefficientsOffset + i * SectionSize, coefficients[i]);
    return record;
}

bool decodeXoverRecord(const QByteArray &record, XoverFilterSettings *settings,
                       XoverCoefficients *coefficients)
{
    if (record.size() != XoverRecordSize)
        return false;
    const char *data = record.constData();
    const quint8 type = quint8(data[0]);
    if (type >= xoverTypeCount)
        return false;
    // A device answer is outside input: a non-finite frequency could only be
    // shown as garbage and would poison the editor's spin box.
    const float frequency = getFloat32(data + XoverFrequencyOffset);
    if (!std::isfinite(frequency))
        return false;

    settings->type = type;
    // Only 1 means high-pass; every other value is taken as low-pass.
    settings->highpass = quint8(data[1]) == 1;
    settings->frequency = frequency;
    for (int i = 0; i < int(coefficients->size()); ++i)
        (*coefficients)[i] = getSection(data + XoverCoefficientsOffset + i * SectionSize);
    return true;
}

QByteArray encodePEQRecord(const PEQSettings &settings, const BiquadSection &section)
{
    QByteArray record(PEQRecordSize, '\0');
    char *data = record.data();
    data[0] = char(settings.type & 0xFF);
    putFloat32(data + PEQGainOffset, settings.gain);
    putFloat32(data + PEQFrequencyOffset, settings.frequency);
    putFloat32(data + PEQQOffset, settings.q);
    putSection(data + PEQCoefficientsOffset, section);
    return record;
}

bool decodePEQRecord(const QByteArray &record, PEQSettings *settings, BiquadSection *section)
{
    if (record.size() != PEQRecordSize)
        return false;
    const char *data = record.constData();
    const quint8 type = quint8(data[0]);
    if (type >= peqTypeCount)
        return false;
    const float gain = getFloat32(data + PEQGainOffset);
    const float frequency = getFloat32(data + PEQFrequencyOffset);
    const float q = getFloat32(data + PEQQOffset);
    if (!std::isfinite(gain) || !std::isfinite(frequency) || !std::isfinite(q))
        return false;

    settings->type = type;
    settings->gain = gain;
    settings->frequency = frequency;
    settings->q = q;
    *section = getSection(data + PEQCoefficientsOffset);
    return true;
}

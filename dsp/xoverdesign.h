#pragma once

#include "dsp/biquadsection.h"

#include <QString>
#include <QtGlobal>

#include <array>

// Crossover filter types; the value is what the device record, the preset file and the
// editors' combo boxes carry. Settings hold the raw number, so values above 10 survive.
enum class XoverType : quint32 {
    None = 0,
    BW6 = 1,
    BW12 = 2,
    BW18 = 3,
    BW24 = 4,
    LR12 = 5,
    LR24 = 6,
    CH12 = 7,
    CH24 = 8,
    BS12 = 9,
    BS24 = 10,
};

constexpr quint32 xoverTypeCount = 11;

struct XoverFilterSettings
{
    quint32 type = 0; // XoverType value
    bool highpass = false;
    double frequency = 10.0; // corner frequency in Hz
};

// Four cascaded sections, section 1 first. Default-constructed: all identity.
using XoverCoefficients = std::array<BiquadSection, 4>;

// Designs the four sections of a crossover filter at 96000 Hz. Never fails: a type above
// 10 gives four identity sections, like type 0. The frequency is not validated.
XoverCoefficients designXoverFilter(const XoverFilterSettings &settings);

// Texts of a type; a type above 10 gives the texts of type 0.
QString xoverShortLabel(quint32 type); // "BW 12"
QString xoverLongLabel(quint32 type); // "Butterworth, 12 dB/oct"
QString xoverPresetToken(quint32 type); // "BW_12"
// Exact, case-sensitive match; an unknown token gives 0.
quint32 xoverTypeFromPresetToken(const QString &token);

#pragma once

#include "protocol/biquadsection.h"

#include <QtGlobal>

#include <array>

// What one crossover filter record and one equaliser band record carry besides
// their coefficients. The designs in dsp/ compute the coefficients from these.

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

// Parametric equaliser band types; the value is what the device record, the preset file
// and the editor's item data carry.
enum class PEQType : quint32 {
    None = 0,
    LowShelf = 1,
    HighShelf = 2,
    Peak = 3,
    AllPass180 = 4,
    AllPass360 = 5,
    LowPass12 = 6,
    HighPass12 = 7,
    Subwoofer = 8,
};

constexpr quint32 peqTypeCount = 9;

struct PEQSettings
{
    quint32 type = 0; // PEQType value
    double frequency = 10.0; // centre or corner frequency in Hz
    double gain = 0.0; // dB
    double q = 0.5;
};

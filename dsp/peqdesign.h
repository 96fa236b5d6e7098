#pragma once

#include "dsp/biquadsection.h"

#include <QString>
#include <QtGlobal>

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

// Designs one band at 96000 Hz. Never fails: type 0 and any type above 8 give the
// identity section. No argument is validated.
BiquadSection designPEQ(const PEQSettings &settings);

// Texts of a type; a type above 8 gives the texts of type 0.
QString peqEditorLabel(quint32 type); // "Low pass 12db"
QString peqTreeLabel(quint32 type); // "Low Order"
QString peqPresetToken(quint32 type); // "LP12"
// Exact, case-sensitive match; an unknown token gives 0.
quint32 peqTypeFromPresetToken(const QString &token);

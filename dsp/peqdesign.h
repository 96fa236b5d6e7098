#pragma once

#include "protocol/filtersettings.h"

#include <QString>
#include <QtGlobal>

// The limits every caller holds a band within: the editor, preset files and
// imports. designPEQ itself takes any value.
constexpr double PEQFrequencyMin = 10.0;
constexpr double PEQFrequencyMax = 25000.0;
constexpr double PEQGainMin = -20.0;
constexpr double PEQGainMax = 12.0;
constexpr double PEQQMin = 0.5;
constexpr double PEQQMax = 50.0;

// Designs one band at 96000 Hz. Never fails: type 0 and any type above 8 give the
// identity section. No argument is validated.
BiquadSection designPEQ(const PEQSettings &settings);

// The type's name in preset files; a type above 8 gives that of type 0. The words
// users see are in filtertexts.h.
QString peqPresetToken(quint32 type); // "LP12"
// Exact, case-sensitive match; an unknown token gives 0.
quint32 peqTypeFromPresetToken(const QString &token);

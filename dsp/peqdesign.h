#pragma once

#include "protocol/filtersettings.h"

#include <QString>
#include <QtGlobal>

// Designs one band at 96000 Hz. Never fails: type 0 and any type above 8 give the
// identity section. No argument is validated.
BiquadSection designPEQ(const PEQSettings &settings);

// Texts of a type; a type above 8 gives the texts of type 0.
QString peqEditorLabel(quint32 type); // "Low pass 12db"
QString peqTreeLabel(quint32 type); // "Low Order"
QString peqPresetToken(quint32 type); // "LP12"
// Exact, case-sensitive match; an unknown token gives 0.
quint32 peqTypeFromPresetToken(const QString &token);

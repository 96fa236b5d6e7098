#pragma once

#include "protocol/filtersettings.h"

#include <QString>
#include <QtGlobal>

// Designs the four sections of a crossover filter at 96000 Hz. Never fails: a type above
// 10 gives four identity sections, like type 0. The frequency is not validated.
XoverCoefficients designXoverFilter(const XoverFilterSettings &settings);

// The type's name in preset files; a type above 10 gives that of type 0. The words
// users see are in filtertexts.h.
QString xoverPresetToken(quint32 type); // "BW_12"
// Exact, case-sensitive match; an unknown token gives 0.
quint32 xoverTypeFromPresetToken(const QString &token);

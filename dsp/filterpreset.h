#pragma once

#include "dsp/biquadsection.h"

#include <QJsonObject>
#include <QString>

// Pieces of the preset-file entries of the crossover filters and equaliser
// bands, kept apart from the nodes so they can be tested on plain JSON.

// Limits of the numbers a preset entry may hold: every filter's frequency,
// and an equaliser band's Q and gain.
namespace FilterPresetLimits {
inline constexpr double FrequencyMinHz = 10.0;
inline constexpr double FrequencyMaxHz = 25000.0;
inline constexpr double QMin = 0.5;
inline constexpr double QMax = 50.0;
inline constexpr double GainMinDb = -20.0;
inline constexpr double GainMaxDb = 12.0;
} // namespace FilterPresetLimits

// A number is taken only when the key exists, holds a JSON number and lies
// within [min - 0.001, max + 0.001]; it is then returned unclamped. On failure
// *value is left as it was.
bool readBoundedNumber(const QJsonObject &object, const QString &key, double min, double max,
                       double *value);

// The five coefficients of one section under "A1", "A2", "B0", "B1", "B2".
QJsonObject sectionToJson(const BiquadSection &section);

#pragma once

#include "dsp/peqdesign.h"
#include "params/jsonread.h"
#include "protocol/biquadsection.h"

#include <QJsonObject>
#include <QString>

// Pieces of the preset-file entries of the crossover filters and equaliser
// bands, kept apart from the nodes so they can be tested on plain JSON.

// Limits of the numbers of a filter entry (the bounded number rule below).
constexpr double PresetFilterFrequencyMin = PEQFrequencyMin;
constexpr double PresetFilterFrequencyMax = PEQFrequencyMax;
constexpr double PresetBandQMin = PEQQMin;
constexpr double PresetBandQMax = PEQQMax;
constexpr double PresetBandGainMin = PEQGainMin;
constexpr double PresetBandGainMax = PEQGainMax;

// A number is taken only when the key exists, holds a JSON number and lies
// within [min - 0.001, max + 0.001]; it is then returned unclamped. On failure
// *value is left as it was.
bool readBoundedNumber(const QJsonObject &object, const QString &key, double min, double max,
                       double *value);

// The same rule as a verdict on member `key`: taken, or skipped as a wrong
// type or as outside min to max.
JsonRead checkBoundedNumber(const QJsonObject &object, const QString &key, double min, double max,
                            double *value);

// The start of every filter entry: an object with a "Type" text. Taken, with
// *object and *type set, or skipped (as a whole, or about "Type").
JsonRead checkFilterEntry(const QJsonValue &json, QJsonObject *object, QString *type);

// The verdict on "Type" once its token was read as a type: taken, or clamped
// to `used`, the type's own token, when the file gives another.
JsonRead checkTypeToken(const QString &given, const QString &used);

// The five coefficients of one section under "A1", "A2", "B0", "B1", "B2".
QJsonObject sectionToJson(const BiquadSection &section);

#pragma once

#include <QJsonObject>
#include <QString>

// Pieces of the preset-file entries of the crossover filters and equaliser
// bands, kept apart from the nodes so they can be tested on plain JSON.

// Largest type value each kind knows; anything above is written as "NONE".
constexpr quint32 XoverTypeMax = 10;
constexpr quint32 PEQTypeMax = 8;

// Preset tokens: "NONE", "BW_6" ... for the crossover, "NONE", "LOW_SHELF" ...
// for the equaliser. An unknown type gives "NONE".
QString xoverTypeToken(quint32 type);
QString peqTypeToken(quint32 type);

// Exact, case-sensitive match; any other text means type 0.
quint32 xoverTypeFromToken(const QString &token);
quint32 peqTypeFromToken(const QString &token);

// A number is taken only when the key exists, holds a JSON number and lies
// within [min - 0.001, max + 0.001]; it is then returned unclamped. On failure
// *value is left as it was.
bool readBoundedNumber(const QJsonObject &object, const QString &key, double min, double max,
                       double *value);

// The five coefficients of one section under "A1", "A2", "B0", "B1", "B2".
QJsonObject sectionToJson(double a1, double a2, double b0, double b1, double b2);

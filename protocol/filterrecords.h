#pragma once

#include "protocol/filtersettings.h"

#include <QByteArray>

// The device records of one crossover filter and one equaliser band, packed and
// little-endian. Coefficients are carried in 8.24 fixed point (fixedpoint.h).
//
// Crossover, 86 bytes: type (1), high-pass flag (1), frequency (float32), then
// the four sections' a1 a2 b0 b1 b2 (20 x int32).
// Equaliser band, 33 bytes: type (1), gain, frequency, q (float32 each), then
// the section's a1 a2 b0 b1 b2 (5 x int32).
constexpr int XoverRecordSize = 86;
constexpr int PEQRecordSize = 33;

QByteArray encodeXoverRecord(const XoverFilterSettings &settings,
                             const XoverCoefficients &coefficients);
// False, with both outputs untouched, when the record is not exactly 86 bytes,
// its type is unknown, or its frequency is not a finite number.
bool decodeXoverRecord(const QByteArray &record, XoverFilterSettings *settings,
                       XoverCoefficients *coefficients);

QByteArray encodePEQRecord(const PEQSettings &settings, const BiquadSection &section);
// False, with both outputs untouched, when the record is not exactly 33 bytes,
// its type is unknown, or gain, frequency or q is not a finite number.
bool decodePEQRecord(const QByteArray &record, PEQSettings *settings, BiquadSection *section);

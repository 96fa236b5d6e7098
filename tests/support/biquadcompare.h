#pragma once

#include "protocol/biquadsection.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <cstring>

// Comparisons of designed and decoded biquad sections shared by the filter tests.

// Relative error within 1e-12; an expected exact zero must come out as exact zero.
inline bool closeTo(double actual, double expected)
{
    if (expected == 0.0)
        return actual == 0.0;
    return std::abs(actual - expected) <= 1e-12 * std::abs(expected);
}

inline bool sectionCloseTo(const BiquadSection &a, const BiquadSection &e)
{
    return closeTo(a.a1, e.a1) && closeTo(a.a2, e.a2) && closeTo(a.b0, e.b0) && closeTo(a.b1, e.b1)
        && closeTo(a.b2, e.b2);
}

// The five coefficients at full precision, for a failure message.
inline QString describe(const BiquadSection &s)
{
    return QStringLiteral("%1, %2, %3, %4, %5")
        .arg(s.a1, 0, 'g', 17)
        .arg(s.a2, 0, 'g', 17)
        .arg(s.b0, 0, 'g', 17)
        .arg(s.b1, 0, 'g', 17)
        .arg(s.b2, 0, 'g', 17);
}

// One step of the device's fixed-point coefficient words.
inline const double CoefficientStep = std::ldexp(1.0, -24);

// Equal but for what the fixed-point words can hold.
inline bool sameWithinStep(const BiquadSection &a, const BiquadSection &b)
{
    return std::fabs(a.a1 - b.a1) < CoefficientStep && std::fabs(a.a2 - b.a2) < CoefficientStep
        && std::fabs(a.b0 - b.b0) < CoefficientStep && std::fabs(a.b1 - b.b1) < CoefficientStep
        && std::fabs(a.b2 - b.b2) < CoefficientStep;
}

// A float as the four little-endian bytes of a record field.
inline QByteArray float32Bytes(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray out(4, '\0');
    qToLittleEndian(bits, out.data());
    return out;
}

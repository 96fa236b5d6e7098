#include "protocol/fixedpoint.h"

#include <cmath>

namespace {
constexpr double FractionScale = 16777216.0; // 2^24
constexpr double FractionStep = 5.960464477539063e-08; // 2^-24
constexpr double Int32Max = 2147483647.0;
constexpr double Int32Min = -2147483648.0;
} // namespace

qint32 toFixed824(double x)
{
    const double v = x * FractionScale;
    // The comparisons come first so the conversion below only ever sees a
    // value that fits; NaN fails every comparison and is caught explicitly.
    if (std::isnan(v))
        return 0;
    if (v > Int32Max)
        return 2147483647;
    if (v < Int32Min)
        return -2147483647 - 1;
    return static_cast<qint32>(std::trunc(v));
}

double fromFixed824(qint32 n)
{
    return n * FractionStep;
}

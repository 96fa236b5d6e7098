#include "params/filters/filterpreset.h"

#include <QJsonValue>

namespace {
// Preset limits are widened by this much so values written with a little
// rounding at the boundaries still load.
constexpr double BoundTolerance = 0.001;
} // namespace

bool readBoundedNumber(const QJsonObject &object, const QString &key, double min, double max,
                       double *value)
{
    const QJsonValue entry = object.value(key);
    if (!entry.isDouble())
        return false;
    const double v = entry.toDouble();
    if (!(v >= min - BoundTolerance && v <= max + BoundTolerance))
        return false;
    *value = v;
    return true;
}

QJsonObject sectionToJson(const BiquadSection &section)
{
    return QJsonObject {{"A1", section.a1},
                        {"A2", section.a2},
                        {"B0", section.b0},
                        {"B1", section.b1},
                        {"B2", section.b2}};
}

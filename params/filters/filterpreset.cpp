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

JsonRead checkBoundedNumber(const QJsonObject &object, const QString &key, double min, double max,
                            double *value)
{
    if (readBoundedNumber(object, key, min, max, value))
        return JsonRead::taken();
    const QJsonValue json = object.value(key);
    if (!json.isDouble())
        return JsonRead::wrongType(json, "a number").about(key);
    return JsonRead::skipped(QStringLiteral("%1 is outside %2 to %3")
                                 .arg(JsonRead::jsonText(json))
                                 .arg(min, 0, 'g', 12)
                                 .arg(max, 0, 'g', 12))
        .about(key);
}

JsonRead checkFilterEntry(const QJsonValue &json, QJsonObject *object, QString *type)
{
    if (!json.isObject())
        return JsonRead::wrongType(json, "an object");
    *object = json.toObject();
    const QJsonValue token = object->value(QStringLiteral("Type"));
    if (!token.isString())
        return JsonRead::wrongType(token, "a text").about(QStringLiteral("Type"));
    *type = token.toString();
    return JsonRead::taken();
}

JsonRead checkTypeToken(const QString &given, const QString &used)
{
    if (used == given)
        return JsonRead::taken();
    return JsonRead::clamped(QLatin1Char('"') + given + QLatin1Char('"'),
                             QLatin1Char('"') + used + QLatin1Char('"'))
        .about(QStringLiteral("Type"));
}

QJsonObject sectionToJson(const BiquadSection &section)
{
    return QJsonObject {{"A1", section.a1},
                        {"A2", section.a2},
                        {"B0", section.b0},
                        {"B1", section.b1},
                        {"B2", section.b2}};
}

#include "filterpreset.h"

#include <QJsonValue>
#include <QStringList>

namespace {
const QStringList &xoverTokens()
{
    static const QStringList tokens {"NONE",  "BW_6",  "BW_12", "BW_18", "BW_24", "LR_12",
                                     "LR_24", "CH_12", "CH_24", "BS_12", "BS_24"};
    return tokens;
}

const QStringList &peqTokens()
{
    static const QStringList tokens {"NONE", "LOW_SHELF", "HIGH_SHELF", "PEAK",     "AP",
                                     "AP2",  "LP12",      "HP12",       "SUBWOOFER"};
    return tokens;
}

QString tokenFor(const QStringList &tokens, quint32 type)
{
    return type < quint32(tokens.size()) ? tokens.at(int(type)) : tokens.first();
}

quint32 typeFor(const QStringList &tokens, const QString &token)
{
    const int index = tokens.indexOf(token); // QStringList::indexOf is case-sensitive
    return index < 0 ? 0 : quint32(index);
}

// Preset limits are widened by this much so values written with a little
// rounding at the boundaries still load.
constexpr double BoundTolerance = 0.001;
} // namespace

QString xoverTypeToken(quint32 type)
{
    return tokenFor(xoverTokens(), type);
}

QString peqTypeToken(quint32 type)
{
    return tokenFor(peqTokens(), type);
}

quint32 xoverTypeFromToken(const QString &token)
{
    return typeFor(xoverTokens(), token);
}

quint32 peqTypeFromToken(const QString &token)
{
    return typeFor(peqTokens(), token);
}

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

QJsonObject sectionToJson(double a1, double a2, double b0, double b1, double b2)
{
    return QJsonObject {{"A1", a1}, {"A2", a2}, {"B0", b0}, {"B1", b1}, {"B2", b2}};
}

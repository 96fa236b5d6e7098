#include "params/numbernode.h"

#include "protocol/wirevalue.h"

#include <QJsonValue>

#include <climits>
#include <cmath>

int truncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

namespace {

// A tiny negative number rounds to -0, which would show as "-0.0" and go to
// the device as another value than the 0 it is.
double withoutNegativeZero(double value)
{
    return value == 0.0 ? 0.0 : value;
}

} // namespace

double roundToDecimals(double value, int decimals)
{
    if (!std::isfinite(value) || decimals < 0 || decimals > 9)
        return value;
    const double scale = std::pow(10.0, decimals);
    // Twelve significant digits drop the binary noise of the scaled value but
    // keep every digit a user could have written.
    const double scaled = QString::number(value * scale, 'g', 12).toDouble();
    return std::round(scaled) / scale;
}

double widenSingle(float value)
{
    if (!std::isfinite(value))
        return double(value);
    return QString::number(double(value), 'g', 7).toDouble();
}

NumberNode::NumberNode(const BuildContext &context, const QString &name, NodeAddress address,
                       const SpinBoxParameters &parameters)
    : Node(context, name, address)
    , m_parameters(parameters)
    , m_value(qBound(parameters.minimum, parameters.initialValue, parameters.maximum))
{
    registerParam();
}

QByteArray NumberNode::valueBytes() const
{
    return floatToBytes(float(value()));
}

bool NumberNode::setFromBytes(const QByteArray &bytes)
{
    if (bytes.size() != 4)
        return false;
    const float received = floatFromBytes(bytes);
    if (std::isnan(received))
        return false;
    setValueSilently(widenSingle(received));
    setConfirmed(bytes);
    return true;
}

void NumberNode::writeJson(QJsonObject &parentObject) const
{
    parentObject.insert(name, value());
}

void NumberNode::readJson(const QJsonObject &parentObject)
{
    const QJsonValue json = parentObject.value(name);
    if (checkJson(json).isUsed())
        setValueSilently(json.toDouble());
}

JsonRead NumberNode::checkJson(const QJsonValue &json) const
{
    if (!json.isDouble())
        return JsonRead::wrongType(json, "a number");
    // setValueSilently bounds it; the rounding to the shown decimals is no
    // clamping.
    const double given = json.toDouble();
    const double used = qBound(m_parameters.minimum, given, m_parameters.maximum);
    if (used != given)
        return JsonRead::clamped(JsonRead::jsonText(json), QString::number(used, 'g', 12));
    return JsonRead::taken();
}

QString NumberNode::displayText() const
{
    return QString::number(m_value, 'f', m_parameters.decimals) + m_parameters.suffix;
}

void NumberNode::setValueSilently(double newValue)
{
    if (std::isnan(newValue))
        return;
    // Clamped first so that no absurd number is ever formatted; the rounding
    // is done as a user reads the number.
    const double bounded = qBound(m_parameters.minimum, newValue, m_parameters.maximum);
    m_value = withoutNegativeZero(qBound(m_parameters.minimum,
                                         roundToDecimals(bounded, m_parameters.decimals),
                                         m_parameters.maximum));
    notifyChanged(ChangeOrigin::Silent);
}

void NumberNode::setValue(double newValue, const QObject *source)
{
    if (std::isnan(newValue))
        return;
    // The spin box's own rule, so that the value written is the one it shows.
    const double rounded =
        QString::number(newValue, 'f', qBound(0, m_parameters.decimals, 17)).toDouble();
    m_value = withoutNegativeZero(qBound(m_parameters.minimum, rounded, m_parameters.maximum));
    notifyChanged(ChangeOrigin::Edit, source);
}

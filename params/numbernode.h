#pragma once

#include "params/jsonread.h"
#include "params/node.h"

// Range and display of a numeric setting.
struct SpinBoxParameters
{
    double minimum = 0.0;
    double maximum = 0.0;
    double step = 1.0;
    double initialValue = 0.0;
    QString suffix;
    int decimals = 0;
};

// A number: IEEE-754 single precision on the wire, a JSON number in presets.
class NumberNode : public Node
{
public:
    NumberNode(const BuildContext &context, const QString &name, NodeAddress address,
               const SpinBoxParameters &parameters);
    Kind kind() const override { return Kind::Number; }

    QByteArray valueBytes() const override;
    // NaN is refused (it would show as the maximum); infinities and
    // out-of-range values are clamped to the range like any other.
    bool setFromBytes(const QByteArray &bytes) override;
    void writeJson(QJsonObject &parentObject) const override;
    // Takes the value under its name when checkJson uses it.
    void readJson(const QJsonObject &parentObject) override;
    // What readJson would make of `json`, changing nothing.
    JsonRead checkJson(const QJsonValue &json) const;

    QString displayText() const override;

    double value() const { return m_value; }
    const SpinBoxParameters &parameters() const { return m_parameters; }
    // Clamps to the range, rounds to the decimals half away from zero, and
    // sets the value without writing it. NaN is ignored.
    void setValueSilently(double value);
    // A user edit: rounded to the decimals and clamped as a spin box does,
    // then queued for writing, even when the value stays the same. `source`
    // is the view the edit came from.
    void setValue(double value, const QObject *source = nullptr);

private:
    SpinBoxParameters m_parameters;
    double m_value = 0.0;
};

// Rounds half away from zero to `decimals` places, judging ties on the value as
// written (2.55 gives 2.6 although its binary value lies a hair below 2.55).
double roundToDecimals(double value, int decimals);

// The shortest decimal reading of a single-precision value from the device
// (0.1f reads as 0.1, not 0.100000001).
double widenSingle(float value);

// Truncates toward zero for an integer slider, saturating instead of
// overflowing; NaN gives 0.
int truncateToInt(double value);

#pragma once

#include "params/node.h"

#include <QPointer>

class CustomDoubleSpinBox;
class CustomSlider;
class VolumeSlider;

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
class DoubleSpinBoxNode : public Node
{
public:
    DoubleSpinBoxNode(const BuildContext &context, const QString &name, NodeAddress address,
                      const SpinBoxParameters &parameters);

    QByteArray valueBytes() const override;
    // NaN is refused (it would show as the maximum); infinities and
    // out-of-range values are clamped to the range like any other.
    bool setFromBytes(const QByteArray &bytes) override;
    void writeJson(QJsonObject &parentObject) const override;
    void readJson(const QJsonObject &parentObject) override;

    double value() const;
    const SpinBoxParameters &parameters() const { return m_parameters; }
    // Clamps to the range, rounds to the decimals (the editor does), and sets
    // editor and mirrors without any change signal.
    void setValueSilently(double value);

    // Spin box and fader mirrors; each edit updates the others silently and
    // enqueues the node once. Without a slider only the spin box is bound.
    void bindWidgets(CustomDoubleSpinBox *spinBox, VolumeSlider *slider = nullptr);
    // Spin box and integer slider (which shows the value truncated toward zero).
    void bindWidgets(CustomDoubleSpinBox *spinBox, CustomSlider *slider);

    CustomDoubleSpinBox *editor() const { return m_editor; }

private:
    void configure(CustomDoubleSpinBox *spinBox) const;
    void bindSpinBox(CustomDoubleSpinBox *spinBox);

    CustomDoubleSpinBox *m_editor = nullptr;
    QPointer<CustomDoubleSpinBox> m_mirrorSpinBox;
    QPointer<VolumeSlider> m_mirrorVolumeSlider;
    QPointer<CustomSlider> m_mirrorSlider;
    TreeWidget *m_tree = nullptr;
    SpinBoxParameters m_parameters;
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

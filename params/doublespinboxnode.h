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

// Truncates toward zero for an integer slider, saturating instead of
// overflowing; NaN gives 0.
int truncateToInt(double value);

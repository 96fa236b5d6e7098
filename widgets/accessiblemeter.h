#pragma once

#include <QAccessibleWidget>

class VolumeMeter;

// The level meter as a screen reader hears it: an indicator whose value is
// the level as text ("-12 dB", "levels off", "no reading"), the clip mark
// included.
class AccessibleMeter : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit AccessibleMeter(VolumeMeter *meter);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    // Read-only: the level comes from the device.
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &) override { }
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    // The readout in words: a dash would be read as "em dash".
    static QString valueText(const VolumeMeter *meter);

private:
    VolumeMeter *meter() const;
};

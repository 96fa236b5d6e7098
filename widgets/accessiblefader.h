#pragma once

#include <QAccessibleWidget>

class CustomSlider;
class VolumeSlider;

// What a screen reader hears of a fader: a slider whose value is in dB
// ("-6.0 dB"), not the tapered position the slider steps through. Setting
// the value through it is an edit like any other, so grouped strips follow.
class AccessibleFader : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit AccessibleFader(CustomSlider *slider);

    // The fader a slider belongs to, or null for any other slider.
    static VolumeSlider *faderOf(QObject *object);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    // "-6.0 dB", with a true minus sign.
    static QString valueText(double dB);

private:
    CustomSlider *slider() const;
    VolumeSlider *fader() const;
};

#include "widgets/accessiblefader.h"

#include "widgets/customslider.h"
#include "widgets/taper.h"
#include "widgets/volumeslider.h"

#include <cmath>

AccessibleFader::AccessibleFader(CustomSlider *slider)
    : QAccessibleWidget(slider, QAccessible::Slider)
{ }

VolumeSlider *AccessibleFader::faderOf(QObject *object)
{
    auto *slider = qobject_cast<CustomSlider *>(object);
    auto *fader = slider ? qobject_cast<VolumeSlider *>(slider->parentWidget()) : nullptr;
    return fader && fader->slider() == slider ? fader : nullptr;
}

CustomSlider *AccessibleFader::slider() const
{
    return static_cast<CustomSlider *>(widget());
}

VolumeSlider *AccessibleFader::fader() const
{
    return faderOf(widget());
}

void *AccessibleFader::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleFader::valueText(double dB)
{
    // One decimal as the volume field shows it; a minus sign, not a hyphen,
    // so that it is read as "minus".
    const double rounded = std::round(dB * 10.0) / 10.0;
    const QString digits = QString::number(std::abs(rounded), 'f', 1);
    return (rounded < 0.0 ? QString(QChar(0x2212)) : QString()) + digits + QStringLiteral(" dB");
}

QString AccessibleFader::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return valueText(fader()->value());
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return fader()->accessibleName();
    return QAccessibleWidget::text(t);
}

QVariant AccessibleFader::currentValue() const
{
    // The taper puts "0 dB" a hair off zero; a screen reader that speaks the
    // number (the AT-SPI bridge passes no value text) says what the field says.
    return std::round(fader()->value() * 10.0) / 10.0;
}

void AccessibleFader::setCurrentValue(const QVariant &value)
{
    // Through the slider's own signal, as a drag would: the strip's group and
    // the device see the edit.
    bool ok = false;
    const double dB = value.toDouble(&ok);
    if (!ok || !std::isfinite(dB))
        return;
    const double clamped =
        qBound(fader()->positionToDb(0), dB, fader()->positionToDb(slider()->maximum()));
    slider()->setValue(faderDbToPosition(clamped, slider()->maximum()));
}

QVariant AccessibleFader::maximumValue() const
{
    return fader()->positionToDb(slider()->maximum());
}

QVariant AccessibleFader::minimumValue() const
{
    return fader()->positionToDb(slider()->minimum());
}

QVariant AccessibleFader::minimumStepSize() const
{
    // The taper makes the step uneven: one slider step where the fader is.
    const int position = qMin(slider()->value(), slider()->maximum() - 1);
    return std::abs(fader()->positionToDb(position + 1) - fader()->positionToDb(position));
}

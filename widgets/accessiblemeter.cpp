#include "widgets/accessiblemeter.h"

#include "widgets/volumemeter.h"

AccessibleMeter::AccessibleMeter(VolumeMeter *meter)
    : QAccessibleWidget(meter, QAccessible::ProgressBar)
{ }

VolumeMeter *AccessibleMeter::meter() const
{
    return static_cast<VolumeMeter *>(widget());
}

void *AccessibleMeter::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleMeter::valueText(const VolumeMeter *meter)
{
    QString text = meter->isLive() ? meter->readoutText()
        : meter->levelsRead()      ? QStringLiteral("no reading")
                                   : meter->readoutText();
    if (meter->isClipped())
        text += QStringLiteral(", clipped");
    return text;
}

QString AccessibleMeter::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return valueText(meter());
    return QAccessibleWidget::text(t);
}

QAccessible::State AccessibleMeter::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.focusable = false;
    return state;
}

QVariant AccessibleMeter::currentValue() const
{
    return meter()->isLive() ? meter()->levelDb() : minimumValue().toDouble();
}

QVariant AccessibleMeter::maximumValue() const
{
    return 0.0;
}

QVariant AccessibleMeter::minimumValue() const
{
    return -150.0;
}

QVariant AccessibleMeter::minimumStepSize() const
{
    return 1.0;
}

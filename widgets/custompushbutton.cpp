#include "widgets/custompushbutton.h"

CustomPushButton::CustomPushButton(QWidget *parent)
    : QPushButton(parent)
{ }

CustomPushButton::CustomPushButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{ }

void CustomPushButton::setCheckedSilently(bool checked)
{
    const bool wasBlocked = blockSignals(true);
    setChecked(checked);
    blockSignals(wasBlocked);
}

#include "widgets/customcheckbox.h"

CustomCheckBox::CustomCheckBox(QWidget *parent)
    : QCheckBox(parent)
{ }

CustomCheckBox::CustomCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{ }

void CustomCheckBox::setCheckedSilently(bool checked)
{
    const bool wasBlocked = blockSignals(true);
    setChecked(checked);
    blockSignals(wasBlocked);
}

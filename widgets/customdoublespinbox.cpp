#include "widgets/customdoublespinbox.h"

#include <QLineEdit>

CustomDoubleSpinBox::CustomDoubleSpinBox(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    connect(this, &QAbstractSpinBox::editingFinished, this,
            &CustomDoubleSpinBox::onEditingFinished);
}

void CustomDoubleSpinBox::setValueAndNotify(double value)
{
    setValue(value);
    m_lastValue = this->value();
    emit editingFinishedWithValue(this->value());
}

// A value set from outside (the device, a preset, a mirror, a grouped peer)
// is where the user's next edit starts. Measuring from the focus-in value
// instead would hand that outside change to the grouped strips a second time
// when the field is left.
void CustomDoubleSpinBox::setValueSilently(double value)
{
    const bool wasBlocked = blockSignals(true);
    setValue(value);
    blockSignals(wasBlocked);
    m_lastValue = this->value();
}

void CustomDoubleSpinBox::onEditingFinished()
{
    const double delta = value() - m_lastValue;
    bool possible = true;
    emit editingFinishedWithDelta(delta, &possible);
    if (!possible) {
        setValueSilently(m_lastValue);
        return;
    }
    emit editingFinishedWithValue(value());
    emit editingFinishedWithDelta(delta, nullptr);
    m_lastValue = value();
}

void CustomDoubleSpinBox::keyPressEvent(QKeyEvent *event)
{
    // Typing after the suffix would go nowhere; start at the number instead.
    QLineEdit *edit = lineEdit();
    if (!suffix().isEmpty() && edit->cursorPosition() == edit->text().length())
        edit->setCursorPosition(0);
    QDoubleSpinBox::keyPressEvent(event);
}

void CustomDoubleSpinBox::focusInEvent(QFocusEvent *event)
{
    m_lastValue = value();
    QDoubleSpinBox::focusInEvent(event);
}

void CustomDoubleSpinBox::stepBy(int steps)
{
    m_lastValue = value();
    QDoubleSpinBox::stepBy(steps);
    // Every step is a finished edit of its own.
    emit editingFinished();
}

#include "widgets/customdoublespinbox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

CustomDoubleSpinBox::CustomDoubleSpinBox(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    // Not WheelFocus: a wheel turn on the way down the page must not take the
    // focus and with it the right to change the value.
    setFocusPolicy(Qt::StrongFocus);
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
    // Return and then leaving the field, or leaving it untouched, finish an
    // edit without a change: the value is where it was and is not sent again.
    if (value() == m_lastValue)
        return;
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

bool CustomDoubleSpinBox::isEdited() const
{
    return value() != m_lastValue || text() != prefix() + textFromValue(m_lastValue) + suffix();
}

void CustomDoubleSpinBox::keyPressEvent(QKeyEvent *event)
{
    // Escape takes back what was typed. With nothing typed it is left to the
    // window (a dialog closes).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && isEdited()) {
        setValueSilently(m_lastValue);
        selectAll();
        event->accept();
        return;
    }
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

void CustomDoubleSpinBox::wheelEvent(QWheelEvent *event)
{
    if (!hasFocus()) {
        event->ignore(); // to the scroll area beneath
        return;
    }
    QDoubleSpinBox::wheelEvent(event);
}

void CustomDoubleSpinBox::stepBy(int steps)
{
    m_lastValue = value();
    QDoubleSpinBox::stepBy(steps);
    // Every step is a finished edit of its own.
    emit editingFinished();
}

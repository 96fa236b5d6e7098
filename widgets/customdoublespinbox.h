#pragma once

#include <QDoubleSpinBox>

// A spin box whose finished edits carry the new value and the change since the
// edit began. Before a change is kept, listeners may refuse it through the
// changePossible flag of editingFinishedWithDelta (grouped channel strips).
//
// Only a change is an edit: confirming with Return and then leaving the field
// reports the value once. The wheel turns it only while it has the keyboard
// focus; otherwise the page under it scrolls. Escape puts back the value the
// field held before typing.
class CustomDoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit CustomDoubleSpinBox(QWidget *parent = nullptr);

    // Sets the value as a user edit would, then reports the value the spin
    // box now holds (after its rounding and range limits).
    void setValueAndNotify(double value);

    // The value when the current edit began.
    double lastValue() const { return m_lastValue; }

signals:
    void editingFinishedWithValue(double value);
    // Emitted twice per edit: first with a flag a listener clears to refuse
    // the change, then, if nobody refused, with a null pointer to apply it.
    void editingFinishedWithDelta(double delta, bool *changePossible);

public slots:
    // Shows a value from the device or a mirror without any signal; the next
    // edit is measured from it.
    void setValueSilently(double value);
    void onEditingFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void stepBy(int steps) override;

private:
    // Whether the field shows something else than the value the edit began with.
    bool isEdited() const;

    double m_lastValue = 0.0;
};

#include "widgets/customlineedit.h"

CustomLineEdit::CustomLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::editingFinished, this, &CustomLineEdit::onEditingFinished);
}

void CustomLineEdit::setTextAndNotify(const QString &text)
{
    const bool wasBlocked = blockSignals(true);
    setText(text);
    blockSignals(wasBlocked);
    emit editingFinishedWithValue(text);
}

void CustomLineEdit::onEditingFinished()
{
    emit editingFinishedWithValue(text());
}

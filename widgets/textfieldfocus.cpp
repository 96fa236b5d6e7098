#include "widgets/textfieldfocus.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

bool textFieldHasFocus()
{
    const QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return false;
    return qobject_cast<const QLineEdit *>(focused)
        || qobject_cast<const QAbstractSpinBox *>(focused)
        || qobject_cast<const QAbstractSpinBox *>(focused->parentWidget())
        || qobject_cast<const QTextEdit *>(focused)
        || qobject_cast<const QPlainTextEdit *>(focused);
}

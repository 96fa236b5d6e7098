#pragma once

#include <QLineEdit>

// A line edit whose finished edits carry the text.
class CustomLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CustomLineEdit(QWidget *parent = nullptr);

    // Sets the text without the widget's own signals, then reports it.
    void setTextAndNotify(const QString &text);

signals:
    void editingFinishedWithValue(QString value);

public slots:
    void onEditingFinished();
};

#pragma once

#include <QCheckBox>

// A check box that can show a state from the device without reporting it.
class CustomCheckBox : public QCheckBox
{
public:
    explicit CustomCheckBox(QWidget *parent = nullptr);
    explicit CustomCheckBox(const QString &text, QWidget *parent = nullptr);

    // No toggled, no clicked.
    void setCheckedSilently(bool checked);
};

#pragma once

#include <QPushButton>

// A push button whose checked state can be set from the device without
// reporting it.
class CustomPushButton : public QPushButton
{
public:
    explicit CustomPushButton(QWidget *parent = nullptr);
    explicit CustomPushButton(const QString &text, QWidget *parent = nullptr);

    // No toggled, no clicked.
    void setCheckedSilently(bool checked);
};

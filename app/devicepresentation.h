#pragma once

#include <QString>

// How the window shows the device's state: the connection indicator's look,
// and the DAC tab a tick shows.

struct ConnectionIndicator
{
    QString text;
    QString styleSheet;
    QString toolTip; // what a click does
};
ConnectionIndicator connectionIndicator(bool connected);

// The DAC tab that a tick shows for the model text read from the device.
struct DacTabChoice
{
    static constexpr int SabreTab = 5;
    static constexpr int Ak449xTab = 6;

    bool changed = false; // the text differs from the last tick's: hide both, then show visibleTab
    int visibleTab = -1; // SabreTab, Ak449xTab or -1 for neither
};
DacTabChoice chooseDacTab(const QString &previousText, const QString &text);

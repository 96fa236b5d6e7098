#pragma once

#include <QString>

struct HidDeviceInfo;

// What the tool tells its user about the device in words that the window
// and the command line share. The window's own wording (the status bar,
// the connection indicator) stays with the window.

// Why a write, a plugin or a service command was not sent.
QString notVerifiedText();
// A device was closed for its answers; the reason completes "it ..."
// ("sent no answer").
QString deviceRefusedText(const HidDeviceInfo &device, const QString &reason);

/*
 * Builds user-facing device messages; deviceRefusedText puts the device's label and the refusal
 * reason into one sentence.
 */
#include "device/devicetexts.h"

#include "device/hiddeviceinfo.h"

QString notVerifiedText()
{
    return QStringLiteral("No processor is connected, or it has not answered a full read yet. "
                          "Nothing was sent.");
}

QString deviceRefusedText(const HidDeviceInfo &device, const QString &reason)
{
    return QStringLiteral("Not using the device %1: it %2. Nothing was written to it.")
        .arg(device.label(), reason);
}

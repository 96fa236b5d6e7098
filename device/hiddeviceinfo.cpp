/*
 * Lists the HID devices that carry the processor's vendor and product ids, using hidapi, and
 * describes each for the user. Entries without a path are skipped, since nothing could open them.
 * Wide strings become trimmed QStrings, and a null string becomes empty.
 */
#include "device/hiddeviceinfo.h"

#include "protocol/protocol.h"

#include <hidapi.h>

#include <QStringList>

namespace {

QString fromWide(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text).trimmed() : QString();
}

} // namespace

QVector<HidDeviceInfo> enumerateProcessorCandidates()
{
    QVector<HidDeviceInfo> found;
    hid_device_info *list = hid_enumerate(Protocol::VendorId, Protocol::ProductId);
    for (const hid_device_info *d = list; d; d = d->next) {
        if (!d->path)
            continue;
        found.append({QByteArray(d->path), fromWide(d->manufacturer_string),
                      fromWide(d->product_string), fromWide(d->serial_number)});
    }
    hid_free_enumeration(list);
    return found;
}

QString HidDeviceInfo::label() const
{
    QStringList parts;
    // Joining and then trimming means a missing manufacturer leaves no leading space. With no
    // manufacturer, product or serial, the label is the path alone.
    const QString name = QStringList({manufacturer, product}).join(QLatin1Char(' ')).trimmed();
    if (!name.isEmpty())
        parts << name;
    if (!serial.isEmpty())
        parts << QStringLiteral("serial %1").arg(serial);
    const QString where = QString::fromLocal8Bit(path);
    return parts.isEmpty() ? where
                           : QStringLiteral("%1 (%2)").arg(where, parts.join(QStringLiteral(", ")));
}

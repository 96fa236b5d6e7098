#include "app/devicechooser.h"

#include "device/devicelink.h"
#include "device/devicetexts.h"

DeviceChooser::DeviceChooser(DeviceLink *link, QWidget *window, StatusText status)
    : QObject(window)
    , m_window(window)
    , m_status(std::move(status))
{
    link->setDeviceChoice(
        [this](const QVector<HidDeviceInfo> &devices) { return m_ask(m_window, devices); });
    connect(link, &DeviceLink::deviceChoiceMade, this, &DeviceChooser::onChoiceMade);
    connect(link, &DeviceLink::deviceRefused, this,
            [this](const HidDeviceInfo &device, const QString &reason) {
                m_status(deviceRefusedText(device, reason));
            });
    connect(link, &DeviceLink::deviceBusy, this,
            [this](const HidDeviceInfo &, const QString &message) { m_status(message); });
}

void DeviceChooser::onChoiceMade(const QVector<HidDeviceInfo> &devices, const QByteArray &path)
{
    if (path.isEmpty()) {
        m_status(QStringLiteral("%1 devices with the processor's USB ids are attached and none "
                                "was chosen: none is used.")
                     .arg(devices.size()));
        return;
    }
    m_status(QStringLiteral("Using the device %1.").arg(QString::fromLocal8Bit(path)));
}

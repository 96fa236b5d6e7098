#include "app/devicechooser.h"

#include "device/hidthread.h"

DeviceChooser::DeviceChooser(HIDThread *hid, QWidget *window, StatusText status)
    : QObject(window)
    , m_hid(hid)
    , m_window(window)
    , m_status(std::move(status))
{
    connect(hid, &HIDThread::deviceChoiceNeeded, this, &DeviceChooser::onChoiceNeeded);
    connect(hid, &HIDThread::deviceRefused, this,
            [this](const HidDeviceInfo &device, const QString &reason) {
                m_status(deviceRefusedText(device, reason));
            });
}

void DeviceChooser::onChoiceNeeded(const QVector<HidDeviceInfo> &devices)
{
    // The dialog runs the event loop: a list that changes meanwhile is asked
    // about by the thread again once it is seen.
    if (m_asking)
        return;
    m_asking = true;
    const QByteArray path = m_ask(m_window, devices);
    m_asking = false;
    if (path.isEmpty()) {
        m_status(QStringLiteral("%1 devices with the processor's USB ids are attached and none "
                                "was chosen: none is used.")
                     .arg(devices.size()));
        return;
    }
    m_hid->chooseDevice(path);
    m_status(QStringLiteral("Using the device %1.").arg(QString::fromLocal8Bit(path)));
}

/*
 * Turns each processor the device manager reports into a ServerDevice on that manager's session,
 * registers it with the RPC methods and starts it. The manager owns the sessions and ticks them,
 * and ServerDevices owns the devices built on them. A processor that leaves keeps its ServerDevice
 * and its edits. When it returns, only a log line is written, and the existing device goes on
 * serving it.
 */
#include "server/serverdevices.h"

#include "device/devicemanager.h"
#include "device/devicesession.h"
#include "server/rpcmethods.h"
#include "server/serverdevice.h"

ServerDevices::ServerDevices(RpcMethods *methods, int outputs, const QByteArray &onlyPath,
                             QObject *parent)
    : QObject(parent)
    , m_methods(methods)
    , m_outputs(outputs)
    , m_manager(std::make_unique<DeviceManager>())
{
    m_manager->setOnlyPath(onlyPath);
    connect(m_manager.get(), &DeviceManager::sessionAdded, this,
            [this](const QString &id, DeviceSession *session, const HidDeviceInfo &info) {
                qInfo("processor %s at %s", qPrintable(id), info.path.constData());
                // Every device gets the same output count. With 0 it asks its processor how many
                // outputs it has.
                m_devices.push_back(std::make_unique<ServerDevice>(session, info, m_outputs));
                ServerDevice *device = m_devices.back().get();
                m_methods->addDevice(device);
                emit deviceAdded(device);
                // The device is started only after the methods and the deviceAdded listeners know
                // it, so none of them misses its first changes or state.
                device->start();
            });
    connect(m_manager.get(), &DeviceManager::deviceLeft, this, [](const QString &id) {
        qInfo("processor %s left; its edits are kept for its return", qPrintable(id));
    });
    connect(m_manager.get(), &DeviceManager::deviceReturned, this,
            [](const QString &id, const HidDeviceInfo &info) {
                qInfo("processor %s is back at %s", qPrintable(id), info.path.constData());
            });
}

ServerDevices::~ServerDevices()
{
    // The devices are cleared before the manager because each one detaches from a session the
    // manager owns when it is destroyed.
    m_devices.clear();
    m_manager.reset();
}

QList<ServerDevice *> ServerDevices::devices() const
{
    QList<ServerDevice *> all;
    for (const auto &device : m_devices)
        all.append(device.get());
    return all;
}

void ServerDevices::start()
{
    m_manager->start();
}

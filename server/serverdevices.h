#pragma once

#include "server/serverdevice.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <memory>
#include <vector>

class DeviceManager;
class RpcMethods;

// Every processor the server serves: the device manager follows plugging and
// unplugging, and each processor it finds becomes a ServerDevice that the
// methods serve. A processor that leaves stays, with its kept edits, until it
// comes back.
class ServerDevices : public QObject
{
    Q_OBJECT

public:
    // `outputs` 0 asks each processor how many it has; `onlyPath` serves only
    // the device there (empty: all of them).
    ServerDevices(RpcMethods *methods, int outputs, const QByteArray &onlyPath,
                  QObject *parent = nullptr);
    // The devices go before the manager, which joins their sessions' threads.
    ~ServerDevices() override;

    DeviceManager *manager() const { return m_manager.get(); }
    QList<ServerDevice *> devices() const;

    // Lists the devices now and then on every tick of the manager's clock.
    void start();

signals:
    // A new processor is served (after the methods know it).
    void deviceAdded(ServerDevice *device);

private:
    RpcMethods *m_methods;
    const int m_outputs;
    std::unique_ptr<DeviceManager> m_manager;
    std::vector<std::unique_ptr<ServerDevice>> m_devices;
};

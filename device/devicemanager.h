#pragma once

#include "device/hiddeviceinfo.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class DeviceClock;
class DeviceSession;

// Follows the processors that are plugged in and out, and gives each its own
// DeviceSession, pinned to it. The devices are listed on every tick of the
// manager's clock, which then ticks every session: each probes, verifies and
// serves its processor on its own. One that leaves keeps its session and its
// unwritten edits, closed, until it comes back (at the same or another path).
//
// A processor is known by its serial number string when it has one, else by
// its path.
class DeviceManager : public QObject
{
    Q_OBJECT

public:
    explicit DeviceManager(QObject *parent = nullptr);
    // Joins every session's thread.
    ~DeviceManager() override;

    static QString idOf(const HidDeviceInfo &device);

    // Replaces the clock (a test's steps); a running manager goes on with it.
    void setClock(std::unique_ptr<DeviceClock> clock);
    DeviceClock *clock() const { return m_clock.get(); }
    // Follows only the device at this path (empty: every candidate).
    void setOnlyPath(const QByteArray &path) { m_onlyPath = path; }

    // Lists the devices now, then on every tick, one probe interval apart.
    void start();
    void stop();
    // Lists the devices and ticks the sessions, as a tick of the clock does.
    void tick();

    QList<DeviceSession *> sessions() const;
    DeviceSession *session(const QString &id) const;
    // Whether the processor was on the bus at the last listing.
    bool isPresent(const QString &id) const;
    HidDeviceInfo info(const QString &id) const;

signals:
    // A processor seen for the first time, with the session that serves it
    // from now on; the session is not attached to a model yet.
    void sessionAdded(const QString &id, DeviceSession *session, const HidDeviceInfo &device);
    // It left the bus; its session keeps what it has and waits.
    void deviceLeft(const QString &id);
    // It is back; `device` says where.
    void deviceReturned(const QString &id, const HidDeviceInfo &device);

private:
    struct Entry
    {
        QString id;
        HidDeviceInfo info;
        std::unique_ptr<DeviceSession> session;
        bool present = false;
    };

    void scan();
    Entry *find(const QString &id);
    const Entry *find(const QString &id) const;

    std::unique_ptr<DeviceClock> m_clock;
    std::vector<Entry> m_entries;
    QByteArray m_onlyPath;
};

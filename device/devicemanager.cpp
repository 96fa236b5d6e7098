/*
 * Lists the processor candidates on each clock tick and keeps one Entry per id, whose session is
 * pinned to the device's current path. tick() scans first and then ticks every session, including
 * any the scan just added. Entries are never removed: a device missing from a listing is marked
 * absent and keeps its session, which is pinned again if the device reappears at another path.
 */
#include "device/devicemanager.h"

#include "device/devicesession.h"
#include "device/timerclock.h"

DeviceManager::DeviceManager(QObject *parent)
    : QObject(parent)
    , m_clock(std::make_unique<TimerClock>())
{
    // The replacement clock installed by setClock is connected the same way.
    connect(m_clock.get(), &DeviceClock::ticked, this, &DeviceManager::tick);
}

DeviceManager::~DeviceManager() = default;

QString DeviceManager::idOf(const HidDeviceInfo &device)
{
    // With a serial, a device keeps its id when its path changes. Without one, a new path gives a
    // new id, so it gets a new entry and the old one goes absent.
    return device.serial.isEmpty() ? QString::fromLocal8Bit(device.path) : device.serial;
}

void DeviceManager::setClock(std::unique_ptr<DeviceClock> clock)
{
    // Read before stopping, so the new clock starts only if the old one was running.
    const bool running = m_clock->isActive();
    m_clock->stop();
    m_clock = std::move(clock);
    connect(m_clock.get(), &DeviceClock::ticked, this, &DeviceManager::tick);
    if (running)
        m_clock->start(DeviceSession::ProbeIntervalMs);
}

void DeviceManager::start()
{
    m_clock->start(DeviceSession::ProbeIntervalMs);
    // The first listing happens now rather than one probe interval later.
    tick();
}

void DeviceManager::stop()
{
    m_clock->stop();
}

void DeviceManager::tick()
{
    scan();
    // A session added by this scan gets its first tick here too. The list may
    // grow while a session's tick runs an event loop, so it is walked by index.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_entries[i].session->tick();
}

void DeviceManager::scan()
{
    QVector<HidDeviceInfo> listed = enumerateProcessorCandidates();
    QList<QString> seen;
    for (const HidDeviceInfo &device : qAsConst(listed)) {
        if (!m_onlyPath.isEmpty() && device.path != m_onlyPath)
            continue;
        const QString id = idOf(device);
        // Two devices that claim one serial number are told apart by path.
        if (seen.contains(id))
            continue;
        seen.append(id);
        if (Entry *known = find(id)) {
            const bool moved = known->info.path != device.path;
            known->info = device;
            if (moved)
                known->session->pinDevice(device.path);
            if (!known->present) {
                known->present = true;
                emit deviceReturned(id, device);
            }
            continue;
        }
        Entry entry;
        entry.id = id;
        entry.info = device;
        entry.present = true;
        entry.session = std::make_unique<DeviceSession>();
        entry.session->pinDevice(device.path);
        // The pointer stays valid after the vector grows, since the session lives on the heap
        // behind the unique_ptr.
        DeviceSession *session = entry.session.get();
        m_entries.push_back(std::move(entry));
        emit sessionAdded(id, session, device);
    }
    for (Entry &entry : m_entries) {
        // The present flag makes deviceLeft fire once per departure, not once per scan.
        if (entry.present && !seen.contains(entry.id)) {
            entry.present = false;
            emit deviceLeft(entry.id);
        }
    }
}

QList<DeviceSession *> DeviceManager::sessions() const
{
    QList<DeviceSession *> all;
    for (const Entry &entry : m_entries)
        all.append(entry.session.get());
    return all;
}

DeviceSession *DeviceManager::session(const QString &id) const
{
    const Entry *entry = find(id);
    return entry ? entry->session.get() : nullptr;
}

bool DeviceManager::isPresent(const QString &id) const
{
    const Entry *entry = find(id);
    return entry && entry->present;
}

HidDeviceInfo DeviceManager::info(const QString &id) const
{
    const Entry *entry = find(id);
    return entry ? entry->info : HidDeviceInfo();
}

DeviceManager::Entry *DeviceManager::find(const QString &id)
{
    for (Entry &entry : m_entries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

const DeviceManager::Entry *DeviceManager::find(const QString &id) const
{
    for (const Entry &entry : m_entries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

/*
 * Builds one processor link and routes its traffic. Answers from the HID thread, ticks of the
 * probe clock and the hub's edits and preset signal all go to the sequencer once attach() has
 * created it. Before that, exchange() and send() talk to the transport directly. Each answer is
 * framed by responseArrived before the sequencer sees it and responseHandled after. Teardown goes
 * in a fixed order, so no tick or answer reaches a sequencer whose model is gone.
 */
#include "device/devicesession.h"

#include "device/devicesequencer.h"
#include "device/hidthread.h"
#include "device/timerclock.h"
#include "params/paramhub.h"
#include "params/writequeue.h"

#include <QEventLoop>

// Delegates to the model-less constructor, so the HID and clock wiring lives in one place.
DeviceSession::DeviceSession(ParamTree *tree, ParamHub *hub, QObject *parent)
    : DeviceSession(parent)
{
    attach(tree, hub);
}

DeviceSession::DeviceSession(QObject *parent)
    : QObject(parent)
    , m_hid(std::make_unique<HIDThread>())
    , m_clock(std::make_unique<TimerClock>())
{
    connect(m_hid.get(), &HIDThread::requestComplete, this, &DeviceSession::onResponse);
    connect(m_hid.get(), &HIDThread::deviceChoiceNeeded, this, &DeviceSession::onChoiceNeeded);
    connect(m_hid.get(), &HIDThread::deviceRefused, this, &DeviceSession::deviceRefused);
    connect(m_hid.get(), &HIDThread::deviceOpened, this, &DeviceSession::deviceOpened);
    connect(m_hid.get(), &HIDThread::deviceBusy, this, &DeviceSession::deviceBusy);
    connect(m_clock.get(), &DeviceClock::ticked, this, &DeviceSession::onTick);
}

void DeviceSession::attach(ParamTree *tree, ParamHub *hub)
{
    Q_ASSERT(!m_sequencer);
    // A second attach() without detach() trips the assertion above; the session alone owns the
    // sequencer.
    m_sequencer = std::make_unique<DeviceSequencer>(m_hid.get(), tree, hub->writeQueue());
    connect(hub->writeQueue(), &WriteQueue::enqueued, m_sequencer.get(),
            &DeviceSequencer::writeChanges);
    connect(hub, &ParamHub::presetChanged, m_sequencer.get(), &DeviceSequencer::switchPreset);
}

QByteArray DeviceSession::exchange(const QByteArray &request)
{
    Q_ASSERT(!m_sequencer);
    QByteArray answer;
    QEventLoop loop;
    // The handler takes the first answer and quits the local loop. It is disconnected afterwards,
    // so later answers never write into the returned local.
    const QMetaObject::Connection taken =
        connect(this, &DeviceSession::responseArrived, &loop, [&](const QByteArray &response) {
            answer = response;
            loop.quit();
        });
    m_hid->sendRequest(request);
    loop.exec();
    disconnect(taken);
    return answer;
}

void DeviceSession::send(const QByteArray &request)
{
    Q_ASSERT(!m_sequencer);
    m_hid->sendRequest(request);
}

void DeviceSession::detach()
{
    // The clock stops first. After the reset, onTick() and onResponse() skip the sequencer,
    // because both test it for null.
    m_clock->stop();
    m_sequencer.reset();
}

DeviceSession::~DeviceSession()
{
    // The HID thread goes first; its teardown joins the thread before the sequencer it feeds is
    // destroyed.
    m_hid.reset();
    m_sequencer.reset();
}

void DeviceSession::setClock(std::unique_ptr<DeviceClock> clock)
{
    // The new clock keeps the old one's running state. It needs its own connection, since the old
    // one ends with the old clock.
    const bool running = m_clock->isActive();
    m_clock->stop();
    m_clock = std::move(clock);
    connect(m_clock.get(), &DeviceClock::ticked, this, &DeviceSession::onTick);
    if (running)
        m_clock->start(ProbeIntervalMs);
}

void DeviceSession::startProbing()
{
    m_clock->start(ProbeIntervalMs);
}

void DeviceSession::stopProbing()
{
    m_clock->stop();
}

void DeviceSession::probeNow()
{
    if (m_sequencer)
        m_sequencer->tick();
}

void DeviceSession::chooseDevice(const QByteArray &path)
{
    m_hid->chooseDevice(path);
}

void DeviceSession::pinDevice(const QByteArray &path)
{
    m_hid->pinDevice(path);
}

void DeviceSession::onTick()
{
    if (m_sequencer)
        m_sequencer->tick();
    emit ticked();
}

void DeviceSession::onResponse(const QByteArray &response)
{
    emit responseArrived(response);
    // Before attach() the answers belong to exchange().
    if (m_sequencer)
        m_sequencer->onRequestComplete(response);
    emit responseHandled();
}

void DeviceSession::onChoiceNeeded(const QVector<HidDeviceInfo> &devices)
{
    // A choice may run the event loop: a list that changes meanwhile is
    // asked about again by the thread once it is seen.
    if (m_choosing)
        return;
    // An empty path, from no chooser or a declined choice, opens nothing, but deviceChoiceMade is
    // still emitted.
    QByteArray path;
    if (m_choose) {
        m_choosing = true;
        path = m_choose(devices);
        m_choosing = false;
    }
    if (!path.isEmpty())
        m_hid->chooseDevice(path);
    emit deviceChoiceMade(devices, path);
}

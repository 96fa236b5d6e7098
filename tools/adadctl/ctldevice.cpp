/*
 * Wraps a DeviceSession for synchronous command-line use: each call starts sequencer work, then
 * waitIdle runs a local event loop until the sequencer is idle or a request goes unanswered.
 * exchange belongs before attach, and the sequencer-driven calls after it. Failures reach onFailed
 * through the sequencer's writeFailed and readFailed signals; a NoAnswer status sets m_lost, which
 * makes every later call return at once and breaks off a running wait. Device candidates, refusals
 * and busy messages are collected from the session for the command to report.
 */
#include "tools/adadctl/ctldevice.h"

#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "device/devicetexts.h"
#include "params/paramtree.h"
#include "tools/adadctl/ctlmodel.h"

#include <QEventLoop>

CtlDevice::CtlDevice(const QByteArray &devicePath, QObject *parent)
    : QObject(parent)
    , m_session(std::make_unique<DeviceSession>())
{
    // Only a non-empty path narrows the choice; an empty one leaves it to the session.
    if (!devicePath.isEmpty())
        m_session->chooseDevice(devicePath);
    // No one to ask: none is opened, and the command says which there are.
    m_session->setDeviceChoice([this](const QVector<HidDeviceInfo> &devices) {
        m_candidates = devices;
        return QByteArray();
    });
    connect(m_session.get(), &DeviceSession::deviceRefused, this,
            [this](const HidDeviceInfo &device, const QString &reason) {
                m_refusals << deviceRefusedText(device, reason);
            });
    connect(m_session.get(), &DeviceSession::deviceBusy, this,
            [this](const HidDeviceInfo &, const QString &message) { m_busy << message; });
}

CtlDevice::~CtlDevice() = default;

QByteArray CtlDevice::exchange(const QByteArray &request)
{
    // The assert keeps direct requests to the time before attach, when no sequencer is wired.
    Q_ASSERT(!m_sequencer);
    return m_session->exchange(request);
}

void CtlDevice::attach(const CtlModel &model)
{
    Q_ASSERT(!m_sequencer);
    m_model = &model;
    m_session->attach(&model.tree(), model.hub());
    // The sequencer belongs to the session; a non-null pointer here marks the device as attached.
    m_sequencer = m_session->sequencer();
    connect(m_sequencer, &DeviceSequencer::writeFailed, this,
            [this](int paramIndex, int status) { onFailed(paramIndex, status, true); });
    connect(m_sequencer, &DeviceSequencer::readFailed, this,
            [this](int paramIndex, int status) { onFailed(paramIndex, status, false); });
}

bool CtlDevice::connectAndReadAll()
{
    m_session->probeNow();
    waitIdle();
    // Read once the probe and any read-all have finished, or the wait was broken off.
    return m_sequencer->isConnected();
}

void CtlDevice::write(const QList<Node *> &nodes)
{
    if (m_lost)
        return;
    for (const Node *node : nodes)
        m_model->enqueue(node);
    waitIdle();
}

void CtlDevice::writeAll()
{
    if (m_lost)
        return;
    m_sequencer->writeAll();
    waitIdle();
}

void CtlDevice::switchPreset()
{
    if (m_lost)
        return;
    m_sequencer->switchPreset();
    waitIdle();
}

bool CtlDevice::readLevels()
{
    if (m_lost)
        return false;
    // Level reading is on only for this one pass and is switched off again once the wait ends.
    m_sequencer->setLevelReading(true);
    m_session->probeNow();
    waitIdle();
    m_sequencer->setLevelReading(false);
    // A lost request during the pass makes it fail even if the sequencer still reports connected.
    return m_sequencer->isConnected() && !m_lost;
}

bool CtlDevice::isIdle() const
{
    return m_sequencer->isIdle();
}

void CtlDevice::waitIdle()
{
    // Nothing is waited for when already idle or once a request went unanswered.
    if (isIdle() || m_lost)
        return;
    QEventLoop loop;
    connect(m_sequencer, &DeviceSequencer::idle, &loop, &QEventLoop::quit);
    // Kept so onFailed can quit this loop from inside it.
    m_waiting = &loop;
    loop.exec();
    m_waiting = nullptr;
}

void CtlDevice::onFailed(int paramIndex, int status, bool write)
{
    // paramIndex indexes ParamTree::AllParams; the stored node points into the model's tree.
    m_failures.append({m_model->tree().nodeAt(ParamTree::AllParams, paramIndex), write, status});
    // Other statuses are only recorded, and the sequencer goes on with the remaining requests.
    if (status == DeviceSequencer::NoAnswer) {
        m_lost = true;
        if (m_waiting)
            m_waiting->quit();
    }
}

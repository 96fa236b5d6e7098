#include "tools/adadctl/ctldevice.h"

#include "device/devicesequencer.h"
#include "device/hidthread.h"
#include "params/paramtree.h"
#include "tools/adadctl/ctlmodel.h"

#include <QEventLoop>

CtlDevice::CtlDevice(const QByteArray &devicePath, QObject *parent)
    : QObject(parent)
    , m_hid(std::make_unique<HIDThread>())
{
    if (!devicePath.isEmpty())
        m_hid->chooseDevice(devicePath);
    connect(m_hid.get(), &HIDThread::deviceChoiceNeeded, this,
            [this](const QVector<HidDeviceInfo> &devices) { m_candidates = devices; });
    connect(m_hid.get(), &HIDThread::deviceRefused, this,
            [this](const HidDeviceInfo &device, const QString &reason) {
                m_refusals << deviceRefusedText(device, reason);
            });
}

QByteArray CtlDevice::exchange(const QByteArray &request)
{
    Q_ASSERT(!m_sequencer);
    QByteArray answer;
    QEventLoop loop;
    connect(m_hid.get(), &HIDThread::requestComplete, &loop, [&](const QByteArray &response) {
        answer = response;
        loop.quit();
    });
    m_hid->sendRequest(request);
    loop.exec();
    return answer;
}

void CtlDevice::attach(const CtlModel &model)
{
    Q_ASSERT(!m_sequencer);
    m_model = &model;
    m_sequencer = std::make_unique<DeviceSequencer>(m_hid.get(), &model.tree(), model.writeQueue());
    connect(m_hid.get(), &HIDThread::requestComplete, m_sequencer.get(),
            &DeviceSequencer::onRequestComplete);
    connect(m_sequencer.get(), &DeviceSequencer::writeFailed, this,
            [this](int paramIndex, int status) { onFailed(paramIndex, status, true); });
    connect(m_sequencer.get(), &DeviceSequencer::readFailed, this,
            [this](int paramIndex, int status) { onFailed(paramIndex, status, false); });
    model.connectQueue(m_sequencer.get());
}

CtlDevice::~CtlDevice()
{
    // The thread first: no answer may reach the sequencer once it is gone.
    m_hid.reset();
    m_sequencer.reset();
}

bool CtlDevice::connectAndReadAll()
{
    m_sequencer->onTick();
    waitIdle();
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
    m_sequencer->onPresetChanged();
    waitIdle();
}

bool CtlDevice::readLevels()
{
    if (m_lost)
        return false;
    m_sequencer->setLevelReading(true);
    m_sequencer->onTick();
    waitIdle();
    m_sequencer->setLevelReading(false);
    return m_sequencer->isConnected() && !m_lost;
}

bool CtlDevice::isIdle() const
{
    return m_sequencer->state() == DeviceSequencer::Idle && m_sequencer->pendingEvents().isEmpty();
}

void CtlDevice::waitIdle()
{
    if (isIdle() || m_lost)
        return;
    QEventLoop loop;
    connect(m_sequencer.get(), &DeviceSequencer::idle, &loop, &QEventLoop::quit);
    m_waiting = &loop;
    loop.exec();
    m_waiting = nullptr;
}

void CtlDevice::onFailed(int paramIndex, int status, bool write)
{
    m_failures.append(
        {m_model->tree().nodeAt(DeviceSequencer::AllParams, paramIndex), write, status});
    if (status == DeviceSequencer::NoAnswer) {
        m_lost = true;
        if (m_waiting)
            m_waiting->quit();
    }
}

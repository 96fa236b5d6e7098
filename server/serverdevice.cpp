#include "server/serverdevice.h"

#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "params/node.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "tools/adadctl/ctlmodel.h"
#include "tools/adadctl/valuetext.h"

#include <QTimer>

ServerDevice::ServerDevice(int outputs, const QByteArray &devicePath, QObject *parent)
    : QObject(parent)
    , m_outputs(outputs)
    , m_model(std::make_unique<CtlModel>(outputs))
    , m_session(std::make_unique<DeviceSession>(&m_model->tree(), m_model->hub()))
{
    if (!devicePath.isEmpty())
        m_session->chooseDevice(devicePath);
    // No one to ask: the first of several candidates is served.
    m_session->setDeviceChoice([](const QVector<HidDeviceInfo> &devices) {
        return devices.isEmpty() ? QByteArray() : devices.first().path;
    });
    connect(m_session.get(), &DeviceSession::deviceOpened, this,
            [this](const HidDeviceInfo &device) {
                m_info = device;
                emit stateChanged();
            });
    connect(m_session.get(), &DeviceSession::deviceBusy, this,
            [](const HidDeviceInfo &, const QString &message) {
                qWarning("%s", qPrintable(message));
            });
    connect(m_model->hub(), &ParamHub::valueChanged, this, &ServerDevice::onValueChanged);
    DeviceSequencer *sequencer = m_session->sequencer();
    connect(sequencer, &DeviceSequencer::connectionStatusChanged, this,
            &ServerDevice::stateChanged);
    connect(sequencer, &DeviceSequencer::unwrittenChanged, this, &ServerDevice::stateChanged);
    connect(sequencer, &DeviceSequencer::writesOnTheirWayChanged, this,
            &ServerDevice::stateChanged);
    connect(sequencer, &DeviceSequencer::writeConfirmed, this, &ServerDevice::onWriteConfirmed);
    connect(sequencer, &DeviceSequencer::writeFailed, this, &ServerDevice::onWriteFailed);
    connect(sequencer, &DeviceSequencer::readAllFinished, this, &ServerDevice::onReadAllFinished);
    connect(sequencer, &DeviceSequencer::writeAllFinished, this, [this] {
        const QList<WriteDone> waiters = std::exchange(m_writeAllWaiters, {});
        const QList<WriteFailure> failures = std::exchange(m_writeAllFailures, {});
        for (const WriteDone &done : waiters)
            done(failures);
    });
}

ServerDevice::~ServerDevice()
{
    // The session joins its thread before the model it writes into goes.
    m_session.reset();
}

QString ServerDevice::id() const
{
    return m_info.serial.isEmpty() ? QString::fromLocal8Bit(m_info.path) : m_info.serial;
}

bool ServerDevice::isConnected() const
{
    return sequencer()->isConnected();
}

bool ServerDevice::isVerified() const
{
    return sequencer()->isVerified();
}

int ServerDevice::unwritten() const
{
    return sequencer()->unwrittenParams().size();
}

int ServerDevice::writing() const
{
    return sequencer()->writesOnTheirWay();
}

ParamTree &ServerDevice::tree() const
{
    return m_model->tree();
}

DeviceSequencer *ServerDevice::sequencer() const
{
    return m_session->sequencer();
}

void ServerDevice::start()
{
    m_session->startProbing();
    m_session->probeNow();
}

void ServerDevice::applyAs(const QString &origin, const std::function<void()> &apply)
{
    const QString before = std::exchange(m_origin, origin);
    apply();
    m_origin = before;
}

void ServerDevice::write(const QList<Node *> &nodes, WriteDone done)
{
    if (nodes.isEmpty()) {
        done({});
        return;
    }
    PendingWrite pending;
    for (const Node *node : nodes)
        pending.indices.append(node->paramIndex);
    pending.done = std::move(done);
    m_pendingWrites.append(pending);
    for (const Node *node : nodes)
        m_model->enqueue(node);
}

void ServerDevice::writeAll(WriteDone done)
{
    m_writeAllWaiters.append(std::move(done));
    sequencer()->writeAll();
}

void ServerDevice::switchPreset(Finished done)
{
    m_readAllOrigin = QStringLiteral("preset");
    m_readAllWaiters.append(std::move(done));
    sequencer()->switchPreset();
}

void ServerDevice::readAll(Finished done)
{
    m_readAllWaiters.append(std::move(done));
    sequencer()->readAll();
}

void ServerDevice::setLevelReading(bool on)
{
    sequencer()->setLevelReading(on);
}

void ServerDevice::onValueChanged(Node *node)
{
    if (m_model->tree().levelParams.contains(node)) {
        // One notice per pass over the levels, not one per meter.
        if (!m_levelsNoticePending) {
            m_levelsNoticePending = true;
            QTimer::singleShot(0, this, [this] {
                m_levelsNoticePending = false;
                emit levelsRead();
            });
        }
        return;
    }
    // A read brings every value again; only those that differ are news.
    const QJsonValue value = ValueText::current(node);
    auto known = m_lastValues.find(node);
    if (known != m_lastValues.end() && *known == value)
        return;
    m_lastValues.insert(node, value);
    QString origin = m_origin;
    if (origin.isEmpty())
        origin = sequencer()->state() == DeviceSequencer::State::ReadingAll ? m_readAllOrigin
                                                                     : QStringLiteral("device");
    emit changed(node, origin);
}

void ServerDevice::onWriteConfirmed(int paramIndex)
{
    for (PendingWrite &pending : m_pendingWrites)
        pending.indices.removeAll(paramIndex);
    settle();
}

void ServerDevice::onWriteFailed(int paramIndex, int status)
{
    Node *node = m_model->tree().nodeAt(ParamTree::AllParams, paramIndex);
    if (sequencer()->state() == DeviceSequencer::State::WritingAll)
        m_writeAllFailures.append({node, status});
    for (PendingWrite &pending : m_pendingWrites) {
        if (pending.indices.removeAll(paramIndex) > 0)
            pending.failures.append({node, status});
    }
    settle();
    // A preset switch the device did not take brings no read-all to wait for.
    Node *preset = m_model->tree().presetParam();
    if (preset && preset->paramIndex == paramIndex)
        onReadAllFinished();
}

void ServerDevice::settle()
{
    for (int i = 0; i < m_pendingWrites.size();) {
        if (!m_pendingWrites.at(i).indices.isEmpty()) {
            ++i;
            continue;
        }
        const PendingWrite finished = m_pendingWrites.takeAt(i);
        finished.done(finished.failures);
    }
}

void ServerDevice::onReadAllFinished()
{
    m_readAllOrigin = QStringLiteral("device");
    const QList<Finished> waiters = std::exchange(m_readAllWaiters, {});
    for (const Finished &done : waiters)
        done();
}

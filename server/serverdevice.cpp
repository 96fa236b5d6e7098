#include "server/serverdevice.h"

#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "params/channelnodes.h"
#include "params/node.h"
#include "params/outputnode.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "params/valuetext.h"
#include "params/writequeue.h"
#include "protocol/requests.h"
#include "tools/adadctl/ctlmodel.h"

#include <QTimer>

namespace {

// The two processors: Analog Output 13 exists only on the larger.
constexpr int SmallOutputCount = 12;
constexpr int LargestOutputCount = 16;

} // namespace

ServerDevice::ServerDevice(int outputs, const QByteArray &devicePath, QObject *parent)
    : QObject(parent)
    , m_ownedSession(std::make_unique<DeviceSession>())
    , m_session(m_ownedSession.get())
{
    if (!devicePath.isEmpty())
        m_session->chooseDevice(devicePath);
    // No one to ask: the first of several candidates is served.
    m_session->setDeviceChoice([](const QVector<HidDeviceInfo> &devices) {
        return devices.isEmpty() ? QByteArray() : devices.first().path;
    });
    setUp(outputs);
}

ServerDevice::ServerDevice(DeviceSession *session, const HidDeviceInfo &device, int outputs,
                           QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_info(device)
{
    setUp(outputs);
}

void ServerDevice::setUp(int outputs)
{
    m_outputs = outputs;
    m_counting = outputs > 0 ? Counting::Done : Counting::Probe;
    // Until the count is known, the larger model: its addresses ask, and it
    // is kept when the answer is 16.
    m_model = std::make_unique<CtlModel>(outputs > 0 ? outputs : LargestOutputCount);
    connect(m_session, &DeviceSession::deviceOpened, this, [this](const HidDeviceInfo &device) {
        m_info = device;
        emit stateChanged();
    });
    connect(
        m_session, &DeviceSession::deviceBusy, this,
        [](const HidDeviceInfo &, const QString &message) { qWarning("%s", qPrintable(message)); });
    connect(m_model->hub(), &ParamHub::valueChanged, this, &ServerDevice::onValueChanged);
    if (m_counting == Counting::Done) {
        attachModel();
        return;
    }
    connect(m_session, &DeviceSession::ticked, this, &ServerDevice::onCountingTick);
    connect(m_session, &DeviceSession::responseArrived, this, &ServerDevice::onCountingAnswer);
}

void ServerDevice::attachModel()
{
    m_session->attach(&m_model->tree(), m_model->hub());
    DeviceSequencer *sequencer = m_session->sequencer();
    sequencer->setLevelReading(m_levelsWanted);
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

void ServerDevice::onCountingTick()
{
    if (m_counting != Counting::Probe || m_countingAsked)
        return;
    m_countingAsked = true;
    m_session->send(Requests::readParameter(m_model->tree().levelParams.first()->addressPath()));
}

void ServerDevice::onCountingAnswer(const QByteArray &answer)
{
    if (m_counting == Counting::Done || !m_countingAsked)
        return;
    m_countingAsked = false;
    const bool received = Requests::parseReadResponse(answer, false, {}).received;
    if (m_counting == Counting::Probe) {
        if (!received)
            return; // asked again at the next tick
        m_counting = Counting::Volume;
        m_countingAsked = true;
        m_session->send(Requests::readParameter(
            m_model->tree().output(SmallOutputCount)->volume->addressPath()));
        return;
    }
    if (!received) {
        m_counting = Counting::Probe;
        return;
    }
    // A value that fits says the output is there; a refusal says it is not.
    Node *volume = m_model->tree().output(SmallOutputCount)->volume;
    const bool large = Requests::parseReadResponse(answer, true, [volume](const QByteArray &bytes) {
                           return volume->setFromBytes(bytes);
                       }).applied;
    m_outputs = large ? LargestOutputCount : SmallOutputCount;
    qInfo("%s: %d outputs: the device has %s value for %s", qPrintable(id()), m_outputs,
          large ? "a" : "no", qPrintable(volume->path()));
    if (!large) {
        disconnect(m_model->hub(), nullptr, this, nullptr);
        m_model = std::make_unique<CtlModel>(m_outputs);
        connect(m_model->hub(), &ParamHub::valueChanged, this, &ServerDevice::onValueChanged);
    }
    disconnect(m_session, &DeviceSession::ticked, this, &ServerDevice::onCountingTick);
    disconnect(m_session, &DeviceSession::responseArrived, this, &ServerDevice::onCountingAnswer);
    m_counting = Counting::Done;
    // Once this answer has been handed on: a sequencer attached now would
    // take it for the answer to its own first request.
    QMetaObject::invokeMethod(
        this,
        [this] {
            attachModel();
            emit stateChanged();
            // The probe and read-all at once rather than a tick later.
            m_session->probeNow();
        },
        Qt::QueuedConnection);
}

ServerDevice::~ServerDevice()
{
    // The session's sequencer goes before the model it writes into.
    if (m_ownedSession)
        m_ownedSession.reset();
    else if (m_session)
        m_session->detach();
}

QString ServerDevice::id() const
{
    return m_info.serial.isEmpty() ? QString::fromLocal8Bit(m_info.path) : m_info.serial;
}

bool ServerDevice::isConnected() const
{
    return sequencer() && sequencer()->isConnected();
}

bool ServerDevice::isVerified() const
{
    return sequencer() && sequencer()->isVerified();
}

int ServerDevice::unwritten() const
{
    return sequencer() ? sequencer()->unwrittenParams().size() : 0;
}

int ServerDevice::writing() const
{
    return sequencer() ? sequencer()->writesOnTheirWay() : 0;
}

ParamTree &ServerDevice::tree() const
{
    return m_model->tree();
}

DeviceSession *ServerDevice::session() const
{
    return m_session.data();
}

DeviceSequencer *ServerDevice::sequencer() const
{
    return m_session ? m_session->sequencer() : nullptr;
}

void ServerDevice::start()
{
    // A manager's session is ticked by the manager.
    if (m_ownedSession)
        m_session->startProbing();
    if (m_counting == Counting::Done)
        m_session->probeNow();
    else
        onCountingTick();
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
    const WriteQueue *queue = m_model->writeQueue();
    for (const Node *node : nodes) {
        const int index = node->paramIndex;
        pending.indices.append(index);
        pending.bytes.insert(index, node->valueBytes());
        if (!queue->contains(index))
            ++m_queueStays[index];
        pending.stays.insert(index, m_queueStays.value(index));
    }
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
    m_levelsWanted = on;
    if (sequencer())
        sequencer()->setLevelReading(on);
}

void ServerDevice::onValueChanged(Node *node)
{
    // What the count's reads set is no news: the read-all brings it again.
    if (!sequencer())
        return;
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
        origin = sequencer()->state() == DeviceSequencer::State::ReadingAll
            ? m_readAllOrigin
            : QStringLiteral("device");
    emit changed(node, origin);
}

void ServerDevice::onWriteConfirmed(int paramIndex)
{
    const Node *node = m_model->tree().nodeAt(ParamTree::AllParams, paramIndex);
    const QByteArray confirmed = node ? node->confirmedBytes() : QByteArray();
    const bool latest = node && confirmed == node->valueBytes();
    for (PendingWrite &pending : m_pendingWrites) {
        // A write of the value asked for, or of a newer one that replaced it;
        // one set while an older value was on the wire waits for its own.
        if (latest || pending.bytes.value(paramIndex) == confirmed)
            pending.indices.removeAll(paramIndex);
    }
    settle();
}

void ServerDevice::onWriteFailed(int paramIndex, int status)
{
    Node *node = m_model->tree().nodeAt(ParamTree::AllParams, paramIndex);
    if (sequencer()->state() == DeviceSequencer::State::WritingAll)
        m_writeAllFailures.append({node, status});
    // A refused value with a newer one already queued: the newer is written
    // next and judged on its own, so the writes that wait for it keep waiting.
    // Those the refused value replaced before it went out are refused with it.
    const bool newerQueued =
        status != DeviceSequencer::NoAnswer && m_model->writeQueue()->contains(paramIndex);
    const quint64 queuedStay = m_queueStays.value(paramIndex);
    for (PendingWrite &pending : m_pendingWrites) {
        if (newerQueued && pending.stays.value(paramIndex) == queuedStay)
            continue;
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

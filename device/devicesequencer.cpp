#include "device/devicesequencer.h"

#include "device/devicetexts.h"
#include "device/hidthread.h"
#include "params/node.h"
#include "params/settingnodes.h"
#include "params/writequeue.h"

#include <QTimer>

DeviceSequencer::DeviceSequencer(HIDThread *hid, ParamTree *tree, WriteQueue *queue,
                                 QObject *parent)
    : QObject(parent)
    , m_hid(hid)
    , m_tree(tree)
    , m_queue(queue)
    , m_pollTimer(new QTimer(this))
{
    // The next pass of level reads starts once the sequencer is idle again.
    m_pollTimer->setSingleShot(true);
    m_pollTimer->setInterval(0);
    connect(m_pollTimer, &QTimer::timeout, this, &DeviceSequencer::pollLevels);
    // Queued from the HID thread, so it arrives before the answer that
    // follows the opening.
    if (m_hid)
        connect(m_hid, &HIDThread::deviceOpened, this, &DeviceSequencer::onDeviceOpened);
}

void DeviceSequencer::setLevelReading(bool on)
{
    m_levelReading = on;
    m_pollResume = 0;
    if (on && m_connected)
        m_pollTimer->start();
    else
        m_pollTimer->stop();
}

void DeviceSequencer::tick()
{
    // A tick dropped while busy still has its remote reads done by the next
    // probe that goes out, so continuous level passes cannot starve them.
    m_remoteReadDue = true;
    handleEvent(Event::Tick);
}

QList<Node *> DeviceSequencer::remoteParams() const
{
    QList<Node *> nodes;
    for (Node *node : {static_cast<Node *>(m_tree->masterVolume), m_tree->presetParam(),
                       static_cast<Node *>(m_tree->inputSource.get())}) {
        if (node)
            nodes.append(node);
    }
    return nodes;
}

void DeviceSequencer::onDeviceOpened()
{
    // Another handle may be another device: what was verified on the old one
    // holds nothing for it, so it is probed and read again before any write.
    if (m_connected)
        setConnected(false);
}

void DeviceSequencer::onRequestComplete(const QByteArray &response)
{
    m_lastResponse = response;
    handleEvent(Event::Response);
}

void DeviceSequencer::handleEvent(Event event)
{
    // A tick while busy is dropped: the next one comes a second later. A burst
    // of edits needs only one ParameterChanged, since it writes the whole queue.
    if (m_state != State::Idle && event != Event::Tick && event != Event::Response) {
        if (event == Event::ParameterChanged)
            postOnce(event);
        else
            m_pendingEvents.append(event);
    }

    for (;;) {
        if (m_state == State::Idle)
            start(event);
        else if (event == Event::Response)
            advance();
        else
            break;
        if (m_state != State::Idle)
            break;
        if (m_pendingEvents.isEmpty()) {
            if (m_levelReading && m_connected)
                m_pollTimer->start();
            emit idle();
            break;
        }
        event = m_pendingEvents.takeFirst();
    }
    reportWritesOnTheirWay();
}

void DeviceSequencer::postOnce(Event event)
{
    if (!m_pendingEvents.contains(event))
        m_pendingEvents.append(event);
}

void DeviceSequencer::start(Event event)
{
    switch (event) {
    case Event::ParameterChanged:
        // Without a verified device the edits stay queued: the read-all that
        // follows the next answered probe leaves them alone and writes them
        // after it.
        if (!m_verified)
            reportUnwritten();
        else if (sendNextQueuedWrite())
            m_state = State::WritingChanges;
        break;
    case Event::Tick:
        // A pass that an edit interrupted goes on where it stopped.
        m_currentIndex =
            m_levelReading && nodeAt(List::LevelParams, m_pollResume) ? m_pollResume : 0;
        m_pollResume = 0;
        if (sendReadRequest(List::LevelParams))
            m_state = State::Polling;
        break;
    case Event::WriteAll:
        m_currentIndex = 0;
        if (!m_verified) {
            keepAllForDevice(List::StoredParams);
        } else if (sendWriteRequest(List::StoredParams)) {
            m_state = State::WritingAll;
            setEditingBlocked(true);
            emit progress(Writing, 0, listSize(List::StoredParams));
        }
        break;
    case Event::ReadAll:
        startReadAll();
        break;
    case Event::ReadBack:
        // Without a verified device, the read-all that verifies it reads them.
        if (!m_verified)
            m_pending.clearReadBacks();
        else if (sendNextReadBack())
            m_state = State::ReadingBack;
        break;
    case Event::PresetChanged:
        if (Node *preset = m_tree->presetParam()) {
            if (!m_verified) {
                keepForDevice(preset);
            } else {
                sendWriteRequest(preset);
                m_state = State::WritingPreset;
            }
        }
        break;
    case Event::WritePlugin:
        if (m_verified)
            applyPluginStep(m_pluginTransfer.start());
        else
            emit pluginTransferFinished(notVerifiedText(), false);
        break;
    case Event::Reboot:
    case Event::RunBootloader:
        if (!m_verified) {
            emit notice(notVerifiedText());
            break;
        }
        m_hid->sendRequest(event == Event::Reboot ? Requests::reboot() : Requests::runBootloader());
        m_state = State::ServiceCommand;
        break;
    case Event::Response: // in Idle it answers nothing we asked
        break;
    }
}

void DeviceSequencer::advance()
{
    switch (m_state) {
    case State::WritingChanges:
        checkWrite(m_currentIndex);
        // Without an answer the device is gone: what is still queued waits
        // for it instead of costing every write its timeouts.
        if (!m_verified || !sendNextQueuedWrite())
            m_state = State::Idle;
        break;
    case State::Polling:
        advancePolling();
        break;
    case State::WritingAll:
        advanceWritingAll();
        break;
    case State::ReadingAll:
        advanceReadingAll();
        break;
    case State::WritingPlugin:
    case State::VerifyingPlugin:
        applyPluginStep(m_pluginTransfer.onResponse(m_lastResponse));
        break;
    case State::WritingPreset:
        m_state = State::Idle;
        if (checkWrite(m_tree->presetParam() ? m_tree->presetParam()->paramIndex : -1)) {
            // The device now holds another preset: edits queued for the old
            // one must not be written into it.
            m_queue->clear();
            startReadAll();
        }
        break;
    case State::ServiceCommand:
        m_state = State::Idle;
        break;
    case State::ReadingBack:
        advanceReadingBack();
        break;
    case State::ReadingRemote:
        advanceReadingRemote();
        break;
    case State::Idle:
        break;
    }
}

bool DeviceSequencer::isOnItsWay(int paramIndex) const
{
    return m_queue->contains(paramIndex) || m_pending.isRetried(paramIndex);
}

void DeviceSequencer::settleRead(int paramIndex, const Requests::ReadResult &result)
{
    if (result.applied && m_pending.settled(paramIndex))
        reportUnwritten();
}

void DeviceSequencer::advanceReadingAll()
{
    // A local edit still on its way to the device is newer than what the
    // device holds: it is written when the pass ends, not overwritten.
    const bool onItsWay = isOnItsWay(m_currentIndex);
    const Requests::ReadResult result = parseReadResponse(List::AllParams, !onItsWay);
    if (!result.ok || (!onItsWay && !result.applied))
        emit readFailed(m_currentIndex,
                        result.received ? static_cast<signed char>(m_lastResponse.at(1))
                                        : NoAnswer);
    m_readAllComplete &= result.received;
    m_readAllAnswered += result.received;
    m_readAllUsable += result.ok && (onItsWay || result.applied);
    settleRead(m_currentIndex, result);
    emit progress(Reading, m_currentIndex + 1, listSize(List::AllParams));
    ++m_currentIndex;
    if (!sendReadRequest(List::AllParams))
        finishReadAll();
}

void DeviceSequencer::advanceWritingAll()
{
    Node *node = nodeAt(List::StoredParams, m_currentIndex);
    if (node)
        checkWrite(node->paramIndex);
    ++m_currentIndex;
    emit progress(Writing, m_currentIndex, listSize(List::StoredParams));
    if (!m_verified) {
        // The device stopped answering: the rest of the pass is kept for when
        // it answers again rather than sent into the void one timeout at a time.
        keepAllForDevice(List::StoredParams, m_currentIndex);
    } else if (sendWriteRequest(List::StoredParams)) {
        return;
    }
    m_state = State::Idle;
    setEditingBlocked(false);
    emit writeAllFinished();
}

bool DeviceSequencer::checkWrite(int paramIndex)
{
    const PendingWrites::Answer answer = PendingWrites::judge(m_lastResponse);
    if (answer.outcome == PendingWrites::Outcome::Taken) {
        if (m_writtenNode)
            m_writtenNode->setConfirmed(m_writtenBytes);
        m_writtenNode = nullptr;
        const bool wasUnwritten = m_pending.taken(paramIndex);
        if (wasUnwritten)
            reportUnwritten();
        // A preset switch sent again after the device came back: the device
        // now holds the other preset's values.
        if (wasUnwritten && m_state == State::WritingChanges && m_tree->presetParam()
            && m_tree->presetParam()->paramIndex == paramIndex)
            postOnce(Event::ReadAll);
        emit writeConfirmed(paramIndex);
        return true;
    }
    if (answer.outcome == PendingWrites::Outcome::Refused) {
        m_pending.refused(paramIndex);
    } else {
        m_pending.unanswered(paramIndex);
        if (m_connected)
            setConnected(false);
    }
    emit writeFailed(paramIndex, answer.status);
    if (answer.outcome == PendingWrites::Outcome::Refused)
        revertRefused(paramIndex);
    reportUnwritten();
    return false;
}

void DeviceSequencer::revertRefused(int paramIndex)
{
    // A newer edit of the parameter waits: it is written next and judged on its own.
    if (m_queue->contains(paramIndex))
        return;
    Node *node = nodeAt(List::AllParams, paramIndex);
    if (!node)
        return;
    // The device kept what it last confirmed; the read that follows makes
    // sure of it.
    const QByteArray confirmed = node->confirmedBytes();
    if (!confirmed.isEmpty() && node->setFromBytes(confirmed))
        m_pending.settled(paramIndex);
    m_pending.readBack(paramIndex);
    postOnce(Event::ReadBack);
}

bool DeviceSequencer::sendNextReadBack()
{
    int index = -1;
    while (m_pending.takeReadBack(&index)) {
        if (nodeAt(List::AllParams, index)) {
            m_currentIndex = index;
            return sendReadRequest(List::AllParams);
        }
    }
    return false;
}

void DeviceSequencer::advanceReadingBack()
{
    const Requests::ReadResult result =
        parseReadResponse(List::AllParams, !isOnItsWay(m_currentIndex));
    settleRead(m_currentIndex, result);
    // Without an answer the rest waits for the read-all after the next
    // answered probe rather than costing each read its timeouts.
    if (!result.received)
        m_pending.clearReadBacks();
    if (!sendNextReadBack())
        m_state = State::Idle;
}

int DeviceSequencer::writesOnTheirWay() const
{
    QList<int> alsoOnTheirWay = m_queue->queuedIndices();
    if (m_state == State::WritingChanges)
        alsoOnTheirWay.append(m_currentIndex);
    else if (m_state == State::WritingPreset && m_tree->presetParam())
        alsoOnTheirWay.append(m_tree->presetParam()->paramIndex);
    return m_pending.onTheirWay(alsoOnTheirWay);
}

void DeviceSequencer::reportWritesOnTheirWay()
{
    const int count = writesOnTheirWay();
    if (count == m_reportedWritesOnTheirWay)
        return;
    m_reportedWritesOnTheirWay = count;
    emit writesOnTheirWayChanged(count);
}

void DeviceSequencer::reportUnwritten()
{
    emit unwrittenChanged(unwrittenParams().size());
}

QList<int> DeviceSequencer::unwrittenParams() const
{
    // Edits wait in the queue while no verified device takes them.
    return m_pending.unwritten(m_verified ? QList<int>() : m_queue->queuedIndices());
}

void DeviceSequencer::onConnected(bool newlyConnected)
{
    // Edits the device never got may be older than what it holds now: the
    // user says once whether they go out.
    const int unsent = unwrittenParams().size();
    if (newlyConnected && unsent > 0 && m_offlineEditsQuestion && !m_offlineEditsQuestion(unsent))
        dropUnsentEdits();
    // Writes that got no answer go out again, after the read-all, which
    // leaves their parameters alone while they are on their way.
    const QList<int> retries = m_pending.retries();
    for (int index : retries)
        m_queue->enqueue(index);
    m_state = State::Idle;
    startReadAll();
}

void DeviceSequencer::dropUnsentEdits()
{
    m_queue->clear();
    m_pending.clear();
    emit unwrittenChanged(0);
}

void DeviceSequencer::advancePolling()
{
    const bool apply = m_levelReading;
    const Requests::ReadResult result = parseReadResponse(List::LevelParams, apply);
    if (m_currentIndex == 0 && result.received != m_connected) {
        setConnected(result.received);
        if (m_connected) {
            onConnected(true);
            return;
        }
    } else if (m_currentIndex == 0 && m_connected && !m_verified) {
        // The last read-all lost answers: the screen may not show the device
        // yet, so read it again before anything is written.
        onConnected(false);
        return;
    }
    // An edit waiting goes first; the remote reads stay due for the next probe.
    if (m_currentIndex == 0 && result.received && m_pendingEvents.isEmpty() && startReadingRemote())
        return;
    if (apply && result.received) {
        continueLevelPass(m_currentIndex + 1);
        return;
    }
    m_state = State::Idle;
}

bool DeviceSequencer::startReadingRemote()
{
    if (!m_remoteReadDue || !m_verified)
        return false;
    m_remoteReadDue = false;
    const QList<Node *> nodes = remoteParams();
    if (nodes.isEmpty())
        return false;
    m_remoteIndex = 0;
    m_currentIndex = nodes.first()->paramIndex;
    m_state = State::ReadingRemote;
    return sendReadRequest(List::AllParams);
}

void DeviceSequencer::advanceReadingRemote()
{
    Node *node = nodeAt(List::AllParams, m_currentIndex);
    // An edit on its way is newer than what the device held when it answered.
    const bool presetWaits = node == m_tree->presetParam()
        && (m_pendingEvents.contains(Event::PresetChanged) || m_queue->contains(m_currentIndex));
    const bool apply = !isOnItsWay(m_currentIndex) && !presetWaits;
    const QByteArray before = node ? node->valueBytes() : QByteArray();
    const Requests::ReadResult result = parseReadResponse(List::AllParams, apply);
    if (!result.received) {
        // The probe just before answered; the next one says whether it is gone.
        m_state = State::Idle;
        return;
    }
    settleRead(m_currentIndex, result);
    if (result.applied && node == m_tree->presetParam() && node->valueBytes() != before)
        // The device now shows another preset's stored values.
        postOnce(Event::ReadAll);
    const QList<Node *> nodes = remoteParams();
    if (++m_remoteIndex < nodes.size()) {
        m_currentIndex = nodes.at(m_remoteIndex)->paramIndex;
        sendReadRequest(List::AllParams);
        return;
    }
    // The level pass the probe began goes on.
    if (m_levelReading)
        continueLevelPass(1);
    else
        m_state = State::Idle;
}

void DeviceSequencer::continueLevelPass(int from)
{
    m_currentIndex = from;
    m_state = State::Idle;
    // Anything waiting goes first; the pass resumes after it.
    if (!m_pendingEvents.isEmpty())
        m_pollResume = from;
    else if (sendReadRequest(List::LevelParams))
        m_state = State::Polling;
}

void DeviceSequencer::setConnected(bool connected)
{
    m_connected = connected;
    if (!connected)
        m_verified = false;
    emit connectionStatusChanged(connected);
}

void DeviceSequencer::keepAllForDevice(List list, int from)
{
    for (int i = from; Node *node = nodeAt(list, i); ++i)
        m_pending.unanswered(node->paramIndex);
    reportUnwritten();
}

void DeviceSequencer::keepForDevice(Node *node)
{
    m_pending.unanswered(node->paramIndex);
    reportUnwritten();
}

void DeviceSequencer::startReadAll()
{
    m_readAllComplete = true;
    m_readAllAnswered = 0;
    m_readAllUsable = 0;
    m_currentIndex = 0;
    // The pass reads the refused parameters too.
    m_pending.clearReadBacks();
    if (sendReadRequest(List::AllParams)) {
        m_state = State::ReadingAll;
        setEditingBlocked(true);
        emit progress(Reading, 0, listSize(List::AllParams));
    }
}

void DeviceSequencer::finishReadAll()
{
    // What the user changed after the pass had read it is still queued: write it
    // now, so the screen and the device agree. The state is settled before the
    // view comes back, in case enabling it makes an editor report an edit.
    // Nothing is written to a device before it has answered a probe and a
    // whole read-all: a device that only shares the ids never gets a write.
    if (m_connected && m_readAllComplete && answersAreForeign(m_readAllAnswered, m_readAllUsable)) {
        // Every read was answered, but mostly with refusals or values no
        // parameter takes: a board that only shares the ids. It is closed and
        // left alone.
        if (m_hid)
            m_hid->refuseOpenDevice(QStringLiteral("answered the reads with values that are "
                                                   "not the processor's"));
        setConnected(false);
    }
    m_verified = m_connected && m_readAllComplete;
    m_state = m_verified && sendNextQueuedWrite() ? State::WritingChanges : State::Idle;
    setEditingBlocked(false);
    reportUnwritten();
    emit readAllFinished();
}

void DeviceSequencer::applyPluginStep(const PluginTransfer::Step &step)
{
    if (!step.label.isNull())
        emit pluginProgressLabelChanged(step.label);
    if (step.progress >= 0)
        emit pluginProgressChanged(step.progress);
    if (!step.ended()) {
        m_state = m_pluginTransfer.phase() == PluginTransfer::Phase::Verifying
            ? State::VerifyingPlugin
            : State::WritingPlugin;
        if (step.showProgress)
            emit pluginProgressVisibleChanged(true);
        m_hid->sendRequest(step.request);
        return;
    }
    emit pluginProgressVisibleChanged(false);
    if (step.idleAfterMessage) {
        // Nothing else may reach the device while the outcome box is open.
        emit pluginTransferFinished(step.message, step.succeeded);
        m_state = State::Idle;
    } else {
        // The box runs the event loop and a tick may start a probe meanwhile:
        // the state must not be touched once it has been shown.
        m_state = State::Idle;
        emit pluginTransferFinished(step.message, step.succeeded);
    }
}

Node *DeviceSequencer::nodeAt(List list, int index) const
{
    return m_tree->nodeAt(list, index);
}

int DeviceSequencer::listSize(List list) const
{
    return m_tree->listSize(list);
}

void DeviceSequencer::setEditingBlocked(bool blocked)
{
    m_editingBlocked = blocked;
    emit editingBlockedChanged(blocked);
}

bool DeviceSequencer::sendReadRequest(List list)
{
    const Node *node = nodeAt(list, m_currentIndex);
    if (!node)
        return false;
    m_hid->sendRequest(Requests::readParameter(node->addressPath()));
    return true;
}

bool DeviceSequencer::sendWriteRequest(List list)
{
    Node *node = nodeAt(list, m_currentIndex);
    if (!node)
        return false;
    sendWriteRequest(node);
    return true;
}

void DeviceSequencer::sendWriteRequest(Node *node)
{
    // The value is read from the model now, so a parameter changed several
    // times while queued goes out once, with its latest value.
    m_writtenNode = node;
    m_writtenBytes = node->valueBytes();
    m_hid->sendRequest(Requests::writeParameter(node->addressPath(), m_writtenBytes));
}

bool DeviceSequencer::sendNextQueuedWrite()
{
    int index = -1;
    while (m_queue->dequeue(index)) {
        m_currentIndex = index;
        if (Node *node = nodeAt(List::AllParams, index)) {
            sendWriteRequest(node);
            return true;
        }
    }
    return false;
}

Requests::ReadResult DeviceSequencer::parseReadResponse(List list, bool apply)
{
    Node *node = nodeAt(list, m_currentIndex);
    return Requests::parseReadResponse(
        m_lastResponse, apply && node,
        [node](const QByteArray &bytes) { return node->setFromBytes(bytes); });
}

bool answersAreForeign(int answered, int usable)
{
    // A processor refuses a read now and then (a parameter its firmware does
    // not know); one whose answers are mostly unusable is not a processor.
    return answered > 0 && usable * 2 < answered;
}

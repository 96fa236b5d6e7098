#include "device/devicesequencer.h"

#include "device/hidthread.h"
#include "params/node.h"
#include "params/paramtree.h"
#include "params/writequeue.h"
#include "protocol/protocol.h"

#include <QTimer>

#include <algorithm>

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
    connect(m_pollTimer, &QTimer::timeout, this, [this] { handleEvent(Tick); });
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

void DeviceSequencer::onDeviceOpened()
{
    // Another handle may be another device: what was verified on the old one
    // holds nothing for it, so it is probed and read again before any write.
    if (m_connected)
        setConnected(false);
}

void DeviceSequencer::handleEvent(int event)
{
    dispatch(event);
    reportWritesOnTheirWay();
}

void DeviceSequencer::dispatch(int event)
{
    // A tick while busy is dropped: the next one comes a second later. A burst
    // of edits needs only one ParameterChanged, since it writes the whole queue.
    if (m_state != Idle && event != Tick && event != Response
        && !(event == ParameterChanged && m_pendingEvents.contains(ParameterChanged)))
        m_pendingEvents.append(event);

    for (;;) {
        if (m_state == Idle)
            start(event);
        else if (event == Response)
            advance();
        else
            return;
        if (m_state != Idle)
            return;
        if (m_pendingEvents.isEmpty()) {
            if (m_levelReading && m_connected)
                m_pollTimer->start();
            emit idle();
            return;
        }
        event = m_pendingEvents.takeFirst();
    }
}

void DeviceSequencer::onRequestComplete(const QByteArray &response)
{
    m_lastResponse = response;
    handleEvent(Response);
}

void DeviceSequencer::start(int event)
{
    switch (event) {
    case ParameterChanged:
        // Without a verified device the edits stay queued: the read-all that
        // follows the next answered probe leaves them alone and writes them
        // after it.
        if (!m_verified)
            emit unwrittenChanged(unwrittenParams().size());
        else if (sendNextQueuedWrite())
            m_state = WritingChanges;
        break;
    case Tick:
        // A pass that an edit interrupted goes on where it stopped.
        m_currentIndex = m_levelReading && nodeAt(LevelParams, m_pollResume) ? m_pollResume : 0;
        m_pollResume = 0;
        if (sendReadRequest(LevelParams))
            m_state = Polling;
        break;
    case WriteAll:
        m_currentIndex = 0;
        if (!m_verified) {
            keepAllForDevice(StoredParams);
        } else if (sendWriteRequest(StoredParams)) {
            m_state = WritingAll;
            setEditingBlocked(true);
            emit progress(Writing, 0, listSize(StoredParams));
        }
        break;
    case ReadAll:
        startReadAll();
        break;
    case ReadBack:
        // Without a verified device, the read-all that verifies it reads them.
        if (!m_verified)
            m_readBacks.clear();
        else if (sendNextReadBack())
            m_state = ReadingBack;
        break;
    case PresetChanged:
        if (!m_verified) {
            if (Node *preset = m_tree->presetParam())
                keepForDevice(preset);
        } else if (Node *preset = m_tree->presetParam()) {
            sendWriteRequest(preset);
            m_state = WritingPreset;
        }
        break;
    case WritePlugin:
        if (m_verified)
            startPluginWrite();
        else
            emit pluginTransferFinished(notVerifiedText(), false);
        break;
    case Reboot:
    case RunBootloader:
        if (!m_verified) {
            emit notice(notVerifiedText());
            break;
        }
        if (event == Reboot)
            sendReboot();
        else
            sendRunBootloader();
        m_state = ServiceCommand;
        break;
    default: // a Response in Idle answers nothing we asked
        break;
    }
}

void DeviceSequencer::advance()
{
    switch (m_state) {
    case WritingChanges:
        checkWrite(m_currentIndex);
        // Without an answer the device is gone: what is still queued waits
        // for it instead of costing every write its timeouts.
        if (!m_verified || !sendNextQueuedWrite())
            m_state = Idle;
        break;
    case Polling:
        advancePolling();
        break;
    case WritingAll:
        advanceWritingAll();
        break;
    case ReadingAll: {
        // A local edit still on its way to the device is newer than what the
        // device holds: it is written when the pass ends, not overwritten.
        const bool onItsWay =
            m_queue->contains(m_currentIndex) || m_retryWrites.contains(m_currentIndex);
        const Requests::ReadResult result = parseReadResponse(AllParams, !onItsWay);
        if (!result.ok || (!onItsWay && !result.applied))
            emit readFailed(m_currentIndex,
                            result.received ? static_cast<signed char>(m_lastResponse.at(1))
                                            : NoAnswer);
        m_readAllComplete &= result.received;
        m_readAllAnswered += result.received;
        m_readAllUsable += result.ok && (onItsWay || result.applied);
        if (result.applied && m_refusedWrites.remove(m_currentIndex))
            emit unwrittenChanged(unwrittenParams().size());
        emit progress(Reading, m_currentIndex + 1, listSize(AllParams));
        ++m_currentIndex;
        if (!sendReadRequest(AllParams))
            finishReadAll();
        break;
    }
    case WritingPlugin:
        advancePluginWrite();
        break;
    case VerifyingPlugin:
        advancePluginVerify();
        break;
    case WritingPreset:
        m_state = Idle;
        if (checkWrite(m_tree->presetParam() ? m_tree->presetParam()->paramIndex : -1)) {
            // The device now holds another preset: edits queued for the old
            // one must not be written into it.
            m_queue->clear();
            startReadAll();
        }
        break;
    case ServiceCommand:
        m_state = Idle;
        break;
    case ReadingBack:
        advanceReadingBack();
        break;
    default:
        break;
    }
}

void DeviceSequencer::advanceWritingAll()
{
    Node *node = nodeAt(StoredParams, m_currentIndex);
    if (node)
        checkWrite(node->paramIndex);
    ++m_currentIndex;
    emit progress(Writing, m_currentIndex, listSize(StoredParams));
    if (!m_verified) {
        // The device stopped answering: the rest of the pass is kept for when
        // it answers again rather than sent into the void one timeout at a time.
        keepAllForDevice(StoredParams, m_currentIndex);
    } else if (sendWriteRequest(StoredParams)) {
        return;
    }
    m_state = Idle;
    setEditingBlocked(false);
    emit writeAllFinished();
}

bool DeviceSequencer::checkWrite(int paramIndex)
{
    if (isWriteAcknowledged()) {
        confirmWrite();
        // Out of both lists, whichever held it.
        const bool wasRetried = m_retryWrites.remove(paramIndex);
        const bool wasRefused = m_refusedWrites.remove(paramIndex);
        const bool wasUnwritten = wasRetried || wasRefused;
        if (wasUnwritten)
            emit unwrittenChanged(unwrittenParams().size());
        // A preset switch sent again after the device came back: the device
        // now holds the other preset's values.
        if (wasUnwritten && m_state == WritingChanges && m_tree->presetParam()
            && m_tree->presetParam()->paramIndex == paramIndex
            && !m_pendingEvents.contains(ReadAll))
            m_pendingEvents.append(ReadAll);
        return true;
    }
    const bool answered = m_lastResponse.size() >= 2
        && static_cast<unsigned char>(m_lastResponse.at(0)) == Protocol::CmdWriteParam;
    const int status = answered ? static_cast<signed char>(m_lastResponse.at(1)) : NoAnswer;
    if (answered) {
        // A refusal is final: the value goes back instead of being sent again.
        m_retryWrites.remove(paramIndex);
        m_refusedWrites.insert(paramIndex);
    } else {
        m_retryWrites.insert(paramIndex);
        if (m_connected)
            setConnected(false);
    }
    emit writeFailed(paramIndex, status);
    if (answered)
        revertRefused(paramIndex);
    emit unwrittenChanged(unwrittenParams().size());
    return false;
}

void DeviceSequencer::revertRefused(int paramIndex)
{
    // A newer edit of the parameter waits: it is written next and judged on its own.
    if (m_queue->contains(paramIndex))
        return;
    Node *node = nodeAt(AllParams, paramIndex);
    if (!node)
        return;
    // The device kept what it last confirmed; the read that follows makes
    // sure of it.
    const QByteArray confirmed = node->confirmedBytes();
    if (!confirmed.isEmpty() && node->setFromBytes(confirmed))
        m_refusedWrites.remove(paramIndex);
    if (!m_readBacks.contains(paramIndex))
        m_readBacks.append(paramIndex);
    if (!m_pendingEvents.contains(ReadBack))
        m_pendingEvents.append(ReadBack);
}

bool DeviceSequencer::sendNextReadBack()
{
    while (!m_readBacks.isEmpty()) {
        const int index = m_readBacks.takeFirst();
        if (nodeAt(AllParams, index)) {
            m_currentIndex = index;
            return sendReadRequest(AllParams);
        }
    }
    return false;
}

void DeviceSequencer::advanceReadingBack()
{
    const bool onItsWay =
        m_queue->contains(m_currentIndex) || m_retryWrites.contains(m_currentIndex);
    const Requests::ReadResult result = parseReadResponse(AllParams, !onItsWay);
    if (result.applied && m_refusedWrites.remove(m_currentIndex))
        emit unwrittenChanged(unwrittenParams().size());
    // Without an answer the rest waits for the read-all after the next
    // answered probe rather than costing each read its timeouts.
    if (!result.received)
        m_readBacks.clear();
    if (!sendNextReadBack())
        m_state = Idle;
}

int DeviceSequencer::writesOnTheirWay() const
{
    QSet<int> all = m_retryWrites;
    const QList<int> queued = m_queue->queuedIndices();
    for (int index : queued)
        all.insert(index);
    if (m_state == WritingChanges)
        all.insert(m_currentIndex);
    else if (m_state == WritingPreset && m_tree->presetParam())
        all.insert(m_tree->presetParam()->paramIndex);
    return all.size();
}

void DeviceSequencer::reportWritesOnTheirWay()
{
    const int count = writesOnTheirWay();
    if (count == m_reportedWritesOnTheirWay)
        return;
    m_reportedWritesOnTheirWay = count;
    emit writesOnTheirWayChanged(count);
}

int DeviceSequencer::listSize(int list) const
{
    return m_tree->listSize(list);
}

QList<int> DeviceSequencer::unwrittenParams() const
{
    QSet<int> all = m_retryWrites;
    all.unite(m_refusedWrites);
    // Edits wait in the queue while no verified device takes them.
    if (!m_verified) {
        const QList<int> queued = m_queue->queuedIndices();
        for (int index : queued)
            all.insert(index);
    }
    QList<int> list = all.values();
    std::sort(list.begin(), list.end());
    return list;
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
    QList<int> retry = m_retryWrites.values();
    std::sort(retry.begin(), retry.end());
    for (int index : qAsConst(retry))
        m_queue->enqueue(index);
    m_state = Idle;
    startReadAll();
}

void DeviceSequencer::dropUnsentEdits()
{
    m_queue->clear();
    m_retryWrites.clear();
    m_refusedWrites.clear();
    m_readBacks.clear();
    emit unwrittenChanged(0);
}

void DeviceSequencer::advancePolling()
{
    const bool apply = m_levelReading;
    const Requests::ReadResult result = parseReadResponse(LevelParams, apply);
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
    if (apply && result.received) {
        ++m_currentIndex;
        // Anything waiting goes first; the pass resumes after it.
        if (!m_pendingEvents.isEmpty())
            m_pollResume = m_currentIndex;
        else if (sendReadRequest(LevelParams))
            return;
    }
    m_state = Idle;
}

void DeviceSequencer::setConnected(bool connected)
{
    m_connected = connected;
    if (!connected)
        m_verified = false;
    emit connectionStatusChanged(connected);
}

void DeviceSequencer::keepAllForDevice(int list, int from)
{
    for (int i = from; Node *node = nodeAt(list, i); ++i)
        m_retryWrites.insert(node->paramIndex);
    emit unwrittenChanged(unwrittenParams().size());
}

void DeviceSequencer::keepForDevice(Node *node)
{
    m_retryWrites.insert(node->paramIndex);
    emit unwrittenChanged(unwrittenParams().size());
}

void DeviceSequencer::startReadAll()
{
    m_readAllComplete = true;
    m_readAllAnswered = 0;
    m_readAllUsable = 0;
    m_currentIndex = 0;
    // The pass reads the refused parameters too.
    m_readBacks.clear();
    if (sendReadRequest(AllParams)) {
        m_state = ReadingAll;
        setEditingBlocked(true);
        emit progress(Reading, 0, listSize(AllParams));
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
    m_state = m_verified && sendNextQueuedWrite() ? WritingChanges : Idle;
    setEditingBlocked(false);
    emit unwrittenChanged(unwrittenParams().size());
    emit readAllFinished();
}

void DeviceSequencer::startPluginWrite()
{
    applyPluginStep(m_pluginTransfer.start());
}

void DeviceSequencer::advancePluginWrite()
{
    applyPluginStep(m_pluginTransfer.onResponse(m_lastResponse));
}

void DeviceSequencer::advancePluginVerify()
{
    applyPluginStep(m_pluginTransfer.onResponse(m_lastResponse));
}

void DeviceSequencer::applyPluginStep(const PluginTransfer::Step &step)
{
    if (!step.label.isNull())
        emit pluginProgressLabelChanged(step.label);
    if (step.progress >= 0)
        emit pluginProgressChanged(step.progress);
    if (!step.ended()) {
        m_state = m_pluginTransfer.phase() == PluginTransfer::Phase::Verifying ? VerifyingPlugin
                                                                               : WritingPlugin;
        if (step.showProgress)
            emit pluginProgressVisibleChanged(true);
        send(step.request);
        return;
    }
    emit pluginProgressVisibleChanged(false);
    if (step.idleAfterMessage) {
        // Nothing else may reach the device while the outcome box is open.
        emit pluginTransferFinished(step.message, step.succeeded);
        m_state = Idle;
    } else {
        // The box runs the event loop and a tick may start a probe meanwhile:
        // the state must not be touched once it has been shown.
        m_state = Idle;
        emit pluginTransferFinished(step.message, step.succeeded);
    }
}

Node *DeviceSequencer::nodeAt(int list, int index) const
{
    return m_tree->nodeAt(list, index);
}

void DeviceSequencer::send(const QByteArray &request)
{
    m_hid->sendRequest(request);
}

void DeviceSequencer::setEditingBlocked(bool blocked)
{
    m_editingBlocked = blocked;
    emit editingBlockedChanged(blocked);
}

bool DeviceSequencer::sendReadRequest(int list)
{
    const Node *node = nodeAt(list, m_currentIndex);
    if (!node)
        return false;
    send(Requests::readParameter(node->addressPath()));
    return true;
}

bool DeviceSequencer::sendWriteRequest(int list)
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
    send(Requests::writeParameter(node->addressPath(), m_writtenBytes));
}

void DeviceSequencer::confirmWrite()
{
    if (m_writtenNode)
        m_writtenNode->setConfirmed(m_writtenBytes);
    m_writtenNode = nullptr;
}

bool DeviceSequencer::sendNextQueuedWrite()
{
    int index = -1;
    while (m_queue->dequeue(index)) {
        m_currentIndex = index;
        if (Node *node = nodeAt(AllParams, index)) {
            sendWriteRequest(node);
            return true;
        }
    }
    return false;
}

bool DeviceSequencer::sendPluginBlock()
{
    const QByteArray request = m_pluginTransfer.takeBlock();
    if (request.isEmpty())
        return false;
    send(request);
    return true;
}

bool DeviceSequencer::sendPluginReadBack()
{
    const QByteArray request = m_pluginTransfer.readBackRequest();
    if (request.isEmpty())
        return false;
    send(request);
    return true;
}

bool DeviceSequencer::sendReboot()
{
    send(Requests::reboot());
    return true;
}

bool DeviceSequencer::sendRunBootloader()
{
    send(Requests::runBootloader());
    return true;
}

Requests::ReadResult DeviceSequencer::parseReadResponse(int list, bool apply)
{
    Node *node = nodeAt(list, m_currentIndex);
    return Requests::parseReadResponse(
        m_lastResponse, apply && node,
        [node](const QByteArray &bytes) { return node->setFromBytes(bytes); });
}

bool DeviceSequencer::isWriteAcknowledged() const
{
    return Requests::isWriteAcknowledged(m_lastResponse);
}

Requests::PluginBlockAck DeviceSequencer::checkPluginBlockAck() const
{
    return Requests::checkPluginBlockAck(m_lastResponse);
}

bool DeviceSequencer::verifyPluginReadBack()
{
    return m_pluginTransfer.acceptReadBack(m_lastResponse);
}

bool answersAreForeign(int answered, int usable)
{
    // A processor refuses a read now and then (a parameter its firmware does
    // not know); one whose answers are mostly unusable is not a processor.
    return answered > 0 && usable * 2 < answered;
}

ConnectionIndicator connectionIndicator(bool connected)
{
    if (connected)
        return {QStringLiteral("Connected"), QStringLiteral("border-bottom:2px solid #00ff00;"),
                QStringLiteral("Read every setting from the processor again")};
    return {QStringLiteral("Connecting"), QStringLiteral("border-bottom:2px solid #ff0000;"),
            QStringLiteral("Look for the processor now")};
}

DacTabChoice chooseDacTab(const QString &previousText, const QString &text)
{
    DacTabChoice choice;
    if (text == previousText)
        return choice;
    choice.changed = true;
    if (text == QLatin1String("SABRE"))
        choice.visibleTab = DacTabChoice::SabreTab;
    else if (text == QLatin1String("AK449X"))
        choice.visibleTab = DacTabChoice::Ak449xTab;
    return choice;
}

QString writeFailureText(const QString &parameter, int status)
{
    if (status == DeviceSequencer::NoAnswer)
        return QStringLiteral("%1: no answer; kept and sent when the device answers")
            .arg(parameter);
    return QStringLiteral("%1: refused by the device (error %2), back to the device's value")
        .arg(parameter)
        .arg(status);
}

QString unwrittenText(int count)
{
    if (count <= 0)
        return QString();
    return count == 1 ? QStringLiteral("1 change not written to the device")
                      : QStringLiteral("%1 changes not written to the device").arg(count);
}

QString notVerifiedText()
{
    return QStringLiteral("No processor is connected, or it has not answered a full read yet. "
                          "Nothing was sent.");
}

#include "device/hidthread.h"

#include "device/devicelock.h"

#include "protocol/frame.h"
#include "protocol/protocol.h"

#include <hidapi.h>

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <algorithm>

namespace {

void closeDevice(hid_device *&device)
{
    hid_close(device);
    device = nullptr;
}

QVector<QByteArray> pathsOf(const QVector<HidDeviceInfo> &devices)
{
    QVector<QByteArray> paths;
    for (const HidDeviceInfo &d : devices)
        paths.append(d.path);
    return paths;
}

const int hidDeviceInfoTypes[] = {qRegisterMetaType<HidDeviceInfo>(),
                                  qRegisterMetaType<QVector<HidDeviceInfo>>()};

} // namespace

HIDThread::HIDThread(QObject *parent)
    : QThread(parent)
{
    Q_UNUSED(hidDeviceInfoTypes)
}

void HIDThread::chooseDevice(const QByteArray &path)
{
    QMutexLocker locker(&m_mutex);
    m_chosenPath = path;
}

void HIDThread::pinDevice(const QByteArray &path)
{
    QMutexLocker locker(&m_mutex);
    m_pinnedPath = path;
}

void HIDThread::refuseOpenDevice(const QString &reason)
{
    HidDeviceInfo device;
    {
        QMutexLocker locker(&m_mutex);
        m_refusal = reason;
        device = m_openDevice;
    }
    // Said now: the close itself waits for the next request, which may never come.
    emit deviceRefused(device, reason);
}

HIDThread::~HIDThread()
{
    {
        QMutexLocker locker(&m_mutex);
        m_stop = true;
        m_wakeUp.wakeOne();
    }
    wait();
    hid_exit();
}

void HIDThread::sendRequest(const QByteArray &message)
{
    QMutexLocker locker(&m_mutex);
    if (m_stop)
        return;
    m_request = message;
    if (!isRunning()) {
        start(QThread::LowPriority);
    } else {
        m_pending = true;
        m_wakeUp.wakeOne();
    }
}

bool HIDThread::stopRequested()
{
    QMutexLocker locker(&m_mutex);
    return m_stop;
}

QByteArray HIDThread::takeRequest()
{
    QMutexLocker locker(&m_mutex);
    return m_request;
}

bool HIDThread::waitForNextRequest()
{
    QMutexLocker locker(&m_mutex);
    // The pending flag catches a request given while the exchange ran, so it is
    // served at once instead of being slept through.
    while (!m_pending && !m_stop)
        m_wakeUp.wait(&m_mutex);
    m_pending = false;
    return !m_stop;
}

struct HIDThread::Reception
{
    explicit Reception(char expectedCommand)
        : command(expectedCommand)
        , assembler(Protocol::ReportIdIn)
        , deadline(Protocol::AnswerDeadlineMs)
    { }

    const char command;
    Frame::ReportAssembler assembler;
    QDeadlineTimer deadline;
    int dropped = 0;
    bool timedOut = false;
    QByteArray answer; // the newest complete answer to this request
};

void HIDThread::run()
{
    hid_init();
    Link link;
    bool running = !stopRequested();
    while (running) {
        applyRefusal(link);
        const QByteArray request = takeRequest();
        const QByteArray frame = Frame::wrap(request);
        QByteArray response;
        Attempt outcome = Attempt::Failed;
        for (int left = Protocol::AttemptsPerRequest; left > 0; --left) {
            outcome = attempt(link, frame, response);
            if (outcome != Attempt::Failed)
                break;
        }
        if (outcome == Attempt::Stopped)
            break;
        if (outcome == Attempt::Failed && link.device && !link.answered
            && request.startsWith(char(Protocol::CmdReadParam)))
            giveUpOn(link);
        // A failed request delivers nothing: a prefix of a multi-report answer
        // is unchecked and must not reach the caller as if it were an answer.
        if (outcome == Attempt::Failed)
            response.clear();
        emit requestComplete(response);
        running = waitForNextRequest();
    }
    if (link.device)
        closeDevice(link.device);
    link.lock.reset();
}

void HIDThread::closeLink(Link &link)
{
    if (link.device)
        closeDevice(link.device);
    link.lock.reset();
    link.answered = false;
    link.sawForeignReports = false;
}

void HIDThread::applyRefusal(Link &link)
{
    QString reason;
    {
        QMutexLocker locker(&m_mutex);
        reason.swap(m_refusal);
    }
    if (reason.isEmpty() || !link.device)
        return;
    link.refused.insert(link.info.path);
    link.answeredOnce.remove(link.info.path);
    closeLink(link);
}

void HIDThread::giveUpOn(Link &link)
{
    const HidDeviceInfo info = link.info;
    const bool foreign = link.sawForeignReports;
    closeLink(link);
    // A processor that has answered before is only busy (a reboot, a full
    // bus); it stays the first choice.
    if (link.answeredOnce.contains(info.path) || link.unanswered.contains(info.path))
        return;
    link.unanswered.insert(info.path);
    emit deviceRefused(info,
                       foreign ? QStringLiteral("answered with reports that are not "
                                                "the processor's")
                               : QStringLiteral("sent no answer"));
}

bool HIDThread::openDevice(Link &link)
{
    QVector<HidDeviceInfo> present = enumerateProcessorCandidates();
    QByteArray pinned;
    {
        QMutexLocker locker(&m_mutex);
        pinned = m_pinnedPath;
    }
    // The other processors have sessions of their own.
    if (!pinned.isEmpty())
        present.erase(std::remove_if(present.begin(), present.end(),
                                     [&](const HidDeviceInfo &d) { return d.path != pinned; }),
                      present.end());
    const QVector<QByteArray> presentPaths = pathsOf(present);
    // A device that left the bus comes back as a new one.
    for (QSet<QByteArray> *marks : {&link.refused, &link.unanswered})
        for (auto it = marks->begin(); it != marks->end();)
            it = presentPaths.contains(*it) ? std::next(it) : marks->erase(it);

    QVector<HidDeviceInfo> candidates;
    QVector<HidDeviceInfo> fresh;
    for (const HidDeviceInfo &d : present) {
        if (link.refused.contains(d.path))
            continue;
        candidates.append(d);
        if (!link.unanswered.contains(d.path))
            fresh.append(d);
    }
    const QVector<HidDeviceInfo> &pool = fresh.isEmpty() ? candidates : fresh;
    if (pool.isEmpty())
        return false;

    QByteArray chosen;
    {
        QMutexLocker locker(&m_mutex);
        chosen = m_chosenPath;
    }
    const HidDeviceInfo *use = pool.size() == 1 ? &pool.first() : nullptr;
    for (const HidDeviceInfo &d : pool)
        if (d.path == chosen)
            use = &d;
    if (!use) {
        const QVector<QByteArray> paths = pathsOf(pool);
        if (paths != link.announcedChoice) {
            link.announcedChoice = paths;
            emit deviceChoiceNeeded(pool);
        }
        return false;
    }
    // Two programs on one device would each read the other's answers.
    auto lock = std::make_unique<DeviceLock>(use->path);
    if (!lock->tryLock()) {
        if (!lock->error().isEmpty()) {
            // Without a place for the lock the device is still used, as
            // before there was a lock.
            qWarning("%s", qPrintable(lock->error()));
        } else {
            if (!link.announcedBusy.contains(use->path)) {
                link.announcedBusy.insert(use->path);
                emit deviceBusy(*use, DeviceLock::heldMessage(use->path, lock->holder()));
            }
            return false;
        }
    }
    link.announcedBusy.remove(use->path);
    link.device = hid_open_path(use->path.constData());
    if (!link.device)
        return false;
    link.lock = std::move(lock);
    link.info = *use;
    {
        QMutexLocker locker(&m_mutex);
        m_openDevice = link.info;
    }
    ++link.opens;
    link.answered = false;
    link.sawForeignReports = false;
    emit deviceOpened(link.info);
    return true;
}

HIDThread::Attempt HIDThread::attempt(Link &link, const QByteArray &frame, QByteArray &response)
{
    response.clear();
    if (!link.device) {
        if (!openDevice(link))
            return Attempt::Failed;
        // A new connection carries nothing of an earlier exchange.
        link.answerOwed = false;
    }
    // A handle opened after another was lost may be a board that only shares
    // the ids: until it has answered it gets reads, never a write. (The first
    // device is kept from writes by the sequencer's probe and read-all.)
    if (!link.answered && link.opens > 1 && !frame.startsWith(char(Protocol::CmdReadParam)))
        return Attempt::Failed;
    if (!drainInput(link))
        return Attempt::Failed;
    const Attempt sent = sendFrame(link, frame);
    if (sent != Attempt::Answered)
        return sent;
    return receiveAnswer(link, frame.isEmpty() ? '\0' : frame.at(0), response);
}

bool HIDThread::drainInput(Link &link)
{
    unsigned char report[Protocol::ReportSize];
    // Bounded, so that a device that never stops sending cannot hold the thread.
    for (int i = 0; i < Protocol::MaxDrainedReports; ++i) {
        const int received = hid_read_timeout(link.device, report, Protocol::ReportSize, 0);
        if (received == 0)
            return true;
        if (received < 0) {
            closeLink(link);
            return false;
        }
    }
    return true;
}

// Answered here means "all reports written".
HIDThread::Attempt HIDThread::sendFrame(Link &link, const QByteArray &frame)
{
    const QVector<QByteArray> reports = Frame::toReports(frame, Protocol::ReportIdOut);
    for (const QByteArray &report : reports) {
        const int written =
            hid_write(link.device, reinterpret_cast<const unsigned char *>(report.constData()),
                      Protocol::ReportSize);
        if (written < 0) {
            // Forget the handle so that a re-plugged device is opened anew.
            closeLink(link);
            return Attempt::Failed;
        }
        if (stopRequested())
            return Attempt::Stopped;
    }
    return Attempt::Answered;
}

HIDThread::Attempt HIDThread::receiveAnswer(Link &link, char command, QByteArray &response)
{
    Reception reception(command);
    const Attempt outcome = readFrame(link, reception, Protocol::ReadTimeoutMs);
    if (reception.timedOut)
        link.answerOwed = true;
    if (outcome != Attempt::Answered)
        return outcome;
    return settle(link, reception, response);
}

HIDThread::Attempt HIDThread::settle(Link &link, Reception &reception, QByteArray &response)
{
    // The device answers in order, so an answer owed to an earlier attempt
    // comes before this request's own. Only the newest answer is this one's.
    const int windowMs = link.answerOwed ? Protocol::ReadTimeoutMs : 0;
    for (;;) {
        const Attempt outcome = readFrame(link, reception, windowMs);
        if (outcome == Attempt::Stopped)
            return outcome;
        if (outcome != Attempt::Answered)
            break;
    }
    if (windowMs > 0)
        link.answerOwed = false;
    link.answered = true;
    link.answeredOnce.insert(link.info.path);
    link.unanswered.remove(link.info.path);
    response = reception.answer;
    return Attempt::Answered;
}

HIDThread::Attempt HIDThread::readFrame(Link &link, Reception &reception, int timeoutMs)
{
    unsigned char report[Protocol::ReportSize];
    for (;;) {
        if (!link.device)
            return Attempt::Failed;
        const int remainingMs = int(qMin<qint64>(timeoutMs, reception.deadline.remainingTime()));
        if (remainingMs <= 0 && timeoutMs > 0) {
            reception.timedOut = true;
            return Attempt::Failed;
        }
        const int received =
            hid_read_timeout(link.device, report, Protocol::ReportSize, qMax(0, remainingMs));
        if (received == 0) {
            reception.timedOut = true;
            return Attempt::Failed;
        }
        if (received < 0) {
            closeLink(link);
            return Attempt::Failed;
        }
        switch (reception.assembler.feed(report, received)) {
        case Frame::ReportAssembler::Result::Malformed:
            link.sawForeignReports = true;
            return Attempt::Failed;
        case Frame::ReportAssembler::Result::Complete: {
            const QByteArray message = reception.assembler.message();
            if (message.at(0) == reception.command) {
                reception.answer = message;
                return Attempt::Answered;
            }
            // An answer to another command: one that came too late for its
            // own request. Dropped like a corrupt one.
            Q_FALLTHROUGH();
        }
        case Frame::ReportAssembler::Result::Dropped:
            link.sawForeignReports = true;
            if (++reception.dropped > Protocol::MaxDroppedFramesPerAnswer)
                return Attempt::Failed;
            break;
        case Frame::ReportAssembler::Result::NeedMore:
            break;
        }
        if (stopRequested())
            return Attempt::Stopped;
    }
}

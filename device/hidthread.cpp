#include "device/hidthread.h"

#include "device/frame.h"
#include "device/protocol.h"

#include <hidapi.h>

#include <QMutexLocker>

namespace {

void closeDevice(hid_device *&device)
{
    hid_close(device);
    device = nullptr;
}

} // namespace

HIDThread::HIDThread(QObject *parent)
    : QThread(parent)
{ }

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

void HIDThread::run()
{
    hid_init();
    hid_device *device = nullptr;
    bool running = !stopRequested();
    while (running) {
        const QByteArray frame = Frame::wrap(takeRequest());
        QByteArray response;
        Attempt outcome = Attempt::Failed;
        for (int left = Protocol::AttemptsPerRequest; left > 0; --left) {
            outcome = attempt(device, frame, response);
            if (outcome != Attempt::Failed)
                break;
        }
        if (outcome == Attempt::Stopped)
            break;
        // A failed request delivers nothing: a prefix of a multi-report answer
        // is unchecked and must not reach the caller as if it were an answer.
        if (outcome == Attempt::Failed)
            response.clear();
        emit requestComplete(response);
        running = waitForNextRequest();
    }
    if (device)
        closeDevice(device);
}

HIDThread::Attempt HIDThread::attempt(hid_device *&device, const QByteArray &frame,
                                      QByteArray &response)
{
    response.clear();
    if (!device) {
        device = hid_open(Protocol::VendorId, Protocol::ProductId, nullptr);
        if (!device)
            return Attempt::Failed;
    }
    const Attempt sent = sendFrame(device, frame);
    if (sent != Attempt::Answered)
        return sent;
    return receiveAnswer(device, response);
}

// Answered here means "all reports written".
HIDThread::Attempt HIDThread::sendFrame(hid_device *&device, const QByteArray &frame)
{
    const QVector<QByteArray> reports = Frame::toReports(frame, Protocol::ReportIdOut);
    for (const QByteArray &report : reports) {
        const int written =
            hid_write(device, reinterpret_cast<const unsigned char *>(report.constData()),
                      Protocol::ReportSize);
        if (written < 0) {
            // Forget the handle so that a re-plugged device is opened anew.
            closeDevice(device);
            return Attempt::Failed;
        }
        if (stopRequested())
            return Attempt::Stopped;
    }
    return Attempt::Answered;
}

HIDThread::Attempt HIDThread::receiveAnswer(hid_device *&device, QByteArray &response)
{
    Frame::ReportAssembler assembler(Protocol::ReportIdIn);
    unsigned char report[Protocol::ReportSize];
    for (;;) {
        const int received =
            hid_read_timeout(device, report, Protocol::ReportSize, Protocol::ReadTimeoutMs);
        if (received == 0)
            return Attempt::Failed;
        if (received < 0) {
            closeDevice(device);
            return Attempt::Failed;
        }
        switch (assembler.feed(report, received)) {
        case Frame::ReportAssembler::Result::Malformed:
            return Attempt::Failed;
        case Frame::ReportAssembler::Result::Complete:
            response = assembler.message();
            return Attempt::Answered;
        case Frame::ReportAssembler::Result::NeedMore:
            break;
        case Frame::ReportAssembler::Result::Dropped:
            // A corrupt answer is dropped; the device may still send a good one.
            break;
        }
        if (stopRequested())
            return Attempt::Stopped;
    }
}

#pragma once

#include <QByteArray>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

struct hid_device_;

// Owns the USB HID link to the processor: takes one request message at a
// time, exchanges it as a checksummed frame of 64-byte reports, retries failed
// exchanges and hands the answer back through requestComplete (queued to the
// receiver's thread). It knows nothing of what a message means.
class HIDThread : public QThread
{
    Q_OBJECT

public:
    explicit HIDThread(QObject *parent = nullptr);
    // Stops and joins the thread, then releases hidapi.
    ~HIDThread() override;

public slots:
    // Places the message in the request slot (replacing one not yet taken) and
    // starts or wakes the thread.
    void sendRequest(const QByteArray &message);

signals:
    // Once per request: the device's answer without its checksum, or an empty
    // array when every attempt failed.
    void requestComplete(QByteArray response);

protected:
    void run() override;

private:
    enum class Attempt { Failed, Answered, Stopped };

    // What the run loop keeps from one exchange to the next (HID thread only).
    struct Link
    {
        hid_device_ *device = nullptr;
        // An attempt timed out, so the device may still send its answer late:
        // the next answer taken is checked for a newer one behind it.
        bool answerOwed = false;
    };

    // One answer being received: the command it must carry, and what it met.
    struct Reception;

    bool stopRequested();
    QByteArray takeRequest();
    // Sleeps until the next request or stop; false when the thread must end.
    bool waitForNextRequest();
    Attempt attempt(Link &link, const QByteArray &frame, QByteArray &response);
    Attempt sendFrame(Link &link, const QByteArray &frame);
    // Throws away input reports already queued, so that nothing sent before
    // this request can pass for its answer. False on an I/O failure.
    bool drainInput(Link &link);
    Attempt receiveAnswer(Link &link, char command, QByteArray &response);
    // After the answer: takes any newer answer already behind it (or, while
    // an answer is owed, arriving within one read timeout) instead.
    Attempt settle(Link &link, Reception &reception, QByteArray &response);
    // Reads one report within the reception's limits and feeds it on.
    Attempt readFrame(Link &link, Reception &reception, int timeoutMs);

    QMutex m_mutex;
    QWaitCondition m_wakeUp;
    bool m_pending = false;
    bool m_stop = false;
    QByteArray m_request;
};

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

    bool stopRequested();
    QByteArray takeRequest();
    // Sleeps until the next request or stop; false when the thread must end.
    bool waitForNextRequest();
    Attempt attempt(hid_device_ *&device, const QByteArray &frame, QByteArray &response);
    Attempt sendFrame(hid_device_ *&device, const QByteArray &frame);
    Attempt receiveAnswer(hid_device_ *&device, QByteArray &response);

    QMutex m_mutex;
    QWaitCondition m_wakeUp;
    bool m_pending = false;
    bool m_stop = false;
    QByteArray m_request;
};

#pragma once

#include "device/hiddeviceinfo.h"

#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QWaitCondition>

#include <memory>

struct hid_device_;

// Owns the USB HID link to the processor: takes one request message at a
// time, exchanges it as a checksummed frame of 64-byte reports, retries failed
// exchanges and hands the answer back through requestComplete (queued to the
// receiver's thread). It knows nothing of what a message means.
//
// Other boards share the processor's ids, so the device is found with
// hid_enumerate and opened by path. A device that never answers, or answers
// with reports that are not the processor's, is closed and passed over while
// another candidate is attached; one the sequencer refuses for its answers is
// not opened again until it leaves the bus. Only reads go to a handle that
// has not answered yet. With two candidates and no choice, nothing is opened
// until chooseDevice() names one.
class DeviceLock;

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
    // The device to use while two or more are attached, remembered for the
    // life of the thread (any thread).
    void chooseDevice(const QByteArray &path);
    // Only the device at this path is ever opened (any thread): a session
    // that serves one processor of several. Empty lifts the pin.
    void pinDevice(const QByteArray &path);
    // The open device answered, but not as the processor does: it is closed
    // before the next request and not opened again while it stays attached.
    // The reason completes "it ..."; deviceRefused says it at once, from the
    // caller's thread.
    void refuseOpenDevice(const QString &reason);

signals:
    // Once per request: the device's answer without its checksum, or an empty
    // array when every attempt failed.
    void requestComplete(QByteArray response);
    // A device was opened: the one before may have left the bus, and this
    // one may be another; it has not answered anything yet.
    void deviceOpened(HidDeviceInfo device);
    // Two or more devices could be the processor; none is opened until
    // chooseDevice() names one. Sent again when the list changes.
    void deviceChoiceNeeded(QVector<HidDeviceInfo> devices);
    // The device was closed and is passed over; the reason completes "it ...".
    void deviceRefused(HidDeviceInfo device, QString reason);
    // Another program holds the device; the message says which. Sent once
    // until that program lets go of it.
    void deviceBusy(HidDeviceInfo device, QString message);

protected:
    void run() override;

private:
    enum class Attempt { Failed, Answered, Stopped };

    // What the run loop keeps from one exchange to the next (HID thread only).
    struct Link
    {
        hid_device_ *device = nullptr;
        HidDeviceInfo info; // of the open device
        // The open handle has delivered an answer: only then may it get
        // anything but a read.
        bool answered = false;
        int opens = 0; // devices opened so far
        // Reports on this handle that could not be the processor's.
        bool sawForeignReports = false;
        QSet<QByteArray> refused; // closed for their answers, until they leave the bus
        QSet<QByteArray> unanswered; // passed over while another candidate is attached
        QSet<QByteArray> answeredOnce; // paths that have answered in this session
        QVector<QByteArray> announcedChoice; // the last list deviceChoiceNeeded named
        // An attempt timed out, so the device may still send its answer late:
        // the next answer taken is checked for a newer one behind it.
        bool answerOwed = false;
        // Held for as long as the handle is open: one program per processor.
        std::unique_ptr<DeviceLock> lock;
        QSet<QByteArray> announcedBusy; // paths deviceBusy has named
    };

    // One answer being received: the command it must carry, and what it met.
    struct Reception;

    bool stopRequested();
    QByteArray takeRequest();
    // Sleeps until the next request or stop; false when the thread must end.
    bool waitForNextRequest();
    Attempt attempt(Link &link, const QByteArray &frame, QByteArray &response);
    // Enumerates the candidates and opens the one to use; false when none.
    bool openDevice(Link &link);
    void closeLink(Link &link);
    // Carries out a refusal asked for since the last request.
    void applyRefusal(Link &link);
    // A read got no answer at all from a handle that never answered.
    void giveUpOn(Link &link);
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
    QByteArray m_chosenPath;
    QByteArray m_pinnedPath;
    QString m_refusal; // a refusal of the open device, not yet carried out
    HidDeviceInfo m_openDevice; // the device opened last
};

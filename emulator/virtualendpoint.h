#pragma once

#include <QByteArray>
#include <QQueue>
#include <QStringList>
#include <QVector>

#include <functional>

// The processor's USB side: takes 64-byte output reports, reassembles and
// checks the host's frames, hands complete messages to the firmware and queues
// the answer as input reports. Faults are injected here. Times are in
// milliseconds of the owner's clock; the owner serialises every call.
class VirtualEndpoint
{
public:
    struct Answer
    {
        QByteArray response; // empty: no answer at all
        bool thenSilent = false; // reboot or bootloader: quiet for serviceSilenceMs
    };
    using MessageHandler = std::function<Answer(const QByteArray &)>;

    enum class Malformation {
        WrongReportId, // input report id other than 0x01
        TooShort, // a read of only two bytes
        LengthAbove62, // length byte 63 with the last-report flag
        LengthBeyondData, // length byte larger than the bytes read
        Truncated, // the answer without its last report (nothing when it has one)
    };

    VirtualEndpoint(MessageHandler handler, QStringList &violations);

    // Ends every injected fault; what is already queued on the bus stays.
    void clearFaults();

    // A new connection (the device enumerated again); old ones stop working.
    int open();
    bool isOpen(int connection) const { return connection == m_connection && m_present; }
    // The device disappears: every open connection fails until the next open.
    void unplug();

    // -1 when the connection is gone, otherwise the bytes taken.
    int write(int connection, const unsigned char *data, size_t length, qint64 now);
    // A report ready at `now`, or an empty array; `nextReadyAt` is set to the
    // time the first queued report becomes ready (-1 when none is queued).
    QByteArray take(qint64 now, qint64 *nextReadyAt);

    // Faults and timing.
    bool silent = false;
    int corruptAnswers = 0; // next answers sent with a wrong checksum only
    int corruptCopies = 0; // next answers preceded by a corrupt copy
    QVector<Malformation> malformations; // next answers replaced by one bad report
    bool emptyLastReport = false; // answers end with a zero-length report
    int answerLatencyMs = 0;
    QQueue<int> extraLatencyMs; // the next answers each come this much later
    int serviceSilenceMs = 1000;
    // The answer to the next request is held back and sent when another
    // request arrives (retries of the held one are swallowed).
    bool holdNextAnswer = false;
    QQueue<QByteArray> rawReports; // sent before the next answer, as they stand
    int framesReceived = 0;
    qint64 silentUntil = -1;

private:
    struct Pending
    {
        QByteArray report;
        qint64 readyAt;
    };

    void checkReport(const unsigned char *data, size_t length);
    void frameComplete(const QByteArray &frame, qint64 now);
    void answerMessage(const QByteArray &message, qint64 now);
    QVector<QByteArray> answerReports(const QByteArray &response);
    void queue(const QVector<QByteArray> &reports, qint64 readyAt);
    void violation(const QString &text) { m_violations.append(text); }

    MessageHandler m_handler;
    QStringList &m_violations;
    int m_connection = 0;
    bool m_present = true;
    QByteArray m_incoming;
    QQueue<Pending> m_output;
    QByteArray m_heldRequest;
    QVector<QByteArray> m_heldAnswer;
    bool m_holding = false;
};

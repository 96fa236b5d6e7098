#include "emulator/virtualendpoint.h"

#include "emulator/virtualwire.h"
#include "protocol/protocol.h"

#include <utility>

VirtualEndpoint::VirtualEndpoint(MessageHandler handler, QStringList &violations)
    : m_handler(std::move(handler))
    , m_violations(violations)
{ }

void VirtualEndpoint::clearFaults()
{
    silent = false;
    corruptAnswers = 0;
    corruptCopies = 0;
    malformations.clear();
    holdNextAnswer = false;
    extraLatencyMs.clear();
    rawReports.clear();
    silentUntil = -1;
    m_holding = false;
    m_heldAnswer.clear();
    m_heldRequest.clear();
}

int VirtualEndpoint::open()
{
    m_present = true;
    ++m_connection;
    m_incoming.clear();
    m_output.clear();
    return m_connection;
}

void VirtualEndpoint::unplug()
{
    m_present = false;
    ++m_connection;
    m_incoming.clear();
    m_output.clear();
    m_holding = false;
    m_heldAnswer.clear();
}

int VirtualEndpoint::write(int connection, const unsigned char *data, size_t length, qint64 now)
{
    if (!isOpen(connection))
        return -1;
    if (length != static_cast<size_t>(Protocol::ReportSize))
        violation(QStringLiteral("output report of %1 bytes").arg(length));
    if (length < 2 || data[0] != Protocol::ReportIdOut) {
        violation(QStringLiteral("output report without id 0x02"));
        m_incoming.clear();
        return static_cast<int>(length);
    }
    const int count = data[1] & Protocol::ReportLengthMask;
    const bool last = data[1] & Protocol::ReportLastFlag;
    if (count > Protocol::ReportPayloadMax || static_cast<size_t>(count) + 2 > length) {
        violation(QStringLiteral("length byte %1 in an output report").arg(count));
        m_incoming.clear();
        return static_cast<int>(length);
    }
    checkReport(data, length);
    m_incoming.append(reinterpret_cast<const char *>(data) + 2, count);
    if (last) {
        const QByteArray frame = m_incoming;
        m_incoming.clear();
        frameComplete(frame, now);
    }
    return static_cast<int>(length);
}

void VirtualEndpoint::checkReport(const unsigned char *data, size_t length)
{
    const int count = data[1] & Protocol::ReportLengthMask;
    const bool last = data[1] & Protocol::ReportLastFlag;
    if (!last && count != Protocol::ReportPayloadMax)
        violation(QStringLiteral("report before the last carries %1 bytes").arg(count));
    if (last && count == 0)
        violation(QStringLiteral("empty last output report"));
    for (size_t i = 2 + static_cast<size_t>(count); i < length; ++i) {
        if (data[i] != 0) {
            violation(QStringLiteral("non-zero padding at byte %1 of an output report").arg(i));
            break;
        }
    }
}

void VirtualEndpoint::frameComplete(const QByteArray &frame, qint64 now)
{
    ++framesReceived;
    QByteArray message;
    if (!VirtualWire::unframe(frame, &message)) {
        violation(
            QStringLiteral("bad checksum in frame %1").arg(QString::fromLatin1(frame.toHex(' '))));
        return;
    }
    if (silent || now < silentUntil)
        return;
    if (m_holding) {
        if (frame == m_heldRequest)
            return; // a retry of the request whose answer is late
        queue(m_heldAnswer, now);
        m_holding = false;
        m_heldAnswer.clear();
    }
    answerMessage(message, now);
}

void VirtualEndpoint::answerMessage(const QByteArray &message, qint64 now)
{
    const Answer answer = m_handler(message);
    if (answer.response.isEmpty())
        return;
    const QVector<QByteArray> reports = answerReports(answer.response);
    if (holdNextAnswer) {
        holdNextAnswer = false;
        m_holding = true;
        m_heldRequest = VirtualWire::frame(message);
        m_heldAnswer = reports;
        return;
    }
    QVector<QByteArray> all;
    while (!rawReports.isEmpty())
        all.append(rawReports.dequeue());
    all += reports;
    const int extra = extraLatencyMs.isEmpty() ? 0 : extraLatencyMs.dequeue();
    queue(all, now + answerLatencyMs + extra);
    if (answer.thenSilent)
        silentUntil = now + serviceSilenceMs;
}

QVector<QByteArray> VirtualEndpoint::answerReports(const QByteArray &response)
{
    if (!malformations.isEmpty() && malformations.first() == Malformation::Truncated) {
        malformations.removeFirst();
        QVector<QByteArray> reports = VirtualWire::inputReports(VirtualWire::frame(response));
        reports.removeLast();
        return reports;
    }
    if (!malformations.isEmpty()) {
        QByteArray report(Protocol::ReportSize, '\0');
        report[0] = static_cast<char>(Protocol::ReportIdIn);
        report[1] = static_cast<char>(Protocol::ReportLastFlag | 4);
        switch (malformations.takeFirst()) {
        case Malformation::WrongReportId:
            report[0] = static_cast<char>(Protocol::ReportIdOut);
            break;
        case Malformation::TooShort:
            report.truncate(2);
            break;
        case Malformation::LengthAbove62:
            report[1] =
                static_cast<char>(Protocol::ReportLastFlag | (Protocol::ReportPayloadMax + 1));
            break;
        case Malformation::LengthBeyondData:
            report.truncate(8);
            report[1] = static_cast<char>(Protocol::ReportLastFlag | 30);
            break;
        case Malformation::Truncated:
            break;
        }
        return {report};
    }
    QByteArray frame = VirtualWire::frame(response);
    QByteArray corrupt = frame;
    corrupt[corrupt.size() - 1] = static_cast<char>(corrupt.at(corrupt.size() - 1) ^ 0x5A);
    if (corruptAnswers > 0) {
        --corruptAnswers;
        return VirtualWire::inputReports(corrupt, emptyLastReport);
    }
    QVector<QByteArray> reports;
    if (corruptCopies > 0) {
        --corruptCopies;
        reports = VirtualWire::inputReports(corrupt, emptyLastReport);
    }
    return reports + VirtualWire::inputReports(frame, emptyLastReport);
}

void VirtualEndpoint::queue(const QVector<QByteArray> &reports, qint64 readyAt)
{
    for (const QByteArray &report : reports)
        m_output.enqueue({report, readyAt});
}

QByteArray VirtualEndpoint::take(qint64 now, qint64 *nextReadyAt)
{
    *nextReadyAt = -1;
    if (m_output.isEmpty())
        return {};
    if (m_output.head().readyAt <= now)
        return m_output.dequeue().report;
    *nextReadyAt = m_output.head().readyAt;
    return {};
}

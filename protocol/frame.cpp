#include "protocol/frame.h"

#include "protocol/protocol.h"

#include <algorithm>

namespace Frame {

quint16 checksum(const QByteArray &bytes)
{
    return qChecksum(bytes.constData(), static_cast<uint>(bytes.size()));
}

QByteArray wrap(const QByteArray &message)
{
    const quint16 crc = checksum(message);
    QByteArray frame = message;
    frame.append(static_cast<char>(crc & 0xFF));
    frame.append(static_cast<char>(crc >> 8));
    return frame;
}

bool unwrap(const QByteArray &frame, QByteArray *message)
{
    if (frame.size() <= Protocol::ChecksumSize)
        return false;
    const int bodySize = frame.size() - Protocol::ChecksumSize;
    const quint16 stored = static_cast<quint8>(frame.at(bodySize))
        | static_cast<quint16>(static_cast<quint8>(frame.at(bodySize + 1)) << 8);
    const QByteArray body = frame.left(bodySize);
    if (checksum(body) != stored)
        return false;
    *message = body;
    return true;
}

QVector<QByteArray> toReports(const QByteArray &frame, unsigned char reportId)
{
    QVector<QByteArray> reports;
    for (int offset = 0; offset < frame.size(); offset += Protocol::ReportPayloadMax) {
        const int count = std::min<int>(Protocol::ReportPayloadMax, frame.size() - offset);
        QByteArray report(Protocol::ReportSize, '\0');
        report[0] = static_cast<char>(reportId);
        unsigned char header = static_cast<unsigned char>(count);
        if (offset + count >= frame.size())
            header |= Protocol::ReportLastFlag;
        report[1] = static_cast<char>(header);
        std::copy_n(frame.constData() + offset, count, report.data() + 2);
        reports.append(report);
    }
    return reports;
}

ReportAssembler::ReportAssembler(unsigned char reportId, int maxFrameSize)
    : m_reportId(reportId)
    , m_maxFrameSize(maxFrameSize)
{ }

ReportAssembler::Result ReportAssembler::feed(const unsigned char *report, int length)
{
    if (length <= 2 || report[0] != m_reportId)
        return Result::Malformed;
    const int count = report[1] & Protocol::ReportLengthMask;
    // A count beyond what was actually received would read stale buffer bytes.
    if (count > Protocol::ReportPayloadMax || count > length - 2)
        return Result::Malformed;
    if (m_buffer.size() + count > m_maxFrameSize) {
        m_buffer.clear();
        return Result::Malformed;
    }
    m_buffer.append(reinterpret_cast<const char *>(report) + 2, count);
    if (!(report[1] & Protocol::ReportLastFlag))
        return Result::NeedMore;
    const QByteArray frame = m_buffer;
    m_buffer.clear();
    if (!unwrap(frame, &m_message))
        return Result::Dropped;
    return Result::Complete;
}

void ReportAssembler::reset()
{
    m_buffer.clear();
    m_message.clear();
}

} // namespace Frame

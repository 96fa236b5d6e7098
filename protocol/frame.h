#pragma once

#include "protocol/protocol.h"

#include <QByteArray>
#include <QVector>

// Pure framing of device messages: the checksummed frame and its cutting into
// 64-byte HID reports and back. No device I/O here, so every rule can be tested
// and benchmarked alone.
namespace Frame {

// CRC-16 of the frame (the ISO 3309 check that qChecksum computes).
quint16 checksum(const QByteArray &bytes);

// The message followed by its checksum, low byte first.
QByteArray wrap(const QByteArray &message);

// When the frame is longer than the checksum and its last two bytes (little
// endian) match the checksum of the rest, stores the rest in message and
// returns true; otherwise leaves message alone and returns false.
bool unwrap(const QByteArray &frame, QByteArray *message);

// The frame cut into 64-byte reports with the given report id: byte 1 holds
// the count of frame bytes carried (at most 62) and, in the last report, the
// last-report flag; unused bytes are zero. An empty frame gives no report.
QVector<QByteArray> toReports(const QByteArray &frame, unsigned char reportId);

// Reassembles one answer from input reports and checks its checksum.
class ReportAssembler
{
public:
    enum class Result {
        NeedMore, // a report that is not the last of the frame was taken
        Complete, // the last report arrived and the checksum matched
        Dropped, // the last report arrived but the frame was corrupt; buffer emptied
        Malformed, // the report itself was unusable (too short, wrong id, bad length),
                   // or the answer grew past the largest frame the device sends
    };

    explicit ReportAssembler(unsigned char reportId,
                             int maxFrameSize = Protocol::MaxAnswerFrameSize);

    // report points at `length` bytes as hid_read returned them.
    Result feed(const unsigned char *report, int length);

    // The message of the last Complete result (checksum removed).
    QByteArray message() const { return m_message; }
    // The frame bytes gathered so far for an answer still incomplete.
    QByteArray pending() const { return m_buffer; }
    void reset();

private:
    unsigned char m_reportId;
    int m_maxFrameSize;
    QByteArray m_buffer;
    QByteArray m_message;
};

} // namespace Frame

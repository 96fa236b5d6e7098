#pragma once

#include <QByteArray>
#include <QVector>

// The device side of the report framing, written apart from the tool's own so
// that a fault in one is caught by the other.
namespace VirtualWire {

// CRC-16/X-25, bit by bit.
quint16 crc16(const QByteArray &bytes);
QByteArray frame(const QByteArray &message);
// The message of a frame whose checksum matches; false for a frame of two
// bytes or fewer or a wrong checksum.
bool unframe(const QByteArray &frame, QByteArray *message);
// Input reports (id 0x01) of a frame. With emptyLastReport no data report
// carries the last-report flag; a final report of zero bytes does.
QVector<QByteArray> inputReports(const QByteArray &frame, bool emptyLastReport = false);

void putFloat(QByteArray &bytes, float value);
float getFloat(const QByteArray &bytes, int offset);
void putInt32(QByteArray &bytes, qint32 value);
qint32 getInt32(const QByteArray &bytes, int offset);

} // namespace VirtualWire

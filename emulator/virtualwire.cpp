#include "emulator/virtualwire.h"

#include "protocol/protocol.h"

#include <cstring>

namespace VirtualWire {

quint16 crc16(const QByteArray &bytes)
{
    quint16 crc = 0xFFFF;
    for (char c : bytes) {
        crc ^= static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0x8408)
                            : static_cast<quint16>(crc >> 1);
    }
    return static_cast<quint16>(~crc);
}

QByteArray frame(const QByteArray &message)
{
    QByteArray result = message;
    const quint16 crc = crc16(message);
    result.append(static_cast<char>(crc & 0xFF));
    result.append(static_cast<char>(crc >> 8));
    return result;
}

bool unframe(const QByteArray &frameBytes, QByteArray *message)
{
    if (frameBytes.size() <= 2)
        return false;
    const QByteArray body = frameBytes.left(frameBytes.size() - 2);
    const quint16 stored =
        static_cast<quint16>(static_cast<quint8>(frameBytes.at(frameBytes.size() - 2))
                             | static_cast<quint8>(frameBytes.at(frameBytes.size() - 1)) << 8);
    if (crc16(body) != stored)
        return false;
    *message = body;
    return true;
}

QVector<QByteArray> inputReports(const QByteArray &frameBytes, bool emptyLastReport)
{
    QVector<QByteArray> reports;
    int offset = 0;
    while (offset < frameBytes.size()) {
        const int count = qMin(Protocol::ReportPayloadMax, frameBytes.size() - offset);
        QByteArray report(Protocol::ReportSize, '\0');
        report[0] = static_cast<char>(Protocol::ReportIdIn);
        const bool last = !emptyLastReport && offset + count == frameBytes.size();
        report[1] = static_cast<char>(count | (last ? Protocol::ReportLastFlag : 0));
        std::memcpy(report.data() + 2, frameBytes.constData() + offset, static_cast<size_t>(count));
        reports.append(report);
        offset += count;
    }
    if (emptyLastReport || reports.isEmpty()) {
        QByteArray report(Protocol::ReportSize, '\0');
        report[0] = static_cast<char>(Protocol::ReportIdIn);
        report[1] = static_cast<char>(Protocol::ReportLastFlag);
        reports.append(report);
    }
    return reports;
}

void putFloat(QByteArray &bytes, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    putInt32(bytes, static_cast<qint32>(bits));
}

float getFloat(const QByteArray &bytes, int offset)
{
    const quint32 bits = static_cast<quint32>(getInt32(bytes, offset));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void putInt32(QByteArray &bytes, qint32 value)
{
    const quint32 v = static_cast<quint32>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(static_cast<char>((v >> shift) & 0xFF));
}

qint32 getInt32(const QByteArray &bytes, int offset)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<quint8>(bytes.at(offset + i));
    return static_cast<qint32>(v);
}

} // namespace VirtualWire

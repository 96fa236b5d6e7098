#include "emulator/virtualforeigndevice.h"

#include "emulator/virtualwire.h"
#include "protocol/protocol.h"

#include <QMutexLocker>
#include <QThread>

#include <cstring>

VirtualForeignDevice::VirtualForeignDevice(Behaviour behaviour)
    : m_behaviour(behaviour)
{ }

QVector<QByteArray> VirtualForeignDevice::messagesReceived() const
{
    QMutexLocker locker(&m_mutex);
    return m_messages;
}

int VirtualForeignDevice::write(const unsigned char *data, size_t length)
{
    QMutexLocker locker(&m_mutex);
    if (length < 2)
        return static_cast<int>(length);
    const int count = qMin<int>(data[1] & Protocol::ReportLengthMask, int(length) - 2);
    m_incoming.append(reinterpret_cast<const char *>(data) + 2, count);
    if (data[1] & Protocol::ReportLastFlag) {
        const QByteArray frame = m_incoming;
        m_incoming.clear();
        frameComplete(frame);
    }
    return static_cast<int>(length);
}

void VirtualForeignDevice::frameComplete(const QByteArray &frame)
{
    QByteArray message;
    const bool checked = VirtualWire::unframe(frame, &message);
    m_messages.append(checked ? message : frame);
    switch (m_behaviour) {
    case Behaviour::Silent:
        break;
    case Behaviour::Garbage:
        // Two reports of noise: whatever they hold, a report id, a length or a
        // checksum is wrong for the host.
        for (int r = 0; r < 2; ++r) {
            QByteArray report(Protocol::ReportSize, '\0');
            for (char &byte : report) {
                m_noise ^= m_noise << 13;
                m_noise ^= m_noise >> 17;
                m_noise ^= m_noise << 5;
                byte = char(m_noise & 0xFF);
            }
            m_output.enqueue(report);
        }
        break;
    case Behaviour::Echo:
        if (checked && message.size() >= 2) {
            if (message.at(1) == 0)
                message[1] = 1;
            for (const QByteArray &report : VirtualWire::inputReports(VirtualWire::frame(message)))
                m_output.enqueue(report);
        }
        break;
    }
}

int VirtualForeignDevice::read(unsigned char *data, size_t length, int timeoutMs)
{
    {
        QMutexLocker locker(&m_mutex);
        if (!m_output.isEmpty()) {
            const QByteArray report = m_output.dequeue();
            const size_t n = qMin<size_t>(length, size_t(report.size()));
            std::memcpy(data, report.constData(), n);
            return int(n);
        }
    }
    // Nothing to say: the read times out as a real one would (a test's
    // patience is short, so a long wait is cut).
    if (timeoutMs > 0)
        QThread::msleep(ulong(qMin(timeoutMs, 50)));
    return 0;
}

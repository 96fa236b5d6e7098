#pragma once

#include <QByteArray>
#include <QMutex>
#include <QQueue>
#include <QVector>

// Another board that uses the processor's vendor and product ids: it takes
// 64-byte reports like the processor but does not answer as one. Tests plug it
// in beside a processor (VirtualHidBackend::attachForeign) to show that the
// tool never sends it anything but reads.
class VirtualForeignDevice
{
public:
    enum class Behaviour {
        Silent, // takes every report, answers nothing
        Garbage, // answers with input reports of noise (bad ids, lengths, checksums)
        // Answers each frame with a valid, checksummed frame of the same
        // command whose status byte is not 0: the request echoed back.
        Echo,
    };

    explicit VirtualForeignDevice(Behaviour behaviour);

    Behaviour behaviour() const { return m_behaviour; }

    // The messages (frames without their checksum) the host sent, in order;
    // a frame whose checksum does not match is kept whole.
    QVector<QByteArray> messagesReceived() const;

    // The USB side, used by the virtual hidapi.
    int write(const unsigned char *data, size_t length);
    int read(unsigned char *data, size_t length, int timeoutMs);

private:
    void frameComplete(const QByteArray &frame);

    const Behaviour m_behaviour;
    mutable QMutex m_mutex;
    QByteArray m_incoming;
    QVector<QByteArray> m_messages;
    QQueue<QByteArray> m_output;
    quint32 m_noise = 0x2545F491u;
};

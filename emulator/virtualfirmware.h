#pragma once

#include "emulator/virtualmemory.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QVector>

// One request as the firmware saw it.
struct VirtualRequest
{
    quint8 command = 0;
    QByteArray path; // commands 0x01 and 0x02
    QByteArray data; // value bytes of 0x02, block bytes of 0x04 (padding included)
    qint32 offset = 0; // commands 0x03 and 0x04
    signed char status = 0;
    QByteArray message; // the whole request
};

// The processor's command handlers: one per command code, each taking a
// request message and returning the response message.
class VirtualFirmware
{
public:
    VirtualFirmware(VirtualMemory &memory, QStringList &violations);

    QByteArray handle(const QByteArray &request);

    // True once after a reboot or bootloader request was acknowledged.
    bool takeServiceRequest();

    QVector<VirtualRequest> log;
    // Status answered for a path instead of doing the read or write.
    QHash<QByteArray, signed char> injectedStatus;
    // Answers with code 8 given to the first block of each plugin transfer.
    int eraseBusyAnswers = 0;
    // Data bytes a plugin read answers with at most.
    int pluginReadChunk = 116;
    int pluginCapacity = 256 * 1024;
    // Size of the image the host is known to send (0 = unknown); the bytes
    // after it in the last block must be zero padding.
    int expectedPluginSize = 0;

private:
    using Handler = QByteArray (VirtualFirmware::*)(const QByteArray &, VirtualRequest &);

    QByteArray readParameter(const QByteArray &request, VirtualRequest &entry);
    QByteArray writeParameter(const QByteArray &request, VirtualRequest &entry);
    QByteArray readPlugin(const QByteArray &request, VirtualRequest &entry);
    QByteArray writePluginBlock(const QByteArray &request, VirtualRequest &entry);
    QByteArray service(const QByteArray &request, VirtualRequest &entry);

    static QByteArray answer(quint8 command, signed char status, const QByteArray &data = {});
    QByteArray refuse(const VirtualRequest &entry, signed char status,
                      const QString &violation = {});
    // Splits 0x01/0x02 requests into path and value; false when malformed.
    bool splitPath(const QByteArray &request, VirtualRequest &entry);

    static const QHash<quint8, Handler> &handlers();

    VirtualMemory &m_memory;
    QStringList &m_violations;
    int m_busyLeft = -1;
    bool m_serviceRequested = false;
};

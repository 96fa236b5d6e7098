#include "protocol/requests.h"

#include "protocol/logcategories.h"
#include "protocol/protocol.h"

#include <QDataStream>
#include <QDebug>
#include <QIODevice>

namespace Requests {

namespace {

QByteArray parameterRequest(unsigned char command, const QByteArray &addressPath)
{
    QByteArray request;
    request.reserve(2 + addressPath.size());
    request.append(char(command));
    // The length travels as one byte; no address path comes near 255 bytes.
    request.append(char(addressPath.size() & 0xFF));
    request.append(addressPath);
    return request;
}

QByteArray serviceRequest(unsigned char command)
{
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint8(command) << qint32(Protocol::ServiceConfirmation);
    return request;
}

qint8 statusOf(const QByteArray &response)
{
    return qint8(response.at(1));
}

bool hasHeader(const QByteArray &response, unsigned char command)
{
    return response.size() >= 2 && quint8(response.at(0)) == command;
}

} // namespace

QByteArray readParameter(const QByteArray &addressPath)
{
    return parameterRequest(Protocol::CmdReadParam, addressPath);
}

QByteArray writeParameter(const QByteArray &addressPath, const QByteArray &valueBytes)
{
    return parameterRequest(Protocol::CmdWriteParam, addressPath) + valueBytes;
}

int pluginBlockLength(int imageSize, qint32 offset)
{
    if (offset < 0 || offset >= imageSize)
        return 0;
    return qMin(Protocol::PluginBlockSize, imageSize - offset);
}

QByteArray pluginBlock(const QByteArray &image, qint32 offset)
{
    const int length = pluginBlockLength(image.size(), offset);
    if (length == 0)
        return {};

    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint8(Protocol::CmdWritePluginBlock) << qint32(offset);
    out.writeRawData(image.constData() + offset, length);
    // The device stores whole 32-bit words.
    const int padding = ((length + 3) / 4) * 4 - length;
    request.append(QByteArray(padding, '\0'));
    return request;
}

QByteArray pluginReadBack(qint32 offset)
{
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint8(Protocol::CmdReadPlugin) << qint32(offset);
    return request;
}

QByteArray reboot()
{
    return serviceRequest(Protocol::CmdReboot);
}

QByteArray runBootloader()
{
    return serviceRequest(Protocol::CmdRunBootloader);
}

ReadResult parseReadResponse(const QByteArray &response, bool apply,
                             const std::function<bool(const QByteArray &)> &setFromBytes)
{
    ReadResult result;
    result.received = hasHeader(response, Protocol::CmdReadParam);
    if (!result.received)
        return result;
    const qint8 status = statusOf(response);
    if (status != Protocol::StatusOk) {
        qCDebug(lcProtocol) << "read refused, status" << int(status);
        return result;
    }
    result.ok = true;
    if (apply && setFromBytes)
        result.applied = setFromBytes(response.mid(2));
    return result;
}

bool isWriteAcknowledged(const QByteArray &response)
{
    if (hasHeader(response, Protocol::CmdWriteParam) && statusOf(response) == Protocol::StatusOk)
        return true;
    qCDebug(lcProtocol).noquote() << "write not acknowledged:" << response.toHex(' ');
    return false;
}

PluginBlockAck checkPluginBlockAck(const QByteArray &response)
{
    PluginBlockAck ack;
    // The acknowledgement is exactly two bytes; anything longer is not one.
    if (response.size() != 2 || quint8(response.at(0)) != Protocol::CmdWritePluginBlock)
        return ack;
    ack.received = true;
    const qint8 status = statusOf(response);
    ack.ok = status == Protocol::StatusOk;
    ack.code = ack.ok ? 0 : qint32(status);
    return ack;
}

bool verifyPluginReadBack(const QByteArray &response, const QByteArray &image, qint32 &offset)
{
    if (!hasHeader(response, Protocol::CmdReadPlugin) || statusOf(response) != Protocol::StatusOk
        || offset < 0 || offset > image.size()) {
        qCDebug(lcProtocol).noquote() << "plugin read-back failed:" << response.toHex(' ');
        return false;
    }
    const int length = qMin(response.size() - 2, image.size() - offset);
    const bool equal = response.mid(2, length) == image.mid(offset, length);
    offset += length;
    return equal;
}

} // namespace Requests

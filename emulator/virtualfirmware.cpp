#include "emulator/virtualfirmware.h"

#include "emulator/virtualstatus.h"
#include "emulator/virtualwire.h"
#include "protocol/protocol.h"

namespace {

constexpr int OffsetSize = 4;
constexpr int WordSize = 4;

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

} // namespace

VirtualFirmware::VirtualFirmware(VirtualMemory &memory, QStringList &violations)
    : m_memory(memory)
    , m_violations(violations)
{ }

const QHash<quint8, VirtualFirmware::Handler> &VirtualFirmware::handlers()
{
    static const QHash<quint8, Handler> table {
        {Protocol::CmdReadParam, &VirtualFirmware::readParameter},
        {Protocol::CmdWriteParam, &VirtualFirmware::writeParameter},
        {Protocol::CmdReadPlugin, &VirtualFirmware::readPlugin},
        {Protocol::CmdWritePluginBlock, &VirtualFirmware::writePluginBlock},
        {Protocol::CmdReboot, &VirtualFirmware::service},
        {Protocol::CmdRunBootloader, &VirtualFirmware::service},
    };
    return table;
}

QByteArray VirtualFirmware::handle(const QByteArray &request)
{
    VirtualRequest entry;
    entry.message = request;
    if (request.isEmpty()) {
        m_violations.append(QStringLiteral("empty request message"));
        log.append(entry);
        return {};
    }
    entry.command = static_cast<quint8>(request.at(0));
    const Handler handler = handlers().value(entry.command, nullptr);
    const QByteArray response = handler
        ? (this->*handler)(request, entry)
        : refuse(entry, VirtualStatus::UnknownCommand,
                 QStringLiteral("unknown command 0x%1").arg(entry.command, 2, 16, QChar('0')));
    entry.status = response.size() > 1 ? static_cast<signed char>(response.at(1)) : 0;
    log.append(entry);
    return response;
}

bool VirtualFirmware::takeServiceRequest()
{
    const bool requested = m_serviceRequested;
    m_serviceRequested = false;
    return requested;
}

QByteArray VirtualFirmware::answer(quint8 command, signed char status, const QByteArray &data)
{
    QByteArray response;
    response.append(static_cast<char>(command));
    response.append(static_cast<char>(status));
    response.append(data);
    return response;
}

QByteArray VirtualFirmware::refuse(const VirtualRequest &entry, signed char status,
                                   const QString &violation)
{
    if (!violation.isEmpty())
        m_violations.append(violation + QStringLiteral(" in request ") + hex(entry.message));
    return answer(entry.command, status);
}

bool VirtualFirmware::splitPath(const QByteArray &request, VirtualRequest &entry)
{
    if (request.size() < 2)
        return false;
    const int length = static_cast<quint8>(request.at(1));
    if (request.size() < 2 + length)
        return false;
    entry.path = request.mid(2, length);
    entry.data = request.mid(2 + length);
    return true;
}

QByteArray VirtualFirmware::readParameter(const QByteArray &request, VirtualRequest &entry)
{
    if (!splitPath(request, entry) || !entry.data.isEmpty())
        return refuse(entry, VirtualStatus::BadRequest, QStringLiteral("malformed read"));
    if (injectedStatus.contains(entry.path))
        return answer(entry.command, injectedStatus.value(entry.path));
    const int index = m_memory.indexOf(entry.path);
    if (index < 0)
        return answer(entry.command, VirtualStatus::UnknownPath);
    return answer(entry.command, VirtualStatus::Ok, m_memory.read(index));
}

QByteArray VirtualFirmware::writeParameter(const QByteArray &request, VirtualRequest &entry)
{
    if (!splitPath(request, entry))
        return refuse(entry, VirtualStatus::BadRequest, QStringLiteral("malformed write"));
    if (injectedStatus.contains(entry.path))
        return answer(entry.command, injectedStatus.value(entry.path));
    const int index = m_memory.indexOf(entry.path);
    if (index < 0)
        return answer(entry.command, VirtualStatus::UnknownPath);
    const VirtualParameter &parameter = m_memory.parameters().at(index);
    if (parameter.readOnly)
        return answer(entry.command, VirtualStatus::ReadOnly);
    const signed char status = VirtualParameterMap::validate(parameter, entry.data);
    if (status == VirtualStatus::Ok)
        m_memory.store(index, entry.data);
    return answer(entry.command, status);
}

QByteArray VirtualFirmware::readPlugin(const QByteArray &request, VirtualRequest &entry)
{
    if (request.size() != 1 + OffsetSize)
        return refuse(entry, VirtualStatus::BadRequest, QStringLiteral("malformed plugin read"));
    entry.offset = VirtualWire::getInt32(request, 1);
    if (entry.offset < 0 || entry.offset > m_memory.plugin.size())
        return answer(entry.command, VirtualStatus::BadOffset);
    return answer(entry.command, VirtualStatus::Ok,
                  m_memory.plugin.mid(entry.offset, pluginReadChunk));
}

QByteArray VirtualFirmware::writePluginBlock(const QByteArray &request, VirtualRequest &entry)
{
    if (request.size() < 1 + OffsetSize + 1)
        return refuse(entry, VirtualStatus::BadRequest,
                      QStringLiteral("plugin block without data"));
    entry.offset = VirtualWire::getInt32(request, 1);
    entry.data = request.mid(1 + OffsetSize);
    const int size = entry.data.size();
    if (size > Protocol::PluginBlockSize)
        return refuse(entry, VirtualStatus::BadRequest,
                      QStringLiteral("plugin block above 116 bytes"));
    if (size != Protocol::PluginBlockSize && size % WordSize != 0)
        return refuse(entry, VirtualStatus::BadPadding,
                      QStringLiteral("plugin block not padded to whole words"));
    if (entry.offset < 0 || entry.offset % WordSize != 0 || entry.offset > m_memory.plugin.size())
        return answer(entry.command, VirtualStatus::BadOffset);
    if (expectedPluginSize > 0 && entry.offset + size > expectedPluginSize) {
        const int dataEnd = qMax(0, expectedPluginSize - entry.offset);
        if (entry.data.mid(dataEnd).count('\0') != size - dataEnd)
            return refuse(entry, VirtualStatus::BadPadding,
                          QStringLiteral("non-zero plugin padding"));
    }
    if (entry.offset + size > pluginCapacity)
        return answer(entry.command, VirtualStatus::PluginTooLarge);
    if (entry.offset == 0) {
        // A transfer starts with erasing; the device reports busy meanwhile.
        if (m_busyLeft < 0)
            m_busyLeft = eraseBusyAnswers;
        if (m_busyLeft > 0) {
            --m_busyLeft;
            return answer(entry.command, VirtualStatus::BusyErasing);
        }
        m_busyLeft = -1;
        m_memory.plugin.clear();
    }
    m_memory.plugin.replace(entry.offset, size, entry.data);
    return answer(entry.command, VirtualStatus::Ok);
}

QByteArray VirtualFirmware::service(const QByteArray &request, VirtualRequest &entry)
{
    if (request.size() != 1 + OffsetSize)
        return refuse(entry, VirtualStatus::BadRequest,
                      QStringLiteral("malformed service request"));
    entry.offset = VirtualWire::getInt32(request, 1);
    if (entry.offset != Protocol::ServiceConfirmation)
        return refuse(entry, VirtualStatus::BadConfirmation,
                      QStringLiteral("wrong service confirmation"));
    m_serviceRequested = true;
    return answer(entry.command, VirtualStatus::Ok);
}

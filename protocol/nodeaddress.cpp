#include "protocol/nodeaddress.h"

NodeAddress::NodeAddress(int id)
{
    if (id >= 0 && id <= 0x7F)
        m_first = quint8(id);
}

NodeAddress::NodeAddress(int id, int index)
{
    if (id >= 0 && id <= 0x7F && index >= 0 && index <= 0xFF) {
        m_first = quint8(id | 0x80);
        m_second = quint8(index);
    }
}

QByteArray NodeAddress::encoded() const
{
    QByteArray bytes;
    bytes.append(char(m_first));
    if (isTwoByte())
        bytes.append(char(m_second));
    return bytes;
}

#pragma once

#include <QByteArray>
#include <QtGlobal>

// How the device names a node inside its parent: either a single id (0..127)
// or an id with bit 7 set followed by an index byte (a numbered channel).
class NodeAddress
{
public:
    NodeAddress() = default;
    // One-byte form. An id with bit 7 set cannot be told apart from the
    // two-byte form on the wire, so it yields the null address.
    explicit NodeAddress(int id);
    // Two-byte form; an id or index out of range yields the null address.
    NodeAddress(int id, int index);

    quint8 firstByte() const { return m_first; }
    quint8 secondByte() const { return m_second; }
    bool isTwoByte() const { return (m_first & 0x80) != 0; }
    int id() const { return m_first & 0x7F; }
    // The index of a two-byte address, 0 for the one-byte form.
    int index() const { return isTwoByte() ? m_second : 0; }
    quint16 value() const { return quint16((m_first << 8) | m_second); }
    bool isNull() const { return m_first == 0 && m_second == 0; }

    // The bytes this address contributes to an address path.
    QByteArray encoded() const;

    bool operator==(const NodeAddress &other) const
    {
        return m_first == other.m_first && m_second == other.m_second;
    }
    bool operator!=(const NodeAddress &other) const { return !(*this == other); }

private:
    quint8 m_first = 0;
    quint8 m_second = 0;
};

#include "params/versionnode.h"

#include "protocol/wirevalue.h"

VersionNode::VersionNode(const BuildContext &context, const QString &name, NodeAddress address)
    : Node(context, name, address)
{
    readOnly = true;
    registerParam();
}

QByteArray VersionNode::valueBytes() const
{
    return QByteArray(VersionBytes, '\0');
}

bool VersionNode::setFromBytes(const QByteArray &bytes)
{
    QString received;
    if (!versionFromBytes(bytes, received))
        return false;
    m_text = received;
    setConfirmed(bytes);
    notifyChanged(ChangeOrigin::Silent);
    return true;
}

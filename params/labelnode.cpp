#include "params/labelnode.h"

#include "params/paramhub.h"
#include "protocol/addressids.h"
#include "protocol/wirevalue.h"

LabelNode::LabelNode(const BuildContext &context)
    : Node(context, QStringLiteral("Label"), NodeAddress(AddressId::Label))
{
    savable = false;
    registerParam();
}

QByteArray LabelNode::valueBytes() const
{
    return labelToBytes(text());
}

bool LabelNode::setFromBytes(const QByteArray &bytes)
{
    QString received;
    if (!labelFromBytes(bytes, received))
        return false;
    m_text = received.left(LabelCodePoints);
    setConfirmed(bytes);
    notifyChanged(ChangeOrigin::Silent);
    // A label read from the device names the channel as much as a typed one.
    announce();
    return true;
}

void LabelNode::setLabel(const QString &text, const QObject *source)
{
    m_text = text.left(LabelCodePoints);
    notifyChanged(ChangeOrigin::Edit, source);
}

int LabelNode::channelIndex() const
{
    return parentAddress().secondByte() - 1;
}

void LabelNode::edited()
{
    announce();
    Node::edited();
}

void LabelNode::announce()
{
    if (ParamHub *paramHub = hub())
        emit paramHub->channelLabelChanged(
            channelIndex(),
            m_text.isEmpty() ? QStringLiteral("Output %1").arg(channelIndex() + 1) : m_text);
}

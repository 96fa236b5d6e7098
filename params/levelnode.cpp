#include "params/levelnode.h"

#include "protocol/addressids.h"
#include "protocol/wirevalue.h"

#include <climits>
#include <cmath>

LevelNode::LevelNode(const BuildContext &context)
    : Node(context, QStringLiteral("Level"), NodeAddress(AddressId::Level))
{
    readOnly = true;
    registerParam();
}

QByteArray LevelNode::valueBytes() const
{
    return QByteArray(4, '\0');
}

bool LevelNode::setFromBytes(const QByteArray &bytes)
{
    if (bytes.size() != 4)
        return false;
    const double received = double(floatFromBytes(bytes));
    if (std::isnan(received))
        return true;
    if (received >= double(INT_MAX) + 1.0)
        return false;
    m_level = received < double(FloorDb) ? FloorDb : int(received);
    setConfirmed(bytes);
    notifyChanged(ChangeOrigin::Silent);
    return true;
}

QString LevelNode::displayText() const
{
    return QStringLiteral("%1 dB").arg(m_level);
}

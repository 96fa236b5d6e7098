#include "params/switchnode.h"

#include <QJsonValue>

SwitchNode::SwitchNode(const BuildContext &context, const QString &name, NodeAddress address)
    : Node(context, name, address)
{
    registerParam();
}

QByteArray SwitchNode::valueBytes() const
{
    return QByteArray(1, isChecked() ? char(0x01) : char(0x00));
}

bool SwitchNode::setFromBytes(const QByteArray &bytes)
{
    if (bytes.size() != 1)
        return false;
    setCheckedSilently(bytes.at(0) != 0);
    setConfirmed(bytes);
    return true;
}

void SwitchNode::writeJson(QJsonObject &parentObject) const
{
    parentObject.insert(name, isChecked());
}

void SwitchNode::readJson(const QJsonObject &parentObject)
{
    const QJsonValue value = parentObject.value(name);
    if (checkJson(value).isUsed())
        setCheckedSilently(value.toBool());
}

JsonRead SwitchNode::checkJson(const QJsonValue &json) const
{
    return json.isBool() ? JsonRead::taken() : JsonRead::wrongType(json, "true or false");
}

QString SwitchNode::displayText() const
{
    return m_checked ? QStringLiteral("On") : QStringLiteral("Off");
}

void SwitchNode::setCheckedSilently(bool checked)
{
    m_checked = checked;
    notifyChanged(ChangeOrigin::Silent);
}

void SwitchNode::setChecked(bool checked, const QObject *source)
{
    // A switch that is already in place is no edit (a toggle signal says the same).
    if (checked == m_checked)
        return;
    m_checked = checked;
    notifyChanged(ChangeOrigin::Edit, source);
}

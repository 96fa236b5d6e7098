#include "params/choicenode.h"

#include <QJsonValue>

ChoiceNode::ChoiceNode(const BuildContext &context, const QString &name, NodeAddress address,
                       const QStringList &items, int initialIndex)
    : Node(context, name, address)
    , m_items(items)
    , m_index(bounded(initialIndex))
{
    registerParam();
}

int ChoiceNode::bounded(int index) const
{
    return index >= 0 && index < m_items.size() ? index : -1;
}

QByteArray ChoiceNode::valueBytes() const
{
    return QByteArray(1, char(qBound(0, currentIndex(), 0xFF)));
}

bool ChoiceNode::setFromBytes(const QByteArray &bytes)
{
    if (bytes.size() != 1 || m_items.isEmpty())
        return false;
    const int index = quint8(bytes.at(0));
    setCurrentIndexSilently(qMin(index, m_items.size() - 1));
    setConfirmed(bytes);
    return true;
}

void ChoiceNode::writeJson(QJsonObject &parentObject) const
{
    parentObject.insert(name, currentText());
}

void ChoiceNode::readJson(const QJsonObject &parentObject)
{
    const QJsonValue value = parentObject.value(name);
    if (checkJson(value).isUsed())
        setCurrentIndexSilently(m_items.indexOf(value.toString()));
}

JsonRead ChoiceNode::checkJson(const QJsonValue &json) const
{
    if (!json.isString())
        return JsonRead::wrongType(json, "a text");
    if (!m_items.contains(json.toString()))
        return JsonRead::skipped(
            QStringLiteral("%1 is not one of its choices").arg(JsonRead::jsonText(json)));
    return JsonRead::taken();
}

void ChoiceNode::setCurrentIndexSilently(int index)
{
    m_index = bounded(index);
    notifyChanged(ChangeOrigin::Silent);
}

void ChoiceNode::setCurrentIndex(int index, const QObject *source)
{
    const int chosen = bounded(index);
    if (chosen == m_index)
        return;
    m_index = chosen;
    notifyChanged(ChangeOrigin::Edit, source);
}

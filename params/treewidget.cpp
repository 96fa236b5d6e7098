#include "params/treewidget.h"

#include <QVariant>

TreeWidget::TreeWidget(QWidget *parent)
    : QTreeWidget(parent)
{
    qRegisterMetaType<PEQSNode *>("PEQSNode*");
}

void TreeWidget::enqueue(int index)
{
    if (!m_queued.contains(index)) {
        m_queue.append(index);
        m_queued.insert(index);
    }
    emit paramEnqueuedForUpdate();
}

bool TreeWidget::dequeue(int &index)
{
    if (m_queue.isEmpty())
        return false;
    index = m_queue.takeFirst();
    m_queued.remove(index);
    return true;
}

void TreeWidget::clearQueue()
{
    m_queue.clear();
    m_queued.clear();
}

void TreeWidget::removeFromQueue(int index)
{
    if (m_queued.remove(index))
        m_queue.removeOne(index);
}

bool TreeWidget::senderIntProperty(const char *name, int &value) const
{
    const QObject *source = sender();
    if (!source)
        return false;
    bool ok = false;
    const int converted = source->property(name).toInt(&ok);
    if (!ok)
        return false;
    value = converted;
    return true;
}

void TreeWidget::enqueueSenderParam()
{
    int index = -1;
    if (senderIntProperty("paramIndex", index))
        enqueue(index);
}

void TreeWidget::onWidgetChanged()
{
    enqueueSenderParam();
}

void TreeWidget::onCheckboxToggled(bool)
{
    enqueueSenderParam();
}

void TreeWidget::onDoubleSpinBoxValueChanged(double)
{
    enqueueSenderParam();
}

void TreeWidget::onComboBoxChanged(int)
{
    enqueueSenderParam();
}

void TreeWidget::onPEQChanged()
{
    enqueueSenderParam();
}

void TreeWidget::onXoverChanged()
{
    enqueueSenderParam();
}

void TreeWidget::onPresetChanged(int)
{
    emit presetChanged();
}

void TreeWidget::onXoverButtonClicked()
{
    int channelIndex = -1;
    if (senderIntProperty("channelIndex", channelIndex))
        emit xoverButtonClicked(channelIndex);
}

void TreeWidget::onPEQButtonClicked()
{
    const QObject *source = sender();
    if (!source)
        return;
    PEQSNode *node = nullptr;
    const QVariant value = source->property("peqsNode");
    if (value.userType() == qMetaTypeId<PEQSNode *>())
        node = value.value<PEQSNode *>();
    emit peqButtonClicked(node);
}

void TreeWidget::onChannelLabelChanged(const QString &text)
{
    int channelIndex = -1;
    if (!senderIntProperty("channelIndex", channelIndex))
        return;
    emit channelLabelChanged(
        channelIndex, text.isEmpty() ? QStringLiteral("Output %1").arg(channelIndex + 1) : text);
}

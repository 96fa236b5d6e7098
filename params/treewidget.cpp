#include "params/treewidget.h"

#include <QVariant>

TreeWidget::TreeWidget(QWidget *parent)
    : QTreeWidget(parent)
{
    qRegisterMetaType<PEQSNode *>("PEQSNode*");
    connect(&m_writeQueue, &WriteQueue::enqueued, this, &TreeWidget::paramEnqueuedForUpdate);
}

void TreeWidget::enqueue(int index)
{
    m_writeQueue.enqueue(index);
}

bool TreeWidget::dequeue(int &index)
{
    return m_writeQueue.dequeue(index);
}

void TreeWidget::clearQueue()
{
    m_writeQueue.clear();
}

void TreeWidget::removeFromQueue(int index)
{
    m_writeQueue.remove(index);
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

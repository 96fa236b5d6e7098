#include "params/labelnode.h"

#include "params/addressids.h"
#include "params/treewidget.h"
#include "params/wirevalue.h"
#include "widgets/customlineedit.h"

LabelNode::LabelNode(const BuildContext &context)
    : Node(context, QStringLiteral("Label"), NodeAddress(AddressId::Label))
    , m_editor(new CustomLineEdit)
{
    savable = false;
    m_editor->setMaxLength(LabelCodePoints);
    placeEditor(m_editor);
    registerParam();
    m_editor->setProperty("paramIndex", paramIndex);
    // The zero-based output number.
    m_editor->setProperty("channelIndex", parentAddress().secondByte() - 1);
    if (TreeWidget *tree = treeWidget()) {
        QObject::connect(m_editor, &QLineEdit::editingFinished, tree, &TreeWidget::onWidgetChanged);
        QObject::connect(m_editor, &CustomLineEdit::editingFinishedWithValue, tree,
                         &TreeWidget::onChannelLabelChanged);
    }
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
    m_editor->setTextAndNotify(received);
    return true;
}

QString LabelNode::text() const
{
    return m_editor->text();
}

void LabelNode::setLabel(const QString &text)
{
    m_editor->setTextAndNotify(text);
    emit m_editor->editingFinished();
}

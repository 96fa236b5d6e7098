#include "params/comboboxnode.h"

#include "params/treewidget.h"
#include "widgets/customcombobox.h"

#include <QJsonValue>
#include <QtDebug>

ComboBoxNode::ComboBoxNode(const BuildContext &context, const QString &name, NodeAddress address,
                           const QStringList &items, int initialIndex)
    : Node(context, name, address)
    , m_editor(new CustomComboBox)
    , m_items(items)
{
    m_editor->addItems(items);
    m_editor->setCurrentIndex(initialIndex);
    placeEditor(m_editor);
    registerParam();
    TreeWidget *tree = treeWidget();
    // The preset choice is not a parameter write of its own: the main window
    // reacts to it (it reloads everything).
    if (name == QLatin1String("Preset")) {
        if (tree)
            QObject::connect(m_editor, QOverload<int>::of(&QComboBox::currentIndexChanged), tree,
                             &TreeWidget::onPresetChanged);
    } else {
        m_editor->setProperty("paramIndex", paramIndex);
        if (tree)
            QObject::connect(m_editor, QOverload<int>::of(&QComboBox::currentIndexChanged), tree,
                             &TreeWidget::onComboBoxChanged);
    }
}

QByteArray ComboBoxNode::valueBytes() const
{
    return QByteArray(1, char(qBound(0, currentIndex(), 0xFF)));
}

bool ComboBoxNode::setFromBytes(const QByteArray &bytes)
{
    if (bytes.size() != 1 || m_items.isEmpty())
        return false;
    const int index = quint8(bytes.at(0));
    setCurrentIndexSilently(qMin(index, m_items.size() - 1));
    return true;
}

void ComboBoxNode::writeJson(QJsonObject &parentObject) const
{
    parentObject.insert(name, currentText());
}

void ComboBoxNode::readJson(const QJsonObject &parentObject)
{
    const QJsonValue value = parentObject.value(name);
    if (!value.isString())
        return;
    const int index = m_items.indexOf(value.toString());
    if (index >= 0)
        setCurrentIndexSilently(index);
}

int ComboBoxNode::currentIndex() const
{
    return m_editor->currentIndex();
}

QString ComboBoxNode::currentText() const
{
    return m_editor->currentText();
}

void ComboBoxNode::setCurrentIndexSilently(int index)
{
    m_editor->setCurrentIndexSilently(index);
    if (m_firstMirror)
        m_firstMirror->setCurrentIndexSilently(index);
    if (m_secondMirror)
        m_secondMirror->setCurrentIndexSilently(index);
}

void ComboBoxNode::bindWidgets(CustomComboBox *mirror)
{
    if (!mirror)
        return;
    if (!m_firstMirror) {
        m_firstMirror = mirror;
    } else if (!m_secondMirror) {
        m_secondMirror = mirror;
    } else {
        qWarning() << "ComboBoxNode" << name << "has two mirrors already";
        return;
    }
    const bool wasBlocked = mirror->blockSignals(true);
    for (int i = 0; i < m_editor->count(); ++i)
        mirror->addItem(m_editor->itemText(i));
    mirror->setCurrentIndex(currentIndex());
    mirror->blockSignals(wasBlocked);
    QObject::connect(m_editor, QOverload<int>::of(&QComboBox::currentIndexChanged), mirror,
                     &CustomComboBox::setCurrentIndexSilently);
    QObject::connect(mirror, QOverload<int>::of(&QComboBox::currentIndexChanged), m_editor,
                     &QComboBox::setCurrentIndex);
}

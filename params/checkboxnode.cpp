#include "params/checkboxnode.h"

#include "params/treewidget.h"
#include "widgets/customcheckbox.h"
#include "widgets/custompushbutton.h"

#include <QJsonValue>

CheckBoxNode::CheckBoxNode(const BuildContext &context, const QString &name, NodeAddress address)
    : Node(context, name, address)
    , m_editor(new CustomCheckBox)
{
    placeEditor(m_editor);
    registerParam();
    m_editor->setProperty("paramIndex", paramIndex);
    if (TreeWidget *tree = treeWidget())
        QObject::connect(m_editor, &QAbstractButton::toggled, tree, &TreeWidget::onCheckboxToggled);
}

QByteArray CheckBoxNode::valueBytes() const
{
    return QByteArray(1, isChecked() ? char(0x01) : char(0x00));
}

bool CheckBoxNode::setFromBytes(const QByteArray &bytes)
{
    if (bytes.size() != 1)
        return false;
    setCheckedSilently(bytes.at(0) != 0);
    return true;
}

void CheckBoxNode::writeJson(QJsonObject &parentObject) const
{
    parentObject.insert(name, isChecked());
}

void CheckBoxNode::readJson(const QJsonObject &parentObject)
{
    const QJsonValue value = parentObject.value(name);
    if (value.isBool())
        setCheckedSilently(value.toBool());
}

bool CheckBoxNode::isChecked() const
{
    return m_editor->isChecked();
}

void CheckBoxNode::setCheckedSilently(bool checked)
{
    m_editor->setCheckedSilently(checked);
    if (m_mirrorCheckBox)
        m_mirrorCheckBox->setCheckedSilently(checked);
    if (m_mirrorButton)
        m_mirrorButton->setCheckedSilently(checked);
}

void CheckBoxNode::bindWidgets(CustomCheckBox *mirror)
{
    if (!mirror)
        return;
    m_mirrorCheckBox = mirror;
    mirror->setCheckedSilently(isChecked());
    QObject::connect(m_editor, &QAbstractButton::toggled, mirror,
                     &CustomCheckBox::setCheckedSilently);
    QObject::connect(mirror, &QAbstractButton::toggled, m_editor, &QAbstractButton::setChecked);
}

void CheckBoxNode::bindWidgets(CustomPushButton *mirror)
{
    if (!mirror)
        return;
    m_mirrorButton = mirror;
    mirror->setCheckedSilently(isChecked());
    QObject::connect(m_editor, &QAbstractButton::toggled, mirror,
                     &CustomPushButton::setCheckedSilently);
    QObject::connect(mirror, &QAbstractButton::toggled, m_editor, &QAbstractButton::setChecked);
}

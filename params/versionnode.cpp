#include "params/versionnode.h"

#include "params/wirevalue.h"

#include <QLabel>

VersionNode::VersionNode(const BuildContext &context, const QString &name, NodeAddress address)
    : Node(context, name, address)
    , m_editor(new QLabel)
{
    readOnly = true;
    // The device's text, shown as sent: never as markup.
    m_editor->setTextFormat(Qt::PlainText);
    placeEditor(m_editor);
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
    m_editor->setText(received);
    if (m_mirror)
        m_mirror->setText(received);
    return true;
}

QString VersionNode::text() const
{
    return m_editor->text();
}

void VersionNode::bindWidgets(QLabel *mirror)
{
    m_mirror = mirror;
    if (mirror)
        mirror->setTextFormat(Qt::PlainText);
    // Nothing read yet: the label keeps its own placeholder (the About
    // dialog's "?") until the device reports.
    if (mirror && !text().isEmpty())
        mirror->setText(text());
}

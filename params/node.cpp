#include "params/node.h"

#include <QStringList>

#include "params/treewidget.h"

#include <QJsonValue>
#include <QTreeWidgetItem>
#include <QWidget>

Node::Node(const BuildContext &context, const QString &name, NodeAddress address)
    : parent(context.parent)
    , name(name)
    , address(address)
    , m_context(context)
{
    if (context.parentItem) {
        treeItem = new QTreeWidgetItem(context.parentItem);
    } else if (context.tree) {
        treeItem = new QTreeWidgetItem(context.tree);
    } else {
        m_orphanItem = std::make_unique<QTreeWidgetItem>();
        treeItem = m_orphanItem.get();
    }
    treeItem->setText(0, name);
}

// Out of line so that the owned children and the orphan row are destroyed here.
Node::~Node() = default;

QByteArray Node::valueBytes() const
{
    return QByteArray();
}

bool Node::setFromBytes(const QByteArray &)
{
    return false;
}

void Node::writeJson(QJsonObject &parentObject) const
{
    QJsonObject object;
    for (const Node *child : children) {
        if (child->savable && !child->readOnly)
            child->writeJson(object);
    }
    // Written even when empty, so the document always shows the container.
    parentObject.insert(name, object);
}

void Node::readJson(const QJsonObject &parentObject)
{
    const QJsonValue value = parentObject.value(name);
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    // Read back only what a preset stores: the write run after a load sends
    // stored parameters only, so anything else set here would be shown but
    // never reach the device.
    for (Node *child : children) {
        if (child->savable && !child->readOnly)
            child->readJson(object);
    }
}

QByteArray Node::addressPath() const
{
    QByteArray path;
    // The root has no parent and contributes nothing.
    for (const Node *node = this; node && node->parent; node = node->parent)
        path.prepend(node->address.encoded());
    return path;
}

QString Node::path() const
{
    QStringList names;
    for (const Node *node = this; node && node->parent; node = node->parent)
        names.prepend(node->name);
    return names.join(QLatin1Char('/'));
}

QString Node::parentName() const
{
    return parent ? parent->name : QString();
}

NodeAddress Node::parentAddress() const
{
    return parent ? parent->address : NodeAddress();
}

BuildContext Node::childContext() const
{
    BuildContext context = m_context;
    context.parent = const_cast<Node *>(this);
    context.parentItem = treeItem;
    return context;
}

void Node::registerParam()
{
    if (!m_context.params)
        return;
    paramIndex = m_context.params->size();
    m_context.params->append(this);
}

void Node::placeEditor(QWidget *widget)
{
    if (!widget)
        return;
    QTreeWidget *view = treeItem->treeWidget();
    if (view)
        view->setItemWidget(treeItem, 1, widget);
    else
        m_orphanWidgets.emplace_back(widget);
}

#include "params/node.h"

#include "params/paramhub.h"

#include <QJsonValue>
#include <QStringList>

#include <algorithm>

Node::Node(const BuildContext &context, const QString &name, NodeAddress address)
    : parent(context.parent)
    , name(name)
    , address(address)
    , m_context(context)
{ }

// Out of line so that the owned children are destroyed here.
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

QString Node::displayText() const
{
    return QString();
}

QList<Node::Detail> Node::details() const
{
    return {};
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

void Node::addListener(const QObject *context, Listener listener)
{
    if (context && listener)
        m_bindings.push_back({context, std::move(listener)});
}

BuildContext Node::childContext() const
{
    BuildContext context = m_context;
    context.parent = const_cast<Node *>(this);
    return context;
}

void Node::registerParam()
{
    if (!m_context.params)
        return;
    paramIndex = m_context.params->size();
    m_context.params->append(this);
}

bool Node::applyEdit(const QByteArray &bytes)
{
    const QByteArray confirmed = m_confirmed;
    m_holdNotifications = true;
    const bool taken = setFromBytes(bytes);
    m_holdNotifications = false;
    m_confirmed = confirmed;
    if (taken)
        notifyChanged(ChangeOrigin::Edit);
    return taken;
}

void Node::notifyChanged(ChangeOrigin origin, const QObject *source)
{
    if (m_holdNotifications)
        return;
    // Views that are gone drop out here rather than through a signal of their own.
    m_bindings.erase(std::remove_if(m_bindings.begin(), m_bindings.end(),
                                    [](const Binding &binding) { return !binding.context; }),
                     m_bindings.end());
    // A listener may bind further views; iterate over a copy's size.
    const size_t count = m_bindings.size();
    for (size_t i = 0; i < count; ++i) {
        if (m_bindings[i].context && m_bindings[i].context != source)
            m_bindings[i].listener(origin);
    }
    if (m_context.hub) {
        // Before valueChanged, so that a listener still knows the value it had.
        if (origin == ChangeOrigin::Edit)
            emit m_context.hub->edited(this);
        emit m_context.hub->valueChanged(this);
    }
    if (origin == ChangeOrigin::Edit)
        edited();
}

void Node::edited()
{
    if (m_context.hub && paramIndex >= 0)
        m_context.hub->writeQueue()->enqueue(paramIndex);
}

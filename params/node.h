#pragma once

#include "params/buildcontext.h"
#include "params/nodeaddress.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QTreeWidgetItem;
class QWidget;

// One element of the device's parameter hierarchy. Leaf nodes hold a value
// (kept by their editor widget in the tree view); containers group nodes.
//
// Ownership: a node owns the children created through makeChild/adoptChild,
// by shared handles, so that the tree can hand out further shared handles to
// some of them. `children` only refers to them. Destroying a node does not
// touch its widgets: those belong to the tree widget or to their window.
class Node
{
public:
    Node(const BuildContext &context, const QString &name, NodeAddress address);
    virtual ~Node();

    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    // The current value in device encoding; empty for containers.
    virtual QByteArray valueBytes() const;
    // Takes a value read from the device, silently. False (and no change) when
    // the bytes do not fit the kind.
    virtual bool setFromBytes(const QByteArray &bytes);
    // Stores this node under `name` in the parent object.
    virtual void writeJson(QJsonObject &parentObject) const;
    // Loads this node from the parent object; unknown or mistyped keys are left alone.
    virtual void readJson(const QJsonObject &parentObject);

    // The bytes that name this node on the wire: every encoded address from the
    // topmost node below the root down to this one.
    QByteArray addressPath() const;
    // The names from the root down, joined by '/', as preset files nest them
    // ("Analog Output 3/Volume").
    QString path() const;
    QString parentName() const;
    NodeAddress parentAddress() const;

    // The context a container hands to its children: its own, with itself as
    // parent and its row as the parent row.
    BuildContext childContext() const;
    TreeWidget *treeWidget() const { return m_context.tree; }
    const FrequencyGrid &frequencyGrid() const { return m_context.frequencyGrid; }

    // Builds a child (constructor arguments: childContext(), then `args`),
    // appends it to `children` and keeps it alive as long as this node.
    template<class T, class... Args> std::shared_ptr<T> makeChild(Args &&...args)
    {
        return adoptChild(std::make_shared<T>(childContext(), std::forward<Args>(args)...));
    }
    // Appends an already built child (made with childContext()) and keeps it alive.
    template<class T> std::shared_ptr<T> adoptChild(std::shared_ptr<T> child)
    {
        if (child) {
            children.append(child.get());
            m_owned.push_back(child);
        }
        return child;
    }

    int paramIndex = -1;
    QTreeWidgetItem *treeItem = nullptr;
    QList<Node *> children;
    bool savable = true;
    bool readOnly = false;
    Node *parent = nullptr;
    QString name;
    NodeAddress address;

protected:
    // Value nodes call this at the end of their constructor: the node takes the
    // next index of `params` and is appended there.
    void registerParam();
    // Shows `widget` in column 1 of this node's row; the tree widget then owns
    // it. Without a tree the node keeps it, so it is still freed once.
    void placeEditor(QWidget *widget);

private:
    // The context this node was built with; childContext() derives its children's from it.
    BuildContext m_context;
    std::vector<std::shared_ptr<Node>> m_owned;
    // Only when the node was built without a tree widget (then nobody else owns the row).
    std::unique_ptr<QTreeWidgetItem> m_orphanItem;
    std::vector<std::unique_ptr<QWidget>> m_orphanWidgets;
};

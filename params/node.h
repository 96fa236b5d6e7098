#pragma once

#include "params/buildcontext.h"
#include "protocol/nodeaddress.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ParamHub;

// Where a value change came from. Only an edit is written to the device; a
// value from the device or a preset file is set silently.
enum class ChangeOrigin { Edit, Silent };

// One element of the device's parameter hierarchy. Leaf nodes hold a value;
// containers group nodes.
//
// Ownership: a node owns the children created through makeChild/adoptChild,
// by shared handles, so that the tree can hand out further shared handles to
// some of them. `children` only refers to them. Views bind to a node through
// listeners and are owned by their windows.
class Node
{
public:
    // Called after every change of the node's value.
    using Listener = std::function<void(ChangeOrigin origin)>;
    // A name and a value shown under the node in the tree view.
    using Detail = std::pair<QString, QString>;

    // What a node holds, named after the value: the one question to ask
    // before treating a node as one of the value classes.
    enum class Kind {
        Group, // children only (channels, filter sets, routing)
        Number, // a value in a range with a step (NumberNode)
        Switch, // on or off (SwitchNode)
        Choice, // one of a list of texts (ChoiceNode)
        Label, // a text the user gives (LabelNode)
        Version, // a text the device reports (VersionNode)
        Level, // a signal level the device measures (LevelNode)
        EqualizerBand, // an equaliser band's settings and section (PEQNode)
        CrossoverFilter, // one side of a crossover (XoverFilterNode)
        Coefficients, // a filter's sections as the device holds them (IIRCoeffsNode)
    };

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

    virtual Kind kind() const { return Kind::Group; }

    // The value as the tree view shows it; empty for containers.
    virtual QString displayText() const;
    // Rows shown under the node before its children (a filter's settings).
    virtual QList<Detail> details() const;

    // The bytes that name this node on the wire: every encoded address from the
    // topmost node below the root down to this one.
    QByteArray addressPath() const;
    // The names from the root down, joined by '/', as preset files nest them
    // ("Analog Output 3/Volume").
    QString path() const;
    QString parentName() const;
    NodeAddress parentAddress() const;

    // What the device last reported or acknowledged for this node; empty until
    // then. Differs from valueBytes() while an edit is not written yet.
    QByteArray confirmedBytes() const { return m_confirmed; }
    void setConfirmed(const QByteArray &bytes) { m_confirmed = bytes; }
    // The device acknowledged the current value.
    void markConfirmed() { m_confirmed = valueBytes(); }

    // Takes a value in device encoding as a user edit (an undo, an A/B
    // switch): the views follow and it is queued for writing like any edit,
    // while what the device confirmed stays as it was. False (and no change)
    // when the bytes do not fit the kind.
    bool applyEdit(const QByteArray &bytes);

    // Calls `listener` after each change of the value for as long as `context`
    // lives. A listener registered with the context that an edit names as its
    // source is skipped for that edit: the editing view shows it already.
    void addListener(const QObject *context, Listener listener);

    // The context a container hands to its children: its own, with itself as parent.
    BuildContext childContext() const;
    ParamHub *hub() const { return m_context.hub; }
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
    // After every change of the value: the listeners but `source`'s follow, the
    // hub hears of it, and an edit goes on to edited().
    void notifyChanged(ChangeOrigin origin, const QObject *source = nullptr);
    // What a user edit sets off: by default the node is queued for writing.
    virtual void edited();

private:
    struct Binding
    {
        QPointer<const QObject> context;
        Listener listener;
    };

    // The context this node was built with; childContext() derives its children's from it.
    BuildContext m_context;
    std::vector<std::shared_ptr<Node>> m_owned;
    std::vector<Binding> m_bindings;
    QByteArray m_confirmed;
    // Set while applyEdit() takes the bytes: the one notification it sends
    // afterwards is an edit.
    bool m_holdNotifications = false;
};

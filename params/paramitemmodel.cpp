#include "params/paramitemmodel.h"

#include "params/choicenode.h"
#include "params/labelnode.h"
#include "params/numbernode.h"
#include "params/paramhub.h"
#include "params/switchnode.h"

namespace {

// The kinds the tree view edits in place.
bool isEditableKind(Node::Kind kind)
{
    return kind == Node::Kind::Number || kind == Node::Kind::Switch || kind == Node::Kind::Choice
        || kind == Node::Kind::Label;
}

} // namespace

// Every index carries the node whose rows it belongs to: detail rows have no
// node of their own, and a node's row is found from its parent in one step.
ParamItemModel::ParamItemModel(Node *root, QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(root)
{
    if (m_root && m_root->hub())
        connect(m_root->hub(), &ParamHub::valueChanged, this, &ParamItemModel::onValueChanged);
}

Node *ParamItemModel::container(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_root;
    return nodeAt(parent);
}

Node *ParamItemModel::nodeAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    const Node *owner = static_cast<const Node *>(index.internalPointer());
    const int childRow = index.row() - owner->details().size();
    return childRow >= 0 ? owner->children.value(childRow) : nullptr;
}

QModelIndex ParamItemModel::indexOf(const Node *node, int column) const
{
    if (!node || !node->parent || node == m_root)
        return {};
    const Node *owner = node->parent;
    const int childRow = owner->children.indexOf(const_cast<Node *>(node));
    if (childRow < 0)
        return {};
    return createIndex(owner->details().size() + childRow, column, const_cast<Node *>(owner));
}

QModelIndex ParamItemModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    return createIndex(row, column, container(parent));
}

QModelIndex ParamItemModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    return indexOf(static_cast<const Node *>(child.internalPointer()));
}

int ParamItemModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const Node *node = parent.isValid() ? nodeAt(parent) : m_root;
    return node ? node->details().size() + node->children.size() : 0;
}

int ParamItemModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant ParamItemModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Node *owner = static_cast<const Node *>(index.internalPointer());
    const QList<Node::Detail> details = owner->details();
    if (index.row() < details.size()) {
        const Node::Detail &detail = details.at(index.row());
        return index.column() == NameColumn ? detail.first : detail.second;
    }
    const Node *node = nodeAt(index);
    if (index.column() == NameColumn)
        return node->name;
    if (role == Qt::EditRole) {
        // Typed values, so that a delegate offers the matching editor.
        if (node->kind() == Node::Kind::Number)
            return static_cast<const NumberNode *>(node)->value();
        if (node->kind() == Node::Kind::Switch)
            return static_cast<const SwitchNode *>(node)->isChecked();
    }
    return node->displayText();
}

bool ParamItemModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Node *node = nodeAt(index);
    if (!node || role != Qt::EditRole || index.column() != ValueColumn || node->readOnly)
        return false;
    switch (node->kind()) {
    case Node::Kind::Number: {
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (ok)
            static_cast<NumberNode *>(node)->setValue(v, this);
        return ok;
    }
    case Node::Kind::Switch:
        static_cast<SwitchNode *>(node)->setChecked(value.toBool(), this);
        return true;
    case Node::Kind::Choice: {
        auto *choice = static_cast<ChoiceNode *>(node);
        const int item = choice->items().indexOf(value.toString());
        if (item < 0)
            return false;
        choice->setCurrentIndex(item, this);
        return true;
    }
    case Node::Kind::Label:
        static_cast<LabelNode *>(node)->setLabel(value.toString(), this);
        return true;
    case Node::Kind::Group:
    case Node::Kind::Version:
    case Node::Kind::Level:
    case Node::Kind::EqualizerBand:
    case Node::Kind::CrossoverFilter:
    case Node::Kind::Coefficients:
        break;
    }
    return false;
}

Qt::ItemFlags ParamItemModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Node *node = nodeAt(index);
    if (node && index.column() == ValueColumn && !node->readOnly && isEditableKind(node->kind()))
        result |= Qt::ItemIsEditable;
    return result;
}

QVariant ParamItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == NameColumn)
        return QStringLiteral("Parameter");
    if (section == ValueColumn)
        return QStringLiteral("Value");
    return {};
}

void ParamItemModel::onValueChanged(Node *node)
{
    const QModelIndex value = indexOf(node, ValueColumn);
    if (value.isValid())
        emit dataChanged(value, value, {Qt::DisplayRole, Qt::EditRole});
    const int detailCount = node->details().size();
    if (detailCount > 0 && (value.isValid() || node == m_root))
        emit dataChanged(index(0, ValueColumn, indexOf(node)),
                         index(detailCount - 1, ValueColumn, indexOf(node)), {Qt::DisplayRole});
}

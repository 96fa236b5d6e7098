#pragma once

#include <QAbstractItemModel>

class Node;

// The parameter tree as a Qt item model, for the tree view: one row per node
// in creation order (the root has none; its children are the top-level rows),
// with the rows of a node's details before its children. Column 0 is the
// name, column 1 the value; value nodes that take edits are editable there,
// and an edit made in the view is a user edit.
class ParamItemModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column { NameColumn = 0, ValueColumn = 1, ColumnCount = 2 };

    // Shows the tree under `root` (usually the ParamTree); follows its hub.
    explicit ParamItemModel(Node *root, QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The node a row shows; null for the invalid index and for detail rows.
    Node *nodeAt(const QModelIndex &index) const;
    // The row of `node` in the given column; invalid for the root and null.
    QModelIndex indexOf(const Node *node, int column = NameColumn) const;

private:
    // The node whose rows lie under `parent`.
    Node *container(const QModelIndex &parent) const;
    void onValueChanged(Node *node);

    Node *m_root;
};

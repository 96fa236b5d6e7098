#pragma once

#include <QList>
#include <QVector>

#include <memory>

class Node;
class TreeWidget;
class QTreeWidgetItem;
struct FreqPair;

// The shared frequency grid, handed through unchanged to the filter nodes.
using FrequencyGrid = std::shared_ptr<QVector<FreqPair>>;

// What every node constructor receives: where the node hangs in the model and
// in the tree view, and where value nodes register.
struct BuildContext
{
    Node *parent = nullptr;
    QList<Node *> *params = nullptr;
    TreeWidget *tree = nullptr;
    // Null for top-level rows, which go straight into the tree widget.
    QTreeWidgetItem *parentItem = nullptr;
    FrequencyGrid frequencyGrid;
};

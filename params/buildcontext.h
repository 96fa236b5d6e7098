#pragma once

#include <QList>
#include <QVector>

#include <memory>

class Node;
class ParamHub;
struct FreqPair;

// The shared frequency grid, handed through unchanged to the filter nodes.
using FrequencyGrid = std::shared_ptr<QVector<FreqPair>>;

// What every node constructor receives: where the node hangs in the model,
// where value nodes register and where their changes are announced.
struct BuildContext
{
    Node *parent = nullptr;
    QList<Node *> *params = nullptr;
    // Null for a node built on its own: its edits then reach no queue.
    ParamHub *hub = nullptr;
    FrequencyGrid frequencyGrid;
};

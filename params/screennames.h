#pragma once

#include <QString>
#include <QStringList>

class Node;
class ParamTree;

// The names the window shows for channels and parameters, which are not
// always the nodes' own: outputs are "Output n" (their label, when they have
// one, comes first), inputs "D-Input n" and "A-Input n" by kind.
namespace ScreenNames {

// "D-Input n" and "A-Input n", in the tree's order of inputs; each kind counts
// from 1.
QStringList inputNames(const ParamTree &tree);

// "Output n" (n from 1).
QString outputName(int index);

// The output's label, or "Output n" while it has none: what the strips, the
// routing grid and the subwoofer list show.
QString outputLabel(const ParamTree &tree, int index);

// "Output n label", or "Output n" while the label is empty or that same name:
// what a screen reader calls the output's switches.
QString spokenOutputName(const ParamTree &tree, int index);

// "label (Output n)", or "Output n" while the output has no label.
QString labelledOutputName(const ParamTree &tree, int index);

// The channel `node` belongs to, as the window names it ("Out 3 label
// (Output 3)", "A-Input 4"); empty for a node outside every channel.
QString channelName(const ParamTree &tree, const Node *node);

// A node's path with its channel as the window names it ("Out 3 label
// (Output 3)/Volume"); outside the channels the node's own path.
QString path(const ParamTree &tree, const Node *node);

} // namespace ScreenNames

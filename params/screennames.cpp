#include "params/screennames.h"

#include "params/inputnode.h"
#include "params/labelnode.h"
#include "params/outputnode.h"
#include "params/paramtree.h"

namespace {

// The top-level node `node` sits under (itself when it is one).
const Node *channelOf(const Node *node)
{
    while (node && node->parent && node->parent->parent)
        node = node->parent;
    return node;
}

} // namespace

namespace ScreenNames {

QStringList inputNames(const ParamTree &tree)
{
    QStringList names;
    int digital = 0;
    int analog = 0;
    for (const InputNode *input : tree.inputs())
        names << (input->kind == InputNode::Digital ? QStringLiteral("D-Input %1").arg(++digital)
                                                    : QStringLiteral("A-Input %1").arg(++analog));
    return names;
}

QString outputName(int index)
{
    return QStringLiteral("Output %1").arg(index + 1);
}

QString outputLabel(const ParamTree &tree, int index)
{
    const OutputNode *output = tree.output(index);
    const QString label = output && output->label ? output->label->text() : QString();
    return label.isEmpty() ? outputName(index) : label;
}

QString spokenOutputName(const ParamTree &tree, int index)
{
    const QString channel = outputName(index);
    const OutputNode *output = tree.output(index);
    const QString label = output && output->label ? output->label->text() : QString();
    return label.isEmpty() || label == channel ? channel : channel + QLatin1Char(' ') + label;
}

QString labelledOutputName(const ParamTree &tree, int index)
{
    const OutputNode *output = tree.output(index);
    const QString label = output && output->label ? output->label->text() : QString();
    return label.isEmpty() ? outputName(index)
                           : QStringLiteral("%1 (%2)").arg(label, outputName(index));
}

QString channelName(const ParamTree &tree, const Node *node)
{
    const Node *channel = channelOf(node);
    if (!channel)
        return QString();
    for (int i = 0; i < tree.outputs().size(); ++i)
        if (tree.outputs().at(i) == channel)
            return labelledOutputName(tree, i);
    for (int i = 0; i < tree.inputs().size(); ++i)
        if (tree.inputs().at(i) == channel)
            return inputNames(tree).value(i);
    return QString();
}

QString path(const ParamTree &tree, const Node *node)
{
    if (!node)
        return QString();
    const QString channel = channelName(tree, node);
    if (channel.isEmpty())
        return node->path();
    const Node *top = channelOf(node);
    QStringList names;
    for (const Node *n = node; n && n != top; n = n->parent)
        names.prepend(n->name);
    names.prepend(channel);
    return names.join(QLatin1Char('/'));
}

} // namespace ScreenNames

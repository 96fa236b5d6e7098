#pragma once

#include <QString>

class Node;

// The name of a node on the command line: the node names from the root down,
// joined by '/', as the keys of a preset file nest ("Analog Output 3/Volume",
// "Analog Output 1/PEQ/EQ2").
class ParamPath
{
public:
    static constexpr QChar Separator = QLatin1Char('/');

    // The node that `path` names below `root`, or null with `error` set to a
    // message that names the path and the part that matched nothing.
    static Node *resolve(const Node &root, const QString &path, QString *error);
    // The path of `node` (empty for the root).
    static QString of(const Node *node);

private:
    static Node *childNamed(const Node &parent, const QString &name);
};

#include "params/parampath.h"

#include "params/node.h"

#include <QStringList>

Node *ParamPath::resolve(const Node &root, const QString &path, QString *error)
{
    if (path.isEmpty()) {
        *error = QStringLiteral("an empty path names no parameter");
        return nullptr;
    }
    const Node *parent = &root;
    Node *node = nullptr;
    const QStringList names = path.split(Separator);
    for (int i = 0; i < names.size(); ++i) {
        node = childNamed(*parent, names.at(i));
        if (!node) {
            const QString where = i == 0
                ? QStringLiteral("at the top")
                : QStringLiteral("under \"%1\"").arg(names.mid(0, i).join(Separator));
            *error =
                QStringLiteral("unknown path \"%1\": no \"%2\" %3").arg(path, names.at(i), where);
            return nullptr;
        }
        parent = node;
    }
    return node;
}

QString ParamPath::of(const Node *node)
{
    QStringList names;
    for (; node && node->parent; node = node->parent)
        names.prepend(node->name);
    return names.join(Separator);
}

Node *ParamPath::childNamed(const Node &parent, const QString &name)
{
    for (Node *child : parent.children) {
        if (child->name == name)
            return child;
    }
    return nullptr;
}

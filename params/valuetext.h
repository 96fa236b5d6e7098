#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class Node;

// Values on the command line, in the forms preset files give them: a number,
// true/false, an item text, or a filter's JSON object. Parsing checks a value
// completely against the node it is meant for, so that nothing is written
// before every value of a command has been found good.
class ValueText
{
public:
    enum class Kind { Container, Switch, Number, Item, Band, Crossover, Level, Text };

    static Kind kindOf(const Node *node);
    static QString kindName(Kind kind);

    // Whether `set` may write the node: a single value that presets keep.
    // Otherwise false, with `reason` saying why.
    static bool isSettable(const Node *node, QString *reason);

    // The preset-form value that `text` stands for, or an undefined value and
    // `error` set. Only for settable nodes.
    static QJsonValue parse(const Node *node, const QString &text, QString *error);
    // Sets a parsed value the way a preset load does: silently, to be queued
    // for writing by the caller.
    static void apply(Node *node, const QJsonValue &value);

    // The node's value as a preset holds it; levels in whole dB and the
    // version and label texts for the kinds presets leave out.
    static QJsonValue current(const Node *node);
    // One line: a string as it is, anything else as compact JSON.
    static QString toText(const QJsonValue &value);

    // What `list` shows: the values the node takes, and whether they can be set.
    static QString rangeText(const Node *node);
    static QString accessText(const Node *node);
    // The same for --json, with the limits as numbers.
    static QJsonObject describe(const Node *node);

private:
    static QJsonValue parseSwitch(const QString &text, QString *error);
    static QJsonValue parseNumber(const Node *node, const QString &text, QString *error);
    static QJsonValue parseItem(const Node *node, const QString &text, QString *error);
    static QJsonValue parseFilter(Kind kind, const QString &text, QString *error);
};

#pragma once

#include "params/writequeue.h"

#include <QObject>
#include <QString>

class Node;

// The one object through which the parameter model talks to the rest of the
// tool: the write queue that user edits go into, and the events that are not
// a single parameter's write. Nodes are plain classes; they reach it through
// their BuildContext.
class ParamHub : public QObject
{
    Q_OBJECT

public:
    explicit ParamHub(QObject *parent = nullptr);

    WriteQueue *writeQueue() { return &m_writeQueue; }

signals:
    // Any change of a node's value, edit or not (the tree view follows it).
    void valueChanged(Node *node);
    // The user chose another preset.
    void presetChanged();
    // An output label was edited or read from the device; an empty label
    // comes as "Output <n>".
    void channelLabelChanged(int channelIndex, const QString &text);

private:
    WriteQueue m_writeQueue;
};

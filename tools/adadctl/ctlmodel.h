#pragma once

#include <memory>

class DeviceSequencer;
class Node;
class ParamTree;
class QCoreApplication;
class TreeWidget;

// The parameter model the command line works on, and the write queue the
// sequencer takes its edits from.
//
// WIDGETS: this is the one place of ror-adadctl that still depends on
// QtWidgets. The value nodes keep their values in hidden editor widgets and
// the write queue lives in the tree view, so the program needs a
// QApplication (on the offscreen platform) and a TreeWidget. Once the model
// holds its own values and the queue is a class of its own, this becomes a
// QCoreApplication and a plain queue, and nothing outside this file changes.
class CtlModel
{
public:
    // The application object the model needs, on the offscreen platform
    // unless QT_QPA_PLATFORM says otherwise.
    static std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv);

    explicit CtlModel(int outputs);
    ~CtlModel();
    CtlModel(const CtlModel &) = delete;
    CtlModel &operator=(const CtlModel &) = delete;

    ParamTree &tree() const { return *m_tree; }
    // What the sequencer is built with today: the holder of the write queue.
    TreeWidget *writeQueue() const { return m_queue.get(); }
    // Queued edits reach the sequencer as they do from the window.
    void connectQueue(DeviceSequencer *sequencer) const;
    // Queues the node for writing (once), as an edit in the window does.
    void enqueue(const Node *node) const;

private:
    std::unique_ptr<TreeWidget> m_queue;
    std::unique_ptr<ParamTree> m_tree;
};

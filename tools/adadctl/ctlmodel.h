#pragma once

#include <memory>

class Node;
class ParamHub;
class ParamTree;
class QCoreApplication;
class WriteQueue;

// The parameter model the command line works on, and the write queue the
// sequencer takes its edits from.
// It links the core library alone: no QtGui, no display.
class CtlModel
{
public:
    // The application object the sequencer's event loop needs.
    static std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv);

    explicit CtlModel(int outputs);
    ~CtlModel();
    CtlModel(const CtlModel &) = delete;
    CtlModel &operator=(const CtlModel &) = delete;

    ParamTree &tree() const { return *m_tree; }
    // The write queue and preset signal a device session takes edits from.
    ParamHub *hub() const { return m_hub.get(); }
    WriteQueue *writeQueue() const;
    // Queues the node for writing (once), as an edit in the window does.
    void enqueue(const Node *node) const;

private:
    std::unique_ptr<ParamHub> m_hub;
    std::unique_ptr<ParamTree> m_tree;
};

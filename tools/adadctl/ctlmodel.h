#pragma once

#include <memory>

class DeviceSequencer;
class Node;
class ParamHub;
class ParamTree;
class QCoreApplication;
class WriteQueue;

// The parameter model the command line works on, and the write queue the
// sequencer takes its edits from.
//
// The model holds its own values and the queue is a class of its own; the
// application object is still a QApplication on the offscreen platform
// until the library split takes the widgets out of the core library.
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
    WriteQueue *writeQueue() const;
    // Queued edits reach the sequencer as they do from the window.
    void connectQueue(DeviceSequencer *sequencer) const;
    // Queues the node for writing (once), as an edit in the window does.
    void enqueue(const Node *node) const;

private:
    std::unique_ptr<ParamHub> m_hub;
    std::unique_ptr<ParamTree> m_tree;
};

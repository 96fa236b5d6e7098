#include "tools/adadctl/ctlmodel.h"

#include "app/devicesequencer.h"
#include "dsp/response.h"
#include "params/paramtree.h"
#include "params/treewidget.h"

#include <QApplication>

#include <cstdio>

namespace {
// The grid of the window: filter nodes keep their responses on it.
FrequencyGrid frequencyGrid()
{
    return std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 30000.0, 0.01));
}
} // namespace

std::unique_ptr<QCoreApplication> CtlModel::makeApplication(int &argc, char **argv)
{
    // No window is ever shown; a terminal without a display must do.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform's remarks about the session it finds (no runtime directory
    // on a headless box, say) concern windows this program never opens.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type == QtFatalMsg)
                fprintf(stderr, "%s\n", qPrintable(message));
        });
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    return app;
}

CtlModel::CtlModel(int outputs)
    : m_queue(std::make_unique<TreeWidget>())
    , m_tree(std::make_unique<ParamTree>(m_queue.get(), frequencyGrid(), outputs))
{ }

CtlModel::~CtlModel()
{
    // The nodes' editors live in the view: the tree goes first.
    m_tree.reset();
    m_queue.reset();
}

void CtlModel::connectQueue(DeviceSequencer *sequencer) const
{
    QObject::connect(m_queue.get(), &TreeWidget::paramEnqueuedForUpdate, sequencer,
                     &DeviceSequencer::onParamEnqueuedForUpdate);
}

void CtlModel::enqueue(const Node *node) const
{
    m_queue->enqueue(node->paramIndex);
}

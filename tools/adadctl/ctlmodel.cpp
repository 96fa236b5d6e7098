/*
 * Builds the parameter model the command line works on: a ParamHub, and a ParamTree over it for
 * the given output count whose filter responses use a fixed logarithmic frequency grid. Edits are
 * queued by parameter index on the hub's write queue.
 */
#include "tools/adadctl/ctlmodel.h"

#include "dsp/response.h"
#include "params/paramhub.h"
#include "params/paramtree.h"

#include <QCoreApplication>

namespace {
// The grid of the window: filter nodes keep their responses on it.
FrequencyGrid frequencyGrid()
{
    return std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 30000.0, 0.01));
}
} // namespace

std::unique_ptr<QCoreApplication> CtlModel::makeApplication(int &argc, char **argv)
{
    return std::make_unique<QCoreApplication>(argc, argv);
}

CtlModel::CtlModel(int outputs)
    : m_hub(std::make_unique<ParamHub>())
    , m_tree(std::make_unique<ParamTree>(m_hub.get(), frequencyGrid(), outputs))
{ }

CtlModel::~CtlModel() = default;

WriteQueue *CtlModel::writeQueue() const
{
    return m_hub->writeQueue();
}

void CtlModel::enqueue(const Node *node) const
{
    m_hub->writeQueue()->enqueue(node->paramIndex);
}

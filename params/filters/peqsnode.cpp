#include "params/filters/peqsnode.h"

#include "params/filters/peqnode.h"
#include "params/paramhub.h"
#include "protocol/addressids.h"

PEQSNode::PEQSNode(const BuildContext &context)
    : Node(context, "PEQ", NodeAddress(AddressId::Peq))
    , m_grid(context.frequencyGrid)
{
    for (int n = 1; n <= bandCount; ++n)
        makeChild<PEQNode>(n);
    sumResponses();
}

PEQNode *PEQSNode::band(int index) const
{
    return dynamic_cast<PEQNode *>(children.value(index));
}

PEQSettings PEQSNode::bandSettings(int index) const
{
    const PEQNode *node = band(index);
    return node ? node->settings() : PEQSettings {};
}

int PEQSNode::bandParamIndex(int index) const
{
    const PEQNode *node = band(index);
    return node ? node->paramIndex : -1;
}

void PEQSNode::setBand(int index, const PEQSettings &settings, const BiquadSection &section)
{
    if (PEQNode *node = band(index))
        node->set(settings, section);
}

void PEQSNode::editBand(int index, const PEQSettings &settings, const BiquadSection &section)
{
    if (PEQNode *node = band(index))
        node->edit(settings, section);
}

QVector<FreqPair> PEQSNode::bandResponse(int index) const
{
    const PEQNode *node = band(index);
    return node ? node->response() : QVector<FreqPair>();
}

void PEQSNode::sumResponses()
{
    m_sum = QVector<FreqPair>(m_grid ? m_grid->size() : 0);
    for (int i = 0; i < bandCount; ++i) {
        const PEQNode *node = band(i);
        if (!node || node->response().isEmpty() || node->response().size() != m_sum.size())
            continue;
        const QVector<FreqPair> &response = node->response();
        for (int k = 0; k < m_sum.size(); ++k) {
            m_sum[k].first += response[k].first;
            m_sum[k].second += response[k].second;
        }
    }
}

void PEQSNode::trigger()
{
    if (ParamHub *paramHub = hub())
        emit paramHub->peqEditRequested(this);
}

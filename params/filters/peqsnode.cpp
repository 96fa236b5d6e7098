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

const QVector<FreqPair> &PEQSNode::sum() const
{
    addUpResponses();
    return m_sum;
}

const QVector<FreqPair> &PEQSNode::designedSum() const
{
    addUpResponses();
    return m_designedSum;
}

void PEQSNode::addUpResponses() const
{
    if (!m_sumsStale)
        return;
    m_sumsStale = false;
    m_sum = QVector<FreqPair>(m_grid ? m_grid->size() : 0);
    m_designedSum = m_sum;
    auto accumulate = [](QVector<FreqPair> &sum, const QVector<FreqPair> &response) {
        if (response.isEmpty() || response.size() != sum.size())
            return;
        for (int k = 0; k < sum.size(); ++k) {
            sum[k].first += response[k].first;
            sum[k].second += response[k].second;
        }
    };
    for (int i = 0; i < bandCount; ++i) {
        if (const PEQNode *node = band(i)) {
            accumulate(m_sum, node->response());
            accumulate(m_designedSum, node->designedResponse());
        }
    }
}

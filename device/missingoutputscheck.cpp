#include "device/missingoutputscheck.h"

#include "device/devicelink.h"
#include "params/outputnode.h"
#include "params/paramtree.h"

MissingOutputsCheck::MissingOutputsCheck(DeviceLink *link, const ParamTree *tree, QObject *parent)
    : QObject(parent)
{
    QVector<const Node *> outputs;
    for (const OutputNode *output : tree->outputs())
        outputs.append(output);
    m_reads.fill(0, outputs.size());
    m_failed.fill(0, outputs.size());
    const int count = tree->listSize(ParamTree::AllParams);
    m_outputOf.fill(-1, count);
    for (int i = 0; i < count; ++i) {
        for (const Node *node = tree->nodeAt(ParamTree::AllParams, i); node; node = node->parent) {
            const int output = outputs.indexOf(node);
            if (output >= 0) {
                m_outputOf[i] = output;
                ++m_reads[output];
                break;
            }
        }
    }
    connect(link, &DeviceLink::progress, this, &MissingOutputsCheck::onProgress);
    connect(link, &DeviceLink::readFailed, this, &MissingOutputsCheck::onReadFailed);
    connect(link, &DeviceLink::readAllFinished, this, &MissingOutputsCheck::onReadAllFinished);
}

QString MissingOutputsCheck::text(int firstMissing, int lastMissing, int answeredOutputs)
{
    return QStringLiteral("The processor did not answer for Analog Output %1 to %2: is it the "
                          "%3-output model?")
        .arg(firstMissing)
        .arg(lastMissing)
        .arg(answeredOutputs);
}

void MissingOutputsCheck::onProgress(int kind, int done, int)
{
    // A read-all begins: count its failures afresh.
    if (kind == DeviceLink::Reading && done == 0)
        m_failed.fill(0);
}

void MissingOutputsCheck::onReadFailed(int paramIndex, int)
{
    if (paramIndex >= 0 && paramIndex < m_outputOf.size() && m_outputOf.at(paramIndex) >= 0)
        ++m_failed[m_outputOf.at(paramIndex)];
}

void MissingOutputsCheck::onReadAllFinished()
{
    const QVector<int> failed = m_failed;
    m_failed.fill(0);
    if (m_reported)
        return;
    const auto silent = [&](int output) {
        return m_reads.at(output) > 0 && failed.at(output) == m_reads.at(output);
    };
    // The silent outputs must be the last ones, after at least one that answered.
    int first = m_reads.size();
    while (first > 0 && silent(first - 1))
        --first;
    if (first == m_reads.size() || first == 0)
        return;
    for (int output = 0; output < first; ++output) {
        if (silent(output))
            return;
    }
    m_reported = true;
    emit found(text(first + 1, int(m_reads.size()), first));
}

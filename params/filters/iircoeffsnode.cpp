#include "params/filters/iircoeffsnode.h"

IIRCoeffsNode::IIRCoeffsNode(const BuildContext &context, const QString &name)
    : Node(context, name, NodeAddress(0))
{ }

void IIRCoeffsNode::show(const BiquadSection &section)
{
    m_section = section;
    notifyChanged(ChangeOrigin::Silent);
}

QList<Node::Detail> IIRCoeffsNode::details() const
{
    const char *labels[] = {"A1", "A2", "B0", "B1", "B2"};
    const double values[] = {m_section.a1, m_section.a2, m_section.b0, m_section.b1, m_section.b2};
    QList<Detail> rows;
    for (int i = 0; i < 5; ++i)
        rows.append({QString::fromLatin1(labels[i]), QString::number(values[i], 'g', 6)});
    return rows;
}

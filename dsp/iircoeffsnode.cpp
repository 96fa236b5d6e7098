#include "dsp/iircoeffsnode.h"

#include <QTreeWidgetItem>

IIRCoeffsNode::IIRCoeffsNode(const BuildContext &context, const QString &name)
    : Node(context, name, NodeAddress(0))
{
    const char *labels[] = {"A1", "A2", "B0", "B1", "B2"};
    for (int i = 0; i < int(rows.size()); ++i) {
        // Owned by this node's row.
        rows[i] = new QTreeWidgetItem(treeItem);
        rows[i]->setText(0, QString::fromLatin1(labels[i]));
    }
}

void IIRCoeffsNode::show(const BiquadSection &section)
{
    const double values[] = {section.a1, section.a2, section.b0, section.b1, section.b2};
    for (int i = 0; i < int(rows.size()); ++i)
        rows[i]->setText(1, QString::number(values[i], 'g', 6));
}

#include "editors/accessibleresponsegraph.h"

#include "editors/frequencyresponsegraph.h"

AccessibleResponseGraph::AccessibleResponseGraph(FrequencyResponseGraph *graph)
    : QAccessibleWidget(graph, QAccessible::Chart)
{ }

QString AccessibleResponseGraph::text(QAccessible::Text t) const
{
    const auto *graph = static_cast<const FrequencyResponseGraph *>(widget());
    switch (t) {
    case QAccessible::Name:
        return graph->accessibleName().isEmpty() ? QStringLiteral("Frequency response")
                                                 : graph->accessibleName();
    case QAccessible::Description:
    case QAccessible::Value:
        return graph->summaryText();
    default:
        return QAccessibleWidget::text(t);
    }
}

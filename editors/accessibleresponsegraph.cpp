/*
 * Exposes the response graph as a chart. Its children are first the graph's ordinary child
 * widgets, then one entry per handle. Handle interfaces are made on first request, registered with
 * QAccessible and remembered by id in m_handleIds, so a screen reader gets the same interface each
 * time it asks for a handle. The destructor deletes those registered interfaces.
 */
#include "editors/accessibleresponsegraph.h"

#include "editors/accessiblegraphhandle.h"
#include "editors/frequencyresponsegraph.h"

AccessibleResponseGraph::AccessibleResponseGraph(FrequencyResponseGraph *graph)
    : QAccessibleWidget(graph, QAccessible::Chart)
{ }

AccessibleResponseGraph::~AccessibleResponseGraph()
{
    // A zero id marks a handle never asked for; only interfaces that were made are deleted.
    for (QAccessible::Id id : qAsConst(m_handleIds))
        if (id)
            QAccessible::deleteAccessibleInterface(id);
}

FrequencyResponseGraph *AccessibleResponseGraph::graph() const
{
    return static_cast<FrequencyResponseGraph *>(widget());
}

QString AccessibleResponseGraph::text(QAccessible::Text t) const
{
    const FrequencyResponseGraph *graph = this->graph();
    switch (t) {
    case QAccessible::Name:
        // An empty accessible name falls back to a fixed one, so the chart always has a name.
        return graph->accessibleName().isEmpty() ? QStringLiteral("Frequency response")
                                                 : graph->accessibleName();
    case QAccessible::Description:
    case QAccessible::Value:
        return graph->summaryText();
    default:
        return QAccessibleWidget::text(t);
    }
}

int AccessibleResponseGraph::childCount() const
{
    return QAccessibleWidget::childCount() + graph()->handleCount();
}

QAccessibleInterface *AccessibleResponseGraph::handleInterface(int index) const
{
    // The id list only grows: after the handle count drops, the extra ids stay.
    if (m_handleIds.size() < graph()->handleCount())
        m_handleIds.resize(graph()->handleCount());
    QAccessible::Id &id = m_handleIds[index];
    if (!id)
        id = QAccessible::registerAccessibleInterface(new AccessibleGraphHandle(graph(), index));
    return QAccessible::accessibleInterface(id);
}

QAccessibleInterface *AccessibleResponseGraph::child(int index) const
{
    const int widgets = QAccessibleWidget::childCount();
    if (index < widgets)
        return QAccessibleWidget::child(index);
    // Handles follow the widgets: with 2 child widgets and 3 handles, indices 2..4 are handles
    // 0..2, and 5 gives null.
    const int handle = index - widgets;
    return handle < graph()->handleCount() ? handleInterface(handle) : nullptr;
}

int AccessibleResponseGraph::indexOfChild(const QAccessibleInterface *child) const
{
    // Handles made so far are searched first; anything else is left to the widget base class.
    for (int i = 0; i < m_handleIds.size(); ++i)
        if (m_handleIds.at(i) && QAccessible::accessibleInterface(m_handleIds.at(i)) == child)
            return QAccessibleWidget::childCount() + i;
    return QAccessibleWidget::indexOfChild(child);
}

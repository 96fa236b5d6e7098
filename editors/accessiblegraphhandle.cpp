/*
 * Describes one handle of a frequency response graph to Qt's accessibility layer and reads every
 * answer live from the graph by index. The graph is held through a QPointer, so after it is
 * destroyed each query gives an empty or invalid answer instead of touching it. The handle has no
 * QObject and no children of its own; its parent is the graph's interface.
 */
#include "editors/accessiblegraphhandle.h"

#include "editors/frequencyresponsegraph.h"

#include <QWidget>
#include <QWindow>

AccessibleGraphHandle::AccessibleGraphHandle(FrequencyResponseGraph *graph, int index)
    : m_graph(graph)
    , m_index(index)
{ }

bool AccessibleGraphHandle::isValid() const
{
    // Valid only while the graph lives and still has a handle at this index; the handle count can
    // shrink after the interface is made.
    return m_graph && m_index < m_graph->handleCount();
}

QObject *AccessibleGraphHandle::object() const
{
    return nullptr;
}

QWindow *AccessibleGraphHandle::window() const
{
    // The native handle of the top-level window, which can be null before that window is created.
    return m_graph ? m_graph->window()->windowHandle() : nullptr;
}

QAccessibleInterface *AccessibleGraphHandle::childAt(int, int) const
{
    return nullptr;
}

QAccessibleInterface *AccessibleGraphHandle::parent() const
{
    return m_graph ? QAccessible::queryAccessibleInterface(m_graph.data()) : nullptr;
}

QAccessibleInterface *AccessibleGraphHandle::child(int) const
{
    return nullptr;
}

int AccessibleGraphHandle::childCount() const
{
    return 0;
}

int AccessibleGraphHandle::indexOfChild(const QAccessibleInterface *) const
{
    return -1;
}

QString AccessibleGraphHandle::text(QAccessible::Text t) const
{
    if (!isValid())
        return QString();
    const FrequencyResponseGraph::Handle &handle = m_graph->handle(m_index);
    switch (t) {
    case QAccessible::Name:
        return handle.name + QStringLiteral(" handle");
    case QAccessible::Value:
        return handle.valueText;
    case QAccessible::Description:
        return QStringLiteral("Drag it, or choose it with Tab and move it with the arrow keys "
                              "(Shift for fine steps)");
    default:
        return QString();
    }
}

void AccessibleGraphHandle::setText(QAccessible::Text, const QString &)
{ }

QRect AccessibleGraphHandle::rect() const
{
    if (!isValid())
        return QRect();
    const int r = FrequencyResponseGraph::handleRadius;
    const QPoint centre = m_graph->viewport()->mapToGlobal(m_graph->handlePosition(m_index));
    // A square of side 2r+1 centred on the handle in global coordinates: with a radius of 5 and a
    // centre at (100, 40), it spans x 95..105 and y 35..45.
    return QRect(centre - QPoint(r, r), QSize(2 * r + 1, 2 * r + 1));
}

QAccessible::Role AccessibleGraphHandle::role() const
{
    return QAccessible::Slider;
}

QAccessible::State AccessibleGraphHandle::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.focusable = true;
    state.invisible = !m_graph->handle(m_index).visible;
    // Focused only when the graph has focus and this is its current handle, so at most one handle
    // of a graph reports focus.
    state.focused = m_graph->hasFocus() && m_graph->currentHandle() == m_index;
    return state;
}

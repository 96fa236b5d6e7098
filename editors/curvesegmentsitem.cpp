#include "editors/curvesegmentsitem.h"

#include <QPainter>

CurveSegmentsItem::CurveSegmentsItem(const QPen &pen, QGraphicsItem *parent)
    : QGraphicsItem(parent)
    , m_pen(pen)
{
    m_segments.reserve(512);
}

void CurveSegmentsItem::addSegment(const QLineF &segment)
{
    const QRectF rect = QRectF(segment.p1(), segment.p2()).normalized();
    prepareGeometryChange();
    m_bounds = m_segments.isEmpty() ? rect : m_bounds.united(rect);
    m_segments.append(segment);
}

void CurveSegmentsItem::setClipRect(const QRectF &clip)
{
    m_clip = clip;
    update();
}

void CurveSegmentsItem::setPen(const QPen &pen)
{
    m_pen = pen;
    update();
}

QRectF CurveSegmentsItem::boundingRect() const
{
    // The pen is cosmetic: its width is in pixels, which the view's antialiasing margin
    // covers, so the segments' own extent is the bounding rectangle.
    return m_bounds;
}

void CurveSegmentsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // A response far outside the axes (a filter's stop band, a phase above
    // +180 degrees) would otherwise run over the labels around the plot.
    if (!m_clip.isNull())
        painter->setClipRect(m_clip, Qt::IntersectClip);
    painter->setPen(m_pen);
    painter->drawLines(m_segments);
}

#pragma once

#include <QGraphicsItem>
#include <QLineF>
#include <QPen>
#include <QVector>

// The line segments of one curve (its magnitude or its phase) as a single scene item:
// a redraw adds hundreds of segments, and one item with one drawLines call keeps both the
// redraw and the painting far cheaper than an item per segment.
class CurveSegmentsItem : public QGraphicsItem
{
public:
    explicit CurveSegmentsItem(const QPen &pen, QGraphicsItem *parent = nullptr);

    void addSegment(const QLineF &segment);
    const QVector<QLineF> &segments() const { return m_segments; }
    QPen pen() const { return m_pen; }
    void setPen(const QPen &pen);
    // Nothing is painted outside this scene rectangle (the plot); a null
    // rectangle clips nothing.
    void setClipRect(const QRectF &clip);
    QRectF clipRect() const { return m_clip; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;

private:
    QPen m_pen;
    QVector<QLineF> m_segments;
    QRectF m_bounds;
    QRectF m_clip;
};

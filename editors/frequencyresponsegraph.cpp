#include "editors/frequencyresponsegraph.h"

#include "editors/curvesegmentsitem.h"

#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QResizeEvent>

#include <cmath>

namespace {

constexpr double ln10 = 2.302585092994046;
constexpr double plotLeft = 1.0; // log10 of 10 Hz
constexpr double plotWidth = 3.4771212547196617; // log10 of 10 Hz .. 30000 Hz
constexpr double plotRight = 4.477121254719662; // log10 of 30000 Hz
constexpr double gridZ = -2.0;
constexpr double labelZ = 1.0;

QGraphicsTextItem *makeLabel(const QString &text)
{
    auto *label = new QGraphicsTextItem(text);
    label->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    label->setZValue(labelZ);
    label->setDefaultTextColor(QColor("lightGray"));
    return label;
}

bool isFinite(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y);
}

} // namespace

FrequencyResponseGraph::FrequencyResponseGraph(QWidget *parent)
    : QGraphicsView(parent)
    , m_scene(new QGraphicsScene(this))
{
    setScene(m_scene);
    setRenderHint(QPainter::Antialiasing);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The plot is always fitted into the view; scroll bars would only steal room.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_phaseGroup = m_scene->createItemGroup({});
    m_phaseGroup->hide();

    QPen pen(Qt::blue, 3);
    pen.setCosmetic(true);
    m_curves.push_back(makeCurve(pen));
    m_current = 0;
}

FrequencyResponseGraph::~FrequencyResponseGraph() = default;

FrequencyResponseGraph::Curve FrequencyResponseGraph::makeCurve(const QPen &pen)
{
    Curve curve;
    curve.pen = pen;
    renewItems(curve);
    return curve;
}

// Fresh, empty items in the curve's current pen.
void FrequencyResponseGraph::renewItems(Curve &curve)
{
    delete curve.magnitude;
    delete curve.phase;
    curve.magnitude = new CurveSegmentsItem(curve.pen);
    curve.phase = new CurveSegmentsItem(curve.pen);
    m_scene->addItem(curve.magnitude);
    m_scene->addItem(curve.phase);
}

void FrequencyResponseGraph::setupAxes(int bottom, int top, int step)
{
    const int h = top - bottom;
    m_scene->setSceneRect(plotLeft, bottom, plotWidth, h);
    m_bottom = bottom;
    m_phaseScale = h / 360.0;

    QPen gridPen(Qt::lightGray, 1);
    gridPen.setCosmetic(true);

    // Horizontal lines with their dB labels; they run past both plot edges.
    if (step > 0) {
        for (int y = bottom + step; y <= top - step; y += step) {
            m_scene->addLine(0.0, y, h + 2.0, y, gridPen)->setZValue(gridZ);
            QGraphicsTextItem *label = makeLabel(QStringLiteral("%1 dB").arg(y));
            label->setPos(plotLeft, y);
            m_scene->addItem(label);
        }
    }

    // Vertical lines at 2, 3, ... 9, 10, 20, ... 20000 Hz.
    int d = 2;
    int increment = 1;
    for (int f = 2; f < 30000;) {
        const double x = std::log(double(f)) / ln10;
        m_scene->addLine(x, bottom - 1.0, x, bottom + h + 1.0, gridPen)->setZValue(gridZ);
        if (d == 1 || d == 5 || f == 20000) {
            const QString text =
                f <= 999 ? QStringLiteral("%1 Hz").arg(f) : QStringLiteral("%1 kHz").arg(f / 1000);
            QGraphicsTextItem *label = makeLabel(text);
            label->setPos(x, top);
            m_scene->addItem(label);
        }
        f += increment;
        d += 1;
        if (d > 9) {
            d = 1;
            increment *= 10;
        }
    }

    // Phase overlay: +90, 0 and -90 degrees.
    gridPen.setStyle(Qt::DashLine);
    const double levels[3] = {bottom + 0.75 * h, bottom + 0.5 * h, bottom + 0.25 * h};
    const char *texts[3] = {"+90", "0", "-90"};
    for (int i = 0; i < 3; ++i) {
        auto *line = new QGraphicsLineItem(plotLeft, levels[i], plotRight, levels[i]);
        line->setPen(gridPen);
        m_phaseGroup->addToGroup(line);
        m_phaseLabels[i] = makeLabel(QString::fromLatin1(texts[i]));
        m_phaseGroup->addToGroup(m_phaseLabels[i]);
    }
    placePhaseLabels();
}

void FrequencyResponseGraph::addCurve(const QPen &pen)
{
    m_curves.push_back(makeCurve(pen));
}

void FrequencyResponseGraph::selectCurve(int index)
{
    m_current = index >= 0 && index < curveCount() ? index : 0;
}

void FrequencyResponseGraph::setCurrentPen(const QPen &pen)
{
    Curve &curve = m_curves[m_current];
    curve.pen = pen;
    curve.magnitude->setPen(pen);
    curve.phase->setPen(pen);
}

void FrequencyResponseGraph::clearCurve()
{
    Curve &curve = m_curves[m_current];
    renewItems(curve);
    curve.firstPoint = true;
    m_phaseState = 0;
}

double FrequencyResponseGraph::phaseToSceneY(double phase, double bottom, double phaseScale)
{
    // fmod keeps the sign of its first argument: -180..+180 maps to bottom..top.
    return (std::fmod(phase - 180.0, 360.0) + 180.0 + 180.0) * phaseScale + bottom;
}

void FrequencyResponseGraph::addPoint(double x, double y, double phase, bool hasPhase)
{
    Curve &curve = m_curves[m_current];
    // A point that is not finite (an exact zero of a filter) leaves a gap in the curve.
    if (!curve.firstPoint && isFinite(curve.lastX, curve.lastY) && isFinite(x, y)) {
        curve.magnitude->addSegment(QLineF(curve.lastX, curve.lastY, x, y));
    }

    if (hasPhase) {
        const double py = phaseToSceneY(phase, m_bottom, m_phaseScale);
        switch (m_phaseState) {
        case 0:
            m_phaseAnchor = QPointF(x, py);
            m_phaseState = 1;
            break;
        case 1:
            // A jump of more than half a turn is the phase wrapping at -180 degrees, not a
            // slope: a line across the whole plot would only mislead.
            if (isFinite(m_phaseAnchor.x(), m_phaseAnchor.y()) && isFinite(x, py)
                && std::abs(py - m_phaseAnchor.y()) <= 180.0 * m_phaseScale) {
                curve.phase->addSegment(QLineF(m_phaseAnchor, QPointF(x, py)));
            }
            m_phaseState = 2;
            break;
        default:
            m_phaseState = 0;
            break;
        }
        if (curve.firstPoint)
            m_phaseGroup->show();
    } else if (curve.firstPoint) {
        m_phaseGroup->hide();
    }

    curve.firstPoint = false;
    curve.lastX = x;
    curve.lastY = y;
}

QPen FrequencyResponseGraph::curvePen(int index) const
{
    return index >= 0 && index < curveCount() ? m_curves[index].pen : QPen();
}

const CurveSegmentsItem *FrequencyResponseGraph::magnitudeSegments(int index) const
{
    return index >= 0 && index < curveCount() ? m_curves[index].magnitude : nullptr;
}

const CurveSegmentsItem *FrequencyResponseGraph::phaseSegments(int index) const
{
    return index >= 0 && index < curveCount() ? m_curves[index].phase : nullptr;
}

QGraphicsTextItem *FrequencyResponseGraph::phaseLabel(int index) const
{
    return index >= 0 && index < 3 ? m_phaseLabels[index] : nullptr;
}

void FrequencyResponseGraph::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    fitInView(sceneRect(), Qt::IgnoreAspectRatio);
    if (transform().m22() > 0.0)
        scale(1.0, -1.0);
    placePhaseLabels();
}

void FrequencyResponseGraph::placePhaseLabels()
{
    if (!m_phaseLabels[0])
        return;
    const int w = width();
    const int h = height();
    QGraphicsTextItem *plus = m_phaseLabels[0];
    QGraphicsTextItem *zero = m_phaseLabels[1];
    QGraphicsTextItem *minus = m_phaseLabels[2];
    plus->setPos(mapToScene(int(w - plus->boundingRect().width()),
                            int(h / 4 - plus->boundingRect().height())));
    zero->setPos(mapToScene(int(w - zero->boundingRect().width()), h / 2 - 4));
    minus->setPos(mapToScene(int(w - minus->boundingRect().width()), 3 * (h / 4) - 4));
}

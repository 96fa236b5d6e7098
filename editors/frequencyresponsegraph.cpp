/*
 * Plots frequency responses on a scene whose x is log10 of Hz and whose y is dB, shown through a
 * QGraphicsView with the y axis flipped. setupAxes builds the scene rectangle, grid and labels.
 * selectCurve picks the curve that clearCurve and addPoint then fill point by point, magnitude
 * into one segment item and phase into another inside a shared overlay group. fitPlot maps the
 * scene onto the viewport minus pixel margins sized from the labels, and placeLabels positions the
 * labels. Handles are drawn with the legend in drawForeground. Mouse, wheel and key input on a
 * handle only emits signals; the handle moves when setHandle is called.
 */
#include "editors/frequencyresponsegraph.h"

#include "editors/curvepalette.h"
#include "editors/curvesegmentsitem.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextDocument>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Turns a natural log into log10: ln(1000) / ln10 = 3, the scene x of 1 kHz.
constexpr double ln10 = 2.302585092994046;
constexpr double plotLeft = 1.0; // log10 of 10 Hz
// Equals plotRight minus plotLeft, so the scene spans 10 Hz to 30 kHz in x.
constexpr double plotWidth = 3.4771212547196617; // log10 of 10 Hz .. 30000 Hz
constexpr double plotRight = 4.477121254719662; // log10 of 30000 Hz
constexpr double gridZ = -2.0;
constexpr double labelZ = 1000.0; // above every curve
// For example, curve 2 sits at z 2, over curves 0 and 1 and under every label.
constexpr double curveZ = 0.0; // plus the curve's index: later curves on top
constexpr int labelGap = 5; // pixels between a label and the plot
// Labels need this much contrast against the graph (the guideline for text).
constexpr double labelContrast = 4.5;
// Curves need less contrast than text, so a pale pen is changed less.
constexpr double curveContrast = 3.0;
const QString minus = QStringLiteral("\u2212");

QGraphicsTextItem *makeLabel(const QString &text)
{
    auto *label = new QGraphicsTextItem(text);
    // The label keeps its pixel size despite the stretched, flipped view transform, and its
    // position is still a scene point.
    label->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    label->setZValue(labelZ);
    // Tight boxes: the margins around the plot are made from them.
    label->document()->setDocumentMargin(1);
    return label;
}

bool isFinite(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y);
}

// A number with a real minus sign, as the labels print it.
QString signedText(int value, bool plus = false)
{
    // For example, -6 gives "−6". With plus set, 90 gives "+90", and 0 stays "0".
    if (value < 0)
        return minus + QString::number(-value);
    return (plus && value > 0 ? QStringLiteral("+") : QString()) + QString::number(value);
}

bool isDark(const QColor &background)
{
    // A background below 0.2 relative luminance gets light labels and dark grid lines.
    return relativeLuminance(background) < 0.2;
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
    setMouseTracking(true);
    // The legend is drawn over the curves in view pixels.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);

    // Phase lines and labels share one group, so the whole overlay hides or shows at once.
    m_phaseGroup = m_scene->createItemGroup({});
    m_phaseGroup->hide();

    // The readout is a viewport child placed in viewport pixels. It lets mouse events through to
    // the graph beneath it.
    m_readout = new QLabel(viewport());
    m_readout->setObjectName(QStringLiteral("readout"));
    m_readout->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_readout->hide();

    QPen pen(Qt::blue, 3);
    pen.setCosmetic(true);
    // Curve 0 always exists, so m_current indexes a real curve from the start, and selectCurve can
    // fall back to it.
    m_curves.push_back(makeCurve(pen, 0));
    m_current = 0;
    applyColours();
}

FrequencyResponseGraph::~FrequencyResponseGraph() = default;

FrequencyResponseGraph::Curve FrequencyResponseGraph::makeCurve(const QPen &pen, int index)
{
    Curve curve;
    curve.pen = pen;
    renewItems(curve, index);
    return curve;
}

// Fresh, empty items in the curve's current pen.
void FrequencyResponseGraph::renewItems(Curve &curve, int index)
{
    // The old items leave the scene with their segments. The new ones take the contrast-adjusted
    // pen and are clipped to the current plot rectangle.
    delete curve.magnitude;
    delete curve.phase;
    const QPen shown = penOnBackground(curve.pen);
    curve.magnitude = new CurveSegmentsItem(shown);
    curve.phase = new CurveSegmentsItem(shown);
    curve.magnitude->setZValue(curveZ + index);
    curve.phase->setZValue(curveZ + index);
    curve.magnitude->setClipRect(m_plot);
    curve.phase->setClipRect(m_plot);
    m_scene->addItem(curve.magnitude);
    m_scene->addItem(curve.phase);
}

QGraphicsTextItem *FrequencyResponseGraph::addAxisLabel(const QString &text, Axis axis,
                                                        double value)
{
    QGraphicsTextItem *label = makeLabel(text);
    // The axis and scene value are kept so placeLabels can put each label back in pixels after
    // every fit.
    m_axisLabels.push_back({label, axis, value});
    if (axis == Axis::Phase)
        m_phaseGroup->addToGroup(label);
    else
        m_scene->addItem(label);
    return label;
}

void FrequencyResponseGraph::setupAxes(int bottom, int top, int step)
{
    // With bottom -30 and top 10, h is 40 and the phase scale is 40/360, about 0.111 dB per
    // degree, so 360 degrees fill the plot height.
    const int h = top - bottom;
    m_scene->setSceneRect(plotLeft, bottom, plotWidth, h);
    m_plot = m_scene->sceneRect();
    for (Curve &curve : m_curves) {
        curve.magnitude->setClipRect(m_plot);
        curve.phase->setClipRect(m_plot);
    }
    m_bottom = bottom;
    m_top = top;
    m_phaseScale = h / 360.0;

    QPen gridPen(Qt::lightGray, 1);
    gridPen.setCosmetic(true);

    // applyColours later replaces this pen with the theme's frame colour.
    m_frame = m_scene->addRect(m_scene->sceneRect(), gridPen);
    m_frame->setZValue(gridZ);

    // Horizontal lines inside the plot; every level, the top and bottom
    // edges included, has its label in the left margin.
    if (step > 0) {
        // Only inner lines are drawn here; the frame draws the edges. With -30..10 and step 10 the
        // lines are at -20, -10 and 0.
        for (int y = bottom + step; y <= top - step; y += step) {
            QGraphicsLineItem *line = m_scene->addLine(plotLeft, y, plotRight, y, gridPen);
            line->setZValue(gridZ);
            m_gridLines.append(line);
        }
        for (int y = bottom; y <= top; y += step)
            addAxisLabel(signedText(y) + QStringLiteral(" dB"), Axis::Db, y);
        // When the step does not divide the span, the top edge gets its own label. With -30..10
        // and step 15 the loop labels -30, -15 and 0, and this adds 10.
        if ((top - bottom) % step != 0)
            addAxisLabel(signedText(top) + QStringLiteral(" dB"), Axis::Db, top);
    } else {
        // With no positive step the loops could not advance, so only the two edges are labelled.
        addAxisLabel(signedText(bottom) + QStringLiteral(" dB"), Axis::Db, bottom);
        addAxisLabel(signedText(top) + QStringLiteral(" dB"), Axis::Db, top);
    }

    // Vertical lines at 20, 30, ... 90, 100, ... 20000 Hz (10 Hz is the left
    // edge); the labels sit above the plot.
    int d = 2;
    int increment = 10;
    // d is the leading digit within the decade. After 90, f becomes 100 and d reaches 10, so the
    // increment grows to 100 and the next line is at 200. Lines run up to 20000; 30000 is the
    // right edge.
    for (int f = 20; f < 30000;) {
        const double x = std::log(double(f)) / ln10;
        QGraphicsLineItem *line = m_scene->addLine(x, bottom, x, top, gridPen);
        line->setZValue(gridZ);
        m_gridLines.append(line);
        f += increment;
        d += 1;
        if (d > 9) {
            d = 1;
            increment *= 10;
        }
    }
    const int labelled[] = {10, 50, 100, 500, 1000, 5000, 10000, 20000};
    for (int f : labelled) {
        // At 999 Hz or less the label shows plain Hz. Above that it shows whole kHz, so 5000 gives
        // "5 kHz".
        const QString text =
            f <= 999 ? QStringLiteral("%1 Hz").arg(f) : QStringLiteral("%1 kHz").arg(f / 1000);
        addAxisLabel(text, Axis::Frequency, std::log(double(f)) / ln10);
    }

    // Phase overlay: dashed lines at +90, 0 and -90 degrees, and its own axis
    // on the right, in degrees, from -180 at the bottom to +180 at the top.
    gridPen.setStyle(Qt::DashLine);
    // Three quarters, half and one quarter of the height are +90, 0 and -90 degrees under the
    // phase scale.
    const double levels[3] = {bottom + 0.75 * h, bottom + 0.5 * h, bottom + 0.25 * h};
    for (double level : levels) {
        auto *line = new QGraphicsLineItem(plotLeft, level, plotRight, level);
        line->setPen(gridPen);
        m_phaseGroup->addToGroup(line);
        m_phaseLines.append(line);
    }
    const int degrees[5] = {180, 90, 0, -90, -180};
    for (int i = 0; i < 5; ++i) {
        // Label i sits at bottom + (degrees + 180) times the scale, so +180 lands on the top edge
        // and -180 on the bottom edge.
        m_phaseLabels[i] = addAxisLabel(signedText(degrees[i], true) + QStringLiteral("\u00b0"),
                                        Axis::Phase, bottom + (degrees[i] + 180) * m_phaseScale);
    }
    // The new labels need their colour and their pixel positions at once.
    applyColours();
    fitPlot();
}

void FrequencyResponseGraph::addCurve(const QPen &pen)
{
    // The new curve takes the next index, and with it the next z, so it draws on top. It becomes
    // current only through selectCurve.
    m_curves.push_back(makeCurve(pen, curveCount()));
}

void FrequencyResponseGraph::selectCurve(int index)
{
    // An index out of range selects curve 0, which always exists.
    m_current = index >= 0 && index < curveCount() ? index : 0;
}

void FrequencyResponseGraph::setCurrentPen(const QPen &pen)
{
    Curve &curve = m_curves[m_current];
    // The requested pen is kept as given, so a later background change can work out the shown
    // colour again from the original.
    curve.pen = pen;
    curve.magnitude->setPen(penOnBackground(pen));
    curve.phase->setPen(penOnBackground(pen));
}

void FrequencyResponseGraph::setCurveLabel(int index, const QString &label)
{
    if (index >= 0 && index < curveCount()) {
        m_curves[index].label = label;
        // The legend is painted in drawForeground rather than as scene items, so the viewport must
        // repaint.
        viewport()->update();
    }
}

QString FrequencyResponseGraph::curveLabel(int index) const
{
    return index >= 0 && index < curveCount() ? m_curves[index].label : QString();
}

void FrequencyResponseGraph::clearCurve()
{
    Curve &curve = m_curves[m_current];
    // Fresh items drop every segment. firstPoint stops the next point from joining the old last
    // point, and the phase pairing starts over.
    renewItems(curve, m_current);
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
    // Magnitude joins each point to the one before. Phase runs in cycles of three points: the
    // first sets the anchor, the second draws from the anchor, and the third only resets.
    Curve &curve = m_curves[m_current];
    // A point that is not finite (an exact zero of a filter) leaves a gap in the curve.
    if (!curve.firstPoint && isFinite(curve.lastX, curve.lastY) && isFinite(x, y)) {
        // lastX and lastY are stored even when they are not finite, so the segment after a gap
        // point is skipped as well.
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
        // Only a curve's first point decides whether the shared overlay is shown, and the most
        // recently started curve decides for all of them.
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

QPen FrequencyResponseGraph::shownPen(int index) const
{
    // This is the pen actually drawn after the contrast adjustment, where curvePen returns the pen
    // as requested.
    return index >= 0 && index < curveCount() ? m_curves[index].magnitude->pen() : QPen();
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
    // Index 0 is the +180 degree label and index 4 the -180 degree one.
    return index >= 0 && index < int(m_phaseLabels.size()) ? m_phaseLabels[index] : nullptr;
}

QList<QGraphicsTextItem *> FrequencyResponseGraph::axisLabels() const
{
    QList<QGraphicsTextItem *> labels;
    for (const AxisLabel &label : m_axisLabels)
        labels.append(label.item);
    return labels;
}

QColor FrequencyResponseGraph::backgroundColour() const
{
    // A style sheet's background reaches the viewport through its palette.
    return viewport()->palette().color(viewport()->backgroundRole());
}

QColor FrequencyResponseGraph::labelColour() const
{
    const QColor background = backgroundColour();
    // The starting grey depends on how dark the background is, and readableOn then holds it to the
    // 4.5 target.
    return readableOn(isDark(background) ? QColor(205, 205, 205) : QColor(68, 68, 68), background,
                      labelContrast);
}

QPen FrequencyResponseGraph::penOnBackground(const QPen &pen) const
{
    QPen shown = pen;
    shown.setColor(readableOn(pen.color(), backgroundColour(), curveContrast));
    return shown;
}

void FrequencyResponseGraph::applyColours()
{
    const QColor background = backgroundColour();
    const bool dark = isDark(background);
    const QColor text = labelColour();
    // Every colour is worked out again from the current background: labels, grid, phase lines,
    // frame, curves and readout.
    for (const AxisLabel &label : m_axisLabels)
        label.item->setDefaultTextColor(text);

    QPen gridPen(dark ? QColor(64, 72, 84) : QColor(218, 218, 218), 1);
    gridPen.setCosmetic(true);
    for (QGraphicsLineItem *line : qAsConst(m_gridLines))
        line->setPen(gridPen);
    QPen phasePen = gridPen;
    phasePen.setStyle(Qt::DashLine);
    phasePen.setColor(dark ? QColor(110, 110, 130) : QColor(170, 170, 185));
    for (QGraphicsLineItem *line : qAsConst(m_phaseLines))
        line->setPen(phasePen);
    // The frame exists only once setupAxes has run.
    if (m_frame) {
        QPen framePen = gridPen;
        framePen.setColor(dark ? QColor(120, 128, 140) : QColor(150, 150, 150));
        m_frame->setPen(framePen);
    }

    for (Curve &curve : m_curves) {
        curve.magnitude->setPen(penOnBackground(curve.pen));
        curve.phase->setPen(penOnBackground(curve.pen));
    }
    QPalette readoutPalette = m_readout->palette();
    readoutPalette.setColor(QPalette::WindowText, text);
    m_readout->setPalette(readoutPalette);
    // The readout gets the label colour for its text and border and the graph's own background
    // behind it.
    m_readout->setStyleSheet(
        QStringLiteral("QLabel{color:%1; background-color:%2; border:1px solid %1; padding:2px;}")
            .arg(text.name(), background.name()));
}

QRect FrequencyResponseGraph::plotRect() const
{
    int dbWidth = 0;
    int phaseWidth = 0;
    // The font's height is the floor, so the top and bottom margins keep text room even before any
    // labels exist.
    int textHeight = QFontMetrics(font()).height();
    for (const AxisLabel &label : m_axisLabels) {
        const QRectF box = label.item->boundingRect();
        textHeight = std::max(textHeight, int(std::ceil(box.height())));
        if (label.axis == Axis::Db)
            dbWidth = std::max(dbWidth, int(std::ceil(box.width())));
        else if (label.axis == Axis::Phase)
            phaseWidth = std::max(phaseWidth, int(std::ceil(box.width())));
    }
    // The dB and degree labels are centred on their lines: half a label
    // above the top line and below the bottom one.
    const QRect area = viewport()->rect();
    // Left margin: widest dB label plus two gaps. Top: full label height plus a gap, for the
    // frequency labels. Right: widest degree label plus two gaps. For example, 40 px dB labels
    // give a 50 px left margin.
    return area.adjusted(dbWidth + 2 * labelGap, textHeight + labelGap,
                         -(phaseWidth + 2 * labelGap), -(textHeight / 2 + labelGap));
}

// Maps the plot's scene rectangle onto plotRect(): the view shows the plot
// with margins around it, in scene units, and flips y so dB grow upwards.
void FrequencyResponseGraph::fitPlot()
{
    const QRectF plot = m_scene->sceneRect();
    const QRect area = plotRect();
    const QRect viewportArea = viewport()->rect();
    // Before setupAxes, or when the margins fill the whole viewport, there is no scale to use, so
    // only the labels are placed.
    if (plot.isEmpty() || area.width() <= 0 || area.height() <= 0) {
        placeLabels();
        return;
    }
    // Pixels per scene unit. A plot width of 3.477 over 347.7 px gives 100 px per decade, and then
    // a 50 px left margin moves left to 1 - 0.5 = 0.5.
    const double sx = area.width() / plot.width();
    const double sy = area.height() / plot.height();
    const double left = plot.left() - (area.left() - viewportArea.left()) / sx;
    // QRect's right() is left + width - 1, so the +1 terms measure to the pixel edges.
    const double right = plot.right() + (viewportArea.right() + 1 - area.right() - 1) / sx;
    // QRectF's bottom() is the largest y, the top dB, which the flipped transform places at the
    // top of the view.
    const double topY = plot.bottom() + (area.top() - viewportArea.top()) / sy;
    const double bottomY = plot.top() - (viewportArea.bottom() + 1 - area.bottom() - 1) / sy;
    setSceneRect(QRectF(QPointF(left, bottomY), QPointF(right, topY)));
    // The view's corner on a whole pixel: Qt 6 keeps the part of a pixel by
    // which it falls between two (Qt 5 dropped it), which would move the plot
    // off its margins by up to a pixel.
    QTransform transform = QTransform::fromScale(sx, -sy);
    const QPointF corner = transform.map(QPointF(left, topY));
    transform *= QTransform::fromTranslate(std::round(corner.x()) - corner.x(),
                                           std::round(corner.y()) - corner.y());
    setTransform(transform);
    placeLabels();
}

void FrequencyResponseGraph::placeLabels()
{
    const QRect area = plotRect();
    const int viewportWidth = viewport()->width();
    for (const AxisLabel &label : m_axisLabels) {
        const QRectF box = label.item->boundingRect();
        QPointF at;
        switch (label.axis) {
        case Axis::Db: {
            const QPoint level = mapFromScene(QPointF(plotLeft, label.value));
            // A dB label is right-aligned one gap left of the plot and centred on its level.
            at = QPointF(area.left() - labelGap - box.width(), level.y() - box.height() / 2);
            break;
        }
        case Axis::Frequency: {
            const QPoint line = mapFromScene(QPointF(label.value, m_top));
            // Kept above the plot, clear of the dB labels at its left.
            const double x = std::clamp(line.x() - box.width() / 2, double(area.left()),
                                        std::max(double(area.left()), viewportWidth - box.width()));
            at = QPointF(x, area.top() - labelGap / 2 - box.height());
            break;
        }
        case Axis::Phase: {
            const QPoint level = mapFromScene(QPointF(plotRight, label.value));
            // A degree label is left-aligned one gap right of the plot and centred on its level.
            at = QPointF(area.right() + labelGap, level.y() - box.height() / 2);
            break;
        }
        }
        // The pixel spot is mapped back to a scene point, which is where a label that ignores
        // transformations draws its top-left corner.
        label.item->setPos(mapToScene(at.toPoint()));
    }
    // Overlap depends on the viewport width, so it is checked again after every placement.
    hideCrowdedFrequencyLabels();
}

// On a narrow graph the frequency labels would run into each other: the
// decades keep theirs, the others show only where there is room.
void FrequencyResponseGraph::hideCrowdedFrequencyLabels()
{
    std::vector<const AxisLabel *> order;
    for (const AxisLabel &label : m_axisLabels) {
        if (label.axis == Axis::Frequency)
            order.push_back(&label);
    }
    // Decades, whose log10 is a whole number (10, 100, 1000 and 10000 Hz), go first. The stable
    // sort keeps 50, 500, 5000 and 20000 after them in their own order.
    std::stable_sort(order.begin(), order.end(), [](const AxisLabel *a, const AxisLabel *b) {
        const bool aDecade = std::abs(a->value - std::round(a->value)) < 1e-9;
        const bool bDecade = std::abs(b->value - std::round(b->value)) < 1e-9;
        return aDecade && !bDecade;
    });
    QList<QRectF> taken;
    for (const AxisLabel *label : order) {
        // The box is in viewport pixels: the label's scene position mapped back, with its
        // untransformed size, widened by 3 px on each side.
        const QRectF box =
            QRectF(mapFromScene(label->item->scenePos()), label->item->boundingRect().size())
                .adjusted(-3, 0, 3, 0);
        const bool free = std::none_of(taken.begin(), taken.end(), [&box](const QRectF &other) {
            return other.intersects(box);
        });
        // Labels are taken greedily: each is shown only if it overlaps none already shown.
        label->item->setVisible(free);
        if (free)
            taken.append(box);
    }
}

void FrequencyResponseGraph::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    // Margins are in pixels while the scene stretches, so every resize needs a new transform.
    fitPlot();
}

void FrequencyResponseGraph::showEvent(QShowEvent *event)
{
    QGraphicsView::showEvent(event);
    // The style sheet reaches the viewport's palette when the graph is polished.
    applyColours();
    fitPlot();
}

void FrequencyResponseGraph::changeEvent(QEvent *event)
{
    QGraphicsView::changeEvent(event);
    // A style or palette change may change the background and so every colour. A font change only
    // resizes the labels, and with them the margins.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) {
        applyColours();
        fitPlot();
    } else if (event->type() == QEvent::FontChange) {
        fitPlot();
    }
}

bool FrequencyResponseGraph::curveYAt(const CurveSegmentsItem *segments, double x, double *y)
{
    for (const QLineF &segment : segments->segments()) {
        const double x1 = std::min(segment.x1(), segment.x2());
        const double x2 = std::max(segment.x1(), segment.x2());
        if (x < x1 || x > x2)
            continue;
        const double t = x2 > x1 ? (x - segment.x1()) / (segment.x2() - segment.x1()) : 0.0;
        *y = segment.y1() + t * (segment.y2() - segment.y1());
        return true;
    }
    return false;
}

QString FrequencyResponseGraph::readoutAt(const QPointF &scenePoint) const
{
    // The scene rectangle is the plot alone, so the margins give no readout.
    if (!m_scene->sceneRect().contains(scenePoint))
        return {};
    const double x = scenePoint.x();
    int nearest = -1;
    double nearestY = 0.0;
    double distance = std::numeric_limits<double>::infinity();
    // Picks the curve nearest the pointer in y at the pointer's x. On a tie the earlier curve
    // stays.
    for (int i = 0; i < curveCount(); ++i) {
        double y = 0.0;
        if (!curveYAt(m_curves[i].magnitude, x, &y))
            continue;
        if (std::abs(y - scenePoint.y()) < distance) {
            distance = std::abs(y - scenePoint.y());
            nearest = i;
            nearestY = y;
        }
    }
    if (nearest < 0)
        return {};
    QString level = QStringLiteral("%1 dB").arg(std::abs(nearestY), 0, 'f', 1);
    // The magnitude is formatted without sign and the minus is added only below -0.05, so -0.04
    // reads "0.0 dB" and not "−0.0 dB".
    if (nearestY < -0.05)
        level.prepend(minus);
    const QString name = m_curves[nearest].label;
    // For example, a curve named "Left" at x 3 reads "Left  1.00 kHz: −3.0 dB".
    return (name.isEmpty() ? QString() : name + QStringLiteral("  "))
        + frequencyText(std::pow(10.0, x)) + QStringLiteral(": ") + level;
}

QString FrequencyResponseGraph::frequencyText(double hz)
{
    // Decimals follow the size: 56.2 Hz, 250 Hz, 1.25 kHz, 12.5 kHz.
    if (hz < 1000.0)
        return QStringLiteral("%1 Hz").arg(hz, 0, 'f', hz < 100.0 ? 1 : 0);
    return QStringLiteral("%1 kHz").arg(hz / 1000.0, 0, 'f', hz < 10000.0 ? 2 : 1);
}

void FrequencyResponseGraph::setCurveDescription(int index, const QString &description)
{
    if (index >= 0 && index < curveCount())
        m_curves[index].description = description;
}

QString FrequencyResponseGraph::curveDescription(int index) const
{
    return index >= 0 && index < curveCount() ? m_curves[index].description : QString();
}

QList<double> FrequencyResponseGraph::crossingsAt3Db(int index) const
{
    QList<double> crossings;
    if (index < 0 || index >= curveCount())
        return crossings;
    constexpr double level = -3.0;
    for (const QLineF &segment : m_curves[index].magnitude->segments()) {
        const double a = segment.y1() - level;
        const double b = segment.y2() - level;
        // A point on the level counts as above it, so a curve touching it
        // between two segments crosses once.
        if ((a < 0.0) == (b < 0.0))
            continue;
        const double t = a == b ? 0.0 : a / (a - b);
        const double hz = std::pow(10.0, segment.x1() + t * (segment.x2() - segment.x1()));
        // Segments come in order of frequency, but the same point may close
        // one segment and open the next.
        if (crossings.isEmpty() || std::abs(hz / crossings.last() - 1.0) > 1e-6)
            crossings.append(hz);
    }
    std::sort(crossings.begin(), crossings.end());
    return crossings;
}

QString FrequencyResponseGraph::summaryText() const
{
    QStringList sentences;
    for (int i = 0; i < curveCount(); ++i) {
        const Curve &curve = m_curves[i];
        // Empty and hidden curves are left out. An unnamed curve is numbered from 1, as in "Curve
        // 2; −3 dB at 80.0 Hz, 12.0 kHz."
        if (curve.magnitude->segments().isEmpty() || !curve.magnitude->isVisible())
            continue;
        QString sentence =
            curve.label.isEmpty() ? QStringLiteral("Curve %1").arg(i + 1) : curve.label;
        if (!curve.description.isEmpty())
            sentence += QStringLiteral(": ") + curve.description;
        const QList<double> crossings = crossingsAt3Db(i);
        QStringList at;
        for (double hz : crossings)
            at << frequencyText(hz);
        if (at.isEmpty())
            sentence += QStringLiteral("; does not cross %1 dB").arg(minus + QStringLiteral("3"));
        else
            sentence += QStringLiteral("; %1 dB at %2")
                            .arg(minus + QStringLiteral("3"), at.join(QStringLiteral(", ")));
        sentences << sentence + QLatin1Char('.');
    }
    // "No curve." stands for a graph with nothing to describe.
    return sentences.isEmpty() ? QStringLiteral("No curve.") : sentences.join(QLatin1Char(' '));
}

QString FrequencyResponseGraph::readoutText() const
{
    // An empty string means no readout is showing.
    return m_readout->isVisible() ? m_readout->text() : QString();
}

void FrequencyResponseGraph::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragHandle >= 0) {
        const QPointF scene = mapToScene(event->pos());
        // During a drag the pointer becomes Hz and dB, and moveHandle emits handleMoved with them.
        // The handle itself moves only when setHandle is called back.
        moveHandle(m_dragHandle, std::pow(10.0, scene.x()), scene.y());
        m_readout->hide();
        event->accept();
        return;
    }
    QGraphicsView::mouseMoveEvent(event);
    if (handleAt(event->pos()) >= 0)
        viewport()->setCursor(Qt::OpenHandCursor);
    else
        viewport()->unsetCursor();
    const QString text = readoutAt(mapToScene(event->pos()));
    if (text.isEmpty()) {
        m_readout->hide();
        return;
    }
    m_readout->setText(text);
    m_readout->adjustSize();
    // Beside the pointer, kept inside the view.
    QPoint at = event->pos() + QPoint(14, 14);
    at.setX(std::min(at.x(), viewport()->width() - m_readout->width()));
    at.setY(std::min(at.y(), viewport()->height() - m_readout->height()));
    m_readout->move(at);
    m_readout->show();
}

void FrequencyResponseGraph::leaveEvent(QEvent *event)
{
    QGraphicsView::leaveEvent(event);
    m_readout->hide();
}

// The legend: one line per named curve that has points, in its colour, at
// the plot's top right.
void FrequencyResponseGraph::drawForeground(QPainter *painter, const QRectF &)
{
    // Handles are painted first, so the legend covers them where the two meet.
    drawHandles(painter);
    QList<int> entries;
    for (int i = 0; i < curveCount(); ++i) {
        if (!m_curves[i].label.isEmpty() && !m_curves[i].magnitude->segments().isEmpty())
            entries.append(i);
    }
    if (entries.isEmpty())
        return;
    painter->save();
    // Without the scene transform the painter works in viewport pixels.
    painter->resetTransform();
    painter->setFont(font());
    const QFontMetrics metrics(font());
    const int lineHeight = metrics.height();
    const int swatch = 18;
    const QRect area = plotRect();
    // Long channel labels give way ("…") before the legend covers the plot.
    const int widest = std::max(metrics.averageCharWidth() * 6, area.width() / 3);
    QStringList names;
    int textWidth = 0;
    for (int i : qAsConst(entries)) {
        names << metrics.elidedText(m_curves[i].label, Qt::ElideRight, widest);
        textWidth = std::max(textWidth, metrics.horizontalAdvance(names.last()));
    }
    // The box sits inside the plot's top right corner and is sized to the widest name plus the
    // swatch.
    const QRect box(area.right() - textWidth - swatch - 16, area.top() + 6, textWidth + swatch + 12,
                    lineHeight * entries.size() + 6);
    QColor fill = backgroundColour();
    // The fill is partly transparent, so the curves behind it stay faintly visible.
    fill.setAlpha(220);
    painter->setPen(QPen(labelColour(), 1));
    painter->setBrush(fill);
    painter->drawRect(box);
    int y = box.top() + 3;
    for (int n = 0; n < entries.size(); ++n) {
        const int i = entries.at(n);
        // The swatch uses the pen shown on the plot, not the pen as requested.
        QPen pen = m_curves[i].magnitude->pen();
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->drawLine(box.left() + 4, y + lineHeight / 2, box.left() + 4 + swatch,
                          y + lineHeight / 2);
        painter->setPen(labelColour());
        painter->drawText(QRect(box.left() + swatch + 8, y, textWidth, lineHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, names.at(n));
        y += lineHeight;
    }
    painter->restore();
}

int FrequencyResponseGraph::addHandle(const QString &name, const QColor &colour)
{
    Handle handle;
    handle.name = name;
    handle.colour = colour;
    m_handles.push_back(handle);
    // Once there are handles, the graph takes focus from Tab and clicks so the keyboard can move
    // them.
    setFocusPolicy(Qt::StrongFocus);
    return int(m_handles.size()) - 1;
}

void FrequencyResponseGraph::setHandleColour(int index, const QColor &colour)
{
    if (index < 0 || index >= handleCount())
        return;
    m_handles[std::size_t(index)].colour = colour;
    viewport()->update();
}

void FrequencyResponseGraph::setHandleLimits(int index, double minHz, double maxHz, double minDb,
                                             double maxDb)
{
    if (index < 0 || index >= handleCount())
        return;
    Handle &handle = m_handles[std::size_t(index)];
    // Limits given the wrong way round still form a range.
    handle.minHz = std::min(minHz, maxHz);
    handle.maxHz = std::max(minHz, maxHz);
    handle.minDb = std::min(minDb, maxDb);
    handle.maxDb = std::max(minDb, maxDb);
}

void FrequencyResponseGraph::setHandle(int index, double frequencyHz, double gainDb, bool visible,
                                       const QString &valueText)
{
    if (index < 0 || index >= handleCount())
        return;
    Handle &handle = m_handles[std::size_t(index)];
    handle.frequencyHz = qBound(handle.minHz, frequencyHz, handle.maxHz);
    handle.gainDb = qBound(handle.minDb, gainDb, handle.maxDb);
    handle.visible = visible;
    handle.valueText = valueText;
    // Hiding the current handle clears the choice. Hiding the dragged handle ends the drag without
    // emitting handleDragFinished.
    if (!visible && m_currentHandle == index)
        setCurrentHandle(-1);
    if (!visible && m_dragHandle == index)
        m_dragHandle = -1;
    viewport()->update();
    // Screen readers hear the new value only for the chosen handle while the graph has focus.
    if (m_currentHandle == index && hasFocus()) {
        QAccessibleValueChangeEvent changed(this, valueText);
        QAccessible::updateAccessibility(&changed);
    }
}

void FrequencyResponseGraph::setCurrentHandle(int index)
{
    // -1 means no handle. An unchanged index returns early, so currentHandleChanged is never sent
    // twice in a row.
    if (index < -1 || index >= handleCount() || index == m_currentHandle)
        return;
    m_currentHandle = index;
    viewport()->update();
    emit currentHandleChanged(index);
    if (index >= 0 && hasFocus() && QAccessible::isActive()) {
        // The handles follow the graph's child widgets among its children.
        QAccessibleInterface *graph = QAccessible::queryAccessibleInterface(this);
        QAccessibleEvent focus(this, QAccessible::Focus);
        // With no accessible interface, the handle's own index is used as the child.
        focus.setChild(graph ? graph->childCount() - handleCount() + index : index);
        QAccessible::updateAccessibility(&focus);
    }
}

QPoint FrequencyResponseGraph::handlePosition(int index) const
{
    if (index < 0 || index >= handleCount())
        return QPoint();
    const Handle &handle = m_handles[std::size_t(index)];
    // x is log10 of the frequency and y the gain, mapped to viewport pixels.
    return mapFromScene(QPointF(std::log10(handle.frequencyHz), handle.gainDb));
}

int FrequencyResponseGraph::handleAt(const QPoint &viewportPoint) const
{
    // The nearest within reach, the chosen one first when two overlap.
    int found = -1;
    int best = std::numeric_limits<int>::max();
    for (int i = 0; i < handleCount(); ++i) {
        if (!m_handles[std::size_t(i)].visible)
            continue;
        const QPoint offset = handlePosition(i) - viewportPoint;
        const int distance = offset.x() * offset.x() + offset.y() * offset.y();
        // Reach is compared squared: within handleRadius + 2 pixels of the centre.
        const int reach = (handleRadius + 2) * (handleRadius + 2);
        if (distance <= reach && (distance < best || (distance == best && i == m_currentHandle))) {
            best = distance;
            found = i;
        }
    }
    return found;
}

int FrequencyResponseGraph::nextVisibleHandle(int from, bool forward) const
{
    // From -1, forward starts at handle 0 and backward at the last handle. Running past either end
    // gives -1.
    for (int i = forward ? from + 1 : (from < 0 ? handleCount() - 1 : from - 1);
         i >= 0 && i < handleCount(); i += forward ? 1 : -1) {
        if (m_handles[std::size_t(i)].visible)
            return i;
    }
    return -1;
}

void FrequencyResponseGraph::moveHandle(int index, double frequencyHz, double gainDb)
{
    const Handle &handle = m_handles[std::size_t(index)];
    // Non-finite input is dropped. Anything else is clamped to the handle's limits before it is
    // sent.
    if (!std::isfinite(frequencyHz) || !std::isfinite(gainDb))
        return;
    emit handleMoved(index, qBound(handle.minHz, frequencyHz, handle.maxHz),
                     qBound(handle.minDb, gainDb, handle.maxDb));
}

void FrequencyResponseGraph::mousePressEvent(QMouseEvent *event)
{
    // Only a left press on a handle starts a drag; anything else goes to the view.
    const int index = event->button() == Qt::LeftButton ? handleAt(event->pos()) : -1;
    if (index < 0) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    setCurrentHandle(index);
    m_dragHandle = index;
    // Escape needs these to put the handle back.
    m_dragStartHz = m_handles[std::size_t(index)].frequencyHz;
    m_dragStartDb = m_handles[std::size_t(index)].gainDb;
    viewport()->setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void FrequencyResponseGraph::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragHandle < 0 || event->button() != Qt::LeftButton) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    const int index = m_dragHandle;
    m_dragHandle = -1;
    viewport()->setCursor(Qt::OpenHandCursor);
    event->accept();
    emit handleDragFinished(index);
}

void FrequencyResponseGraph::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int index = handleAt(event->pos());
    if (index < 0) {
        QGraphicsView::mouseDoubleClickEvent(event);
        return;
    }
    // A double click ends any drag the first press began.
    m_dragHandle = -1;
    event->accept();
    emit handleActivated(index);
}

void FrequencyResponseGraph::wheelEvent(QWheelEvent *event)
{
    // Without the focus the wheel scrolls what the graph sits in, and never
    // changes a band by passing over it.
    const int index = hasFocus() ? handleAt(event->position().toPoint()) : -1;
    // One notch is 120. Smaller high-resolution deltas such as 60 divide to 0 and are ignored.
    const int notches = event->angleDelta().y() / 120;
    if (index < 0 || notches == 0) {
        event->ignore();
        return;
    }
    setCurrentHandle(index);
    event->accept();
    emit handleTurned(index, notches);
}

void FrequencyResponseGraph::keyPressEvent(QKeyEvent *event)
{
    if (m_dragHandle >= 0 && event->key() == Qt::Key_Escape) {
        // Escape puts the handle back where the drag started.
        const int index = m_dragHandle;
        m_dragHandle = -1;
        emit handleMoved(index, m_dragStartHz, m_dragStartDb);
        emit handleDragFinished(index);
        event->accept();
        return;
    }
    const int index = m_currentHandle;
    if (index < 0 || !m_handles[std::size_t(index)].visible) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    const Handle &handle = m_handles[std::size_t(index)];
    const bool fine = event->modifiers() & Qt::ShiftModifier;
    // Shift chooses the fine steps. A step of 1 octave would take 1000 Hz to 2000 Hz with Right.
    const double octaves = fine ? fineOctaveStep : octaveStep;
    const double db = fine ? fineDbStep : dbStep;
    switch (event->key()) {
    case Qt::Key_Left:
        moveHandle(index, handle.frequencyHz * std::pow(2.0, -octaves), handle.gainDb);
        break;
    case Qt::Key_Right:
        moveHandle(index, handle.frequencyHz * std::pow(2.0, octaves), handle.gainDb);
        break;
    case Qt::Key_Up:
        moveHandle(index, handle.frequencyHz, handle.gainDb + db);
        break;
    case Qt::Key_Down:
        moveHandle(index, handle.frequencyHz, handle.gainDb - db);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit handleActivated(index);
        break;
    default:
        QGraphicsView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void FrequencyResponseGraph::focusInEvent(QFocusEvent *event)
{
    QGraphicsView::focusInEvent(event);
    // Tab into the graph chooses the first visible handle, and Backtab the last.
    if (event->reason() == Qt::TabFocusReason)
        setCurrentHandle(nextVisibleHandle(-1, true));
    else if (event->reason() == Qt::BacktabFocusReason)
        setCurrentHandle(nextVisibleHandle(-1, false));
    viewport()->update();
}

void FrequencyResponseGraph::focusOutEvent(QFocusEvent *event)
{
    QGraphicsView::focusOutEvent(event);
    // Losing focus ends a drag where it stands, without putting the handle back.
    if (m_dragHandle >= 0) {
        const int index = m_dragHandle;
        m_dragHandle = -1;
        emit handleDragFinished(index);
    }
    viewport()->update();
}

bool FrequencyResponseGraph::focusNextPrevChild(bool next)
{
    // Tab goes from handle to handle, and on past the last one.
    if (hasFocus()) {
        // Returning true keeps the focus while Tab moves among handles. Past the last one the
        // choice is cleared and Qt moves the focus on.
        const int following = nextVisibleHandle(m_currentHandle, next);
        if (following >= 0) {
            setCurrentHandle(following);
            return true;
        }
        setCurrentHandle(-1);
    }
    return QGraphicsView::focusNextPrevChild(next);
}

void FrequencyResponseGraph::drawHandles(QPainter *painter) const
{
    painter->save();
    painter->resetTransform();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect area = plotRect();
    const QFontMetrics metrics(font());
    painter->setFont(font());
    for (int i = 0; i < handleCount(); ++i) {
        const Handle &handle = m_handles[std::size_t(i)];
        if (!handle.visible)
            continue;
        const QPoint at = handlePosition(i);
        // Handles more than a radius outside the plot are not drawn.
        if (!area.adjusted(-handleRadius, -handleRadius, handleRadius, handleRadius).contains(at))
            continue;
        const bool chosen = i == m_currentHandle;
        // The fill is the handle colour, adjusted for contrast as a curve pen is.
        QColor fill = penOnBackground(QPen(handle.colour)).color();
        painter->setPen(QPen(labelColour(), chosen ? 2.5 : 1.5));
        painter->setBrush(fill);
        painter->drawEllipse(QPointF(at), handleRadius, handleRadius);
        if (chosen && hasFocus()) {
            // The keyboard's place: a ring around the chosen handle.
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(labelColour(), 1.0, Qt::DotLine));
            painter->drawEllipse(QPointF(at), handleRadius + 4, handleRadius + 4);
        }
        if (chosen) {
            const QString text = handle.name;
            // The chosen handle's name is drawn just above and right of it.
            const QRect box(at.x() + handleRadius + 4, at.y() - metrics.height() - 2,
                            metrics.horizontalAdvance(text) + 4, metrics.height());
            painter->setPen(labelColour());
            painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
        }
    }
    painter->restore();
}

/*
 * Qt Test suite for FrequencyResponseGraph, checked mostly through the items it puts in its scene
 * rather than through pixels. The helpers in the anonymous namespace pull line and text items out
 * of that scene, and a contrast formula is written out independently of the graph. Each test
 * builds its own graph, usually calls setupAxes first, then adds curves and points to the current
 * curve with addPoint. The graph is then inspected through segments, labels, the phase overlay,
 * the view transform, readouts and pens. Slots ending in _data supply rows to the test of the same
 * name.
 */
#include "editors/curvepalette.h"
#include "editors/curvesegmentsitem.h"
#include "editors/frequencyresponsegraph.h"

#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// Overload so that tests read magnitude and phase segments the same way they read group children:
// as the item's own list of lines.
QVector<QLineF> linesOf(const CurveSegmentsItem *item)
{
    return item->segments();
}

// Takes only the direct children of the group that are line items. qgraphicsitem_cast yields null
// for the phase overlay's text children, so the degree labels are skipped.
QList<QGraphicsLineItem *> linesOf(const QGraphicsItemGroup *group)
{
    QList<QGraphicsLineItem *> lines;
    for (QGraphicsItem *item : group->childItems()) {
        if (auto *line = qgraphicsitem_cast<QGraphicsLineItem *>(item))
            lines.append(line);
    }
    return lines;
}

// Collects every text item in stacking order, dropping those whose direct parent is excludeParent.
// Passed the phase overlay, this leaves only the dB and frequency labels. The expected lists in
// the tests rely on that stacking order.
QStringList labelTexts(const QGraphicsScene *scene, const QGraphicsItem *excludeParent)
{
    QStringList texts;
    for (QGraphicsItem *item : scene->items(Qt::AscendingOrder)) {
        auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item);
        if (text && text->parentItem() != excludeParent)
            texts.append(text->toPlainText());
    }
    return texts;
}

// Grid lines are the only lines at z -2.
QList<QGraphicsLineItem *> gridLines(const QGraphicsScene *scene, bool vertical)
{
    QList<QGraphicsLineItem *> lines;
    for (QGraphicsItem *item : scene->items(Qt::AscendingOrder)) {
        auto *line = qgraphicsitem_cast<QGraphicsLineItem *>(item);
        // A line counts as vertical only when its dx is exactly zero. The exact z comparison works
        // because z is assigned, not computed.
        if (line && line->zValue() == -2.0 && (line->line().dx() == 0.0) == vertical)
            lines.append(line);
    }
    return lines;
}

// Contrast ratio from the guidelines' relative luminance, written out here so
// that the graph's own arithmetic is not checked against itself.
double wcagContrast(const QColor &a, const QColor &b)
{
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) {
            // Linearises one 0..1 sRGB channel: a straight division below the threshold, a 2.4
            // power curve above it.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF())
            + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Ratio runs from 1 (equal colours) to 21: white against black gives (1.0 + 0.05) / (0.0 +
    // 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Width 3 and cosmetic like the graph's default pen, so the width stays 3 pixels however the view
// scales the scene.
QPen pen(const QColor &color)
{
    QPen p(color, 3);
    p.setCosmetic(true);
    return p;
}

} // namespace

class TestResponseGraph : public QObject
{
    Q_OBJECT

private slots:
    void startsWithOneBlueCurve()
    {
        FrequencyResponseGraph graph;
        QCOMPARE(graph.curveCount(), 1);
        QCOMPARE(graph.currentCurve(), 0);
        QCOMPARE(graph.curvePen(0).color(), QColor(Qt::blue));
        QCOMPARE(graph.curvePen(0).width(), 3);
        QVERIFY(graph.curvePen(0).isCosmetic());
        QVERIFY(graph.renderHints() & QPainter::Antialiasing);
        QCOMPARE(graph.alignment(), Qt::AlignLeft | Qt::AlignTop);
        QVERIFY(!graph.phaseOverlay()->isVisible());
        // The scene's QObject parent is the graph, so the scene is deleted with it.
        QVERIFY(graph.scene()->parent() == &graph);
    }

    void axes_data()
    {
        // A true minus sign, U+2212, which the dB labels use instead of a hyphen.
        const QString m = QStringLiteral("\u2212");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("dbLabels");
        // The top and bottom lines are labelled too.
        QTest::newRow("crossover")
            << -30 << 3 << 3 << QStringList {m + "30 dB", m + "27 dB", m + "24 dB", m + "21 dB",
                                             m + "18 dB", m + "15 dB", m + "12 dB", m + "9 dB",
                                             m + "6 dB",  m + "3 dB",  "0 dB",      "3 dB"};
        // From -20 to 20 in steps of 5 gives nine labels, 0 dB among them.
        QTest::newRow("equaliser")
            << -20 << 20 << 5
            << QStringList {m + "20 dB", m + "15 dB", m + "10 dB", m + "5 dB", "0 dB",
                            "5 dB",      "10 dB",     "15 dB",     "20 dB"};
    }
    void axes()
    {
        QFETCH(int, bottom);
        QFETCH(int, top);
        QFETCH(int, step);
        QFETCH(QStringList, dbLabels);
        FrequencyResponseGraph graph;
        graph.setupAxes(bottom, top, step);
        // Height of the plot in dB: 33 for the crossover row, 40 for the equaliser row.
        const int h = top - bottom;

        // The x axis is log10 of frequency. It starts at 1.0 (10 Hz) and is 3.4771212547196617
        // wide, ending at 4.4771…, which is log10(30000). The y axis spans bottom to top in dB.
        QCOMPARE(graph.scene()->sceneRect(), QRectF(1.0, bottom, 3.4771212547196617, h));
        QCOMPARE(graph.bottom(), double(bottom));
        // A full 360 degrees of phase spans the whole height: 33 / 360 ≈ 0.0917 scene units per
        // degree for the crossover row.
        QCOMPARE(graph.phaseScale(), h / 360.0);

        // The plot starts at 10 Hz: nothing is labelled left of it.
        const QStringList frequencyLabels {"10 Hz", "50 Hz", "100 Hz", "500 Hz",
                                           "1 kHz", "5 kHz", "10 kHz", "20 kHz"};
        QCOMPARE(labelTexts(graph.scene(), graph.phaseOverlay()), dbLabels + frequencyLabels);

        // Inside the plot only: no line reaches a label in the margins.
        const QList<QGraphicsLineItem *> horizontal = gridLines(graph.scene(), false);
        // One line per step strictly between bottom and top. For -30..3 by 3 that is the 12 labels
        // minus 2 = 10 lines, at -27, -24, … 0.
        QCOMPARE(horizontal.size(), dbLabels.size() - 2);
        for (int i = 0; i < horizontal.size(); ++i)
            QCOMPARE(
                horizontal[i]->line(),
                QLineF(1.0, bottom + (i + 1) * step, 4.477121254719662, bottom + (i + 1) * step));

        // 20..90, 100..900, 1000..9000, 10000 and 20000 Hz.
        const QList<QGraphicsLineItem *> vertical = gridLines(graph.scene(), true);
        // 8 lines for 20..90 Hz, 9 for 100..900, 9 for 1000..9000, plus 10000 and 20000: 28 in
        // all.
        QCOMPARE(vertical.size(), 28);
        // The x positions are logarithms, so they are compared within a tolerance rather than
        // exactly.
        QVERIFY(std::abs(vertical.first()->line().x1() - std::log10(20.0)) < 1e-12);
        QVERIFY(std::abs(vertical.last()->line().x1() - std::log10(20000.0)) < 1e-12);
        for (QGraphicsLineItem *line : vertical) {
            QCOMPARE(line->line().y1(), double(bottom));
            QCOMPARE(line->line().y2(), double(top));
            // Cosmetic pens keep grid lines one pixel width however far the plot is stretched.
            QVERIFY(line->pen().isCosmetic());
        }

        for (QGraphicsTextItem *text : graph.axisLabels()) {
            // Labels ignore the view transform, so the y flip and the scaling of the scene leave
            // the text upright and unscaled.
            QVERIFY(text->flags() & QGraphicsItem::ItemIgnoresTransformations);
            QCOMPARE(text->defaultTextColor(), graph.labelColour());
        }
    }

    // A step that does not advance would never reach the top: no horizontal
    // lines, only the top and bottom labelled.
    void axesWithoutStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -3;
    }
    void axesWithoutStep()
    {
        QFETCH(int, step);
        FrequencyResponseGraph graph;
        // The vertical lines and the scene rect do not depend on the step. Only the horizontal
        // lines vanish, and the labels start with bottom then top.
        graph.setupAxes(-30, 3, step);
        QVERIFY(gridLines(graph.scene(), false).isEmpty());
        QCOMPARE(gridLines(graph.scene(), true).size(), 28);
        QCOMPARE(graph.scene()->sceneRect(), QRectF(1.0, -30.0, 3.4771212547196617, 33.0));
        QCOMPARE(labelTexts(graph.scene(), graph.phaseOverlay()).mid(0, 2),
                 (QStringList {QStringLiteral("\u221230 dB"), "3 dB"}));
    }

    void phaseOverlay()
    {
        FrequencyResponseGraph graph;
        graph.setupAxes(-30, 3, 3);
        const QList<QGraphicsLineItem *> lines = linesOf(graph.phaseOverlay());
        QCOMPARE(lines.size(), 3);
        // The three quarter heights of -30..3 are -5.25 (+90°), -13.5 (0°) and -21.75 (-90°),
        // listed from the top down.
        const double levels[3] = {-30 + 0.75 * 33, -30 + 0.5 * 33, -30 + 0.25 * 33};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(lines[i]->line(), QLineF(1.0, levels[i], 4.477121254719662, levels[i]));
            QCOMPARE(lines[i]->pen().style(), Qt::DashLine);
        }
        // Its own axis, in degrees, so that it is not read as dB.
        const QStringList degrees {"+180\u00b0", "+90\u00b0", "0\u00b0", "\u221290\u00b0",
                                   "\u2212180\u00b0"};
        for (int i = 0; i < degrees.size(); ++i) {
            // The degree labels run from +180 at the top to -180 at the bottom. Their parent is
            // the overlay, so they show and hide with it.
            QCOMPARE(graph.phaseLabel(i)->toPlainText(), degrees[i]);
            QCOMPARE(graph.phaseLabel(i)->parentItem(), graph.phaseOverlay());
        }
        // setupAxes alone leaves the overlay hidden. Only points that carry phase show it.
        QVERIFY(!graph.phaseOverlay()->isVisible());
    }

    void selectCurve_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("selected");
        // Every row first selects curve 1. An index outside 0..2, e.g. -1 or 3, does not keep 1
        // but falls back to curve 0.
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("last") << 2 << 2;
        QTest::newRow("negative") << -1 << 0;
        QTest::newRow("past the end") << 3 << 0;
        QTest::newRow("far past the end") << 1000 << 0;
    }
    void selectCurve()
    {
        QFETCH(int, index);
        QFETCH(int, selected);
        FrequencyResponseGraph graph;
        graph.addCurve(pen(Qt::red));
        graph.addCurve(pen(Qt::green));
        graph.selectCurve(1);
        graph.selectCurve(index);
        QCOMPARE(graph.currentCurve(), selected);
    }

    void penOfTheCurrentCurve()
    {
        FrequencyResponseGraph graph;
        // addCurve appends a second curve with the given pen, without selecting it, since curve 0
        // is then chosen explicitly.
        graph.addCurve(pen(Qt::red));
        QCOMPARE(graph.curveCount(), 2);
        QCOMPARE(graph.curvePen(1).color(), QColor(Qt::red));
        graph.selectCurve(0);
        // setCurrentPen changes only the selected curve: curve 1 keeps its red.
        graph.setCurrentPen(pen(QColor(209, 78, 75)));
        QCOMPARE(graph.curvePen(0).color(), QColor(209, 78, 75));
        QCOMPARE(graph.curvePen(1).color(), QColor(Qt::red));
        graph.selectCurve(1);
        // addPoint takes log10 frequency, dB, phase in degrees and whether the phase is valid. It
        // draws only into the selected curve.
        graph.addPoint(1.0, 0.0, 0.0, false);
        graph.addPoint(2.0, -3.0, 0.0, false);
        QCOMPARE(graph.magnitudeSegments(1)->pen().color(), QColor(Qt::red));
        QVERIFY(linesOf(graph.magnitudeSegments(0)).isEmpty());
    }

    void magnitudeJoinsConsecutivePoints()
    {
        FrequencyResponseGraph graph;
        graph.setupAxes(-30, 3, 3);
        graph.addPoint(1.0, -1.0, 0.0, false);
        // A segment needs two points, so n points on one curve give n - 1 magnitude lines.
        QVERIFY(linesOf(graph.magnitudeSegments(0)).isEmpty()); // the first point draws no line
        graph.addPoint(1.5, -2.0, 0.0, false);
        graph.addPoint(2.0, -6.0, 0.0, false);
        const QVector<QLineF> lines = linesOf(graph.magnitudeSegments(0));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QLineF(1.0, -1.0, 1.5, -2.0));
        QCOMPARE(lines[1], QLineF(1.5, -2.0, 2.0, -6.0));
        QCOMPARE(graph.magnitudeSegments(0)->pen(), graph.curvePen(0));
        // Points added with the phase flag false draw no phase at all.
        QVERIFY(linesOf(graph.phaseSegments(0)).isEmpty());
    }

    void phasePlacement_data()
    {
        QTest::addColumn<double>("phase");
        QTest::addColumn<double>("y");
        // bottom -30, height 33
        QTest::newRow("0") << 0.0 << -30 + 0.5 * 33;
        QTest::newRow("+90") << 90.0 << -30 + 0.75 * 33;
        QTest::newRow("-90") << -90.0 << -30 + 0.25 * 33;
        QTest::newRow("+180 at the top") << 180.0 << 3.0;
        // +180 and -180 both map to the top, 3.0, so -180 is treated as a full turn up rather than
        // the bottom.
        QTest::newRow("-180 at the top") << -180.0 << 3.0;
        QTest::newRow("-179 near the bottom") << -179.0 << -30 + 33.0 / 360;
        // Phases above +180 are not wrapped. +200 sits 380 degrees up from the bottom, ≈ 4.83,
        // above the top at 3.
        QTest::newRow("+200 above the top") << 200.0 << -30 + 380 * 33.0 / 360;
        QTest::newRow("+500 above the top") << 500.0 << -30 + 680 * 33.0 / 360;
        // Phases below -180 gain a full turn: -200 becomes +160, 340 degrees up, ≈ 1.17.
        QTest::newRow("-200 wraps") << -200.0 << -30 + 340 * 33.0 / 360;
    }
    void phasePlacement()
    {
        QFETCH(double, phase);
        QFETCH(double, y);
        // A static function, so placement can be checked without building a graph. It takes the
        // bottom and the scale that setupAxes derives.
        const double placed = FrequencyResponseGraph::phaseToSceneY(phase, -30.0, 33 / 360.0);
        // The message prints all 17 significant digits so that a near miss is visible.
        QVERIFY2(std::abs(placed - y) < 1e-12, qPrintable(QString::number(placed, 'g', 17)));
    }

    // One phase segment for every three points, in the curve's pen.
    void phaseSegments()
    {
        FrequencyResponseGraph graph;
        graph.setupAxes(-30, 3, 3);
        for (int i = 0; i < 7; ++i)
            graph.addPoint(1.0 + i * 0.1, -i, -90.0 + 10 * i, true);
        const QVector<QLineF> lines = linesOf(graph.phaseSegments(0));
        // Seven points give the pairs (0,1) and (3,4). Points 2 and 5 are skipped, and point 6 is
        // left waiting for a partner.
        QCOMPARE(lines.size(), 2);
        // Expected y values come from the same mapping the graph uses, so this test checks which
        // points are joined, not where they sit.
        const auto py = [&](double phase) {
            return FrequencyResponseGraph::phaseToSceneY(phase, graph.bottom(), graph.phaseScale());
        };
        QCOMPARE(lines[0], QLineF(1.0, py(-90.0), 1.1, py(-80.0)));
        QCOMPARE(lines[1], QLineF(1.3, py(-60.0), 1.4, py(-50.0)));
        QCOMPARE(graph.phaseSegments(0)->pen(), graph.curvePen(0));
        // Points with phase make the overlay visible.
        QVERIFY(graph.phaseOverlay()->isVisible());
    }

    void phaseAboveHalfTurnIsDrawnAboveThePlot()
    {
        FrequencyResponseGraph graph;
        graph.setupAxes(-30, 3, 3);
        graph.addPoint(3.0, -10.0, 200.0, true);
        graph.addPoint(3.1, -11.0, 200.0, true);
        const QVector<QLineF> lines = linesOf(graph.phaseSegments(0));
        QCOMPARE(lines.size(), 1);
        // 200 degrees maps to ≈ 4.83, above the plot's top at 3, rather than being wrapped back
        // into it.
        QVERIFY(lines[0].y1() > 3.0);
        QVERIFY(lines[0].y2() > 3.0);
    }

    // Crossing -180 degrees wraps to the top of the plot; no line is drawn across it.
    void phaseWrapDrawsNoLine_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("drawn");
        // -190 wraps to +170, so the two points sit at opposite ends of the plot and joining them
        // would draw a line across it.
        QTest::newRow("across -180") << -170.0 << -190.0 << false;
        QTest::newRow("back across -180") << -190.0 << -170.0 << false;
        // Above +180 nothing wraps, so 170 → 190 is an ordinary short segment.
        QTest::newRow("across +180 stays continuous") << 170.0 << 190.0 << true;
        // A 160 degree drop is large but real, and it is drawn.
        QTest::newRow("steep but real") << 60.0 << -100.0 << true;
    }
    void phaseWrapDrawsNoLine()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(bool, drawn);
        FrequencyResponseGraph graph;
        graph.setupAxes(-30, 3, 3);
        graph.addPoint(2.0, 0.0, from, true);
        graph.addPoint(2.1, 0.0, to, true);
        QCOMPARE(linesOf(graph.phaseSegments(0)).size(), drawn ? 1 : 0);
    }

    // The first point of a redrawn curve decides whether the overlay shows.
    void overlayFollowsFirstPoint_data()
    {
        QTest::addColumn<bool>("firstHasPhase");
        QTest::addColumn<bool>("laterHasPhase");
        QTest::addColumn<bool>("visible");
        QTest::newRow("phase") << true << true << true;
        QTest::newRow("no phase") << false << false << false;
        QTest::newRow("only later points with phase") << false << true << false;
        QTest::newRow("only first point with phase") << true << false << true;
    }
    void overlayFollowsFirstPoint()
    {
        QFETCH(bool, firstHasPhase);
        QFETCH(bool, laterHasPhase);
        QFETCH(bool, visible);
        // Runs once with the overlay hidden and once with it shown before clearCurve. This proves
        // that clearing resets the overlay state and the new first point alone decides.
        for (bool startVisible : {false, true}) {
            FrequencyResponseGraph graph;
            graph.setupAxes(-30, 3, 3);
            graph.addPoint(1.0, 0.0, 0.0, startVisible);
            graph.clearCurve();
            graph.addPoint(1.0, 0.0, 10.0, firstHasPhase);
            graph.addPoint(1.1, 0.0, 10.0, laterHasPhase);
            graph.addPoint(1.2, 0.0, 10.0, laterHasPhase);
            QCOMPARE(graph.phaseOverlay()->isVisible(), visible);
        }
    }

    void clearStartsTheCurveAfresh()
    {
        FrequencyResponseGraph graph;
        graph.setupAxes(-30, 3, 3);
        // The count taken after setupAxes is the baseline: clearing must leave no leftover items
        // in the scene.
        const int itemsBefore = graph.scene()->items().size();
        graph.addPoint(1.0, 0.0, 0.0, true);
        graph.addPoint(1.1, -1.0, 0.0, true);
        graph.addPoint(1.2, -2.0, 0.0, true);
        graph.addPoint(1.3, -3.0, 0.0, true); // phase anchor pending
        graph.clearCurve();
        QCOMPARE(graph.scene()->items().size(), itemsBefore);
        QVERIFY(linesOf(graph.magnitudeSegments(0)).isEmpty());
        QVERIFY(linesOf(graph.phaseSegments(0)).isEmpty());

        // No line from the old last point, and the phase pattern restarts at the new point.
        graph.addPoint(2.0, -5.0, 45.0, true);
        // The first point after clearing has no predecessor, so the magnitude line starts at (2.0,
        // -5.0) and not at the old (1.3, -3.0).
        graph.addPoint(2.1, -6.0, 45.0, true);
        QCOMPARE(linesOf(graph.magnitudeSegments(0)).size(), 1);
        QCOMPARE(linesOf(graph.magnitudeSegments(0)).first().p1(), QPointF(2.0, -5.0));
        const QVector<QLineF> phase = linesOf(graph.phaseSegments(0));
        QCOMPARE(phase.size(), 1);
        // The pending phase anchor from 1.3 was dropped: the new pair starts at 2.0.
        QCOMPARE(phase.first().x1(), 2.0);
    }

    void clearTouchesOnlyTheCurrentCurve()
    {
        FrequencyResponseGraph graph;
        graph.addCurve(pen(Qt::red));
        for (int c : {0, 1}) {
            graph.selectCurve(c);
            graph.addPoint(1.0, 0.0, 0.0, false);
            graph.addPoint(2.0, 1.0, 0.0, false);
        }
        graph.selectCurve(0);
        // Clearing curve 0 leaves curve 1's single segment in place.
        graph.clearCurve();
        QVERIFY(linesOf(graph.magnitudeSegments(0)).isEmpty());
        QCOMPARE(linesOf(graph.magnitudeSegments(1)).size(), 1);
    }

    // A new pen also recolours what the curve already shows.
    void penChangeRecoloursTheCurve()
    {
        FrequencyResponseGraph graph;
        graph.addPoint(1.0, 0.0, 0.0, true);
        graph.addPoint(2.0, 1.0, 0.0, true);
        graph.setCurrentPen(pen(Qt::darkGreen));
        QCOMPARE(graph.magnitudeSegments(0)->pen().color(), QColor(Qt::darkGreen));
        QCOMPARE(graph.phaseSegments(0)->pen().color(), QColor(Qt::darkGreen));
        // Recolouring keeps the existing segment rather than discarding it.
        QCOMPARE(graph.magnitudeSegments(0)->segments().size(), 1);
    }

    // A flat curve (every band at 0 dB) still has an extent the scene can find and paint.
    void flatCurveIsFoundInTheScene()
    {
        FrequencyResponseGraph graph;
        graph.setupAxes(-20, 20, 5);
        for (int i = 0; i < 10; ++i)
            graph.addPoint(1.0 + 0.3 * i, 0.0, 0.0, false);
        // The query rectangle straddles 0 dB, so it should meet the flat line at x 2.0..2.5.
        const QList<QGraphicsItem *> found = graph.scene()->items(QRectF(2.0, -1.0, 0.5, 2.0));
        // magnitudeSegments returns a const pointer. QList<QGraphicsItem *>::contains needs the
        // non-const pointer type, hence the const_cast.
        QVERIFY(found.contains(const_cast<CurveSegmentsItem *>(graph.magnitudeSegments(0))));
        // A rectangle 5 dB above must not find the curve, so the item does not simply claim an
        // oversized extent.
        const QList<QGraphicsItem *> away = graph.scene()->items(QRectF(2.0, 5.0, 0.5, 2.0));
        QVERIFY(!away.contains(const_cast<CurveSegmentsItem *>(graph.magnitudeSegments(0))));
    }

    // An exact zero of a filter gives minus infinity dB: it leaves a gap, not a wild line.
    void nonFinitePointsLeaveAGap()
    {
        FrequencyResponseGraph graph;
        graph.setupAxes(-30, 3, 3);
        graph.addPoint(1.0, -1.0, 0.0, false);
        graph.addPoint(1.1, -std::numeric_limits<double>::infinity(), 0.0, false);
        graph.addPoint(1.2, std::nan(""), 0.0, false);
        graph.addPoint(1.3, -2.0, 0.0, false);
        graph.addPoint(1.4, -3.0, 0.0, false);
        const QVector<QLineF> lines = linesOf(graph.magnitudeSegments(0));
        // Both the -inf and the NaN point break the curve. No line joins 1.0 to 1.3, and only the
        // finite pair 1.3 → 1.4 is drawn.
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first(), QLineF(1.3, -2.0, 1.4, -3.0));
    }

    // Magnitude and phase beyond the axes are cut at the plot's edge: nothing
    // of a curve reaches the labels around it.
    void curvesStayInsideThePlot_data()
    {
        QTest::addColumn<bool>("phase");
        QTest::newRow("magnitude") << false;
        QTest::newRow("phase") << true;
    }
    void curvesStayInsideThePlot()
    {
        QFETCH(bool, phase);
        FrequencyResponseGraph graph;
        // A fixed white background. Red against white has a contrast of 1.05 / 0.2626 ≈ 4.0, above
        // 3, so the red pen is drawn unchanged and the pixel test below can find it.
        graph.setStyleSheet(QStringLiteral(".FrequencyResponseGraph{background-color:white;}"));
        graph.setupAxes(-30, 3, 3);
        graph.setCurrentPen(pen(Qt::red));
        // In the plot, then up far above its top and down far below its
        // bottom; the phase up to 300 degrees (above +180 is above the top).
        for (int i = 0; i <= 330; ++i) {
            const double x = 1.1 + 0.01 * i;
            // rise climbs from 0 at x 2.0 to 60 at x 2.6. fall climbs from 0 at x 3.2 to 40 at x
            // 3.6.
            const double rise = std::clamp((x - 2.0) * 100.0, 0.0, 60.0); // 0..60 steps
            const double fall = std::clamp((x - 3.2) * 100.0, 0.0, 40.0);
            // dB peaks at -10 + 60 = 50, far above the top at 3, then drops to -10 + 60 - 120 =
            // -70, far below the bottom at -30.
            const double dB = -10.0 + rise - 3.0 * fall;
            const double degrees = 5.0 * rise;
            // In the phase row the magnitude is fixed at -40, below the plot, so any red comes
            // from the phase curve, which reaches 300 degrees.
            graph.addPoint(x, phase ? -40.0 : dB, degrees, phase);
        }
        graph.resize(800, 300);
        graph.show();
        QVERIFY(QTest::qWaitForWindowExposed(&graph));
        const QImage image =
            graph.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // Widened by 2 pixels to allow for the 3 pixel pen and antialiasing at the plot's edge.
        const QRect plot = graph.plotRect().adjusted(-2, -2, 2, 2);
        const auto red = [](QColor c) {
            return c.red() > 180 && c.green() < 90 && c.blue() < 90;
        };
        int inside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (!red(image.pixelColor(x, y)))
                    continue;
                QVERIFY2(plot.contains(x, y), qPrintable(QString("red at %1,%2").arg(x).arg(y)));
                ++inside;
            }
        // Requiring some red pixels stops the test passing when nothing was drawn at all.
        QVERIFY(inside > 100);
    }

    void resizeFitsAndFlips_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("crossover") << QSize(800, 240);
        QTest::newRow("equaliser") << QSize(1200, 500);
        QTest::newRow("narrow") << QSize(360, 600);
    }
    void resizeFitsAndFlips()
    {
        QFETCH(QSize, size);
        FrequencyResponseGraph graph;
        graph.setupAxes(-30, 3, 3);
        graph.resize(size);
        graph.show();
        QVERIFY(QTest::qWaitForWindowExposed(&graph));
        // The second resize must keep the fit and the y flip that the first one set up.
        graph.resize(size + QSize(10, 10)); // a second resize must not flip back
        QCoreApplication::processEvents();

        // A negative vertical scale puts higher dB higher on screen.
        QVERIFY(graph.transform().m22() < 0.0);
        const QRect viewport = graph.viewport()->rect();
        // The plot's corners in scene terms: 10 Hz at 3 dB top left, 30 kHz at -30 dB bottom
        // right.
        const QPoint topLeft = graph.mapFromScene(QPointF(1.0, 3.0));
        const QPoint bottomRight = graph.mapFromScene(QPointF(4.4771212547196617, -30.0));
        QVERIFY2(viewport.adjusted(-1, -1, 1, 1).contains(topLeft),
                 qPrintable(QString("%1,%2").arg(topLeft.x()).arg(topLeft.y())));
        QVERIFY(viewport.adjusted(-1, -1, 1, 1).contains(bottomRight));
        // The plot fills the view but for the margins that hold the labels.
        const QRect plot = graph.plotRect();
        QVERIFY((topLeft - plot.topLeft()).manhattanLength() <= 2);
        QVERIFY((bottomRight - plot.bottomRight()).manhattanLength() <= 2);
        // The margins for labels may take at most half the width and three tenths of the height.
        QVERIFY(plot.width() > viewport.width() / 2);
        QVERIFY(plot.height() > viewport.height() * 7 / 10);

        // Every label whole inside the view, none on the plot: dB on the
        // left, frequencies above, degrees on the right.
        QList<QRect> shown;
        for (QGraphicsTextItem *label : graph.axisLabels()) {
            // Degree labels are hidden with the overlay, since a child of a hidden item reports
            // itself hidden, so they are skipped here.
            if (!label->isVisible())
                continue;
            const QPoint at = graph.mapFromScene(label->scenePos());
            // The labels ignore transformations, so their bounding rect is already in pixels and
            // is placed at the mapped scene position.
            const QRect box(at, label->boundingRect().size().toSize());
            QVERIFY2(
                viewport.contains(box),
                qPrintable(label->toPlainText() + QString(" at %1,%2").arg(at.x()).arg(at.y())));
            // Shrunk by one pixel so that a label may touch the plot's edge but not overlap it.
            QVERIFY2(!box.adjusted(1, 1, -1, -1).intersects(plot),
                     qPrintable(label->toPlainText()));
        }
        // Degrees at the quarter lines: +90 a quarter of the plot down.
        const QPoint plus90 = graph.mapFromScene(graph.phaseLabel(1)->scenePos());
        // phaseLabel(1) is +90°. Its vertical centre should sit a quarter of the plot below the
        // top.
        const int centre = plus90.y() + int(graph.phaseLabel(1)->boundingRect().height() / 2);
        QVERIFY(std::abs(centre - (plot.top() + plot.height() / 4)) <= 2);
        QVERIFY(plus90.x() > plot.right());
    }

    void readoutNamesTheNearestCurve()
    {
        FrequencyResponseGraph graph;
        graph.setupAxes(-30, 3, 3);
        graph.addCurve(pen(Qt::red));
        // Only curve 1 is named, so readouts for curve 0 carry no name in front of the frequency.
        graph.setCurveLabel(1, "Output 2");
        graph.selectCurve(0);
        graph.addPoint(1.0, -3.0, 0.0, false);
        graph.addPoint(4.0, -3.0, 0.0, false);
        graph.selectCurve(1);
        graph.addPoint(1.0, -20.0, 0.0, false);
        graph.addPoint(4.0, -20.0, 0.0, false);

        const QString m = QStringLiteral("\u2212");
        // At log10 f = 3 (1 kHz) and -5 dB, the curve at -3 dB is 2 away and the one at -20 dB is
        // 15 away, so curve 0 is reported.
        QCOMPARE(graph.readoutAt(QPointF(3.0, -5.0)), QString("1.00 kHz: " + m + "3.0 dB"));
        QCOMPARE(graph.readoutAt(QPointF(2.0, -15.0)),
                 QString("Output 2  100 Hz: " + m + "20.0 dB"));
        // 4.2 is still inside the plot, which ends at about 4.48, but past the last point of both
        // curves at 4.0.
        QVERIFY(graph.readoutAt(QPointF(4.2, -15.0)).isEmpty()); // past both curves
        QVERIFY(graph.readoutAt(QPointF(2.0, 10.0)).isEmpty()); // outside the plot

        graph.resize(800, 300);
        graph.show();
        QVERIFY(QTest::qWaitForWindowExposed(&graph));
        // A real mouse move feeds the same readout through the view's event handling.
        QTest::mouseMove(graph.viewport(), graph.mapFromScene(QPointF(3.0, -4.0)));
        // The pointer lands on a whole pixel: near 1 kHz, on the upper curve.
        QTRY_VERIFY(graph.readoutText().endsWith(": " + m + "3.0 dB"));
        // Rounding to a pixel can land just below or just above 1 kHz, so either a 9xx Hz or a
        // 1.0x kHz reading is accepted.
        QVERIFY(graph.readoutText().startsWith("9") || graph.readoutText().startsWith("1.0"));
    }

    // The labels and every curve stand out from the graph in both themes
    // (contrast by the web accessibility guidelines' formula).
    void contrast_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::newRow("light") << QColor(Qt::white);
        QTest::newRow("dark") << QColor(Qt::black);
    }
    void contrast()
    {
        QFETCH(QColor, background);
        FrequencyResponseGraph graph;
        graph.setStyleSheet(
            QStringLiteral(".FrequencyResponseGraph{background-color:%1;}").arg(background.name()));
        graph.setupAxes(-30, 3, 3);
        // The graph ends with 18 curves: the initial one, 16 palette pens and a plain blue one.
        for (int i = 0; i < 16; ++i)
            graph.addCurve(curvePalettePen(i));
        QPen sum(Qt::blue, 3);
        // Plain blue against black gives only (0.0722 + 0.05) / 0.05 ≈ 2.4, so in the dark row it
        // must be shown in an adjusted colour. Against white it is about 8.6 and is shown as it
        // is.
        graph.addCurve(sum);
        graph.show();
        QVERIFY(QTest::qWaitForWindowExposed(&graph));
        // The background reported by the graph follows the style sheet.
        QCOMPARE(graph.backgroundColour(), background);

        for (QGraphicsTextItem *label : graph.axisLabels())
            QVERIFY2(wcagContrast(label->defaultTextColor(), background) >= 4.5,
                     qPrintable(label->toPlainText()));
        // Starts at 1, so the initial default curve is not checked.
        for (int i = 1; i < graph.curveCount(); ++i) {
            // shownPen is the colour actually drawn, while curvePen stays the colour the curve was
            // given.
            const QColor shown = graph.shownPen(i).color();
            QVERIFY2(wcagContrast(shown, background) >= 3.0,
                     qPrintable(QString("curve %1: %2").arg(i).arg(shown.name())));
            // A colour that already stands out is drawn as it is.
            if (wcagContrast(graph.curvePen(i).color(), background) >= 3.0)
                QCOMPARE(shown, graph.curvePen(i).color());
        }
    }

    void coloursFollowTheTheme()
    {
        FrequencyResponseGraph graph;
        graph.setupAxes(-20, 20, 5);
        graph.addCurve(curvePalettePen(1)); // navy
        graph.show();
        QVERIFY(QTest::qWaitForWindowExposed(&graph));
        QCOMPARE(graph.shownPen(1).color(), QColor(27, 61, 119));
        graph.setStyleSheet(QStringLiteral(".FrequencyResponseGraph{background-color:black;}"));
        // A style change reaches the graph through events, so QTRY polls until the shown colour
        // has adapted.
        QTRY_VERIFY(wcagContrast(graph.shownPen(1).color(), Qt::black) >= 3.0);
        QVERIFY(wcagContrast(graph.axisLabels().first()->defaultTextColor(), Qt::black) >= 4.5);
        graph.setStyleSheet(QString());
        // Clearing the style sheet restores the exact given colour. The adjustment is made from
        // the stored pen each time, not applied on top of the previous result.
        QTRY_COMPARE(graph.shownPen(1).color(), QColor(27, 61, 119));
    }
};

// QTEST_MAIN supplies main with an application object, as the shown widgets need. The moc include
// is required because a Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestResponseGraph)
#include "tst_responsegraph.moc"

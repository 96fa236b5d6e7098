#include "editors/curvesegmentsitem.h"
#include "editors/frequencyresponsegraph.h"

#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QtTest>

#include <cmath>

namespace {

QVector<QLineF> linesOf(const CurveSegmentsItem *item)
{
    return item->segments();
}

QList<QGraphicsLineItem *> linesOf(const QGraphicsItemGroup *group)
{
    QList<QGraphicsLineItem *> lines;
    for (QGraphicsItem *item : group->childItems()) {
        if (auto *line = qgraphicsitem_cast<QGraphicsLineItem *>(item))
            lines.append(line);
    }
    return lines;
}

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
        if (line && line->zValue() == -2.0 && (line->line().dx() == 0.0) == vertical)
            lines.append(line);
    }
    return lines;
}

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
        QVERIFY(graph.scene()->parent() == &graph);
    }

    void axes_data()
    {
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("dbLabels");
        QTest::newRow("crossover")
            << -30 << 3 << 3 << QStringList {"-27 dB", "-24 dB", "-21 dB", "-18 dB", "-15 dB",
                                             "-12 dB", "-9 dB",  "-6 dB",  "-3 dB",  "0 dB"};
        QTest::newRow("equaliser")
            << -20 << 20 << 5
            << QStringList {"-15 dB", "-10 dB", "-5 dB", "0 dB", "5 dB", "10 dB", "15 dB"};
    }
    void axes()
    {
        QFETCH(int, bottom);
        QFETCH(int, top);
        QFETCH(int, step);
        QFETCH(QStringList, dbLabels);
        FrequencyResponseGraph graph;
        graph.setupAxes(bottom, top, step);
        const int h = top - bottom;

        QCOMPARE(graph.sceneRect(), QRectF(1.0, bottom, 3.4771212547196617, h));
        QCOMPARE(graph.bottom(), double(bottom));
        QCOMPARE(graph.phaseScale(), h / 360.0);

        const QStringList frequencyLabels {"5 Hz",  "10 Hz", "50 Hz",  "100 Hz", "500 Hz",
                                           "1 kHz", "5 kHz", "10 kHz", "20 kHz"};
        QCOMPARE(labelTexts(graph.scene(), graph.phaseOverlay()), dbLabels + frequencyLabels);

        const QList<QGraphicsLineItem *> horizontal = gridLines(graph.scene(), false);
        QCOMPARE(horizontal.size(), dbLabels.size());
        for (int i = 0; i < horizontal.size(); ++i)
            QCOMPARE(horizontal[i]->line(),
                     QLineF(0.0, bottom + (i + 1) * step, h + 2.0, bottom + (i + 1) * step));

        // 2..9, 10..90, 100..900, 1000..9000, 10000 and 20000 Hz.
        const QList<QGraphicsLineItem *> vertical = gridLines(graph.scene(), true);
        QCOMPARE(vertical.size(), 37);
        QCOMPARE(vertical.first()->line().x1(), std::log10(2.0));
        QVERIFY(std::abs(vertical.last()->line().x1() - std::log10(20000.0)) < 1e-12);
        QVERIFY(std::abs(vertical[8]->line().x1() - 1.0) < 1e-12);
        for (QGraphicsLineItem *line : vertical) {
            QCOMPARE(line->line().y1(), bottom - 1.0);
            QCOMPARE(line->line().y2(), top + 1.0);
            QCOMPARE(line->pen().color(), QColor(Qt::lightGray));
            QVERIFY(line->pen().isCosmetic());
        }

        for (QGraphicsItem *item : graph.scene()->items()) {
            if (auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item)) {
                QVERIFY(text->flags() & QGraphicsItem::ItemIgnoresTransformations);
                QCOMPARE(text->zValue(), 1.0);
                QCOMPARE(text->defaultTextColor(), QColor("lightGray"));
            }
        }
    }

    // A step that does not advance would never reach the top: no horizontal lines.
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
        graph.setupAxes(-30, 3, step);
        QVERIFY(gridLines(graph.scene(), false).isEmpty());
        QCOMPARE(gridLines(graph.scene(), true).size(), 37);
        QCOMPARE(graph.sceneRect(), QRectF(1.0, -30.0, 3.4771212547196617, 33.0));
    }

    void phaseOverlay()
    {
        FrequencyResponseGraph graph;
        graph.setupAxes(-30, 3, 3);
        const QList<QGraphicsLineItem *> lines = linesOf(graph.phaseOverlay());
        QCOMPARE(lines.size(), 3);
        const double levels[3] = {-30 + 0.75 * 33, -30 + 0.5 * 33, -30 + 0.25 * 33};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(lines[i]->line(), QLineF(1.0, levels[i], 4.477121254719662, levels[i]));
            QCOMPARE(lines[i]->pen().style(), Qt::DashLine);
        }
        QCOMPARE(graph.phaseLabel(0)->toPlainText(), QString("+90"));
        QCOMPARE(graph.phaseLabel(1)->toPlainText(), QString("0"));
        QCOMPARE(graph.phaseLabel(2)->toPlainText(), QString("-90"));
        QVERIFY(!graph.phaseOverlay()->isVisible());
    }

    void selectCurve_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("selected");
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
        graph.addCurve(pen(Qt::red));
        QCOMPARE(graph.curveCount(), 2);
        QCOMPARE(graph.curvePen(1).color(), QColor(Qt::red));
        graph.selectCurve(0);
        graph.setCurrentPen(pen(QColor(209, 78, 75)));
        QCOMPARE(graph.curvePen(0).color(), QColor(209, 78, 75));
        QCOMPARE(graph.curvePen(1).color(), QColor(Qt::red));
        graph.selectCurve(1);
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
        QVERIFY(linesOf(graph.magnitudeSegments(0)).isEmpty()); // the first point draws no line
        graph.addPoint(1.5, -2.0, 0.0, false);
        graph.addPoint(2.0, -6.0, 0.0, false);
        const QVector<QLineF> lines = linesOf(graph.magnitudeSegments(0));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QLineF(1.0, -1.0, 1.5, -2.0));
        QCOMPARE(lines[1], QLineF(1.5, -2.0, 2.0, -6.0));
        QCOMPARE(graph.magnitudeSegments(0)->pen(), graph.curvePen(0));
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
        QTest::newRow("-180 at the top") << -180.0 << 3.0;
        QTest::newRow("-179 near the bottom") << -179.0 << -30 + 33.0 / 360;
        QTest::newRow("+200 above the top") << 200.0 << -30 + 380 * 33.0 / 360;
        QTest::newRow("+500 above the top") << 500.0 << -30 + 680 * 33.0 / 360;
        QTest::newRow("-200 wraps") << -200.0 << -30 + 340 * 33.0 / 360;
    }
    void phasePlacement()
    {
        QFETCH(double, phase);
        QFETCH(double, y);
        const double placed = FrequencyResponseGraph::phaseToSceneY(phase, -30.0, 33 / 360.0);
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
        QCOMPARE(lines.size(), 2);
        const auto py = [&](double phase) {
            return FrequencyResponseGraph::phaseToSceneY(phase, graph.bottom(), graph.phaseScale());
        };
        QCOMPARE(lines[0], QLineF(1.0, py(-90.0), 1.1, py(-80.0)));
        QCOMPARE(lines[1], QLineF(1.3, py(-60.0), 1.4, py(-50.0)));
        QCOMPARE(graph.phaseSegments(0)->pen(), graph.curvePen(0));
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
        QVERIFY(lines[0].y1() > 3.0);
        QVERIFY(lines[0].y2() > 3.0);
    }

    // Crossing -180 degrees wraps to the top of the plot; no line is drawn across it.
    void phaseWrapDrawsNoLine_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("across -180") << -170.0 << -190.0 << false;
        QTest::newRow("back across -180") << -190.0 << -170.0 << false;
        QTest::newRow("across +180 stays continuous") << 170.0 << 190.0 << true;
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
        graph.addPoint(2.1, -6.0, 45.0, true);
        QCOMPARE(linesOf(graph.magnitudeSegments(0)).size(), 1);
        QCOMPARE(linesOf(graph.magnitudeSegments(0)).first().p1(), QPointF(2.0, -5.0));
        const QVector<QLineF> phase = linesOf(graph.phaseSegments(0));
        QCOMPARE(phase.size(), 1);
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
        QCOMPARE(graph.magnitudeSegments(0)->segments().size(), 1);
    }

    // A flat curve (every band at 0 dB) still has an extent the scene can find and paint.
    void flatCurveIsFoundInTheScene()
    {
        FrequencyResponseGraph graph;
        graph.setupAxes(-20, 20, 5);
        for (int i = 0; i < 10; ++i)
            graph.addPoint(1.0 + 0.3 * i, 0.0, 0.0, false);
        const QList<QGraphicsItem *> found = graph.scene()->items(QRectF(2.0, -1.0, 0.5, 2.0));
        QVERIFY(found.contains(const_cast<CurveSegmentsItem *>(graph.magnitudeSegments(0))));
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
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first(), QLineF(1.3, -2.0, 1.4, -3.0));
    }

    void resizeFitsAndFlips_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("crossover") << QSize(800, 240);
        QTest::newRow("equaliser") << QSize(1200, 500);
    }
    void resizeFitsAndFlips()
    {
        QFETCH(QSize, size);
        FrequencyResponseGraph graph;
        graph.setupAxes(-30, 3, 3);
        graph.resize(size);
        graph.show();
        QVERIFY(QTest::qWaitForWindowExposed(&graph));
        graph.resize(size + QSize(10, 10)); // a second resize must not flip back
        QCoreApplication::processEvents();

        QVERIFY(graph.transform().m22() < 0.0);
        const QRect viewport = graph.viewport()->rect();
        const QPoint topLeft = graph.mapFromScene(QPointF(1.0, 3.0));
        const QPoint bottomRight = graph.mapFromScene(QPointF(4.4771212547196617, -30.0));
        QVERIFY2(viewport.adjusted(-1, -1, 1, 1).contains(topLeft),
                 qPrintable(QString("%1,%2").arg(topLeft.x()).arg(topLeft.y())));
        QVERIFY(viewport.adjusted(-1, -1, 1, 1).contains(bottomRight));
        QVERIFY(topLeft.x() < viewport.width() / 10 && topLeft.y() < viewport.height() / 10);
        QVERIFY(bottomRight.x() > viewport.width() * 9 / 10);
        QVERIFY(bottomRight.y() > viewport.height() * 9 / 10);

        // Phase labels at the right edge, at a quarter, a half and three quarters down.
        const int w = graph.width();
        const int h = graph.height();
        const QPoint expected[3] = {
            QPoint(int(w - graph.phaseLabel(0)->boundingRect().width()),
                   int(h / 4 - graph.phaseLabel(0)->boundingRect().height())),
            QPoint(int(w - graph.phaseLabel(1)->boundingRect().width()), h / 2 - 4),
            QPoint(int(w - graph.phaseLabel(2)->boundingRect().width()), 3 * (h / 4) - 4)};
        for (int i = 0; i < 3; ++i) {
            const QPoint at = graph.mapFromScene(graph.phaseLabel(i)->scenePos());
            QVERIFY2((at - expected[i]).manhattanLength() <= 2,
                     qPrintable(QString("%1: %2,%3").arg(i).arg(at.x()).arg(at.y())));
        }
    }
};

QTEST_MAIN(TestResponseGraph)
#include "tst_responsegraph.moc"

#include "editors/accessiblefactory.h"
#include "editors/frequencyresponsegraph.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <memory>

// The handles of the response graph: what a drag, the wheel and the keys
// report, within the handle's limits, and what a screen reader hears of them.
class TestGraphHandles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dragReportsWithinLimits_data();
    void dragReportsWithinLimits();
    void pressAwayFromAHandleTakesNone();
    void escapePutsADragBack();
    void wheelNeedsTheFocus();
    void keys_data();
    void keys();
    void tabGoesFromHandleToHandleAndOn();
    void doubleClickActivates();
    void handlesHaveAccessibleNames();

private:
    // A viewport point for a frequency and gain.
    QPoint pointFor(double hz, double db) const
    {
        return m_graph->mapFromScene(QPointF(std::log10(hz), db));
    }
    void wheelAt(const QPoint &at, int notches);
    // A pointer move with the left button held, delivered as the window
    // system does (Qt 5's QTest::mouseMove only moves the cursor).
    void dragTo(const QPoint &at)
    {
        QWidget *viewport = m_graph->viewport();
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }

    std::unique_ptr<QWidget> m_window;
    FrequencyResponseGraph *m_graph = nullptr;
    QLineEdit *m_before = nullptr;
    QLineEdit *m_after = nullptr;
};

void TestGraphHandles::initTestCase()
{
    installAccessibleInterfaces();
}

void TestGraphHandles::init()
{
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    m_before = new QLineEdit(m_window.get());
    m_graph = new FrequencyResponseGraph(m_window.get());
    m_after = new QLineEdit(m_window.get());
    layout->addWidget(m_before);
    layout->addWidget(m_graph);
    layout->addWidget(m_after);
    m_graph->setupAxes(-20, 20, 5);
    for (const char *name : {"EQ1", "EQ2", "EQ3"})
        m_graph->addHandle(QString::fromLatin1(name), Qt::red);
    m_graph->setHandleLimits(0, 20.0, 20000.0, -12.0, 12.0);
    m_graph->setHandleLimits(1, 20.0, 20000.0, 0.0, 0.0); // sideways only
    m_graph->setHandleLimits(2, 20.0, 20000.0, -12.0, 12.0);
    m_graph->setHandle(0, 100.0, 3.0, true, QStringLiteral("Peak at 100 Hz"));
    m_graph->setHandle(1, 1000.0, 0.0, false); // a band that is off
    m_graph->setHandle(2, 5000.0, -6.0, true, QStringLiteral("Peak at 5.00 kHz"));
    m_window->resize(900, 500);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestGraphHandles::cleanup()
{
    m_window.reset();
}

void TestGraphHandles::dragReportsWithinLimits_data()
{
    QTest::addColumn<int>("handle");
    QTest::addColumn<double>("toHz");
    QTest::addColumn<double>("toDb");
    QTest::addColumn<double>("expectHz");
    QTest::addColumn<double>("expectDb");

    QTest::newRow("inside") << 0 << 400.0 << -5.0 << 400.0 << -5.0;
    QTest::newRow("above the gain limit") << 0 << 400.0 << 18.0 << 400.0 << 12.0;
    QTest::newRow("left of the frequency limit") << 2 << 12.0 << 0.0 << 20.0 << 0.0;
    QTest::newRow("right of the frequency limit") << 2 << 29000.0 << -6.0 << 20000.0 << -6.0;
}

void TestGraphHandles::dragReportsWithinLimits()
{
    QFETCH(int, handle);
    QFETCH(double, toHz);
    QFETCH(double, toDb);
    QFETCH(double, expectHz);
    QFETCH(double, expectDb);
    QSignalSpy moved(m_graph, &FrequencyResponseGraph::handleMoved);
    QSignalSpy finished(m_graph, &FrequencyResponseGraph::handleDragFinished);

    QWidget *viewport = m_graph->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, m_graph->handlePosition(handle));
    QVERIFY(m_graph->isDragging());
    QCOMPARE(m_graph->currentHandle(), handle);
    QVERIFY(m_graph->hasFocus());
    dragTo(pointFor(toHz, toDb));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pointFor(toHz, toDb));
    QVERIFY(!moved.isEmpty());
    const QList<QVariant> last = moved.last();
    QCOMPARE(last.at(0).toInt(), handle);
    // Within a pixel of where the pointer went, and never beyond the limits.
    const double hz = last.at(1).toDouble();
    const double db = last.at(2).toDouble();
    QVERIFY2(std::abs(std::log2(hz / expectHz)) < 0.05, qPrintable(QString::number(hz)));
    QVERIFY2(std::abs(db - expectDb) < 0.25, qPrintable(QString::number(db)));
    QVERIFY(hz >= 20.0 && hz <= 20000.0 && db >= -12.0 && db <= 12.0);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!m_graph->isDragging());
}

void TestGraphHandles::pressAwayFromAHandleTakesNone()
{
    QSignalSpy moved(m_graph, &FrequencyResponseGraph::handleMoved);
    QWidget *viewport = m_graph->viewport();
    // The hidden handle cannot be taken either.
    for (const QPoint &at : {pointFor(2000.0, 10.0), pointFor(1000.0, 0.0)}) {
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
        dragTo(at + QPoint(40, 40));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at + QPoint(40, 40));
    }
    QVERIFY(moved.isEmpty());
    QCOMPARE(m_graph->currentHandle(), -1);
}

void TestGraphHandles::escapePutsADragBack()
{
    QSignalSpy moved(m_graph, &FrequencyResponseGraph::handleMoved);
    QWidget *viewport = m_graph->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, m_graph->handlePosition(0));
    dragTo(pointFor(800.0, -8.0));
    QTest::keyClick(m_graph, Qt::Key_Escape);
    QVERIFY(!m_graph->isDragging());
    QCOMPARE(moved.last().at(1).toDouble(), 100.0);
    QCOMPARE(moved.last().at(2).toDouble(), 3.0);
    // The release that follows moves nothing.
    const int count = moved.count();
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pointFor(800.0, -8.0));
    QCOMPARE(moved.count(), count);
}

void TestGraphHandles::wheelAt(const QPoint &at, int notches)
{
    QWidget *viewport = m_graph->viewport();
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

void TestGraphHandles::wheelNeedsTheFocus()
{
    QSignalSpy turned(m_graph, &FrequencyResponseGraph::handleTurned);
    m_before->setFocus();
    QVERIFY(!m_graph->hasFocus());
    wheelAt(m_graph->handlePosition(2), 1);
    QVERIFY(turned.isEmpty());

    m_graph->setFocus();
    wheelAt(m_graph->handlePosition(2), -2);
    QCOMPARE(turned.count(), 1);
    QCOMPARE(turned.at(0).at(0).toInt(), 2);
    QCOMPARE(turned.at(0).at(1).toInt(), -2);
    // Away from the handles the wheel does nothing even with the focus.
    wheelAt(pointFor(30.0, -15.0), 1);
    QCOMPARE(turned.count(), 1);
}

void TestGraphHandles::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<double>("expectHz");
    QTest::addColumn<double>("expectDb");

    const double hz = 5000.0;
    QTest::newRow("right") << int(Qt::Key_Right) << false << hz * std::pow(2.0, 1.0 / 6) << -6.0;
    QTest::newRow("left, fine") << int(Qt::Key_Left) << true << hz * std::pow(2.0, -1.0 / 48)
                                << -6.0;
    QTest::newRow("up") << int(Qt::Key_Up) << false << hz << -5.5;
    QTest::newRow("down, fine") << int(Qt::Key_Down) << true << hz << -6.1;
}

void TestGraphHandles::keys()
{
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(double, expectHz);
    QFETCH(double, expectDb);
    QSignalSpy moved(m_graph, &FrequencyResponseGraph::handleMoved);
    m_graph->setFocus();
    m_graph->setCurrentHandle(2);
    QTest::keyClick(m_graph, Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(0).toInt(), 2);
    QVERIFY(qFuzzyCompare(moved.at(0).at(1).toDouble(), expectHz));
    QVERIFY(qFuzzyCompare(moved.at(0).at(2).toDouble() + 100.0, expectDb + 100.0));
}

void TestGraphHandles::tabGoesFromHandleToHandleAndOn()
{
    m_before->setFocus();
    QTest::keyClick(m_before, Qt::Key_Tab);
    QVERIFY(m_graph->hasFocus());
    QCOMPARE(m_graph->currentHandle(), 0);
    QTest::keyClick(m_graph, Qt::Key_Tab);
    QCOMPARE(m_graph->currentHandle(), 2); // the hidden one is passed over
    QTest::keyClick(m_graph, Qt::Key_Tab);
    QVERIFY(m_after->hasFocus());
    QCOMPARE(m_graph->currentHandle(), -1);
    // Arrows without a chosen handle move nothing.
    QSignalSpy moved(m_graph, &FrequencyResponseGraph::handleMoved);
    m_graph->setFocus();
    QTest::keyClick(m_graph, Qt::Key_Up);
    QVERIFY(moved.isEmpty());
}

void TestGraphHandles::doubleClickActivates()
{
    QSignalSpy activated(m_graph, &FrequencyResponseGraph::handleActivated);
    QTest::mouseDClick(m_graph->viewport(), Qt::LeftButton, Qt::NoModifier,
                       m_graph->handlePosition(2));
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toInt(), 2);
    m_graph->setFocus();
    m_graph->setCurrentHandle(0);
    QTest::keyClick(m_graph, Qt::Key_Return);
    QCOMPARE(activated.count(), 2);
    QCOMPARE(activated.at(1).at(0).toInt(), 0);
}

void TestGraphHandles::handlesHaveAccessibleNames()
{
    QAccessibleInterface *graph = QAccessible::queryAccessibleInterface(m_graph);
    QVERIFY(graph);
    QStringList names;
    QStringList values;
    QList<bool> hidden;
    for (int i = 0; i < graph->childCount(); ++i) {
        QAccessibleInterface *child = graph->child(i);
        if (!child || child->role() != QAccessible::Slider)
            continue;
        names << child->text(QAccessible::Name);
        values << child->text(QAccessible::Value);
        hidden << bool(child->state().invisible);
        QCOMPARE(graph->indexOfChild(child), i);
        QCOMPARE(child->parent(), graph);
    }
    QCOMPARE(names, (QStringList {"EQ1 handle", "EQ2 handle", "EQ3 handle"}));
    QCOMPARE(values.at(2), QStringLiteral("Peak at 5.00 kHz"));
    QCOMPARE(hidden, (QList<bool> {false, true, false}));
    // The summary of the curves is still the graph's own.
    QCOMPARE(graph->role(), QAccessible::Chart);
}

QTEST_MAIN(TestGraphHandles)
#include "tst_graphhandles.moc"

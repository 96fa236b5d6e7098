/*
 * Drives the equaliser and crossover graph dialogs with mouse, key and wheel events against a
 * SequencerRig, whose virtual processor logs every request and keeps the last value written to
 * each parameter. Each test starts from init's connected, verified rig, with band 2 of output
 * index 1 set to a 1 kHz peak and both the undo history and the request log cleared. Logs and undo
 * counts therefore hold only the test's own actions. The helpers decode the logged write records,
 * or the stored value of a band, so the test can compare what reached the device with the node,
 * the dialog's row and the graph's handle.
 */
#include "device/devicesequencer.h"
#include "dsp/xoverdesign.h"
#include "editors/crossovercontrol.h"
#include "editors/crossoverdialog.h"
#include "editors/equalizercontrol.h"
#include "editors/equalizerdialog.h"
#include "editors/frequencyresponsegraph.h"
#include "editors/undorecorder.h"
#include "emulator/virtualprocessor.h"
#include "params/filters/peqnode.h"
#include "params/filters/peqsnode.h"
#include "params/filters/xoverfilternode.h"
#include "params/filters/xovernode.h"
#include "params/outputnode.h"
#include "params/paramtree.h"
#include "protocol/filterrecords.h"
#include "support/parameterwrites.h"
#include "support/sequencerrig.h"

#include <QUndoStack>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {
constexpr int Outputs = 8;
constexpr int TimeoutMs = 10000;
// Matched against each logged request's command in writtenBands so that only writes are kept, not
// reads.
constexpr quint8 WriteCommand = 0x02;
} // namespace

// Dragging an equaliser band on the graph, against the virtual processor:
// the writes are coalesced (one per band and exchange), the last position
// always reaches the device, the row follows, and the drag is one undo step.
class TestEqDrag : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dragCoalescesWrites_data();
    void dragCoalescesWrites();
    void dragIsOneUndoStep();
    void keyboardMovesTheBand();
    void wheelChangesQ();
    void undoMovesTheHandleBack();
    void doubleClickOpensTheBandsRow();
    void crossoverHandlesMoveTheCorners_data();
    void crossoverHandlesMoveTheCorners();

private:
    // Returns false if the sequencer is not idle within TimeoutMs, so callers wrap it in QVERIFY.
    bool waitIdle() { return m_rig->waitIdle(TimeoutMs); }
    // The undo text checked later names this strip "Output 2", and its band 2 appears there as
    // "EQ3".
    PEQSNode *peq() const { return m_rig->tree->output(1)->peq; }
    // The band's records the processor received, in order.
    QVector<PEQSettings> writtenBands(int band) const;
    // The decode result is ignored here, so a record that fails to decode yields
    // default-constructed settings.
    PEQSettings deviceBand(int band) const;
    // A pointer move during a drag, handled at once and nothing else with it.
    void moveTo(const QPoint &at)
    {
        // sendEvent delivers the move synchronously, without turning the event loop, so no device
        // answer can be handled between two moves. The button argument is NoButton because this is
        // a move, while the held-buttons argument is LeftButton.
        QWidget *viewport = m_dialog->graph()->viewport();
        QMouseEvent event(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    QPoint pointFor(double hz, double db) const
    {
        // The graph's scene has log10 of the frequency on x and dB on y, so 1 kHz at 0 dB is the
        // scene point (3, 0) mapped into viewport pixels.
        return m_dialog->graph()->mapFromScene(QPointF(std::log10(hz), db));
    }

    std::unique_ptr<SequencerRig> m_rig;
    std::unique_ptr<UndoRecorder> m_undo;
    std::unique_ptr<EqualizerDialog> m_dialog;
    // The time returned by the undo recorder's clock. Only dragIsOneUndoStep advances it, by 40 ms
    // per move.
    qint64 m_nowMs = 0;
};

void TestEqDrag::init()
{
    m_rig = std::make_unique<SequencerRig>(Outputs);
    // The first tick probes the device, and its answer brings the read-all. init fails unless the
    // device ends up verified.
    m_rig->sequencer->tick();
    QVERIFY(waitIdle());
    QVERIFY(m_rig->sequencer->isVerified());
    m_undo = std::make_unique<UndoRecorder>(m_rig->tree.get(), m_rig->hub.get());
    m_undo->setClock([this] { return m_nowMs; });
    m_dialog = std::make_unique<EqualizerDialog>();
    m_dialog->setFrequencyGrid(m_rig->grid);
    // A peak at 1 kHz to drag.
    PEQSettings band;
    band.type = 3;
    band.frequency = 1000.0;
    band.gain = 0.0;
    band.q = 1.0;
    // The dialog is opened on the PEQ before the row is set. onControlChanged then carries the
    // row's settings into the node, which queues the write awaited below.
    m_dialog->open(peq());
    m_dialog->resize(1000, 700);
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    m_dialog->controls().at(2)->setSettings(band);
    m_dialog->onControlChanged(2);
    QVERIFY(waitIdle());
    QCOMPARE(deviceBand(2).frequency, 1000.0);
    // Clears the setup edit from the undo history and from the log, so counts start at zero in
    // every test.
    m_undo->clear(QString());
    m_rig->processor->clearRequestLog();
}

void TestEqDrag::cleanup()
{
    // Guarded for the case where the rig was never built. Any protocol violation from the test
    // fails it here.
    if (m_rig)
        QCOMPARE(m_rig->processor->protocolViolations(), QStringList());
    // The dialog and the undo recorder refer to the rig's tree and nodes, so they are destroyed
    // before the rig.
    m_dialog.reset();
    m_undo.reset();
    m_rig.reset();
}

QVector<PEQSettings> TestEqDrag::writtenBands(int band) const
{
    QVector<PEQSettings> result;
    const QByteArray path = peq()->band(band)->addressPath();
    // Keeps writes to this band's address in log order. Records that fail to decode are skipped.
    for (const VirtualRequest &request : m_rig->processor->requestLog()) {
        PEQSettings settings;
        BiquadSection section;
        if (request.command == WriteCommand && request.path == path
            && decodePEQRecord(request.data, &settings, &section))
            result.append(settings);
    }
    return result;
}

PEQSettings TestEqDrag::deviceBand(int band) const
{
    PEQSettings settings;
    BiquadSection section;
    decodePEQRecord(m_rig->processor->value(peq()->band(band)->addressPath()), &settings, &section);
    return settings;
}

void TestEqDrag::dragCoalescesWrites_data()
{
    QTest::addColumn<int>("moves");
    QTest::addColumn<int>("movesPerTurn"); // moves before the event loop runs again
    // The rows differ in how often answers can come in. With 24 moves in one burst, writable gets
    // 2 entries. With bursts of six, each of the four bursts adds 2, giving 8. With one move per
    // turn, each of the 12 moves adds 2, giving 24.
    QTest::newRow("one burst") << 24 << 24;
    QTest::newRow("bursts of six") << 24 << 6;
    QTest::newRow("every move its turn") << 12 << 1;
}

void TestEqDrag::dragCoalescesWrites()
{
    QFETCH(int, moves);
    QFETCH(int, movesPerTurn);
    FrequencyResponseGraph *graph = m_dialog->graph();
    QWidget *viewport = graph->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, graph->handlePosition(2));
    // Where the band was when a write could go out: at the first move after
    // the event loop ran (the bus may be free), and when the event loop runs
    // (an answer comes in and the next write goes out).
    QVector<double> writable;
    for (int i = 1; i <= moves; ++i) {
        // The band climbs an eighth of an octave and drops 0.5 dB per move. i = 8 gives 2 kHz at
        // -4 dB, and i = 24 gives 8 kHz at -12 dB.
        const double hz = 1000.0 * std::pow(2.0, i / 8.0);
        const double db = -0.5 * i;
        moveTo(pointFor(hz, db));
        // The row follows while dragging.
        QCOMPARE(m_dialog->controls().at(2)->settings().gain, peq()->bandSettings(2).gain);
        // True for the first move of each burst.
        if ((i - 1) % movesPerTurn == 0)
            writable.append(peq()->bandSettings(2).gain);
        // True for the last move of each burst. Its gain is recorded before processEvents lets a
        // pending answer in and the next write out.
        if (i % movesPerTurn == 0) {
            writable.append(peq()->bandSettings(2).gain);
            QCoreApplication::processEvents();
        }
    }
    // Released where the handle already is, so the release itself moves nothing.
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, graph->handlePosition(2));
    const PEQSettings last = peq()->bandSettings(2);
    QVERIFY(waitIdle());

    const QVector<PEQSettings> written = writtenBands(2);
    // At most one write per band and exchange: the moves made while a write
    // is in flight go out once, with the latest position.
    QVERIFY(written.size() <= writable.size());
    // With a single burst, the first move goes out at once and everything after it coalesces into
    // one write of the final position: exactly 2.
    if (movesPerTurn == moves)
        QCOMPARE(written.size(), 2);
    for (const PEQSettings &band : written)
        QVERIFY2(writable.contains(band.gain), qPrintable(QString::number(band.gain)));
    QCOMPARE(written.last().frequency, last.frequency);
    QCOMPARE(written.last().gain, last.gain);
    QCOMPARE(deviceBand(2).gain, last.gain);
    QCOMPARE(deviceBand(2).frequency, last.frequency);
    // Nothing else was written.
    QCOMPARE(parameterWriteCount(*m_rig->processor), written.size());
}

void TestEqDrag::dragIsOneUndoStep()
{
    FrequencyResponseGraph *graph = m_dialog->graph();
    QWidget *viewport = graph->viewport();
    const PEQSettings before = peq()->bandSettings(2);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, graph->handlePosition(2));
    // Ten moves from 950 Hz at 0.6 dB down to 500 Hz at 6 dB. The undo clock moves on 40 ms per
    // move and the event loop turns each time, yet the drag must still make one step.
    for (int i = 1; i <= 10; ++i) {
        moveTo(pointFor(1000.0 - 50.0 * i, 0.6 * i));
        m_nowMs += 40;
        QCoreApplication::processEvents();
    }
    // pointFor(500.0, 6.0) is the same point as the last move (i = 10), so the release adds no
    // movement.
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pointFor(500.0, 6.0));
    QVERIFY(waitIdle());
    QCOMPARE(m_undo->stack()->count(), 1);
    QVERIFY(m_undo->undoMenuText().startsWith(QStringLiteral("Undo Output 2 EQ3 Peak")));

    m_rig->processor->clearRequestLog();
    QVERIFY(m_undo->undo());
    QVERIFY(waitIdle());
    const QVector<PEQSettings> written = writtenBands(2);
    // Undoing the drag sends exactly one record, carrying the values from before the drag.
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.first().frequency, before.frequency);
    QCOMPARE(written.first().gain, before.gain);
    // The row and the handle follow the undo.
    QCOMPARE(m_dialog->controls().at(2)->settings().gain, before.gain);
    QCOMPARE(graph->handle(2).gainDb, before.gain);

    // A second drag after the release is a step of its own.
    QVERIFY(m_undo->redo());
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, graph->handlePosition(2));
    moveTo(pointFor(300.0, -3.0));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pointFor(300.0, -3.0));
    QCOMPARE(m_undo->stack()->count(), 2);
    // Lets the drag's write finish before cleanup checks for protocol violations.
    QVERIFY(waitIdle());
}

void TestEqDrag::keyboardMovesTheBand()
{
    FrequencyResponseGraph *graph = m_dialog->graph();
    // The graph needs focus and a current handle before the arrow keys act on band 2.
    graph->setFocus();
    graph->setCurrentHandle(2);
    QTest::keyClick(graph, Qt::Key_Up);
    QTest::keyClick(graph, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(graph, Qt::Key_Right);
    QVERIFY(waitIdle());
    const PEQSettings band = deviceBand(2);
    // The two Up presses together take the gain from 0 to 0.6 dB. The check uses a tolerance
    // because the steps add up in floating point.
    QVERIFY2(std::abs(band.gain - 0.6) < 1e-6, qPrintable(QString::number(band.gain)));
    // A sixth of an octave up, as the frequency field rounds it.
    QCOMPARE(band.frequency, std::round(1000.0 * std::pow(2.0, 1.0 / 6)));
    QCOMPARE(m_dialog->controls().at(2)->settings().frequency, band.frequency);
    // Each key press a step of its own.
    QCOMPARE(m_undo->stack()->count(), 3);
}

void TestEqDrag::wheelChangesQ()
{
    FrequencyResponseGraph *graph = m_dialog->graph();
    graph->setFocus();
    const QPoint at = graph->handlePosition(2);
    // The angle delta is in eighths of a degree: 720 is six notches of 120. The pixel delta is
    // empty, and the wheel event is delivered straight to the viewport.
    QWheelEvent event(at, graph->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 720),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(graph->viewport(), &event);
    QVERIFY(waitIdle());
    // Q goes from 1.0 to 2.0 while the frequency is left at 1 kHz.
    QCOMPARE(deviceBand(2).q, 2.0); // six notches: an octave
    QCOMPARE(deviceBand(2).frequency, 1000.0);
}

void TestEqDrag::undoMovesTheHandleBack()
{
    // The band changed by something else than the editor: an undo.
    FrequencyResponseGraph *graph = m_dialog->graph();
    // The handle's pixel position, taken before the row edit, so the undo can be checked to land
    // back on it exactly.
    const QPoint start = graph->handlePosition(2);
    PEQSettings band = peq()->bandSettings(2);
    band.frequency = 4000.0;
    band.gain = 5.0;
    // The edit goes through the row, not the graph. Because init cleared the history, the undo
    // below reverts this edit.
    m_dialog->controls().at(2)->setSettings(band);
    m_dialog->onControlChanged(2);
    QVERIFY(graph->handlePosition(2) != start);
    QVERIFY(m_undo->undo());
    QCOMPARE(graph->handlePosition(2), start);
    QCOMPARE(m_dialog->controls().at(2)->settings().frequency, 1000.0);
    QVERIFY(waitIdle());
    QCOMPARE(deviceBand(2).frequency, 1000.0);
}

void TestEqDrag::doubleClickOpensTheBandsRow()
{
    // QApplication::focusWidget reports the row's field only once the dialog's window is active.
    m_dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
    FrequencyResponseGraph *graph = m_dialog->graph();
    QTest::mouseDClick(graph->viewport(), Qt::LeftButton, Qt::NoModifier, graph->handlePosition(2));
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    // The double-click puts focus on the band's frequency field, found by its accessible name,
    // inside row 2.
    QCOMPARE(focused->accessibleName(), QStringLiteral("Frequency"));
    QVERIFY(m_dialog->controls().at(2)->isAncestorOf(focused));
    // Opening the row writes nothing.
    QVERIFY(waitIdle());
    QVERIFY(writtenBands(2).isEmpty());
}

void TestEqDrag::crossoverHandlesMoveTheCorners_data()
{
    QTest::addColumn<bool>("highpass");
    QTest::newRow("high-pass") << true;
    QTest::newRow("low-pass") << false;
}

void TestEqDrag::crossoverHandlesMoveTheCorners()
{
    QFETCH(bool, highpass);
    m_dialog->hide();
    // A crossover dialog of its own, given every output's crossover and PEQ nodes and the same
    // frequency grid as the equaliser dialog.
    CrossoverDialog dialog(Outputs);
    dialog.setNodes(m_rig->tree->outputXovers(), m_rig->tree->outputPeqs());
    dialog.setFrequencyGrid(m_rig->grid);
    XoverNode *xover = m_rig->tree->outputXovers().at(1);
    // Both filters on, at 80 Hz and 3 kHz.
    XoverFilterSettings high = xover->filterSettings(true);
    XoverFilterSettings low = xover->filterSettings(false);
    high.type = 2;
    high.frequency = 80.0;
    low.type = 2;
    low.frequency = 3000.0;
    // Both filters of output index 1 are set with coefficients designed from their settings.
    // open(1) then shows that output.
    xover->editFilter(true, high, designXoverFilter(high));
    xover->editFilter(false, low, designXoverFilter(low));
    dialog.open(1);
    dialog.resize(1200, 700);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(waitIdle());
    // As in init: neither the filter setup nor its writes count toward the test.
    m_undo->clear(QString());
    m_rig->processor->clearRequestLog();

    FrequencyResponseGraph *graph = dialog.graph();
    // Handle 0 is the high-pass corner and handle 1 the low-pass corner.
    QCOMPARE(graph->handleCount(), 2);
    const int handle = highpass ? 0 : 1;
    QVERIFY(graph->handle(handle).visible);
    QCOMPARE(graph->handle(handle).frequencyHz, highpass ? 80.0 : 3000.0);
    const double targetHz = highpass ? 120.0 : 2000.0;
    QWidget *viewport = graph->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, graph->handlePosition(handle));
    for (int i = 1; i <= 8; ++i) {
        // Geometric steps from the start frequency to the target, with i = 8 landing exactly on
        // the target. For the high-pass, i = 4 gives 80 × 1.5^0.5 ≈ 98 Hz.
        const double hz =
            (highpass ? 80.0 : 3000.0) * std::pow(targetHz / (highpass ? 80.0 : 3000.0), i / 8.0);
        // Up and down: a crossover handle stays on its curve.
        const QPoint at =
            dialog.graph()->mapFromScene(QPointF(std::log10(hz), i % 2 ? -20.0 : 2.0));
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, graph->handlePosition(handle));
    QVERIFY(waitIdle());

    const XoverFilterNode *filter = highpass ? xover->highpass : xover->lowpass;
    XoverFilterSettings device;
    XoverCoefficients coefficients;
    QVERIFY(
        decodeXoverRecord(m_rig->processor->value(filter->addressPath()), &device, &coefficients));
    // Within a pixel or two of where the pointer went.
    QVERIFY2(std::abs(std::log10(device.frequency / targetHz)) < 0.006,
             qPrintable(QString::number(device.frequency)));
    const CrossoverControl *row = dialog.controls().at(1);
    // The row must show exactly the frequency the device holds.
    QCOMPARE((highpass ? row->highpassSettings() : row->lowpassSettings()).frequency,
             device.frequency);
    // The other filter was left alone.
    const XoverFilterNode *other = highpass ? xover->lowpass : xover->highpass;
    // Not even a read may go to the other filter's address.
    for (const VirtualRequest &request : m_rig->processor->requestLog())
        QVERIFY(request.path != other->addressPath());
    // The whole handle drag is one undo step, and undoing it puts the handle back on its start
    // frequency.
    QCOMPARE(m_undo->stack()->count(), 1);
    QVERIFY(m_undo->undo());
    QCOMPARE(graph->handle(handle).frequencyHz, highpass ? 80.0 : 3000.0);
    QVERIFY(waitIdle());
}

QTEST_MAIN(TestEqDrag)
#include "tst_eqdrag.moc"

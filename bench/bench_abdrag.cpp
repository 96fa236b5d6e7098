// Two figures of trying settings out by ear, against the virtual processor
// with full-speed USB timing:
// - how many writes per second reach the device while an equaliser band is
//   dragged on the graph (the moves come far faster than the bus takes them,
//   so each write carries the latest position);
// - the time from the A/B key to the last write of a switch, for 16 outputs
//   whose A and B differ in 20 parameters.
#include "bench/benchsupport.h"
#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "dsp/peqdesign.h"
#include "dsp/response.h"
#include "editors/abcomparison.h"
#include "editors/editmenu.h"
#include "editors/equalizercontrol.h"
#include "editors/equalizerdialog.h"
#include "editors/frequencyresponsegraph.h"
#include "editors/undorecorder.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "params/channelnodes.h"
#include "params/filters/peqnode.h"
#include "params/filters/peqsnode.h"
#include "params/outputnode.h"
#include "params/paramhub.h"
#include "params/paramtree.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

constexpr quint8 WriteCommand = 0x02;

// A processor with USB timing, read and verified, and the model on it.
struct Device
{
    explicit Device(int outputs)
        : processor(std::make_shared<VirtualProcessor>(outputs))
    {
        processor->setLevelSimulation(false);
        VirtualHidBackend::attach(processor);
        tree = std::make_unique<ParamTree>(&hub, grid, outputs);
        session = std::make_unique<DeviceSession>(tree.get(), &hub);
        session->probeNow();
        ready =
            waitSequencerIdle(*session->sequencer(), 60000) && session->sequencer()->isVerified();
        processor->setUsbTiming(true);
    }
    ~Device()
    {
        session.reset();
        tree.reset();
        VirtualHidBackend::detach();
    }
    int writes() const
    {
        int count = 0;
        for (const VirtualRequest &request : processor->requestLog())
            count += request.command == WriteCommand ? 1 : 0;
        return count;
    }

    QTemporaryDir settingsDir;
    std::shared_ptr<VirtualProcessor> processor;
    FrequencyGrid grid = std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 30000.0, 0.01));
    ParamHub hub;
    std::unique_ptr<ParamTree> tree;
    std::unique_ptr<DeviceSession> session;
    bool ready = false;
};

void BM_DragWritesPerSecond(benchmark::State &state)
{
    Device device(16);
    if (!device.ready) {
        state.SkipWithError("no read-all");
        return;
    }
    UndoRecorder undo(device.tree.get(), &device.hub);
    EqualizerDialog dialog;
    dialog.setFrequencyGrid(device.grid);
    PEQSNode *peq = device.tree->output(4)->peq;
    PEQSettings band {quint32(PEQType::Peak), 1000.0, 0.0, 1.0};
    peq->editBand(1, band, designPEQ(band));
    dialog.open(peq);
    dialog.resize(1000, 700);
    FrequencyResponseGraph *graph = dialog.graph();
    QWidget *viewport = graph->viewport();
    waitSequencerIdle(*device.session->sequencer(), 5000);

    double writesPerSecond = 0.0;
    double movesPerSecond = 0.0;
    for (auto _ : state) {
        device.processor->clearRequestLog();
        const QPoint start = graph->handlePosition(1);
        QMouseEvent press(QEvent::MouseButtonPress, start, viewport->mapToGlobal(start),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &press);
        // A second of dragging, a move every millisecond or so, to and fro.
        QElapsedTimer clock;
        clock.start();
        int moves = 0;
        while (clock.elapsed() < 1000) {
            const double t = clock.elapsed() / 1000.0;
            const double hz = 1000.0 * std::pow(2.0, 2.0 * std::sin(6.28 * t));
            const double db = 8.0 * std::sin(12.56 * t);
            const QPoint at = graph->mapFromScene(QPointF(std::log10(hz), db));
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &move);
            ++moves;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        const qint64 dragMs = clock.elapsed();
        const int writes = device.writes();
        QMouseEvent release(QEvent::MouseButtonRelease, start, viewport->mapToGlobal(start),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &release);
        waitSequencerIdle(*device.session->sequencer(), 5000);
        if (device.processor->value(peq->band(1)->addressPath()) != peq->band(1)->valueBytes())
            state.SkipWithError("the last position did not reach the device");
        writesPerSecond = writes * 1000.0 / dragMs;
        movesPerSecond = moves * 1000.0 / dragMs;
    }
    state.counters["writes_per_s"] = writesPerSecond;
    state.counters["moves_per_s"] = movesPerSecond;
    state.counters["undo_steps"] = undo.stack()->count();
}
BENCHMARK(BM_DragWritesPerSecond)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AbKeyToLastWrite(benchmark::State &state)
{
    Device device(16);
    if (!device.ready) {
        state.SkipWithError("no read-all");
        return;
    }
    UndoRecorder undo(device.tree.get(), &device.hub);
    AbComparison ab(device.tree.get(), &device.hub);
    ab.setUndoRecorder(&undo);
    EditMenu menu(&undo, &ab);
    ab.copyAToB();
    // 20 differences over the 16 outputs: volumes up and down, mutes, delays
    // and equaliser bands.
    ParamTree &tree = *device.tree;
    for (int i = 0; i < 8; ++i)
        tree.output(i)->volume->setValue(i % 2 ? -6.0 : -24.0);
    for (int i = 8; i < 12; ++i)
        tree.output(i)->mute->setChecked(true);
    for (int i = 12; i < 16; ++i)
        tree.output(i)->delay->setValue(0.5 * (i - 11));
    for (int i = 0; i < 4; ++i) {
        PEQSettings band {quint32(PEQType::Peak), 500.0 * (i + 1), -3.0, 2.0};
        tree.output(i)->peq->editBand(0, band, designPEQ(band));
    }
    waitSequencerIdle(*device.session->sequencer(), 10000);
    if (ab.differenceCount() != 20) {
        state.SkipWithError("not 20 differences");
        return;
    }
    int writes = 0;
    for (auto _ : state) {
        device.processor->clearRequestLog();
        QElapsedTimer clock;
        clock.start();
        menu.switchSlot(); // what the key does
        waitSequencerIdle(*device.session->sequencer(), 10000);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        writes = device.writes();
    }
    state.counters["writes"] = writes;
}
BENCHMARK(BM_AbKeyToLastWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

ROR_WIDGET_BENCHMARK_MAIN()

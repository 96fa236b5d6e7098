// How often the meters of the 16-output tree get a new level while "Read
// Levels" is on, and how long an edit made meanwhile waits behind the level
// reads, through a device session and the virtual processor with full-speed USB
// timing (one 64-byte report per millisecond each way).
#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "dsp/response.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "params/channelnodes.h"
#include "params/levelnode.h"
#include "params/outputnode.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "params/writequeue.h"
#include "protocol/protocol.h"

#include "bench/benchsupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int Outputs = 16;
constexpr int RunMs = 3000;

struct Rig
{
    Rig()
        : processor(std::make_shared<VirtualProcessor>(Outputs))
        , tree(&hub, std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 30000.0, 0.01)), Outputs)
        , session(&tree, &hub)
        , sequencer(*session.sequencer())
    {
        processor->setUsbTiming(true);
        VirtualHidBackend::attach(processor);
        for (OutputNode *output : tree.outputs())
            output->level->addListener(&counter, [this, output](ChangeOrigin) {
                ++updates[tree.outputs().indexOf(output)];
            });
    }
    ~Rig() { VirtualHidBackend::detach(); }

    // The probe finds the device, and the read-all that follows verifies it.
    void connect()
    {
        QEventLoop loop;
        const QMetaObject::Connection done =
            QObject::connect(&sequencer, &DeviceSequencer::idle, &loop, [&] {
                if (sequencer.isVerified())
                    loop.quit();
            });
        session.probeNow();
        loop.exec();
        QObject::disconnect(done);
    }

    void run(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    std::shared_ptr<VirtualProcessor> processor;
    ParamHub hub;
    ParamTree tree;
    DeviceSession session;
    DeviceSequencer &sequencer;
    QObject counter;
    std::array<int, Outputs> updates {};
};

// Level updates per second of the least often updated output meter.
void BM_LevelUpdates(benchmark::State &state)
{
    Rig rig;
    rig.connect();
    for (auto _ : state) {
        rig.updates.fill(0);
        rig.sequencer.setLevelReading(true);
        QElapsedTimer clock;
        clock.start();
        rig.run(RunMs);
        rig.sequencer.setLevelReading(false);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        const int least = *std::min_element(rig.updates.begin(), rig.updates.end());
        state.counters["updates_per_s"] = least * 1000.0 / clock.elapsed();
    }
    state.counters["level_reads_per_pass"] = rig.tree.levelParams.size();
    state.SetLabel("16 outputs, usb timing");
}
BENCHMARK(BM_LevelUpdates)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Edits every 50 ms while the levels are read: how long each waits until its
// write goes out, in time and in exchanges, and the level rate meanwhile.
void BM_EditWhileReadingLevels(benchmark::State &state)
{
    Rig rig;
    rig.connect();
    VolumeNode *volume = rig.tree.outputs().at(4)->volume;
    qint64 editAt = -1;
    int logAtEdit = 0;
    qint64 worstWaitUs = 0;
    int worstExchanges = 0;
    int edits = 0;
    QElapsedTimer clock;
    QObject::connect(&rig.session, &DeviceSession::responseHandled, &rig.counter, [&] {
        if (editAt < 0 || rig.sequencer.state() != DeviceSequencer::State::WritingChanges)
            return;
        worstWaitUs = std::max(worstWaitUs, clock.nsecsElapsed() / 1000 - editAt);
        // The requests the processor got after the edit, up to its write:
        // level reads the edit waited for (the one in flight, if it had not
        // reached the processor yet, and any after it).
        const QVector<VirtualRequest> log = rig.processor->requestLog();
        int reads = 0;
        for (int i = logAtEdit; i < log.size() && log.at(i).command != Protocol::CmdWriteParam; ++i)
            ++reads;
        worstExchanges = std::max(worstExchanges, reads);
        editAt = -1;
    });
    QTimer editor;
    editor.setInterval(50);
    QObject::connect(&editor, &QTimer::timeout, &rig.counter, [&] {
        if (editAt >= 0 || rig.sequencer.state() != DeviceSequencer::State::Polling)
            return;
        editAt = clock.nsecsElapsed() / 1000;
        logAtEdit = rig.processor->requestLog().size();
        ++edits;
        volume->setValue(edits % 2 ? -10.0 : -11.0);
    });

    for (auto _ : state) {
        rig.updates.fill(0);
        rig.sequencer.setLevelReading(true);
        clock.start();
        editor.start();
        rig.run(RunMs);
        editor.stop();
        rig.sequencer.setLevelReading(false);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        const int least = *std::min_element(rig.updates.begin(), rig.updates.end());
        state.counters["updates_per_s"] = least * 1000.0 / clock.elapsed();
    }
    state.counters["edits"] = edits;
    // Level reads the processor got between the edit and its write: at most
    // the one in flight when the edit came.
    state.counters["worst_wait_reads"] = worstExchanges;
    // From the edit until the sequencer has handed its write to the bus
    // (seen at the next answer the window handles).
    state.counters["worst_wait_ms"] = worstWaitUs / 1000.0;
    state.SetLabel("16 outputs, usb timing, an edit every 50 ms");
}
BENCHMARK(BM_EditWhileReadingLevels)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

ROR_WIDGET_BENCHMARK_MAIN()

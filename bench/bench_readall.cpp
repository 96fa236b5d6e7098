// How long a read-all of the 16-output tree takes through a device session and the
// virtual processor, against the physical limit of the bus: one 64-byte report
// per millisecond in each direction, summed over every request and answer.
#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "dsp/response.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "protocol/protocol.h"
#include "protocol/requests.h"

#include "bench/benchsupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Outputs = 16;

int reportsFor(int messageBytes)
{
    const int frame = messageBytes + Protocol::ChecksumSize;
    return (frame + Protocol::ReportPayloadMax - 1) / Protocol::ReportPayloadMax;
}

struct Rig
{
    explicit Rig(bool usbTiming)
        : processor(std::make_shared<VirtualProcessor>(Outputs))
        , tree(&hub, std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 30000.0, 0.01)), Outputs)
        , session(&tree, &hub)
        , sequencer(*session.sequencer())
    {
        processor->setUsbTiming(usbTiming);
        VirtualHidBackend::attach(processor);
    }
    ~Rig() { VirtualHidBackend::detach(); }

    // Reports that one read-all moves, both directions.
    int reportsPerReadAll() const
    {
        int reports = 0;
        for (const Node *node : tree.params) {
            const QByteArray path = node->addressPath();
            reports += reportsFor(Requests::readParameter(path).size());
            reports += reportsFor(2 + processor->value(path).size());
        }
        return reports;
    }

    void readAll()
    {
        QEventLoop loop;
        const QMetaObject::Connection done =
            QObject::connect(&session, &DeviceSession::responseHandled, &loop, [&] {
                if (sequencer.state() == DeviceSequencer::State::Idle)
                    loop.quit();
            });
        sequencer.readAll();
        loop.exec();
        QObject::disconnect(done);
    }

    std::shared_ptr<VirtualProcessor> processor;
    ParamHub hub;
    ParamTree tree;
    DeviceSession session;
    DeviceSequencer &sequencer;
};

void BM_ReadAll(benchmark::State &state)
{
    const bool usbTiming = state.range(0) != 0;
    Rig rig(usbTiming);
    rig.readAll(); // opens the device and warms up the thread

    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        rig.readAll();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    const int reports = rig.reportsPerReadAll();
    state.counters["requests"] = rig.tree.params.size();
    state.counters["reports"] = reports;
    // One report per millisecond each way is all the bus can carry.
    state.counters["limit_ms"] = usbTiming ? reports : 0;
    state.SetLabel(usbTiming ? "usb timing" : "no bus timing");
}
BENCHMARK(BM_ReadAll)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The virtual bus models each report with a 1 ms sleep; what such a sleep
// really costs on this machine is the floor a timed read-all can reach.
void BM_ReportSleep(benchmark::State &state)
{
    for (auto _ : state)
        QThread::msleep(1);
}
BENCHMARK(BM_ReportSleep)->Unit(benchmark::kMicrosecond)->Iterations(1000);

} // namespace

ROR_WIDGET_BENCHMARK_MAIN()

// The window through a ror-adadd on loopback against the window on the
// device here, with the virtual processor behind both:
//
//   BM_EditToHidWrite/local, /remote   from a value typed into an output's
//                                      volume field to the write of it
//                                      reaching the processor (hid_write),
//                                      in wall time: the server's hop and its
//                                      JSON-RPC included
//   BM_FirstFrame/local, /remote       from nothing to the window's first
//                                      painted frame; for the remote link the
//                                      connection and the server's `devices`
//                                      answer are in it
//
// The server runs in this process; its probe and read-all happen once,
// outside the timed part. The settings store is redirected to a temporary
// directory.
#include "app/channelcount.h"
#include "app/mainwindow.h"
#include "app/serverchoice.h"
#include "bench/benchsupport.h"
#include "client/remotelink.h"
#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "editors/channelcontrol.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "support/serverrig.h"
#include "widgets/customdoublespinbox.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace {

// The one-second timers would start probes between the edits.
class TimerSilencer : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Timer; }
};

struct Bench
{
    Bench()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        processor = std::make_shared<VirtualProcessor>(16);
        processor->setLevelSimulation(false);
        VirtualHidBackend::attach(processor);
        channelCount = 16;
    }
    ~Bench()
    {
        rig.reset();
        VirtualHidBackend::detach();
    }
    // Through the server when the benchmark's argument is 1, else on the
    // device here. The server's read-all is done here, before anything is
    // timed; false, the benchmark skipped, when the server did not start.
    bool prepare(benchmark::State &state)
    {
        remote = state.range(0) == 1;
        state.SetLabel(remote ? "remote" : "local");
        if (!remote)
            return true;
        rig = std::make_unique<ServerRig>(16);
        if (rig->start())
            return true;
        state.SkipWithError("the server did not start");
        return false;
    }
    std::unique_ptr<MainWindow> makeWindow()
    {
        if (!remote)
            return std::make_unique<MainWindow>();
        ServerChoice choice;
        choice.url = rig->url().toString();
        int outputs = 0;
        QString why;
        return std::make_unique<MainWindow>(remoteLinkMaker(choice, &outputs, &why));
    }

    bool remote = false;

    QTemporaryDir settingsDir;
    std::shared_ptr<VirtualProcessor> processor;
    std::unique_ptr<ServerRig> rig;
};

void BM_EditToHidWrite(benchmark::State &state)
{
    Bench bench;
    if (!bench.prepare(state))
        return;
    std::unique_ptr<MainWindow> window = bench.makeWindow();
    TimerSilencer silencer;
    window->installEventFilter(&silencer);
    if (!bench.remote)
        window->session()->probeNow();
    if (!spinUntil([&] { return window->link()->isVerified(); }, 60000)) {
        state.SkipWithError("no read-all");
        return;
    }
    auto *spinBox =
        window->outputStrips().at(3)->findChild<CustomDoubleSpinBox *>(QStringLiteral("volume"));
    double value = -10.0;
    for (auto _ : state) {
        value = value < -60.0 ? -10.0 : value - 0.1;
        const int before = bench.processor->framesReceived();
        QElapsedTimer timer;
        timer.start();
        spinBox->setValueAndNotify(value);
        spinUntil([&] { return bench.processor->framesReceived() > before; }, 20000);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // The answer's way back is not timed: the next edit finds all idle.
        spinUntil([&] { return window->link()->writesOnTheirWay() == 0; }, 20000);
    }
    window.reset();
}
BENCHMARK(BM_EditToHidWrite)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

void BM_FirstFrame(benchmark::State &state)
{
    Bench bench;
    if (!bench.prepare(state))
        return;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            auto window = bench.makeWindow();
            window->resize(1280, 680);
            window->show();
            benchmark::DoNotOptimize(window->grab());
            state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        }
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_FirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

ROR_WIDGET_BENCHMARK_MAIN()

#pragma once

#include "device/devicesequencer.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <functional>

// Runs the event loop until `done` holds; false when `timeoutMs` passed first.
inline bool spinUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Runs the registered benchmarks inside a QApplication, on the offscreen
// platform unless the caller chose another, so that widgets can be built and
// painted without a display.
inline int runWidgetBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Runs the event loop until the sequencer is idle, or the time is up;
// whether it is idle.
inline bool waitSequencerIdle(const DeviceSequencer &sequencer, int timeoutMs)
{
    return spinUntil([&sequencer] { return sequencer.isIdle(); }, timeoutMs);
}

// The main() of a benchmark that needs a QApplication.
#define ROR_WIDGET_BENCHMARK_MAIN()                                                                \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        return runWidgetBenchmarks(argc, argv);                                                    \
    }

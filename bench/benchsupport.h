#pragma once

#include "device/devicesequencer.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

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
    QElapsedTimer timer;
    timer.start();
    while (!sequencer.isIdle()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The main() of a benchmark that needs a QApplication.
#define ROR_WIDGET_BENCHMARK_MAIN()                                                                \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        return runWidgetBenchmarks(argc, argv);                                                    \
    }

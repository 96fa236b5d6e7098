// The long soak of the sequencer on a flaky link: many seeds of random faults
// and random edits, then the figures that matter. Usage:
//   bench_soak [runs] [steps] [first seed]
// Exits non-zero when an edit was lost, the screen disagreed with the device
// or the sequencer hung.
#include "support/soakrun.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = args.size() > 1 ? args.at(1).toInt() : 20;
    const int steps = args.size() > 2 ? args.at(2).toInt() : 400;
    const quint32 firstSeed = args.size() > 3 ? args.at(3).toUInt() : 1000;

    SoakResult total;
    int failedRuns = 0;
    std::printf("%6s %7s %10s %6s %7s %9s %5s %6s %12s %9s\n", "seed", "outputs", "exchanges",
                "edits", "faults", "reported", "lost", "hangs", "longest busy", "time");
    for (int run = 0; run < runs; ++run) {
        SoakConfig config;
        config.seed = firstSeed + quint32(run);
        config.steps = steps;
        config.outputs = run % 2 ? 16 : 8;
        config.faultPercent = 15 + (run * 7) % 40;
        const SoakResult r = runSoak(config);
        std::printf("%6u %7d %10d %6d %7d %9d %5lld %6d %9lld ms %6lld ms\n", config.seed,
                    config.outputs, r.exchanges, r.edits, r.faults, r.reportedFailures,
                    qint64(r.lost.size()), r.hangs, r.longestBusyMs, r.elapsedMs);
        for (const QString &name : r.lost)
            std::printf("   lost: %s\n", qPrintable(name));
        for (const QString &name : r.screenMismatches)
            std::printf("   screen differs: %s\n", qPrintable(name));
        total.exchanges += r.exchanges;
        total.edits += r.edits;
        total.faults += r.faults;
        total.hangs += r.hangs;
        total.lost += r.lost;
        total.longestBusyMs = qMax(total.longestBusyMs, r.longestBusyMs);
        total.elapsedMs += r.elapsedMs;
        failedRuns += !r.lost.isEmpty() || !r.screenMismatches.isEmpty() || r.hangs > 0;
    }
    std::printf("total: %d runs, %d exchanges, %d edits, %d faults, %lld edits lost, %d hangs, "
                "longest busy %lld ms, %lld s\n",
                runs, total.exchanges, total.edits, total.faults, qint64(total.lost.size()),
                total.hangs, total.longestBusyMs, total.elapsedMs / 1000);
    return failedRuns == 0 ? 0 : 1;
}

// Cost of importing a filter text into five bands (parse, conversion, both
// responses, the fit), and how the greedy fit compares with trying every
// choice: "rms_dB" is the remaining RMS difference over 20 Hz..20 kHz, the
// same in both rows of one file when the greedy choice is the best one.
#include "dsp/eqbandconversion.h"
#include "dsp/eqfit.h"
#include "dsp/eqimportplan.h"
#include "dsp/eqtextparser.h"
#include "dsp/response.h"

#include "../tests/support/eqtextfiles.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

const QVector<FreqPair> &grid()
{
    static const QVector<FreqPair> g = makeLogGrid(10.0, 30000.0, 0.01);
    return g;
}

// A long correction of `count` peaks spread over the range, for the sizes
// where only the greedy fit is affordable.
QByteArray syntheticFile(int count)
{
    QByteArray text = "Preamp: -6 dB\n";
    for (int i = 0; i < count; ++i) {
        const double f = 30.0 * std::pow(600.0, double(i) / count);
        const double gain = ((i * 7) % 11) - 6.0;
        const double q = 1.0 + (i * 5) % 8;
        text += QStringLiteral("Filter %1: ON PK Fc %2 Hz Gain %3 dB Q %4\n")
                    .arg(i + 1)
                    .arg(f, 0, 'f', 1)
                    .arg(gain, 0, 'f', 1)
                    .arg(q, 0, 'f', 2)
                    .toUtf8();
    }
    return text;
}

QByteArray fileOf(int which)
{
    switch (which) {
    case 9:
        return roomCorrectionNineFilters();
    case 20:
        return speakerCorrectionTwentyFilters();
    default:
        return syntheticFile(which);
    }
}

void BM_ImportPlan(benchmark::State &state)
{
    const QByteArray text = fileOf(int(state.range(0)));
    const auto method = EqFitMethod(state.range(1));
    double rms = 0.0;
    for (auto _ : state) {
        const EqImportPlan plan = EqImportPlan::build(EqTextParser::parse(text), grid(), method);
        rms = plan.rmsDifferenceDb;
        benchmark::DoNotOptimize(plan.bands);
    }
    state.counters["rms_dB"] = rms;
}

} // namespace

// Args: filters in the file, method (0 greedy, 1 exhaustive, 2 automatic).
BENCHMARK(BM_ImportPlan)
    ->Args({9, 0})
    ->Args({9, 1})
    ->Args({20, 0})
    ->Args({20, 1})
    ->Args({30, 0})
    ->Args({30, 1})
    ->Args({60, 2})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

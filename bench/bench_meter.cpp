// Cost of the level display: a level update repaints every channel's meter
// from the shared ramp (no per-pixel work), against building a ramp for a new
// height; and the taper evaluations behind each fader edit.
#include "widgets/taper.h"
#include "widgets/volumemeter.h"

#include "bench/benchsupport.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// One level reading for all 30 meters of a 16-output variant (14 inputs,
// 16 outputs), each repainted into an offscreen image.
void BM_MeterLevelRepaint(benchmark::State &state)
{
    std::vector<std::unique_ptr<VolumeMeter>> meters;
    for (int i = 0; i < 30; ++i) {
        meters.push_back(std::make_unique<VolumeMeter>());
        meters.back()->resize(16, 300);
    }
    QImage target(16, 300, QImage::Format_ARGB32_Premultiplied);
    int tick = 0;
    for (auto _ : state) {
        for (auto &meter : meters) {
            meter->setLevel(-double(tick % 120));
            meter->render(&target);
        }
        ++tick;
    }
    state.SetItemsProcessed(state.iterations() * int(meters.size()));
}
BENCHMARK(BM_MeterLevelRepaint)->Unit(benchmark::kMicrosecond);

// What a meter pays when its height changes and no other meter has that
// height yet: the ramp is built again each time.
void BM_MeterNewHeight(benchmark::State &state)
{
    VolumeMeter meter;
    QImage target(16, 1200, QImage::Format_ARGB32_Premultiplied);
    int height = 300;
    for (auto _ : state) {
        meter.resize(16, height);
        meter.render(&target);
        height = height == 300 ? 301 : 300;
    }
}
BENCHMARK(BM_MeterNewHeight)->Unit(benchmark::kMicrosecond);

void BM_FaderPositionRoundTrip(benchmark::State &state)
{
    const int maximum = faderMaximum();
    int position = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(faderDbToPosition(faderPositionToDb(position, maximum), maximum));
        position = (position + 1) % (maximum + 1);
    }
}
BENCHMARK(BM_FaderPositionRoundTrip);

} // namespace

ROR_WIDGET_BENCHMARK_MAIN()

// Cost of what one editor step does: design a filter, evaluate its response on the
// shared grid and redraw its curve; and of redrawing every crossover curve at once.
#include "dsp/peqdesign.h"
#include "dsp/response.h"
#include "dsp/xoverdesign.h"
#include "editors/frequencyresponsegraph.h"

#include "bench/benchsupport.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

namespace {

const QVector<FreqPair> &grid()
{
    static const QVector<FreqPair> g = makeLogGrid(10.0, 30000.0, 0.01);
    return g;
}

void drawCurve(FrequencyResponseGraph &graph, int curve, const QVector<FreqPair> &response,
               bool withPhase)
{
    const QVector<FreqPair> &g = grid();
    graph.selectCurve(curve);
    graph.clearCurve();
    for (int i = 0; i < g.size(); ++i)
        graph.addPoint(g[i].second, response[i].first, response[i].second, withPhase);
}

// The application returns to its event loop after each edit; the scene finishes its
// bookkeeping for new items there (without it, that work piles up across iterations).
void returnToEventLoop()
{
    QCoreApplication::processEvents();
}

void makeCrossoverGraph(FrequencyResponseGraph &graph, int curves)
{
    QPen pen(QColor(209, 78, 75), 3);
    pen.setCosmetic(true);
    graph.setCurrentPen(pen);
    for (int i = 1; i < curves; ++i)
        graph.addCurve(pen);
    graph.setupAxes(-30, 3, 3);
    graph.resize(700, 240);
}

void BM_DesignXover(benchmark::State &state)
{
    const quint32 type = quint32(state.range(0));
    double f = 1000.0;
    for (auto _ : state) {
        XoverCoefficients c = designXoverFilter({type, true, f});
        benchmark::DoNotOptimize(c);
        f = f < 20000.0 ? f + 1.0 : 1000.0;
    }
}
BENCHMARK(BM_DesignXover)->DenseRange(1, 10);

void BM_DesignPEQ(benchmark::State &state)
{
    const quint32 type = quint32(state.range(0));
    double f = 1000.0;
    for (auto _ : state) {
        BiquadSection s = designPEQ({type, f, 6.0, 2.0});
        benchmark::DoNotOptimize(s);
        f = f < 20000.0 ? f + 1.0 : 1000.0;
    }
}
BENCHMARK(BM_DesignPEQ)->DenseRange(1, 8);

// What a crossover filter node does on every change.
void BM_DesignAndEvaluateXover(benchmark::State &state)
{
    for (auto _ : state) {
        const XoverCoefficients c = designXoverFilter({quint32(XoverType::LR24), false, 2000.0});
        QVector<FreqPair> r = cascadeResponse(grid(), c);
        benchmark::DoNotOptimize(r.data());
    }
    state.SetItemsProcessed(state.iterations() * grid().size());
}
BENCHMARK(BM_DesignAndEvaluateXover)->Unit(benchmark::kMicrosecond);

void BM_DesignAndEvaluatePEQ(benchmark::State &state)
{
    for (auto _ : state) {
        const BiquadSection s = designPEQ({quint32(PEQType::Peak), 2000.0, 6.0, 2.0});
        QVector<FreqPair> r = sectionResponse(grid(), s);
        benchmark::DoNotOptimize(r.data());
    }
    state.SetItemsProcessed(state.iterations() * grid().size());
}
BENCHMARK(BM_DesignAndEvaluatePEQ)->Unit(benchmark::kMicrosecond);

// One spin-box step in the crossover editor: design, evaluate, redraw one curve.
void BM_EditorStep(benchmark::State &state)
{
    const bool withPhase = state.range(0) != 0;
    FrequencyResponseGraph graph;
    makeCrossoverGraph(graph, 16);
    double f = 1000.0;
    for (auto _ : state) {
        const XoverCoefficients c = designXoverFilter({quint32(XoverType::BW24), true, f});
        drawCurve(graph, 3, cascadeResponse(grid(), c), withPhase);
        returnToEventLoop();
        f = f < 20000.0 ? f + 1.0 : 1000.0;
    }
}
BENCHMARK(BM_EditorStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Toggling a check box in the crossover editor redraws all 16 curves.
void BM_Redraw16Curves(benchmark::State &state)
{
    const bool withPhase = state.range(0) != 0;
    FrequencyResponseGraph graph;
    makeCrossoverGraph(graph, 16);
    QVector<QVector<FreqPair>> responses;
    for (quint32 i = 0; i < 16; ++i)
        responses.append(
            cascadeResponse(grid(), designXoverFilter({1 + i % 10, false, 500.0 + i})));
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i)
            drawCurve(graph, i, responses[i], withPhase);
        returnToEventLoop();
    }
}
BENCHMARK(BM_Redraw16Curves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Painting the view with 16 curves, as the frame after a redraw does.
void BM_Paint16Curves(benchmark::State &state)
{
    FrequencyResponseGraph graph;
    makeCrossoverGraph(graph, 16);
    graph.show();
    QApplication::processEvents();
    for (int i = 0; i < 16; ++i)
        drawCurve(
            graph, i,
            cascadeResponse(grid(), designXoverFilter({quint32(1 + i % 10), true, 100.0 + i})),
            state.range(0) != 0);
    QApplication::processEvents();
    for (auto _ : state) {
        QPixmap frame = graph.viewport()->grab();
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_Paint16Curves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

ROR_WIDGET_BENCHMARK_MAIN()

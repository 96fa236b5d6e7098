// Cost of what the filter nodes do per edit, per device read and per preset load:
// each path refreshes the tree texts and re-evaluates the response on the shared grid.
#include "params/filters/peqnode.h"
#include "params/filters/peqsnode.h"
#include "params/filters/xoverfilternode.h"
#include "params/filters/xovernode.h"
#include "params/paramhub.h"
#include "protocol/filterrecords.h"

#include "bench/benchsupport.h"

#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// One output channel's filters under a root, with the start-up grid.
struct Channel
{
    Channel()
    {
        auto grid = std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 30000.0, 0.01));
        root = std::make_unique<Node>(BuildContext {nullptr, &params, &hub, grid}, QString(),
                                      NodeAddress());
        xover = root->makeChild<XoverNode>(1).get();
        peqs = root->makeChild<PEQSNode>().get();
    }

    ParamHub hub;
    QList<Node *> params;
    std::unique_ptr<Node> root;
    XoverNode *xover = nullptr;
    PEQSNode *peqs = nullptr;
};

// An equaliser editor step: design, store, refresh the band and the channel sum.
void BM_EqualiserBandEdit(benchmark::State &state)
{
    Channel channel;
    PEQSettings settings {3, 1000.0, 6.0, 2.0};
    for (auto _ : state) {
        settings.frequency = settings.frequency < 20000.0 ? settings.frequency * 1.01 : 20.0;
        channel.peqs->setBand(2, settings, designPEQ(settings));
        benchmark::DoNotOptimize(channel.peqs->sum().constData());
    }
}
BENCHMARK(BM_EqualiserBandEdit)->Unit(benchmark::kMicrosecond);

// A crossover editor step: design, store, refresh (four-section cascade).
void BM_CrossoverFilterEdit(benchmark::State &state)
{
    Channel channel;
    XoverFilterSettings settings {8, true, 80.0};
    for (auto _ : state) {
        settings.frequency = settings.frequency < 20000.0 ? settings.frequency * 1.01 : 20.0;
        channel.xover->setFilter(true, settings, designXoverFilter(settings));
        benchmark::DoNotOptimize(channel.xover->filterResponse(true).constData());
    }
}
BENCHMARK(BM_CrossoverFilterEdit)->Unit(benchmark::kMicrosecond);

// What a read-all does per filter parameter of one output channel: two crossover
// records and five band records taken from the device.
void BM_ReadChannelFilterRecords(benchmark::State &state)
{
    Channel channel;
    const XoverFilterSettings hp {4, true, 80.0};
    const QByteArray hpRecord = encodeXoverRecord(hp, designXoverFilter(hp));
    const PEQSettings peak {3, 1000.0, -3.0, 1.0};
    const QByteArray bandRecord = encodePEQRecord(peak, designPEQ(peak));
    for (auto _ : state) {
        benchmark::DoNotOptimize(channel.xover->highpass->setFromBytes(hpRecord));
        benchmark::DoNotOptimize(channel.xover->lowpass->setFromBytes(hpRecord));
        for (int i = 0; i < PEQSNode::bandCount; ++i)
            benchmark::DoNotOptimize(channel.peqs->band(i)->setFromBytes(bandRecord));
    }
}
BENCHMARK(BM_ReadChannelFilterRecords)->Unit(benchmark::kMicrosecond);

// Encoding the records the write of a loaded preset sends for one channel.
void BM_EncodeChannelFilterRecords(benchmark::State &state)
{
    Channel channel;
    for (auto _ : state) {
        benchmark::DoNotOptimize(channel.xover->highpass->valueBytes());
        benchmark::DoNotOptimize(channel.xover->lowpass->valueBytes());
        for (int i = 0; i < PEQSNode::bandCount; ++i)
            benchmark::DoNotOptimize(channel.peqs->band(i)->valueBytes());
    }
}
BENCHMARK(BM_EncodeChannelFilterRecords)->Unit(benchmark::kMicrosecond);

} // namespace

ROR_WIDGET_BENCHMARK_MAIN()

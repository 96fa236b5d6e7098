// Cost of the Save and Load buttons on the largest tree, and of opening and
// editing in the filter editors (each step designs, stores and redraws).
#include "bench/benchsupport.h"
#include "editors/crossoverdialog.h"
#include "editors/equalizercontrol.h"
#include "editors/equalizerdialog.h"
#include "params/filters/peqsnode.h"
#include "params/outputnode.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "params/presetfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

struct Tree
{
    explicit Tree(int outputs)
        : grid(std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 30000.0, 0.01)))
        , tree(&hub, grid, outputs)
    { }
    FrequencyGrid grid;
    ParamHub hub;
    ParamTree tree;
};

void BM_SavePresetFile(benchmark::State &state)
{
    Tree t(16);
    QTemporaryDir dir;
    const QString path = dir.filePath("preset.json");
    for (auto _ : state)
        benchmark::DoNotOptimize(savePresetFile(t.tree, path));
    state.counters["bytes"] = double(presetFileText(t.tree).size());
}
BENCHMARK(BM_SavePresetFile)->Unit(benchmark::kMillisecond);

// Parsing and applying, including the redesign of every filter it names.
void BM_LoadPresetFile(benchmark::State &state)
{
    Tree t(16);
    QTemporaryDir dir;
    const QString path = dir.filePath("preset.json");
    savePresetFile(t.tree, path);
    for (auto _ : state)
        benchmark::DoNotOptimize(loadPresetFile(t.tree, path));
}
BENCHMARK(BM_LoadPresetFile)->Unit(benchmark::kMillisecond);

// The pass that judges a document before it is loaded and reports what is
// skipped, clamped or differs (part of BM_LoadPresetFile).
void BM_AnalysePresetDocument(benchmark::State &state)
{
    Tree t(16);
    const QJsonDocument document = t.tree.writeDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(analysePresetDocument(document, t.tree));
}
BENCHMARK(BM_AnalysePresetDocument)->Unit(benchmark::kMillisecond);

// The worst file still read: just under the size limit, one value and tens of
// thousands of unknown keys, each of them named in the report.
void BM_LoadLargestAcceptedFile(benchmark::State &state)
{
    Tree t(16);
    QTemporaryDir dir;
    const QString path = dir.filePath("large.json");
    QByteArray text = R"({"Analog Output 1": {"Volume": -6})";
    for (int i = 0; text.size() < MaxPresetFileSize - 64; ++i)
        text += QStringLiteral(",\n\"Unknown %1\": %1").arg(i).toUtf8();
    text += "}";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    file.close();
    int skipped = 0;
    for (auto _ : state)
        skipped = loadPresetFile(t.tree, path).skipped.size();
    state.counters["bytes"] = double(text.size());
    state.counters["skipped"] = skipped;
}
BENCHMARK(BM_LoadLargestAcceptedFile)->Unit(benchmark::kMillisecond);

// Opening the crossover editor re-designs and redraws every output channel.
void BM_CrossoverOpen(benchmark::State &state)
{
    Tree t(16);
    CrossoverDialog dialog(16);
    dialog.setFrequencyGrid(t.grid);
    dialog.setNodes(t.tree.outputXovers(), t.tree.outputPeqs());
    for (auto _ : state)
        dialog.open(int(state.iterations() % 16));
    dialog.hide();
}
BENCHMARK(BM_CrossoverOpen)->Unit(benchmark::kMillisecond);

// One spin box step in an equaliser band: design, store, band and sum curves.
void BM_EqualizerBandStep(benchmark::State &state)
{
    Tree t(16);
    EqualizerDialog dialog;
    dialog.setFrequencyGrid(t.grid);
    dialog.open(t.tree.output(0)->peq);
    for (auto _ : state)
        dialog.onControlChanged(int(state.iterations() % 5));
    dialog.hide();
}
BENCHMARK(BM_EqualizerBandStep)->Unit(benchmark::kMicrosecond);

} // namespace

ROR_WIDGET_BENCHMARK_MAIN()

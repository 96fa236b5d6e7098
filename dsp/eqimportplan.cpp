#include "dsp/eqimportplan.h"

#include "dsp/eqbandconversion.h"
#include "dsp/filtertexts.h"

#include <QJsonArray>
#include <QStringList>

#include <cmath>

namespace {

QVector<double> magnitudes(const QVector<FreqPair> &grid, const BiquadSection &section)
{
    const QVector<FreqPair> r = sectionResponse(grid, section);
    QVector<double> dB(r.size());
    for (int i = 0; i < r.size(); ++i)
        dB[i] = r[i].first;
    return dB;
}

void addTo(QVector<double> *sum, const QVector<double> &values)
{
    for (int i = 0; i < sum->size(); ++i)
        (*sum)[i] += values[i];
}

QVector<int> fitRange(const QVector<FreqPair> &grid)
{
    QVector<int> indices;
    for (int i = 0; i < grid.size(); ++i) {
        if (grid[i].first >= EqImportPlan::FitLowHz && grid[i].first <= EqImportPlan::FitHighHz)
            indices.append(i);
    }
    return indices;
}

QVector<double> pick(const QVector<double> &values, const QVector<int> &indices)
{
    QVector<double> out(indices.size());
    for (int i = 0; i < indices.size(); ++i)
        out[i] = values[indices[i]];
    return out;
}

struct Candidate
{
    int line;
    QString source;
    PEQSettings settings;
    QVector<double> responseDb;
};

QString bandText(const PEQSettings &s)
{
    QString text =
        QStringLiteral("%1 %2 Hz").arg(peqEditorLabel(s.type)).arg(s.frequency, 0, 'f', 1);
    const auto t = PEQType(s.type);
    if (t == PEQType::Peak || t == PEQType::LowShelf || t == PEQType::HighShelf)
        text += QStringLiteral(" %1 dB").arg(s.gain, 0, 'f', 2);
    if (t == PEQType::Peak || t == PEQType::LowShelf || t == PEQType::HighShelf
        || t == PEQType::AllPass360)
        text += QStringLiteral(" Q %1").arg(s.q, 0, 'f', 3);
    return text;
}

void appendItems(QStringList *out, const QString &title, const QVector<EqImportItem> &items)
{
    if (items.isEmpty())
        return;
    out->append(title);
    for (const EqImportItem &item : items)
        out->append(QStringLiteral("  %1").arg(item.text));
}

} // namespace

EqImportPlan EqImportPlan::build(const EqTextDocument &doc, const QVector<FreqPair> &grid,
                                 EqFitMethod method)
{
    EqImportPlan plan;
    plan.refusal = doc.refusal;
    if (!plan.refusal.isEmpty())
        return plan;
    plan.filterCount = doc.filters.size();
    plan.switchedOff = doc.switchedOff;
    plan.hasPreamp = doc.hasPreamp;
    plan.preampDb = doc.preampDb;
    for (const EqTextLineMessage &e : doc.errors)
        plan.errors.append({e.line, QStringLiteral("line %1: %2").arg(e.line).arg(e.text)});
    for (const EqTextLineMessage &n : doc.notes)
        plan.notes.append({n.line, QStringLiteral("line %1: %2").arg(n.line).arg(n.text)});

    plan.fileResponseDb = QVector<double>(grid.size(), 0.0);
    QVector<Candidate> candidates;
    for (const EqTextFilter &f : doc.filters) {
        BiquadSection source;
        const bool hasSource = EqBandConversion::sourceSection(f, &source);
        if (hasSource)
            addTo(&plan.fileResponseDb, magnitudes(grid, source));
        const EqBandCandidate c = EqBandConversion::convert(f);
        if (!c.possible) {
            QString text = QStringLiteral("%1: %2").arg(f.describe(), c.impossible);
            if (!hasSource)
                text += QStringLiteral(" (not in the file's response either)");
            plan.impossible.append({f.line, text});
            continue;
        }
        if (!c.conversion.isEmpty())
            plan.converted.append(
                {f.line, QStringLiteral("%1: %2").arg(f.describe(), c.conversion)});
        PEQSettings settings = c.settings;
        const QStringList changes = EqBandConversion::clampToDevice(&settings);
        if (!changes.isEmpty())
            plan.clamped.append(
                {f.line,
                 QStringLiteral("%1: %2").arg(f.describe(), changes.join(QStringLiteral(", ")))});
        candidates.append({f.line, f.describe(), settings, magnitudes(grid, designPEQ(settings))});
    }

    const QVector<int> range = fitRange(grid);
    QVector<QVector<double>> fitCandidates;
    for (const Candidate &c : candidates)
        fitCandidates.append(pick(c.responseDb, range));
    const QVector<int> chosen =
        EqFit::choose(fitCandidates, pick(plan.fileResponseDb, range), BandCount, method);

    plan.bandsResponseDb = QVector<double>(grid.size(), 0.0);
    for (int k = 0; k < chosen.size(); ++k) {
        const Candidate &c = candidates[chosen[k]];
        plan.bands[k] = c.settings;
        plan.bandLines[k] = c.line;
        addTo(&plan.bandsResponseDb, c.responseDb);
    }
    for (int i = 0; i < candidates.size(); ++i) {
        if (!chosen.contains(i))
            plan.dropped.append({candidates[i].line, candidates[i].source});
    }

    double squares = 0.0;
    for (int i : range) {
        const double d = std::fabs(plan.fileResponseDb[i] - plan.bandsResponseDb[i]);
        squares += d * d;
        if (d > plan.largestDifferenceDb) {
            plan.largestDifferenceDb = d;
            plan.largestDifferenceHz = grid[i].first;
        }
    }
    plan.rmsDifferenceDb = range.isEmpty() ? 0.0 : std::sqrt(squares / range.size());
    return plan;
}

int EqImportPlan::usedBandCount() const
{
    int n = 0;
    for (int line : bandLines)
        n += line > 0 ? 1 : 0;
    return n;
}

QString EqImportPlan::reportText() const
{
    if (!refusal.isEmpty())
        return QStringLiteral("Not imported: %1\n").arg(refusal);
    QStringList out;
    out.append(
        QStringLiteral("%1 filters switched on, %2 switched off or None; %3 of %4 bands used")
            .arg(filterCount)
            .arg(switchedOff)
            .arg(usedBandCount())
            .arg(BandCount));
    out.append(QStringLiteral("Bands:"));
    for (int k = 0; k < BandCount; ++k) {
        const QString from =
            bandLines[k] > 0 ? QStringLiteral("  (line %1)").arg(bandLines[k]) : QString();
        out.append(QStringLiteral("  EQ%1  %2%3").arg(k + 1).arg(bandText(bands[k]), from));
    }
    appendItems(&out, QStringLiteral("Converted:"), converted);
    appendItems(&out, QStringLiteral("Clamped to the device's limits:"), clamped);
    appendItems(&out, QStringLiteral("Dropped (the channel has %1 bands):").arg(BandCount),
                dropped);
    appendItems(&out, QStringLiteral("Not possible on this device:"), impossible);
    appendItems(&out, QStringLiteral("Lines skipped:"), errors);
    appendItems(&out, QStringLiteral("Not taken into account:"), notes);
    out.append(QStringLiteral("Difference to the file's response, 20 Hz to 20 kHz: largest %1 dB "
                              "at %2 Hz, RMS %3 dB")
                   .arg(largestDifferenceDb, 0, 'f', 2)
                   .arg(largestDifferenceHz, 0, 'f', 0)
                   .arg(rmsDifferenceDb, 0, 'f', 2));
    if (hasPreamp)
        out.append(QStringLiteral("Preamp %1 dB: offered as a change of the channel's volume, not "
                                  "applied")
                       .arg(preampDb, 0, 'f', 1));
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QJsonObject EqImportPlan::reportJson() const
{
    QJsonArray bandList;
    for (const PEQSettings &b : bands)
        bandList.append(QJsonObject {{QStringLiteral("Type"), peqPresetToken(b.type)},
                                     {QStringLiteral("Freq"), b.frequency},
                                     {QStringLiteral("Gain"), b.gain},
                                     {QStringLiteral("Q"), b.q}});
    QJsonObject report {{QStringLiteral("bands"), bandList},
                        {QStringLiteral("largestDifferenceDb"), largestDifferenceDb},
                        {QStringLiteral("largestDifferenceHz"), largestDifferenceHz},
                        {QStringLiteral("rmsDifferenceDb"), rmsDifferenceDb},
                        {QStringLiteral("report"), reportText()}};
    if (hasPreamp)
        report.insert(QStringLiteral("preampDb"), preampDb);
    return report;
}

#include "dsp/eqbandconversion.h"
#include "dsp/eqfit.h"
#include "dsp/eqimportplan.h"
#include "dsp/eqtextparser.h"
#include "dsp/response.h"
#include "support/eqtextfiles.h"

#include <QtTest>

#include <cmath>

namespace {

const QVector<FreqPair> &grid()
{
    static const QVector<FreqPair> g = makeLogGrid(10.0, 30000.0, 0.01);
    return g;
}

EqImportPlan planOf(const QByteArray &text, EqFitMethod method = EqFitMethod::Automatic)
{
    return EqImportPlan::build(EqTextParser::parse(text), grid(), method);
}

// The largest |file - bands| over 20 Hz..20 kHz, worked out from the two
// responses the plan shows.
double largestDifference(const EqImportPlan &plan)
{
    double worst = 0.0;
    for (int i = 0; i < grid().size(); ++i) {
        if (grid()[i].first >= 20.0 && grid()[i].first <= 20000.0)
            worst = std::max(worst, std::fabs(plan.fileResponseDb[i] - plan.bandsResponseDb[i]));
    }
    return worst;
}

// The candidates' responses over 20 Hz..20 kHz and the file's, as the fit sees them.
struct FitInput
{
    QVector<QVector<double>> candidates;
    QVector<double> target;
};

FitInput fitInput(const QByteArray &text)
{
    const EqTextDocument doc = EqTextParser::parse(text);
    QVector<int> range;
    for (int i = 0; i < grid().size(); ++i) {
        if (grid()[i].first >= 20.0 && grid()[i].first <= 20000.0)
            range.append(i);
    }
    FitInput in;
    in.target = QVector<double>(range.size(), 0.0);
    for (const EqTextFilter &f : doc.filters) {
        BiquadSection source;
        if (EqBandConversion::sourceSection(f, &source)) {
            const QVector<FreqPair> r = sectionResponse(grid(), source);
            for (int k = 0; k < range.size(); ++k)
                in.target[k] += r[range[k]].first;
        }
        EqBandCandidate c = EqBandConversion::convert(f);
        if (!c.possible)
            continue;
        EqBandConversion::clampToDevice(&c.settings);
        const QVector<FreqPair> r = sectionResponse(grid(), designPEQ(c.settings));
        QVector<double> dB(range.size());
        for (int k = 0; k < range.size(); ++k)
            dB[k] = r[range[k]].first;
        in.candidates.append(dB);
    }
    return in;
}

} // namespace

class TestEqImportPlan : public QObject
{
    Q_OBJECT

private slots:
    void fewFiltersAreTakenWhole();
    void nineFilters();
    void twentyFilters();
    void greedyAgainstTheBestChoice_data();
    void greedyAgainstTheBestChoice();
    void clampedValuesAreListed();
    void impossibleAndBrokenAreListed();
    void refusedFile();
    void reportNamesEverything();
};

void TestEqImportPlan::fewFiltersAreTakenWhole()
{
    const EqImportPlan plan = planOf("Filter 1: ON PK Fc 60 Hz Gain -6 dB Q 5\n"
                                     "Filter 2: ON LSC Fc 100 Hz Gain 3 dB Q 0.7\n"
                                     "Filter 3: ON HS Fc 8000 Hz Gain -2 dB\n");
    QCOMPARE(plan.usedBandCount(), 3);
    QCOMPARE(plan.bandLines[0], 1);
    QCOMPARE(plan.bandLines[2], 3);
    QCOMPARE(PEQType(plan.bands[3].type), PEQType::None);
    QCOMPARE(PEQType(plan.bands[4].type), PEQType::None);
    QVERIFY(plan.dropped.isEmpty());
    QCOMPARE(plan.converted.size(), 1); // the corner shelf
    // Nothing lost: the bands are the file.
    QVERIFY2(plan.largestDifferenceDb < 1e-6,
             qPrintable(QString::number(plan.largestDifferenceDb)));
}

void TestEqImportPlan::nineFilters()
{
    const EqImportPlan plan = planOf(roomCorrectionNineFilters());
    QCOMPARE(plan.filterCount, 9);
    QCOMPARE(plan.switchedOff, 1);
    QCOMPARE(plan.usedBandCount(), 5);
    QCOMPARE(plan.dropped.size(), 4);
    // File order within the bands.
    for (int k = 1; k < 5; ++k)
        QVERIFY(plan.bandLines[k - 1] < plan.bandLines[k]);
    // The deepest cut (83.5 Hz, -10.8 dB) is among the chosen.
    bool deepest = false;
    for (const PEQSettings &b : plan.bands)
        deepest = deepest || (b.frequency == 83.5 && b.gain == -10.8);
    QVERIFY(deepest);
    QCOMPARE(plan.largestDifferenceDb, largestDifference(plan));
    QVERIFY(plan.largestDifferenceHz >= 20.0 && plan.largestDifferenceHz <= 20000.0);
    QVERIFY(plan.rmsDifferenceDb > 0.0 && plan.rmsDifferenceDb < plan.largestDifferenceDb);
    qInfo("nine filters: largest difference %.2f dB at %.0f Hz, RMS %.3f dB",
          plan.largestDifferenceDb, plan.largestDifferenceHz, plan.rmsDifferenceDb);
}

void TestEqImportPlan::twentyFilters()
{
    const EqImportPlan plan = planOf(speakerCorrectionTwentyFilters());
    QCOMPARE(plan.filterCount, 20);
    QCOMPARE(plan.usedBandCount(), 5);
    QCOMPARE(plan.dropped.size(), 15);
    QVERIFY(plan.hasPreamp);
    QCOMPARE(plan.preampDb, -5.3);
    QCOMPARE(plan.converted.size(), 1); // HPQ with Q 1.05
    QCOMPARE(plan.largestDifferenceDb, largestDifference(plan));
    // The chosen five do better than the first five of the file.
    const FitInput in = fitInput(speakerCorrectionTwentyFilters());
    QVERIFY(EqFit::rmsError(in.candidates, {0, 1, 2, 3, 4}, in.target) > plan.rmsDifferenceDb);
    qInfo("twenty filters: largest difference %.2f dB at %.0f Hz, RMS %.3f dB",
          plan.largestDifferenceDb, plan.largestDifferenceHz, plan.rmsDifferenceDb);
}

void TestEqImportPlan::greedyAgainstTheBestChoice_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("nine") << roomCorrectionNineFilters();
    QTest::newRow("twenty") << speakerCorrectionTwentyFilters();
}

void TestEqImportPlan::greedyAgainstTheBestChoice()
{
    QFETCH(QByteArray, text);
    const FitInput in = fitInput(text);
    const QVector<int> best = EqFit::choose(in.candidates, in.target, 5, EqFitMethod::Exhaustive);
    const QVector<int> greedy = EqFit::choose(in.candidates, in.target, 5, EqFitMethod::Greedy);
    QCOMPARE(best.size(), 5);
    QCOMPARE(greedy.size(), 5);
    const double bestError = EqFit::rmsError(in.candidates, best, in.target);
    const double greedyError = EqFit::rmsError(in.candidates, greedy, in.target);
    qInfo("RMS error: best %.4f dB, greedy %.4f dB", bestError, greedyError);
    // No choice beats the exhaustive one, and the greedy one stays close.
    QVERIFY(bestError <= greedyError + 1e-12);
    QVERIFY(greedyError <= bestError * 1.05 + 0.01);
    // The automatic choice for these sizes is the exhaustive one.
    QCOMPARE(EqFit::choose(in.candidates, in.target, 5), best);
}

void TestEqImportPlan::clampedValuesAreListed()
{
    const EqImportPlan plan = planOf("Filter 1: ON PK Fc 40 Hz Gain 14.5 dB Q 4\n"
                                     "Filter 2: ON PK Fc 28000 Hz Gain -3 dB Q 1\n"
                                     "Filter 3: ON AP Fc 1000 Hz Q 60\n"
                                     "Filter 4: ON PK Fc 1000 Hz Gain -3 dB Q 1\n");
    QCOMPARE(plan.clamped.size(), 3);
    QCOMPARE(plan.clamped[0].line, 1);
    QVERIFY(plan.clamped[0].text.contains(QStringLiteral("gain 14.5 dB to 12 dB")));
    QCOMPARE(plan.clamped[1].line, 2);
    QVERIFY(plan.clamped[1].text.contains(QStringLiteral("frequency 28000 Hz to 25000 Hz")));
    QCOMPARE(plan.clamped[2].line, 3);
    QVERIFY(plan.clamped[2].text.endsWith(QStringLiteral("Q 60 to 50")));
    QCOMPARE(plan.bands[0].gain, 12.0);
    QCOMPARE(plan.bands[1].frequency, 25000.0);
    QCOMPARE(plan.bands[2].q, 50.0);
    // The file's response keeps the unclamped boost: about 2.5 dB are missing at 40 Hz.
    QVERIFY(plan.largestDifferenceDb > 2.0 && plan.largestDifferenceDb < 3.0);
    QVERIFY(std::fabs(plan.largestDifferenceHz - 40.0) < 2.0);
}

void TestEqImportPlan::impossibleAndBrokenAreListed()
{
    const EqImportPlan plan = planOf("Filter 1: ON NO Fc 50 Hz Q 10\n"
                                     "Filter 2: ON PK Fc abc Hz Gain -3 dB Q 1\n"
                                     "Filter 3: ON LS 6dB Fc 100 Hz Gain 3 dB\n"
                                     "Channel: L\n"
                                     "Filter 4: ON PK Fc 1000 Hz Gain -3 dB Q 1\n");
    QCOMPARE(plan.usedBandCount(), 1);
    QCOMPARE(plan.impossible.size(), 2);
    QCOMPARE(plan.impossible[0].line, 1);
    QCOMPARE(plan.impossible[1].line, 3);
    QVERIFY(plan.impossible[1].text.contains(QStringLiteral("not in the file's response")));
    QCOMPARE(plan.errors.size(), 1);
    QCOMPARE(plan.errors[0].line, 2);
    QCOMPARE(plan.notes.size(), 1);
    // The notch is in the file's response, so the difference shows it at 50 Hz.
    QVERIFY(plan.largestDifferenceDb > 20.0);
    QVERIFY(std::fabs(plan.largestDifferenceHz - 50.0) < 2.0);
}

void TestEqImportPlan::refusedFile()
{
    const EqImportPlan plan = planOf(QByteArray(100, '\0'));
    QVERIFY(!plan.refusal.isEmpty());
    QCOMPARE(plan.usedBandCount(), 0);
    QVERIFY(plan.reportText().startsWith(QStringLiteral("Not imported: ")));
}

void TestEqImportPlan::reportNamesEverything()
{
    const QString report = planOf("Preamp: -3 dB\n"
                                  "Filter 1: ON PK Fc 40 Hz Gain 14 dB Q 4\n"
                                  "Filter 2: ON HPQ Fc 30 Hz Q 1.2\n"
                                  "Filter 3: ON NO Fc 1000 Hz Q 10\n"
                                  "Filter 4: ON PK Fc\n"
                                  "Filter 5: ON PK Fc 100 Hz Gain -1 dB Q 1\n"
                                  "Filter 6: ON PK Fc 200 Hz Gain -1 dB Q 1\n"
                                  "Filter 7: ON PK Fc 300 Hz Gain -1 dB Q 1\n"
                                  "Filter 8: ON PK Fc 5000 Hz Gain -0.1 dB Q 9\n")
                               .reportText();
    for (const char *part :
         {"EQ1  Peak 40.0 Hz 12.00 dB Q 4.000  (line 2)", "Converted:", "Q 1.200 cannot be kept",
          "Clamped to the device's limits:", "gain 14 dB to 12 dB",
          "Dropped (the channel has 5 bands):", "Not possible on this device:", "notch",
          "Lines skipped:", "line 5: Fc has no number",
          "Difference to the file's response, 20 Hz to 20 kHz: largest",
          "Preamp -3.0 dB: offered as a change of the channel's volume, not "
          "applied"})
        QVERIFY2(report.contains(QLatin1String(part)), qPrintable(report + "\nmissing: " + part));
}

QTEST_APPLESS_MAIN(TestEqImportPlan)
#include "tst_eqimportplan.moc"

#include "dsp/filtertexts.h"
#include "dsp/peqdesign.h"
#include "dsp/response.h"
#include "dsp/xoverdesign.h"

#include <QtTest>

#include <cmath>
#include <complex>
#include <limits>

Q_DECLARE_METATYPE(BiquadSection)

namespace {

using Complex = std::complex<long double>;

// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 - a1 z^-1 - a2 z^-2) at z = e^{jw}, directly and in
// extended precision, as the reference for the prepared evaluation.
Complex transfer(const BiquadSection &s, double frequencyHz)
{
    const long double pi = 3.14159265358979323846264338327950288L;
    const long double w = 2.0L * pi * frequencyHz / 96000.0L;
    const Complex zi = std::polar(1.0L, -w); // z^-1
    const Complex num = Complex(s.b0) + Complex(s.b1) * zi + Complex(s.b2) * zi * zi;
    const Complex den = Complex(1.0L) - Complex(s.a1) * zi - Complex(s.a2) * zi * zi;
    return num / den;
}

double phaseDifference(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0)
        d -= 360.0;
    if (d < -180.0)
        d += 360.0;
    return std::abs(d);
}

// Every design type in both directions (crossover sections one by one) and every band type.
void addAllDesigns()
{
    QTest::addColumn<BiquadSection>("section");
    for (quint32 t = 1; t < xoverTypeCount; ++t) {
        for (bool hp : {false, true}) {
            for (double f : {80.0, 1000.0, 12000.0}) {
                const XoverCoefficients c = designXoverFilter({t, hp, f});
                for (int i = 0; i < 2; ++i) {
                    if (c[i].isIdentity())
                        continue;
                    const QString name = QStringLiteral("%1 %2 %3 Hz s%4")
                                             .arg(xoverShortLabel(t), hp ? "hp" : "lp")
                                             .arg(f)
                                             .arg(i + 1);
                    QTest::newRow(qPrintable(name)) << c[i];
                }
            }
        }
    }
    for (quint32 t = 1; t < peqTypeCount; ++t) {
        for (double f : {60.0, 1000.0, 15000.0}) {
            const QString name = QStringLiteral("%1 %2 Hz").arg(peqEditorLabel(t)).arg(f);
            QTest::newRow(qPrintable(name)) << designPEQ({t, f, -7.5, 3.0});
        }
    }
}

} // namespace

class TestResponse : public QObject
{
    Q_OBJECT

private slots:
    void gridOfTheMainWindow()
    {
        const QVector<FreqPair> grid = makeLogGrid(10.0, 30000.0, 0.01);
        QCOMPARE(grid.size(), 348);
        QCOMPARE(grid.first().first, 10.0);
        QCOMPARE(grid.first().second, 1.0);
        QVERIFY(std::abs(grid.last().first - 29512.09) < 0.01);
        QVERIFY(std::abs(grid.last().second - 4.47) < 1e-9);
        for (int i = 0; i < grid.size(); ++i) {
            QCOMPARE(grid[i].first, std::pow(10.0, grid[i].second));
            if (i > 0)
                QVERIFY(std::abs(grid[i].second - grid[i - 1].second - 0.01) < 1e-12);
        }
    }

    void degenerateGrids_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("size");
        QTest::newRow("stop equals start") << 100.0 << 100.0 << 0.01 << 0;
        QTest::newRow("stop below start") << 1000.0 << 100.0 << 0.01 << 0;
        QTest::newRow("step larger than span") << 10.0 << 100.0 << 5.0 << 1;
        QTest::newRow("one decade in tenths") << 10.0 << 100.0 << 0.1 << 10;
        // These would never reach the stop: an empty grid instead of an endless loop.
        QTest::newRow("zero step") << 10.0 << 100.0 << 0.0 << 0;
        QTest::newRow("negative step") << 10.0 << 100.0 << -0.01 << 0;
        QTest::newRow("nan step") << 10.0 << 100.0 << std::nan("") << 0;
        QTest::newRow("start at zero") << 0.0 << 100.0 << 0.01 << 0;
        QTest::newRow("negative start") << -10.0 << 100.0 << 0.01 << 0;
    }
    void degenerateGrids()
    {
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(double, step);
        QFETCH(int, size);
        QCOMPARE(makeLogGrid(start, stop, step).size(), size);
    }

    void identityPreparation()
    {
        const PreparedSection p = prepareSection(BiquadSection::identity());
        const PreparedSection d;
        for (const PreparedSection &s : {p, d}) {
            const double values[12] = {s.a1,   s.a2,   s.b0,   s.b1,   s.b2,   s.num0,
                                       s.num1, s.num2, s.den0, s.den1, s.den2, s.k};
            const double expected[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
            for (int i = 0; i < 11; ++i)
                QCOMPARE(values[i], expected[i]);
            QCOMPARE(s.k, 3.2724923474893676e-05);
        }
        QCOMPARE(prepareCascade(XoverCoefficients()).size(), std::size_t(4));
    }

    void identityIsFlatOnTheGrid()
    {
        const QVector<FreqPair> grid = makeLogGrid(10.0, 30000.0, 0.01);
        const QVector<FreqPair> single = sectionResponse(grid, BiquadSection::identity());
        const QVector<FreqPair> cascade = cascadeResponse(grid, XoverCoefficients());
        QCOMPARE(single.size(), grid.size());
        QCOMPARE(cascade.size(), grid.size());
        for (int i = 0; i < grid.size(); ++i) {
            QCOMPARE(single[i].first, 0.0);
            QCOMPARE(single[i].second, 0.0);
            QCOMPARE(cascade[i].first, 0.0);
            QCOMPARE(cascade[i].second, 0.0);
        }
    }

    void butterworthAtItsCorner()
    {
        const XoverCoefficients c = designXoverFilter({quint32(XoverType::BW12), false, 1000.0});
        const FreqPair r = evaluateSection(prepareSection(c[0]), 1000.0);
        QVERIFY2(std::abs(r.first - (-3.0103)) < 0.001, qPrintable(QString::number(r.first)));
        QVERIFY2(std::abs(r.second - (-90.0)) < 1e-6, qPrintable(QString::number(r.second)));
    }

    // The prepared polynomial form against H(e^{jw}) computed directly.
    void matchesTransferFunction_data() { addAllDesigns(); }
    void matchesTransferFunction()
    {
        QFETCH(BiquadSection, section);
        const PreparedSection prepared = prepareSection(section);
        for (double f : {31.5, 250.0, 1000.0, 4000.0, 16000.0}) {
            const Complex h = transfer(section, f);
            const double refDb = double(20.0L * std::log10(std::abs(h)));
            const FreqPair r = evaluateSection(prepared, f);
            QVERIFY2(std::abs(r.first - refDb) <= 1e-9,
                     qPrintable(QStringLiteral("%1 Hz: %2 dB, expected %3")
                                    .arg(f)
                                    .arg(r.first, 0, 'g', 17)
                                    .arg(refDb, 0, 'g', 17)));
            // The phase of a vanishing response is not defined.
            if (std::abs(h) < 1e-6L)
                continue;
            const double refPhase = double(std::arg(h) * 180.0L / 3.14159265358979323846L);
            QVERIFY(r.second > -180.0 && r.second <= 180.0);
            QVERIFY2(phaseDifference(r.second, refPhase) <= 1e-9,
                     qPrintable(QStringLiteral("%1 Hz: %2 deg, expected %3")
                                    .arg(f)
                                    .arg(r.second, 0, 'g', 17)
                                    .arg(refPhase, 0, 'g', 17)));
        }
    }

    // The cascade adds dB and degrees of its sections; the phase sum is not wrapped.
    void cascadeSumsItsSections_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("highpass");
        QTest::addColumn<double>("at");
        QTest::addColumn<double>("phaseBeyond");
        QTest::newRow("BW 24 lp far above") << int(XoverType::BW24) << false << 10000.0 << -180.0;
        QTest::newRow("LR 24 hp far below") << int(XoverType::LR24) << true << 100.0 << 180.0;
        QTest::newRow("BW 18 lp far above") << int(XoverType::BW18) << false << 20000.0 << -180.0;
    }
    void cascadeSumsItsSections()
    {
        QFETCH(int, type);
        QFETCH(bool, highpass);
        QFETCH(double, at);
        QFETCH(double, phaseBeyond);
        const XoverCoefficients c = designXoverFilter({quint32(type), highpass, 1000.0});
        const FreqPair sum = evaluateCascade(prepareCascade(c), at);
        double dB = 0.0;
        double degrees = 0.0;
        for (const BiquadSection &s : c) {
            const FreqPair r = evaluateSection(prepareSection(s), at);
            dB += r.first;
            degrees += r.second;
        }
        QCOMPARE(sum.first, dB);
        QCOMPARE(sum.second, degrees);
        QVERIFY2(phaseBeyond < 0 ? sum.second < phaseBeyond : sum.second > phaseBeyond,
                 qPrintable(QString::number(sum.second)));
    }

    // Any mix of sections in any position, identity ones included.
    void cascadeOfMixedSections()
    {
        const XoverCoefficients c = {designPEQ({quint32(PEQType::Peak), 200.0, 6.0, 1.0}),
                                     BiquadSection::identity(),
                                     designPEQ({quint32(PEQType::HighShelf), 5000.0, -4.0, 0.7}),
                                     designPEQ({quint32(PEQType::AllPass360), 900.0, 0.0, 3.0})};
        const PreparedCascade pc = prepareCascade(c);
        for (double f : {10.0, 200.0, 900.0, 5000.0, 29000.0}) {
            double dB = 0.0;
            double degrees = 0.0;
            for (const BiquadSection &s : c) {
                const FreqPair r = evaluateSection(prepareSection(s), f);
                dB += r.first;
                degrees += r.second;
            }
            const FreqPair sum = evaluateCascade(pc, f);
            QCOMPARE(sum.first, dB);
            QCOMPARE(sum.second, degrees);
        }
    }

    void responsesFollowTheGrid()
    {
        const QVector<FreqPair> grid = makeLogGrid(10.0, 30000.0, 0.01);
        const XoverCoefficients c = designXoverFilter({quint32(XoverType::CH24), true, 300.0});
        const BiquadSection peak = designPEQ({quint32(PEQType::Peak), 3000.0, 9.0, 4.0});
        const QVector<FreqPair> cascade = cascadeResponse(grid, c);
        const QVector<FreqPair> single = sectionResponse(grid, peak);
        const PreparedCascade pc = prepareCascade(c);
        const PreparedSection ps = prepareSection(peak);
        for (int i = 0; i < grid.size(); ++i) {
            QCOMPARE(cascade[i], evaluateCascade(pc, grid[i].first));
            QCOMPARE(single[i], evaluateSection(ps, grid[i].first));
        }
        QVERIFY(cascadeResponse({}, c).isEmpty());
    }

    // Differences count only within the range below the designed response's
    // highest level; a point where either response is not finite never counts.
    void passBandDifference_data()
    {
        QTest::addColumn<double>("rangeDb");
        QTest::addColumn<double>("dB");
        QTest::addColumn<double>("frequencyHz");
        QTest::newRow("40 dB: the pass band's 0.2 dB") << 40.0 << 0.2 << 20.0;
        QTest::newRow("60 dB: 5 dB at -50 dB") << 60.0 << 5.0 << 40.0;
        QTest::newRow("everything: 10 dB at -100 dB") << 200.0 << 10.0 << 80.0;
        QTest::newRow("exactly 50 dB down counts") << 50.0 << 5.0 << 40.0;
        QTest::newRow("nothing below the top") << 0.0 << 0.0 << 0.0;
    }
    void passBandDifference()
    {
        QFETCH(double, rangeDb);
        QFETCH(double, dB);
        QFETCH(double, frequencyHz);
        const double inf = std::numeric_limits<double>::infinity();
        const QVector<FreqPair> grid {{10.0, 1.0}, {20.0, 1.3},  {40.0, 1.6},
                                      {80.0, 1.9}, {160.0, 2.2}, {320.0, 2.5}};
        // Its top is 2 dB (a shelf above the band), then -10, -50, -100, a
        // zero and a device point that is not finite.
        const QVector<FreqPair> designed {{2.0, 0.0},   {-8.0, 0.0}, {-48.0, 0.0},
                                          {-98.0, 0.0}, {-inf, 0.0}, {-10.0, 0.0}};
        const QVector<FreqPair> device {{2.0, 0.0},   {-8.2, 0.0},  {-53.0, 0.0},
                                        {-88.0, 0.0}, {-60.0, 0.0}, {std::nan(""), 0.0}};
        const ResponseDifference found = largestPassBandDifference(grid, device, designed, rangeDb);
        QVERIFY2(std::abs(found.dB - dB) < 1e-9, qPrintable(QString::number(found.dB)));
        QCOMPARE(found.frequencyHz, frequencyHz);
        // Lengths that do not match compare as equal.
        QCOMPARE(largestPassBandDifference(grid.mid(1), device, designed, rangeDb).dB, 0.0);
    }
};

QTEST_APPLESS_MAIN(TestResponse)
#include "tst_response.moc"

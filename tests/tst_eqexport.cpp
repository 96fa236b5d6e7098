#include "dsp/eqbandconversion.h"
#include "dsp/eqexport.h"
#include "dsp/eqimportplan.h"
#include "dsp/eqtextparser.h"
#include "dsp/response.h"
#include "protocol/filterrecords.h"

#include <QtTest>

#include <QRegularExpression>

#include <cmath>

namespace {

const QVector<FreqPair> &grid()
{
    static const QVector<FreqPair> g = makeLogGrid(10.0, 30000.0, 0.01);
    return g;
}

PEQSettings band(PEQType type, double frequency, double gain, double q)
{
    return PEQSettings {quint32(type), frequency, gain, q};
}

QVector<BiquadSection> designed(const QVector<PEQSettings> &bands)
{
    QVector<BiquadSection> out;
    for (const PEQSettings &b : bands)
        out.append(designPEQ(b));
    return out;
}

// The blocks of a biquad export, as a reader of that form sees them.
QVector<BiquadSection> readBiquads(const QString &text)
{
    static const QRegularExpression block(QStringLiteral(
        "biquad(\\d+),\\nb0=([^,]+),\\nb1=([^,]+),\\nb2=([^,]+),\\na1=([^,]+),\\na2=([^,]+),"));
    QVector<BiquadSection> out;
    auto it = block.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        BiquadSection s;
        s.b0 = m.captured(2).toDouble();
        s.b1 = m.captured(3).toDouble();
        s.b2 = m.captured(4).toDouble();
        s.a1 = m.captured(5).toDouble();
        s.a2 = m.captured(6).toDouble();
        out.append(s);
    }
    return out;
}

bool usesGain(quint32 type)
{
    const auto t = PEQType(type);
    return t == PEQType::Peak || t == PEQType::LowShelf || t == PEQType::HighShelf;
}

} // namespace

Q_DECLARE_METATYPE(QVector<PEQSettings>)

class TestEqExport : public QObject
{
    Q_OBJECT

private slots:
    void roundTripGivesTheSameBands_data();
    void roundTripGivesTheSameBands();
    void bandsWithoutAKeywordBecomeComments();
    void biquadsAreWhatTheDeviceRuns();
    void biquadHeaderSaysTheSignConvention();
    void crossoverSectionsAsText_data();
    void crossoverSectionsAsText();
};

void TestEqExport::roundTripGivesTheSameBands_data()
{
    QTest::addColumn<QVector<PEQSettings>>("bands");
    QTest::newRow("every kind") << QVector<PEQSettings> {
        band(PEQType::Peak, 1234.5678, -3.25, 2.125),
        band(PEQType::LowShelf, 105.1, 5.5, 0.71),
        band(PEQType::HighShelf, 8000.0, -4.0, 0.9),
        band(PEQType::AllPass360, 500.0, 0.0, 0.7),
        band(PEQType::HighPass12, 31.7, 0.0, EqBandConversion::ButterworthQ),
    };
    // As a device read leaves them: single precision widened to double.
    QTest::newRow("values from the device") << QVector<PEQSettings> {
        band(PEQType::Peak, double(float(63.3)), double(float(-7.1)), double(float(4.7))),
        band(PEQType::LowPass12, double(float(17999.9)), 0.0, EqBandConversion::ButterworthQ),
        band(PEQType::Peak, double(float(10.0)), double(float(12.0)), double(float(50.0))),
        band(PEQType::Peak, double(float(25000.0)), double(float(-20.0)), double(float(0.5))),
        band(PEQType::HighShelf, double(float(3333.3)), double(float(1.1)), double(float(0.55))),
    };
    QTest::newRow("unused bands") << QVector<PEQSettings> {
        band(PEQType::Peak, 100.0, -3.0, 2.0), PEQSettings {}, PEQSettings {},
        band(PEQType::Peak, 200.0, -3.0, 2.0), PEQSettings {},
    };
}

void TestEqExport::roundTripGivesTheSameBands()
{
    QFETCH(QVector<PEQSettings>, bands);
    const QString text = EqExport::bandsText(QStringLiteral("Analog Output 1/PEQ"), bands);
    const EqTextDocument doc = EqTextParser::parse(text.toUtf8());
    QVERIFY(doc.errors.isEmpty());
    const EqImportPlan plan = EqImportPlan::build(doc, grid());
    QVERIFY(plan.clamped.isEmpty());
    QVERIFY(plan.converted.isEmpty());
    QVERIFY(plan.impossible.isEmpty());

    // Unused bands come back at the end; the used ones in order, exactly.
    int k = 0;
    for (const PEQSettings &original : bands) {
        if (PEQType(original.type) == PEQType::None)
            continue;
        const PEQSettings &back = plan.bands[k++];
        QCOMPARE(back.type, original.type);
        QCOMPARE(back.frequency, original.frequency);
        if (usesGain(original.type))
            QCOMPARE(back.gain, original.gain);
        if (PEQType(original.type) != PEQType::LowPass12
            && PEQType(original.type) != PEQType::HighPass12)
            QCOMPARE(back.q, original.q);
        QVERIFY(designPEQ(back) == designPEQ(original)
                || !usesGain(original.type)); // pass bands and all-pass ignore gain
    }
    for (; k < EqImportPlan::BandCount; ++k)
        QCOMPARE(PEQType(plan.bands[k].type), PEQType::None);
    QVERIFY(plan.largestDifferenceDb < 1e-9);
}

void TestEqExport::bandsWithoutAKeywordBecomeComments()
{
    const QString text = EqExport::bandsText(
        QStringLiteral("Analog Input 1/PEQ"),
        {band(PEQType::AllPass180, 1000.0, 0.0, 1.0), band(PEQType::Subwoofer, 60.0, 4.0, 0.7)});
    QVERIFY(text.contains(QStringLiteral("# Filter 1: All Pass 180 at 1000 Hz has no keyword")));
    QVERIFY(text.contains(QStringLiteral("Filter 2: ON LSC Fc 60 Hz Gain 4 dB Q 0.7")));
    const EqTextDocument doc = EqTextParser::parse(text.toUtf8());
    QCOMPARE(doc.filters.size(), 1);
    QVERIFY(doc.errors.isEmpty());
}

void TestEqExport::biquadsAreWhatTheDeviceRuns()
{
    const QVector<PEQSettings> bands {band(PEQType::Peak, 1000.0, 6.0, 2.0), PEQSettings {},
                                      band(PEQType::LowShelf, 80.0, 3.0, 0.7),
                                      band(PEQType::HighPass12, 25.0, 0.0, 0.7), PEQSettings {}};
    const QVector<BiquadSection> sections = designed(bands);
    const QString text = EqExport::biquadText(QStringLiteral("Analog Output 2/PEQ"),
                                              EqExport::bandSections(bands, sections));
    const QVector<BiquadSection> read = readBiquads(text);
    QCOMPARE(read.size(), 3); // the None bands are identity, left out
    const int used[] = {0, 2, 3};
    for (int i = 0; i < 3; ++i) {
        // What the device decodes from the record the tool sends.
        PEQSettings s;
        BiquadSection onDevice;
        QVERIFY(decodePEQRecord(encodePEQRecord(bands[used[i]], sections[used[i]]), &s, &onDevice));
        QVERIFY(read[i] == onDevice);
        QVERIFY(read[i] != sections[used[i]]); // the 8.24 conversion did change them
    }
    QVERIFY(text.contains(QStringLiteral("# biquad2: EQ3 Low Shelf 80 Hz 3 dB Q 0.7")));
}

void TestEqExport::biquadHeaderSaysTheSignConvention()
{
    const QString text = EqExport::biquadText(QStringLiteral("x"), {});
    QVERIFY(text.contains(QStringLiteral("a1 y[n-1] + a2 y[n-2]")));
    QVERIFY(text.contains(QStringLiteral("negate a1 and a2")));
    QVERIFY(text.contains(QStringLiteral("96000 Hz")));
    QVERIFY(text.contains(QStringLiteral("# no active sections")));
    QVERIFY(!text.contains(QStringLiteral("biquad1,")));
}

void TestEqExport::crossoverSectionsAsText_data()
{
    QTest::addColumn<quint32>("highpassType");
    QTest::addColumn<quint32>("lowpassType");
    QTest::addColumn<int>("lines"); // filter lines
    QTest::addColumn<int>("comments"); // sections without a keyword

    QTest::newRow("BW 24 and LR 24")
        << quint32(XoverType::BW24) << quint32(XoverType::LR24) << 4 << 0;
    QTest::newRow("Bessel and Chebyshev 24")
        << quint32(XoverType::BS12) << quint32(XoverType::CH24) << 3 << 0;
    QTest::newRow("first-order parts")
        << quint32(XoverType::BW18) << quint32(XoverType::BW6) << 1 << 2;
    QTest::newRow("Chebyshev 12") << quint32(XoverType::CH12) << quint32(XoverType::None) << 0 << 1;
}

void TestEqExport::crossoverSectionsAsText()
{
    QFETCH(quint32, highpassType);
    QFETCH(quint32, lowpassType);
    QFETCH(int, lines);
    QFETCH(int, comments);

    const XoverFilterSettings hp {highpassType, true, 80.0};
    const XoverFilterSettings lp {lowpassType, false, 3000.0};
    const XoverCoefficients hpSections = designXoverFilter(hp);
    const XoverCoefficients lpSections = designXoverFilter(lp);
    const QString text =
        EqExport::sectionsText(QStringLiteral("Analog Output 1/Xover"),
                               EqExport::crossoverSections(hp, hpSections, lp, lpSections));
    QCOMPARE(text.count(QRegularExpression(QStringLiteral("^Filter \\d+: ON [LH]PQ "),
                                           QRegularExpression::MultilineOption)),
             lines);
    QCOMPARE(text.count(QStringLiteral("no keyword in this format")), comments);
    if (comments > 0)
        return;

    // Read back, the sections give the crossover's response.
    const EqTextDocument doc = EqTextParser::parse(text.toUtf8());
    QCOMPARE(doc.filters.size(), lines);
    QVector<double> fromText(grid().size(), 0.0);
    for (const EqTextFilter &f : doc.filters) {
        BiquadSection s;
        QVERIFY(EqBandConversion::sourceSection(f, &s));
        const QVector<FreqPair> r = sectionResponse(grid(), s);
        for (int i = 0; i < r.size(); ++i)
            fromText[i] += r[i].first;
    }
    const QVector<FreqPair> a = cascadeResponse(grid(), hpSections);
    const QVector<FreqPair> b = cascadeResponse(grid(), lpSections);
    for (int i = 0; i < grid().size(); ++i) {
        if (grid()[i].first < 20.0 || grid()[i].first > 20000.0)
            continue;
        QVERIFY2(std::fabs(fromText[i] - (a[i].first + b[i].first)) < 0.001,
                 qPrintable(QStringLiteral("%1 Hz").arg(grid()[i].first)));
    }
}

QTEST_APPLESS_MAIN(TestEqExport)
#include "tst_eqexport.moc"

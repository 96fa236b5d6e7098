#include "dsp/eqbandconversion.h"
#include "dsp/eqtextparser.h"
#include "dsp/peqdesign.h"

#include <QtTest>

#include <cmath>
#include <complex>

// The filters as the two formats define them, written here from the analogue
// prototypes of the audio EQ cookbook and the bilinear transform at the
// device's 96000 Hz, apart from the code under test: s = j tan(pi f / fs) with
// every prototype frequency warped the same way.
namespace {

using Complex = std::complex<double>;
constexpr double pi = 3.141592653589793;
constexpr double fs = 96000.0;

double warp(double f)
{
    return std::tan(pi * f / fs);
}

// (s^2 + (w/q) s + w^2) at s.
Complex quadratic(Complex s, double w, double q)
{
    return s * s + (w / q) * s + w * w;
}

struct Source
{
    QString keyword; // LS, HS: corner shelves; LSC, HSC: centre shelves; ...
    double frequency;
    double gain;
    double q;
};

Complex sourceResponse(const Source &src, double f)
{
    const Complex s(0.0, warp(f));
    const double w = warp(src.frequency);
    const double A = std::pow(10.0, src.gain / 40.0);
    const QString k = src.keyword;
    if (k == QLatin1String("PK"))
        return (s * s + s * (A / src.q) * w + w * w) / (s * s + s * (w / (A * src.q)) + w * w);
    if (k == QLatin1String("LSC"))
        return A * (s * s + (std::sqrt(A) / src.q) * w * s + A * w * w)
            / (A * s * s + (std::sqrt(A) / src.q) * w * s + w * w);
    if (k == QLatin1String("HSC"))
        return A * (A * s * s + (std::sqrt(A) / src.q) * w * s + w * w)
            / (s * s + (std::sqrt(A) / src.q) * w * s + A * w * w);
    if (k == QLatin1String("LS")) {
        // The pole pair (boost) or zero pair (cut) on the plateau side sits at
        // the corner; the other pair a factor A away; DC gain A^2.
        if (A >= 1.0)
            return quadratic(s, w * A, src.q) / quadratic(s, w, src.q);
        return quadratic(s, w, src.q) / quadratic(s, w / A, src.q);
    }
    if (k == QLatin1String("HS")) {
        if (A >= 1.0)
            return A * A * quadratic(s, w / A, src.q) / quadratic(s, w, src.q);
        return A * A * quadratic(s, w, src.q) / quadratic(s, w * A, src.q);
    }
    if (k == QLatin1String("LP"))
        return w * w / quadratic(s, w, src.q);
    if (k == QLatin1String("HP"))
        return s * s / quadratic(s, w, src.q);
    if (k == QLatin1String("AP"))
        return (s * s - (w / src.q) * s + w * w) / quadratic(s, w, src.q);
    return Complex(std::nan(""), 0.0);
}

// The device's section, H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 - a1 z^-1 - a2 z^-2).
Complex deviceResponse(const BiquadSection &b, double f)
{
    const Complex z1 = std::polar(1.0, -2.0 * pi * f / fs);
    return (b.b0 + b.b1 * z1 + b.b2 * z1 * z1) / (1.0 - b.a1 * z1 - b.a2 * z1 * z1);
}

double dB(Complex h)
{
    return 20.0 * std::log10(std::abs(h));
}

EqTextFilter filterOf(const QByteArray &line)
{
    const EqTextDocument doc = EqTextParser::parse(line);
    return doc.filters.value(0);
}

} // namespace

Q_DECLARE_METATYPE(PEQType)

class TestEqBandConversion : public QObject
{
    Q_OBJECT

private slots:
    void responseMatchesTheSource_data();
    void responseMatchesTheSource();
    void qOfPassBandsCannotBeKept();
    void notPossible_data();
    void notPossible();
    void sourceSectionsOfImpossibleTypes();
    void clamping_data();
    void clamping();
};

void TestEqBandConversion::responseMatchesTheSource_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<double>("q"); // of the source definition
    QTest::addColumn<PEQType>("type");
    QTest::addColumn<bool>("converted"); // the report says the values changed

    const double bw = EqBandConversion::ButterworthQ;
    QTest::newRow("PK cut") << QByteArray("Filter 1: ON PK Fc 1000 Hz Gain -3 dB Q 2") << "PK"
                            << 2.0 << PEQType::Peak << false;
    QTest::newRow("PK narrow bass boost") << QByteArray("Filter 1: ON PK Fc 40 Hz Gain 6 dB Q 8")
                                          << "PK" << 8.0 << PEQType::Peak << false;
    QTest::newRow("PK treble") << QByteArray("Filter 1: ON PK Fc 15000 Hz Gain -8 dB Q 1") << "PK"
                               << 1.0 << PEQType::Peak << false;
    QTest::newRow("PK short form") << QByteArray("Filter 1: ON PK Fc 168.55, -2.98, 0.94") << "PK"
                                   << 0.94 << PEQType::Peak << false;
    QTest::newRow("LSC") << QByteArray("Filter 2: ON LSC Fc 105 Hz Gain 5.5 dB Q 0.71") << "LSC"
                         << 0.71 << PEQType::LowShelf << false;
    QTest::newRow("HSC cut") << QByteArray("Filter 2: ON HSC Fc 8000 Hz Gain -4 dB Q 0.9") << "HSC"
                             << 0.9 << PEQType::HighShelf << false;
    QTest::newRow("LS boost") << QByteArray("Filter 1: ON LS Fc 80 Hz Gain 6 dB") << "LS" << bw
                              << PEQType::LowShelf << true;
    QTest::newRow("LS cut") << QByteArray("Filter 1: ON LS Fc 200 Hz Gain -8 dB") << "LS" << bw
                            << PEQType::LowShelf << true;
    QTest::newRow("LS 12dB") << QByteArray("Filter 1: ON LS 12dB Fc 100 Hz Gain 4 dB") << "LS" << bw
                             << PEQType::LowShelf << true;
    QTest::newRow("LS with Q") << QByteArray("Filter 1: ON LS Fc 80 Hz Gain 3 dB Q 0.8") << "LS"
                               << 0.8 << PEQType::LowShelf << true;
    QTest::newRow("HS boost near the top") << QByteArray("Filter 1: ON HS Fc 10000 Hz Gain 6 dB")
                                           << "HS" << bw << PEQType::HighShelf << true;
    QTest::newRow("HS cut") << QByteArray("Filter 1: ON HS 12dB Fc 3000 Hz Gain -5 dB") << "HS"
                            << bw << PEQType::HighShelf << true;
    QTest::newRow("LP") << QByteArray("Filter 1: ON LP Fc 10000 Hz") << "LP" << bw
                        << PEQType::LowPass12 << false;
    QTest::newRow("HP") << QByteArray("Filter 1: ON HP Fc 30 Hz") << "HP" << bw
                        << PEQType::HighPass12 << false;
    QTest::newRow("LPQ with the device's Q") << QByteArray("Filter 1: ON LPQ Fc 5000 Hz Q 0.7071")
                                             << "LP" << 0.7071 << PEQType::LowPass12 << false;
    QTest::newRow("HPQ short form, the device's Q")
        << QByteArray("Filter 1: ON HPQ Fc 43.6, 0.00, 0.707") << "HP" << 0.707
        << PEQType::HighPass12 << false;
    QTest::newRow("AP") << QByteArray("Filter 1: ON AP Fc 500 Hz Q 0.7") << "AP" << 0.7
                        << PEQType::AllPass360 << false;
}

void TestEqBandConversion::responseMatchesTheSource()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, keyword);
    QFETCH(double, q);
    QFETCH(PEQType, type);
    QFETCH(bool, converted);

    const EqTextFilter filter = filterOf(line);
    const EqBandCandidate band = EqBandConversion::convert(filter);
    QVERIFY2(band.possible, qPrintable(band.impossible));
    QCOMPARE(PEQType(band.settings.type), type);
    QCOMPARE(!band.conversion.isEmpty(), converted);

    const Source source {keyword, filter.frequency, filter.gain, q};
    const BiquadSection device = designPEQ(band.settings);
    BiquadSection fileSection;
    QVERIFY(EqBandConversion::sourceSection(filter, &fileSection));
    double worst = 0.0;
    double worstPhase = 0.0;
    // 20 Hz to 20 kHz in steps of 1/48 octave.
    for (double f = 20.0; f <= 20000.0; f *= std::pow(2.0, 1.0 / 48.0)) {
        const Complex expected = sourceResponse(source, f);
        worst = std::max(worst, std::fabs(dB(deviceResponse(device, f)) - dB(expected)));
        // The file's response that the fit aims at is the same definition.
        worst = std::max(worst, std::fabs(dB(deviceResponse(fileSection, f)) - dB(expected)));
        worstPhase = std::max(worstPhase, std::abs(std::arg(deviceResponse(device, f) / expected)));
    }
    QVERIFY2(worst <= 0.1, qPrintable(QStringLiteral("%1 dB").arg(worst)));
    // Magnitude alone says nothing about an all-pass; the phase does.
    QVERIFY2(worstPhase * 180.0 / pi <= 0.1, qPrintable(QStringLiteral("%1 rad").arg(worstPhase)));
}

void TestEqBandConversion::qOfPassBandsCannotBeKept()
{
    const EqBandCandidate band =
        EqBandConversion::convert(filterOf("Filter 1: ON HPQ Fc 43.6 Hz Q 1.14"));
    QVERIFY(band.possible);
    QCOMPARE(PEQType(band.settings.type), PEQType::HighPass12);
    QCOMPARE(band.settings.frequency, 43.6);
    QVERIFY(band.conversion.contains(QStringLiteral("Q 1.140 cannot be kept")));
}

void TestEqBandConversion::notPossible_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("reason");

    QTest::newRow("BP") << QByteArray("Filter 1: ON BP Fc 1000 Hz Q 2") << "band pass";
    QTest::newRow("NO") << QByteArray("Filter 1: ON NO Fc 50 Hz Q 30") << "notch";
    QTest::newRow("LS 6dB") << QByteArray("Filter 1: ON LS 6dB Fc 100 Hz Gain 3 dB")
                            << "first-order low shelf";
    QTest::newRow("HS 6dB") << QByteArray("Filter 1: ON HS 6dB Fc 8000 Hz Gain -2 dB")
                            << "first-order high shelf";
    QTest::newRow("LS 18dB") << QByteArray("Filter 1: ON LS 18dB Fc 100 Hz Gain 3 dB")
                             << "slope of 18 dB";
    QTest::newRow("LSC by slope") << QByteArray("Filter: ON LSC 20 dB Fc 40 Hz Gain 5 dB")
                                  << "slope of 20 dB per octave and no Q";
    QTest::newRow("unknown keyword")
        << QByteArray("Filter 1: ON MODAL Fc 50 Hz Gain -6 dB Q 5") << "\"MODAL\": not possible";
}

void TestEqBandConversion::notPossible()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, reason);
    const EqBandCandidate band = EqBandConversion::convert(filterOf(line));
    QVERIFY(!band.possible);
    QVERIFY2(band.impossible.contains(reason), qPrintable(band.impossible));
}

void TestEqBandConversion::sourceSectionsOfImpossibleTypes()
{
    // Band pass and notch still count in the file's response.
    BiquadSection s;
    QVERIFY(EqBandConversion::sourceSection(filterOf("Filter 1: ON NO Fc 1000 Hz Q 5"), &s));
    QVERIFY(dB(deviceResponse(s, 1000.0)) < -60.0);
    QVERIFY(std::fabs(dB(deviceResponse(s, 100.0))) < 0.01);
    QVERIFY(EqBandConversion::sourceSection(filterOf("Filter 1: ON BP Fc 1000 Hz Q 2"), &s));
    QVERIFY(std::fabs(dB(deviceResponse(s, 1000.0))) < 1e-9);
    // No definition, or beyond half the sample rate.
    QVERIFY(
        !EqBandConversion::sourceSection(filterOf("Filter 1: ON LS 6dB Fc 100 Hz Gain 3 dB"), &s));
    QVERIFY(!EqBandConversion::sourceSection(filterOf("Filter 1: ON PK Fc 50000 Hz Gain 3 dB Q 1"),
                                             &s));
}

void TestEqBandConversion::clamping_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("q");
    QTest::addColumn<QString>("changes");

    QTest::newRow("in range") << QByteArray("Filter 1: ON PK Fc 1000 Hz Gain -3 dB Q 2") << 1000.0
                              << -3.0 << 2.0 << "";
    QTest::newRow("low frequency") << QByteArray("Filter 1: ON PK Fc 5 Hz Gain -3 dB Q 2") << 10.0
                                   << -3.0 << 2.0 << "frequency 5 Hz to 10 Hz";
    QTest::newRow("high frequency") << QByteArray("Filter 1: ON PK Fc 30000 Hz Gain -3 dB Q 2")
                                    << 25000.0 << -3.0 << 2.0 << "frequency 30000 Hz to 25000 Hz";
    QTest::newRow("boost") << QByteArray("Filter 1: ON PK Fc 100 Hz Gain 14 dB Q 2") << 100.0
                           << 12.0 << 2.0 << "gain 14 dB to 12 dB";
    QTest::newRow("cut") << QByteArray("Filter 1: ON LSC Fc 100 Hz Gain -25.5 dB Q 0.7") << 100.0
                         << -20.0 << 0.7 << "gain -25.5 dB to -20 dB";
    QTest::newRow("wide") << QByteArray("Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 0.3") << 100.0
                          << -3.0 << 0.5 << "Q 0.3 to 0.5";
    QTest::newRow("narrow") << QByteArray("Filter 1: ON AP Fc 100 Hz Q 60") << 100.0 << 0.0 << 50.0
                            << "Q 60 to 50";
    QTest::newRow("several") << QByteArray("Filter 1: ON PK Fc 4 Hz Gain 20 dB Q 70") << 10.0
                             << 12.0 << 50.0
                             << "frequency 4 Hz to 10 Hz, gain 20 dB to 12 dB, Q 70 to 50";
    QTest::newRow("pass band keeps its own Q")
        << QByteArray("Filter 1: ON HPQ Fc 8 Hz Q 0.4") << 10.0 << 0.0
        << EqBandConversion::ButterworthQ << "frequency 8 Hz to 10 Hz";
}

void TestEqBandConversion::clamping()
{
    QFETCH(QByteArray, line);
    QFETCH(double, frequency);
    QFETCH(double, gain);
    QFETCH(double, q);
    QFETCH(QString, changes);

    EqBandCandidate band = EqBandConversion::convert(filterOf(line));
    QVERIFY(band.possible);
    const QStringList said = EqBandConversion::clampToDevice(&band.settings);
    QCOMPARE(said.join(QStringLiteral(", ")), changes);
    QCOMPARE(band.settings.frequency, frequency);
    QCOMPARE(band.settings.gain, gain);
    QCOMPARE(band.settings.q, q);
}

QTEST_APPLESS_MAIN(TestEqBandConversion)
#include "tst_eqbandconversion.moc"

#include "dsp/filtertexts.h"
#include "dsp/peqdesign.h"
#include "dsp/response.h"
#include "dsp/xoverdesign.h"
#include "support/biquadcompare.h"

#include <QtTest>

#include <cmath>

Q_DECLARE_METATYPE(BiquadSection)
Q_DECLARE_METATYPE(PEQSettings)

namespace {

PEQSettings band(PEQType type, double frequency, double gain, double q)
{
    return PEQSettings {quint32(type), frequency, gain, q};
}

double magnitudeDb(const BiquadSection &s, double frequency)
{
    return evaluateSection(prepareSection(s), frequency).first;
}

} // namespace

class TestPEQDesign : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        const PEQSettings s;
        QCOMPARE(s.type, 0u);
        QCOMPARE(s.frequency, 10.0);
        QCOMPARE(s.gain, 0.0);
        QCOMPARE(s.q, 0.5);
    }

    void noneAndUnknownTypesAreIdentity_data()
    {
        QTest::addColumn<quint32>("type");
        QTest::newRow("none") << 0u;
        QTest::newRow("9") << 9u;
        QTest::newRow("200") << 200u;
        QTest::newRow("max") << 0xffffffffu;
    }
    void noneAndUnknownTypesAreIdentity()
    {
        QFETCH(quint32, type);
        const BiquadSection s = designPEQ({type, 1000.0, 6.0, 2.0});
        QCOMPARE(s.a1, 0.0);
        QCOMPARE(s.a2, 0.0);
        QCOMPARE(s.b0, 1.0);
        QCOMPARE(s.b1, 0.0);
        QCOMPARE(s.b2, 0.0);
    }

    void referenceSections_data()
    {
        QTest::addColumn<PEQSettings>("settings");
        QTest::addColumn<BiquadSection>("expected");
        QTest::newRow("peak") << band(PEQType::Peak, 1000.0, 6.0, 2.0)
                              << BiquadSection {1.9728808287481057, -0.9771139815486316,
                                                1.0113887958521648, -1.9728808287481057,
                                                0.9657251856964669};
        QTest::newRow("low shelf")
            << band(PEQType::LowShelf, 1000.0, 6.0, 2.0)
            << BiquadSection {1.969858773050596, -0.9728500879145324, 1.0063444647733015,
                              -1.9683702015724553, 0.9679941946193714};
        QTest::newRow("high shelf")
            << band(PEQType::HighShelf, 1000.0, 6.0, 2.0)
            << BiquadSection {1.955960677953218, -0.9618915078321922, 1.9826832509267602,
                              -3.9056059960185547, 1.9288535749707694};
        const BiquadSection ap180 {0.9366523774501525, 0.0, -0.9366523774501525, 1.0, 0.0};
        QTest::newRow("all pass 180") << band(PEQType::AllPass180, 1000.0, 0.0, 0.5) << ap180;
        QTest::newRow("all pass 180, other gain and q")
            << band(PEQType::AllPass180, 1000.0, -17.0, 33.0) << ap180;
        QTest::newRow("all pass 360")
            << band(PEQType::AllPass360, 1000.0, 0.0, 2.0)
            << BiquadSection {1.9636112661281215, -0.9678245294987372, 0.9678245294987372,
                              -1.9636112661281215, 1.0};
        QTest::newRow("all pass 360, gain ignored")
            << band(PEQType::AllPass360, 1000.0, 9.0, 2.0)
            << BiquadSection {1.9636112661281215, -0.9678245294987372, 0.9678245294987372,
                              -1.9636112661281215, 1.0};
    }
    void referenceSections()
    {
        QFETCH(PEQSettings, settings);
        QFETCH(BiquadSection, expected);
        const BiquadSection s = designPEQ(settings);
        QVERIFY2(sectionCloseTo(s, expected), qPrintable(describe(s)));
    }

    // Settings within the editor's limits, for the properties that must hold everywhere.
    void settingsTable_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("gain");
        QTest::addColumn<double>("q");
        QTest::newRow("low corner") << 10.0 << -20.0 << 0.5;
        QTest::newRow("mid") << 1000.0 << 6.0 << 2.0;
        QTest::newRow("cut narrow") << 3150.0 << -12.5 << 50.0;
        QTest::newRow("boost wide") << 120.0 << 12.0 << 0.7;
        QTest::newRow("top") << 25000.0 << 3.0 << 10.0;
    }

    void subwooferEqualsLowShelf_data() { settingsTable_data(); }
    void subwooferEqualsLowShelf()
    {
        QFETCH(double, frequency);
        QFETCH(double, gain);
        QFETCH(double, q);
        QCOMPARE(designPEQ(band(PEQType::Subwoofer, frequency, gain, q)),
                 designPEQ(band(PEQType::LowShelf, frequency, gain, q)));
    }

    void butterworthBandsEqualCrossover_data() { settingsTable_data(); }
    void butterworthBandsEqualCrossover()
    {
        QFETCH(double, frequency);
        QFETCH(double, gain);
        QFETCH(double, q);
        for (bool highpass : {false, true}) {
            const PEQType type = highpass ? PEQType::HighPass12 : PEQType::LowPass12;
            const XoverCoefficients x =
                designXoverFilter({quint32(XoverType::BW12), highpass, frequency});
            QCOMPARE(designPEQ(band(type, frequency, gain, q)), x[0]);
        }
    }

    void finiteWithinLimits_data() { settingsTable_data(); }
    void finiteWithinLimits()
    {
        QFETCH(double, frequency);
        QFETCH(double, gain);
        QFETCH(double, q);
        for (quint32 t = 0; t < peqTypeCount; ++t) {
            const BiquadSection s = designPEQ({t, frequency, gain, q});
            for (double v : {s.a1, s.a2, s.b0, s.b1, s.b2})
                QVERIFY2(std::isfinite(v), qPrintable(peqEditorLabel(t)));
        }
    }

    // Shelves reach their gain on the plateau, the peak at its centre; 0 dB is flat.
    void gainsLandWhereExpected_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("gain");
        QTest::addColumn<double>("at");
        QTest::addColumn<double>("expectedDb");
        QTest::addColumn<double>("toleranceDb");
        for (double g : {-20.0, -3.5, 6.0, 12.0}) {
            const QByteArray n = QByteArray::number(g);
            QTest::newRow("peak centre " + n) << int(PEQType::Peak) << g << 1000.0 << g << 1e-9;
            QTest::newRow("low shelf plateau " + n)
                << int(PEQType::LowShelf) << g << 10.0 << g << 0.01;
            QTest::newRow("low shelf far side " + n)
                << int(PEQType::LowShelf) << g << 40000.0 << 0.0 << 0.01;
            QTest::newRow("high shelf plateau " + n)
                << int(PEQType::HighShelf) << g << 40000.0 << g << 0.05;
            QTest::newRow("high shelf far side " + n)
                << int(PEQType::HighShelf) << g << 10.0 << 0.0 << 0.01;
            QTest::newRow("low shelf midpoint " + n)
                << int(PEQType::LowShelf) << g << 1000.0 << g / 2 << 1e-9;
            QTest::newRow("high shelf midpoint " + n)
                << int(PEQType::HighShelf) << g << 1000.0 << g / 2 << 1e-9;
        }
        for (int type : {int(PEQType::Peak), int(PEQType::LowShelf), int(PEQType::HighShelf),
                         int(PEQType::AllPass180), int(PEQType::AllPass360)}) {
            for (double at : {10.0, 999.0, 1000.0, 20000.0}) {
                const QByteArray n =
                    QByteArray::number(type) + " flat at " + QByteArray::number(at);
                QTest::newRow(n) << type << 0.0 << at << 0.0 << 1e-9;
            }
        }
    }
    void gainsLandWhereExpected()
    {
        QFETCH(int, type);
        QFETCH(double, gain);
        QFETCH(double, at);
        QFETCH(double, expectedDb);
        QFETCH(double, toleranceDb);
        const double dB = magnitudeDb(designPEQ({quint32(type), 1000.0, gain, 2.0}), at);
        QVERIFY2(std::abs(dB - expectedDb) <= toleranceDb,
                 qPrintable(QString::number(dB, 'g', 12)));
    }

    // All Pass 180 uses the base 2.718, not e: its pole differs from exp(-w).
    void allPass180UsesItsOwnBase()
    {
        const double w = 6.283185307179586 * 1000.0 / 96000.0;
        const BiquadSection s = designPEQ(band(PEQType::AllPass180, 1000.0, 0.0, 0.5));
        QCOMPARE(s.a1, std::pow(2.718, -w));
        QVERIFY(s.a1 != std::exp(-w));
    }

    void texts_data()
    {
        QTest::addColumn<quint32>("type");
        QTest::addColumn<QString>("editorLabel");
        QTest::addColumn<QString>("treeLabel");
        QTest::addColumn<QString>("token");
        QTest::newRow("0") << 0u << "None"
                           << "None"
                           << "NONE";
        QTest::newRow("1") << 1u << "Low Shelf"
                           << "Low Shelf"
                           << "LOW_SHELF";
        QTest::newRow("4") << 4u << "All Pass 180"
                           << "All 180"
                           << "AP";
        QTest::newRow("5") << 5u << "All Pass 360"
                           << "All 360"
                           << "AP2";
        QTest::newRow("6") << 6u << "Low pass 12 dB"
                           << "Low Order"
                           << "LP12";
        QTest::newRow("7") << 7u << "High pass 12 dB"
                           << "High Order"
                           << "HP12";
        QTest::newRow("8") << 8u << "Subwoofer"
                           << "Subwoofer"
                           << "SUBWOOFER";
        QTest::newRow("9") << 9u << "None"
                           << "None"
                           << "NONE";
    }
    void texts()
    {
        QFETCH(quint32, type);
        QFETCH(QString, editorLabel);
        QFETCH(QString, treeLabel);
        QFETCH(QString, token);
        QCOMPARE(peqEditorLabel(type), editorLabel);
        QCOMPARE(peqTreeLabel(type), treeLabel);
        QCOMPARE(peqPresetToken(type), token);
    }

    void tokensRoundTrip()
    {
        for (quint32 t = 0; t < peqTypeCount; ++t)
            QCOMPARE(peqTypeFromPresetToken(peqPresetToken(t)), t);
        QCOMPARE(peqTypeFromPresetToken("Peak"), 0u);
        QCOMPARE(peqTypeFromPresetToken("ap"), 0u);
    }
};

QTEST_APPLESS_MAIN(TestPEQDesign)
#include "tst_peqdesign.moc"

/*
 * Tests the crossover designer, which turns a type, a direction and a corner frequency into a
 * fixed array of biquad sections. The tests compare single sections with reference values and
 * check which sections stay identity. They check exact equality between types built from the same
 * section and feedback terms shared between directions. The cascade's magnitude is measured at
 * chosen frequencies, its sign at Nyquist gives the polarity, and the label and preset-token
 * tables are checked to round-trip. Magnitudes come from prepareCascade and evaluateCascade, so
 * those are tested together with the designer.
 */
#include "dsp/filtertexts.h"
#include "dsp/response.h"
#include "dsp/xoverdesign.h"
#include "support/biquadcompare.h"

#include <QtTest>

#include <cmath>

Q_DECLARE_METATYPE(BiquadSection)

namespace {

// The type goes in as its raw quint32, the same form in which unknown values such as 11 reach the
// designer.
XoverFilterSettings xover(XoverType type, bool highpass, double frequency)
{
    return XoverFilterSettings {quint32(type), highpass, frequency};
}

// evaluateCascade returns a pair whose first member is used as the level in dB at the given
// frequency.
double magnitudeDb(const XoverCoefficients &c, double frequency)
{
    return evaluateCascade(prepareCascade(c), frequency).first;
}

} // namespace

class TestXoverDesign : public QObject
{
    Q_OBJECT

private slots:
    void unknownAndNoneTypesAreIdentity_data()
    {
        QTest::addColumn<quint32>("type");
        QTest::addColumn<bool>("highpass");
        QTest::newRow("none lp") << 0u << false;
        QTest::newRow("none hp") << 0u << true;
        QTest::newRow("11 lp") << 11u << false;
        QTest::newRow("11 hp") << 11u << true;
        QTest::newRow("255 hp") << 255u << true;
        QTest::newRow("max lp") << 0xffffffffu << false;
    }
    // Any type outside the known range, including the largest quint32, must give pure pass-through
    // sections: b0 of 1 and every other coefficient 0, in all four slots.
    void unknownAndNoneTypesAreIdentity()
    {
        QFETCH(quint32, type);
        QFETCH(bool, highpass);
        const XoverCoefficients c = designXoverFilter({type, highpass, 1000.0});
        for (const BiquadSection &s : c) {
            QCOMPARE(s.a1, 0.0);
            QCOMPARE(s.a2, 0.0);
            QCOMPARE(s.b0, 1.0);
            QCOMPARE(s.b1, 0.0);
            QCOMPARE(s.b2, 0.0);
        }
    }

    // Reference coefficients at 1000 Hz.
    void referenceSections_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("highpass");
        QTest::addColumn<int>("section");
        QTest::addColumn<BiquadSection>("expected");
        QTest::newRow("BW 6 lp") << int(XoverType::BW6) << false << 0
                                 << BiquadSection {0.9366022079920613, 0.0, 0.03169889600396931,
                                                   0.03169889600396931, 0.0};
        QTest::newRow("BW 12 hp") << int(XoverType::BW12) << true << 0
                                  << BiquadSection {1.9075016260460762, -0.91159449659996,
                                                    0.954774030661509, -1.909548061323018,
                                                    0.954774030661509};
        // The second BW 18 high-pass section has negative b0 and positive b1, a sign flip of the
        // BW 6 high-pass section below, so the three-pole high-pass ends inverted.
        QTest::newRow("BW 18 hp section 2 inverted")
            << int(XoverType::BW18) << true << 1
            << BiquadSection {0.9366022079920613, 0.0, -0.9683011039960306, 0.9683011039960306,
                              0.0};
        QTest::newRow("BW 6 hp not inverted")
            << int(XoverType::BW6) << true << 0
            << BiquadSection {0.9366022079920613, 0.0, 0.9683011039960306, -0.9683011039960306,
                              0.0};
        // Both LR 12 high-pass sections carry the same flipped section, so the two inversions
        // multiply to a positive overall sign.
        QTest::newRow("LR 12 hp section 1")
            << int(XoverType::LR12) << true << 0
            << BiquadSection {0.9366022079920613, 0.0, -0.9683011039960306, 0.9683011039960306,
                              0.0};
        QTest::newRow("LR 12 hp section 2")
            << int(XoverType::LR12) << true << 1
            << BiquadSection {0.9366022079920613, 0.0, -0.9683011039960306, 0.9683011039960306,
                              0.0};
        QTest::newRow("CH 12 lp") << int(XoverType::CH12) << false << 0
                                  << BiquadSection {1.951962221345286, -0.9550883094534753,
                                                    0.000553275224451457, 0.001106550448902914,
                                                    0.000553275224451457};
        // Unlike the other types, the CH 12 high-pass has feedback terms different from its
        // low-pass, which feedbackSharedByBothDirections expects.
        QTest::newRow("CH 12 hp") << int(XoverType::CH12) << true << 0
                                  << BiquadSection {1.9347739119766967, -0.9403363696653203,
                                                    0.6858419969780238, -1.3716839939560477,
                                                    0.6858419969780238};
        QTest::newRow("CH 24 lp section 1")
            << int(XoverType::CH24) << false << 0
            << BiquadSection {1.944867177458007, -0.9463435550412203, 0.00036909439580332836,
                              0.0007381887916066567, 0.00036909439580332836};
        QTest::newRow("CH 24 lp section 2")
            << int(XoverType::CH24) << false << 1
            << BiquadSection {1.973008022295456, -0.9774814053245188, 0.0011183457572656891,
                              0.0022366915145313783, 0.0011183457572656891};
    }
    void referenceSections()
    {
        QFETCH(int, type);
        QFETCH(bool, highpass);
        QFETCH(int, section);
        QFETCH(BiquadSection, expected);
        const XoverCoefficients c = designXoverFilter(xover(XoverType(type), highpass, 1000.0));
        // On failure the actual section is printed, so new reference values can be read from the
        // log.
        QVERIFY2(sectionCloseTo(c[section], expected), qPrintable(describe(c[section])));
    }

    // Which sections a type fills; the rest must stay identity, the filled ones must not.
    void sectionsUsed_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("used");
        // Sections each type fills, indexed by type value: None (0) fills none, CH 12 (7) one and
        // BS 24 (10) two. No type fills more than two of the four.
        const int used[xoverTypeCount] = {0, 1, 1, 2, 2, 2, 2, 1, 2, 1, 2};
        for (quint32 t = 0; t < xoverTypeCount; ++t)
            QTest::newRow(qPrintable(xoverShortLabel(t))) << int(t) << used[t];
    }
    void sectionsUsed()
    {
        QFETCH(int, type);
        QFETCH(int, used);
        for (bool highpass : {false, true}) {
            // The corners range from 10 Hz to 25000 Hz, so the section count must not change with
            // frequency, not even near the ends of the band.
            for (double f : {10.0, 1000.0, 25000.0}) {
                const XoverCoefficients c = designXoverFilter(xover(XoverType(type), highpass, f));
                for (int i = 0; i < 4; ++i)
                    QCOMPARE(c[i].isIdentity(), i >= used);
            }
        }
    }

    // Types built from one section applied twice, and the BW 18 low-pass that is not
    // inverted: exact equalities, both directions where the type says so.
    void repeatedSections_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("highpass");
        QTest::addColumn<int>("sameAsType");
        QTest::addColumn<int>("section");
        // A 24 dB type built from one 12 dB section applied twice must match that section in both
        // slots, compared exactly rather than within a tolerance.
        QTest::newRow("BS 24 lp") << int(XoverType::BS24) << false << int(XoverType::BS12) << 1;
        QTest::newRow("BS 24 hp") << int(XoverType::BS24) << true << int(XoverType::BS12) << 1;
        QTest::newRow("BS 24 lp s1") << int(XoverType::BS24) << false << int(XoverType::BS12) << 0;
        QTest::newRow("LR 24 lp") << int(XoverType::LR24) << false << int(XoverType::BW12) << 1;
        QTest::newRow("LR 24 hp") << int(XoverType::LR24) << true << int(XoverType::BW12) << 1;
        // LR 12 low-pass reuses the BW 6 low-pass section in its second slot, and LR 24 the BW 12
        // section.
        QTest::newRow("LR 12 lp") << int(XoverType::LR12) << false << int(XoverType::BW6) << 1;
        QTest::newRow("BW 18 lp s2") << int(XoverType::BW18) << false << int(XoverType::BW6) << 1;
    }
    void repeatedSections()
    {
        QFETCH(int, type);
        QFETCH(bool, highpass);
        QFETCH(int, sameAsType);
        QFETCH(int, section);
        for (double f : {37.0, 1000.0, 18000.0}) {
            const XoverCoefficients c = designXoverFilter(xover(XoverType(type), highpass, f));
            const XoverCoefficients ref =
                designXoverFilter(xover(XoverType(sameAsType), highpass, f));
            // QCOMPARE on BiquadSection needs operator== between sections; exact equality requires
            // both designs to compute the section the same way.
            QCOMPARE(c[section], ref[0]);
        }
    }

    // The feedback terms do not depend on the direction, except where the high-pass is a
    // different prototype (CH 12) or sits at other frequencies (CH 24).
    void feedbackSharedByBothDirections_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("shared");
        // Starts at 1 because type 0 has only identity sections, which would trivially share their
        // feedback.
        for (quint32 t = 1; t < xoverTypeCount; ++t) {
            // CH 12 and CH 24 are the only types whose low-pass and high-pass feedback differ.
            const bool shared = t != quint32(XoverType::CH12) && t != quint32(XoverType::CH24);
            QTest::newRow(qPrintable(xoverShortLabel(t))) << int(t) << shared;
        }
    }
    void feedbackSharedByBothDirections()
    {
        QFETCH(int, type);
        QFETCH(bool, shared);
        const XoverCoefficients lp = designXoverFilter(xover(XoverType(type), false, 2500.0));
        const XoverCoefficients hp = designXoverFilter(xover(XoverType(type), true, 2500.0));
        QCOMPARE(lp[0].a1 == hp[0].a1 && lp[0].a2 == hp[0].a2, shared);
        // An identity second section has zero feedback in both directions, so it is compared only
        // when used.
        if (!lp[1].isIdentity())
            QCOMPARE(lp[1].a1 == hp[1].a1 && lp[1].a2 == hp[1].a2, shared);
    }

    // What the designs do to a signal: pass band, corner and stop band.
    void magnitudeShape_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("highpass");
        QTest::addColumn<double>("at");
        QTest::addColumn<double>("expectedDb");
        QTest::addColumn<double>("toleranceDb");
        const double corner = 1000.0;
        // For a Butterworth of any order the corner is the half-power point, 20·log10(1/√2) ≈
        // -3.0103 dB.
        QTest::newRow("BW 6 lp corner")
            << int(XoverType::BW6) << false << corner << -3.0103 << 0.01;
        QTest::newRow("BW 6 hp corner") << int(XoverType::BW6) << true << corner << -3.0103 << 0.01;
        QTest::newRow("BW 12 lp corner")
            << int(XoverType::BW12) << false << corner << -3.0103 << 0.01;
        QTest::newRow("BW 24 hp corner")
            << int(XoverType::BW24) << true << corner << -3.0103 << 0.01;
        QTest::newRow("BW 18 hp corner")
            << int(XoverType::BW18) << true << corner << -3.0103 << 0.01;
        // Linkwitz-Riley cascades two Butterworth stages, so the corner is twice -3.0103, that is
        // -6.0206 dB.
        QTest::newRow("LR 12 lp corner")
            << int(XoverType::LR12) << false << corner << -6.0206 << 0.01;
        QTest::newRow("LR 24 hp corner")
            << int(XoverType::LR24) << true << corner << -6.0206 << 0.01;
        // At 20 Hz, two decades below the corner, the BW 12 low-pass must be flat to 1e-6 dB.
        QTest::newRow("BW 12 lp pass") << int(XoverType::BW12) << false << 20.0 << 0.0 << 1e-6;
        QTest::newRow("BW 12 hp pass") << int(XoverType::BW12) << true << 20000.0 << 0.0 << 0.01;
        // At a decade above the corner, a 12 dB/oct slope gives about -40 dB and a 24 dB/oct slope
        // about -80 dB. The tolerances allow for the shape near the corner.
        QTest::newRow("BW 12 lp decade")
            << int(XoverType::BW12) << false << 10000.0 << -40.0 << 1.5;
        QTest::newRow("BW 24 lp decade")
            << int(XoverType::BW24) << false << 10000.0 << -80.0 << 3.0;
        QTest::newRow("BW 6 hp decade") << int(XoverType::BW6) << true << 100.0 << -20.0 << 0.1;
        // The CH 12 pass band sits at -3 dB at the low-pass's low end and at the high-pass's top
        // end, while the CH 24 low-pass passes at 0 dB.
        QTest::newRow("CH 12 lp dc") << int(XoverType::CH12) << false << 10.0 << -3.0 << 0.01;
        QTest::newRow("CH 12 hp top") << int(XoverType::CH12) << true << 47999.0 << -3.0 << 0.01;
        QTest::newRow("CH 24 lp pass") << int(XoverType::CH24) << false << 10.0 << 0.0 << 0.01;
        QTest::newRow("BS 12 lp pass") << int(XoverType::BS12) << false << 10.0 << 0.0 << 1e-3;
        QTest::newRow("BS 24 hp pass") << int(XoverType::BS24) << true << 30000.0 << 0.0 << 0.5;
    }
    void magnitudeShape()
    {
        QFETCH(int, type);
        QFETCH(bool, highpass);
        QFETCH(double, at);
        QFETCH(double, expectedDb);
        QFETCH(double, toleranceDb);
        // Every design in this table uses a 1000 Hz corner; only the frequency at which it is
        // measured varies.
        const double dB =
            magnitudeDb(designXoverFilter(xover(XoverType(type), highpass, 1000.0)), at);
        QVERIFY2(std::abs(dB - expectedDb) <= toleranceDb,
                 qPrintable(QString::number(dB, 'g', 10)));
    }

    // Polarity: the BW 18 high-pass ends inverted; the LR 12 high-pass inversions cancel.
    void highpassPolarity_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("expectedSign");
        QTest::newRow("BW 6") << int(XoverType::BW6) << 1.0;
        QTest::newRow("BW 12") << int(XoverType::BW12) << 1.0;
        QTest::newRow("BW 18") << int(XoverType::BW18) << -1.0;
        QTest::newRow("LR 12") << int(XoverType::LR12) << 1.0;
        QTest::newRow("LR 24") << int(XoverType::LR24) << 1.0;
    }
    void highpassPolarity()
    {
        QFETCH(int, type);
        QFETCH(double, expectedSign);
        // Sign of the cascade's gain at the Nyquist frequency, z = -1.
        const XoverCoefficients c = designXoverFilter(xover(XoverType(type), true, 1000.0));
        double gain = 1.0;
        for (const BiquadSection &s : c)
            gain *= (s.b0 - s.b1 + s.b2) / (1.0 + s.a1 - s.a2);
        QCOMPARE(gain > 0 ? 1.0 : -1.0, expectedSign);
    }

    void texts_data()
    {
        QTest::addColumn<quint32>("type");
        QTest::addColumn<QString>("shortLabel");
        QTest::addColumn<QString>("longLabel");
        QTest::addColumn<QString>("token");
        QTest::newRow("0") << 0u << "None"
                           << "None"
                           << "NONE";
        QTest::newRow("1") << 1u << "BW 6"
                           << "Butterworth, 6 dB/oct"
                           << "BW_6";
        QTest::newRow("3") << 3u << "BW 18"
                           << "Butterworth, 18 dB/oct"
                           << "BW_18";
        QTest::newRow("6") << 6u << "LR 24"
                           << "Linkwitz-Riley, 24 dB/oct"
                           << "LR_24";
        QTest::newRow("7") << 7u << "CH 12"
                           << "Chebyshev, 12 dB/oct"
                           << "CH_12";
        QTest::newRow("10") << 10u << "BS 24"
                            << "Bessel, 24 dB/oct"
                            << "BS_24";
        // Out-of-range types take the None texts, matching the identity design they get.
        QTest::newRow("11") << 11u << "None"
                            << "None"
                            << "NONE";
    }
    void texts()
    {
        QFETCH(quint32, type);
        QFETCH(QString, shortLabel);
        QFETCH(QString, longLabel);
        QFETCH(QString, token);
        QCOMPARE(xoverShortLabel(type), shortLabel);
        QCOMPARE(xoverLongLabel(type), longLabel);
        QCOMPARE(xoverPresetToken(type), token);
    }

    void tokensRoundTrip()
    {
        for (quint32 t = 0; t < xoverTypeCount; ++t)
            QCOMPARE(xoverTypeFromPresetToken(xoverPresetToken(t)), t);
        // Token lookup is case-sensitive and does not trim, and an unknown or empty token maps to
        // 0 (None).
        QCOMPARE(xoverTypeFromPresetToken("bw_12"), 0u);
        QCOMPARE(xoverTypeFromPresetToken("BW_12 "), 0u);
        QCOMPARE(xoverTypeFromPresetToken(""), 0u);
    }
};

QTEST_APPLESS_MAIN(TestXoverDesign)
#include "tst_xoverdesign.moc"

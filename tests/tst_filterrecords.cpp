#include "protocol/filterrecords.h"
#include "support/biquadcompare.h"
#include "support/filtercases.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The identity section as it appears on the wire: 0, 0, 1.0, 0, 0.
QByteArray identityWords()
{
    return QByteArray::fromHex("00000000"
                               "00000000"
                               "00000001"
                               "00000000"
                               "00000000");
}

XoverCoefficients sampleCoefficients()
{
    XoverCoefficients c;
    c[0] = {1.9075016260460762, -0.91159449659996, 0.954774030661509, -1.909548061323018,
            0.954774030661509};
    c[1] = {0.9366022079920613, 0.0, -0.9683011039960306, 0.9683011039960306, 0.0};
    c[2] = {-1.25, 0.75, 3.5, -100.0, 127.5};
    return c;
}

} // namespace

class TestFilterRecords : public QObject
{
    Q_OBJECT

private slots:
    void xoverLayout();
    void xoverCoefficientWords_data();
    void xoverCoefficientWords();
    void xoverRoundTrip_data();
    void xoverRoundTrip();
    void xoverRefusals_data();
    void xoverRefusals();
    void xoverDirectionByte_data();
    void xoverDirectionByte();
    void peqLayout();
    void peqRoundTrip();
    void peqRefusals_data();
    void peqRefusals();
    void outOfRangeFloatsSaturate();
};

void TestFilterRecords::xoverLayout()
{
    XoverFilterSettings settings;
    settings.type = 4;
    settings.highpass = true;
    settings.frequency = 1000.0;
    XoverCoefficients coefficients; // all identity

    const QByteArray record = encodeXoverRecord(settings, coefficients);
    QCOMPARE(record.size(), 86);
    QCOMPARE(quint8(record.at(0)), quint8(4));
    QCOMPARE(quint8(record.at(1)), quint8(1));
    QCOMPARE(record.mid(2, 4), QByteArray::fromHex("00007a44")); // 1000.0f
    for (int section = 0; section < 4; ++section)
        QCOMPARE(record.mid(6 + 20 * section, 20), identityWords());

    settings.highpass = false;
    settings.type = 0x105; // only the low 8 bits travel
    const QByteArray low = encodeXoverRecord(settings, coefficients);
    QCOMPARE(quint8(low.at(0)), quint8(5));
    QCOMPARE(quint8(low.at(1)), quint8(0));
}

void TestFilterRecords::xoverCoefficientWords_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("word");
    QTest::newRow("1.0") << 1.0 << QByteArray::fromHex("00000001");
    QTest::newRow("-2.0") << -2.0 << QByteArray::fromHex("000000fe");
    QTest::newRow("200 saturates") << 200.0 << QByteArray::fromHex("ffffff7f");
    QTest::newRow("-200 saturates") << -200.0 << QByteArray::fromHex("00000080");
    QTest::newRow("half a step") << 0.5 * CoefficientStep << QByteArray::fromHex("00000000");
    QTest::newRow("minus half a step") << -0.5 * CoefficientStep << QByteArray::fromHex("00000000");
    QTest::newRow("one step") << CoefficientStep << QByteArray::fromHex("01000000");
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN()
                         << QByteArray::fromHex("00000000");
}

void TestFilterRecords::xoverCoefficientWords()
{
    QFETCH(double, value);
    QFETCH(QByteArray, word);

    // Each of the twenty positions carries its own coefficient, and only there.
    const QByteArray identity = encodeXoverRecord(XoverFilterSettings {}, {});
    for (int position = 0; position < 20; ++position) {
        XoverCoefficients coefficients;
        BiquadSection &section = coefficients[position / 5];
        double *fields[] = {&section.a1, &section.a2, &section.b0, &section.b1, &section.b2};
        *fields[position % 5] = value;
        const QByteArray record = encodeXoverRecord(XoverFilterSettings {}, coefficients);
        QCOMPARE(record, QByteArray(identity).replace(6 + 4 * position, 4, word));
    }
}

void TestFilterRecords::xoverRoundTrip_data()
{
    QTest::addColumn<XoverCase>("settingsCase");
    QTest::newRow("none low-pass 10 Hz") << XoverCase {XoverFilterSettings {0, false, 10.0}};
    QTest::newRow("BW 12 high-pass 1 kHz") << XoverCase {XoverFilterSettings {2, true, 1000.0}};
    QTest::newRow("BS 24 low-pass 25 kHz") << XoverCase {XoverFilterSettings {10, false, 25000.0}};
    QTest::newRow("fractional frequency") << XoverCase {XoverFilterSettings {7, true, 123.456}};
}

void TestFilterRecords::xoverRoundTrip()
{
    QFETCH(XoverCase, settingsCase);
    const XoverFilterSettings settings = settingsCase.settings;
    const XoverCoefficients coefficients = sampleCoefficients();

    const QByteArray record = encodeXoverRecord(settings, coefficients);
    XoverFilterSettings read {99, !settings.highpass, -1.0};
    XoverCoefficients readCoefficients;
    QVERIFY(decodeXoverRecord(record, &read, &readCoefficients));
    QCOMPARE(read.type, settings.type);
    QCOMPARE(read.highpass, settings.highpass);
    QCOMPARE(read.frequency, double(float(settings.frequency)));
    for (int i = 0; i < 4; ++i)
        QVERIFY2(sameWithinStep(readCoefficients[i], coefficients[i]),
                 qPrintable(QString::number(i)));
    // What was read writes back to the very same bytes.
    QCOMPARE(encodeXoverRecord(read, readCoefficients), record);
}

void TestFilterRecords::xoverRefusals_data()
{
    QTest::addColumn<QByteArray>("record");
    const QByteArray good =
        encodeXoverRecord(XoverFilterSettings {2, true, 1000.0}, sampleCoefficients());

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("85 bytes") << good.left(85);
    QTest::newRow("87 bytes") << good + '\0';
    QByteArray type11 = good;
    type11[0] = 11;
    QTest::newRow("type 11") << type11;
    QByteArray type255 = good;
    type255[0] = char(0xFF);
    QTest::newRow("type 255") << type255;
    QByteArray nan = good;
    nan.replace(2, 4, float32Bytes(std::numeric_limits<float>::quiet_NaN()));
    QTest::newRow("nan frequency") << nan;
    QByteArray inf = good;
    inf.replace(2, 4, float32Bytes(-std::numeric_limits<float>::infinity()));
    QTest::newRow("infinite frequency") << inf;
}

void TestFilterRecords::xoverRefusals()
{
    QFETCH(QByteArray, record);
    XoverFilterSettings settings {3, true, 500.0};
    XoverCoefficients coefficients; // identity
    QVERIFY(!decodeXoverRecord(record, &settings, &coefficients));
    QCOMPARE(settings.type, 3u);
    QCOMPARE(settings.highpass, true);
    QCOMPARE(settings.frequency, 500.0);
    for (const BiquadSection &section : coefficients)
        QVERIFY(section.isIdentity());
}

void TestFilterRecords::xoverDirectionByte_data()
{
    QTest::addColumn<quint8>("byte");
    QTest::addColumn<bool>("highpass");
    QTest::newRow("0 low-pass") << quint8(0) << false;
    QTest::newRow("1 high-pass") << quint8(1) << true;
    QTest::newRow("2 low-pass") << quint8(2) << false;
    QTest::newRow("255 low-pass") << quint8(255) << false;
}

void TestFilterRecords::xoverDirectionByte()
{
    QFETCH(quint8, byte);
    QFETCH(bool, highpass);
    QByteArray record = encodeXoverRecord(XoverFilterSettings {2, true, 1000.0}, {});
    record[1] = char(byte);
    XoverFilterSettings settings {0, !highpass, 10.0};
    XoverCoefficients coefficients;
    QVERIFY(decodeXoverRecord(record, &settings, &coefficients));
    QCOMPARE(settings.highpass, highpass);
}

void TestFilterRecords::peqLayout()
{
    PEQSettings settings;
    settings.type = 3;
    settings.gain = -6.5;
    settings.frequency = 1000.0;
    settings.q = 2.0;
    const BiquadSection section {1.0, -2.0, 200.0, -200.0, 0.5 * CoefficientStep};

    const QByteArray record = encodePEQRecord(settings, section);
    QCOMPARE(record.size(), 33);
    QCOMPARE(quint8(record.at(0)), quint8(3));
    QCOMPARE(record.mid(1, 4), float32Bytes(-6.5f));
    QCOMPARE(record.mid(5, 4), float32Bytes(1000.0f));
    QCOMPARE(record.mid(9, 4), float32Bytes(2.0f));
    QCOMPARE(record.mid(13, 20),
             QByteArray::fromHex("00000001"
                                 "000000fe"
                                 "ffffff7f"
                                 "00000080"
                                 "00000000"));
}

void TestFilterRecords::peqRoundTrip()
{
    const PEQSettings settings {8, 47.3, -12.25, 0.707};
    const BiquadSection section {1.9728808287481057, -0.9771139815486316, 1.0113887958521648,
                                 -1.9728808287481057, 0.9657251856964669};
    const QByteArray record = encodePEQRecord(settings, section);

    PEQSettings read;
    BiquadSection readSection;
    QVERIFY(decodePEQRecord(record, &read, &readSection));
    QCOMPARE(read.type, settings.type);
    QCOMPARE(read.frequency, double(float(settings.frequency)));
    QCOMPARE(read.gain, double(float(settings.gain)));
    QCOMPARE(read.q, double(float(settings.q)));
    QVERIFY(sameWithinStep(readSection, section));
    QCOMPARE(encodePEQRecord(read, readSection), record);
}

void TestFilterRecords::peqRefusals_data()
{
    QTest::addColumn<QByteArray>("record");
    const QByteArray good = encodePEQRecord(PEQSettings {3, 1000.0, 6.0, 2.0}, BiquadSection {});

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("32 bytes") << good.left(32);
    QTest::newRow("34 bytes") << good + '\0';
    QTest::newRow("crossover size") << QByteArray(86, '\0');
    QByteArray type9 = good;
    type9[0] = 9;
    QTest::newRow("type 9") << type9;
    const QByteArray nan = float32Bytes(std::numeric_limits<float>::quiet_NaN());
    const QByteArray inf = float32Bytes(std::numeric_limits<float>::infinity());
    QTest::newRow("nan gain") << QByteArray(good).replace(1, 4, nan);
    QTest::newRow("infinite frequency") << QByteArray(good).replace(5, 4, inf);
    QTest::newRow("nan q") << QByteArray(good).replace(9, 4, nan);
}

void TestFilterRecords::peqRefusals()
{
    QFETCH(QByteArray, record);
    PEQSettings settings {1, 200.0, -3.0, 4.0};
    BiquadSection section {0.5, 0.25, 0.125, 0.0625, 0.03125};
    QVERIFY(!decodePEQRecord(record, &settings, &section));
    QCOMPARE(settings.type, 1u);
    QCOMPARE(settings.frequency, 200.0);
    QCOMPARE(settings.gain, -3.0);
    QCOMPARE(settings.q, 4.0);
    QVERIFY(section == (BiquadSection {0.5, 0.25, 0.125, 0.0625, 0.03125}));
}

void TestFilterRecords::outOfRangeFloatsSaturate()
{
    // Doubles beyond the float range must not reach an undefined conversion.
    const PEQSettings settings {3, 1e300, -1e300, std::numeric_limits<double>::infinity()};
    const QByteArray record = encodePEQRecord(settings, BiquadSection {});
    QCOMPARE(record.mid(1, 4), float32Bytes(-std::numeric_limits<float>::max()));
    QCOMPARE(record.mid(5, 4), float32Bytes(std::numeric_limits<float>::max()));
    QCOMPARE(record.mid(9, 4), float32Bytes(std::numeric_limits<float>::max()));
}

QTEST_APPLESS_MAIN(TestFilterRecords)
#include "tst_filterrecords.moc"

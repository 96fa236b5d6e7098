#include "dsp/filterpreset.h"

#include <QJsonArray>
#include <QtTest>

class TestFilterPreset : public QObject
{
    Q_OBJECT

private slots:
    void xoverTokens_data();
    void xoverTokens();
    void peqTokens_data();
    void peqTokens();
    void tokensOutsideTheListReadAsNone_data();
    void tokensOutsideTheListReadAsNone();
    void unknownTypesAreWrittenAsNone_data();
    void unknownTypesAreWrittenAsNone();
    void boundedNumber_data();
    void boundedNumber();
    void sectionKeys();
};

void TestFilterPreset::xoverTokens_data()
{
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QString>("token");
    const char *tokens[] = {"NONE",  "BW_6",  "BW_12", "BW_18", "BW_24", "LR_12",
                            "LR_24", "CH_12", "CH_24", "BS_12", "BS_24"};
    for (quint32 type = 0; type <= XoverTypeMax; ++type)
        QTest::newRow(tokens[type]) << type << QString(tokens[type]);
}

void TestFilterPreset::xoverTokens()
{
    QFETCH(quint32, type);
    QFETCH(QString, token);
    QCOMPARE(xoverTypeToken(type), token);
    QCOMPARE(xoverTypeFromToken(token), type);
}

void TestFilterPreset::peqTokens_data()
{
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QString>("token");
    const char *tokens[] = {"NONE", "LOW_SHELF", "HIGH_SHELF", "PEAK",     "AP",
                            "AP2",  "LP12",      "HP12",       "SUBWOOFER"};
    for (quint32 type = 0; type <= PEQTypeMax; ++type)
        QTest::newRow(tokens[type]) << type << QString(tokens[type]);
}

void TestFilterPreset::peqTokens()
{
    QFETCH(quint32, type);
    QFETCH(QString, token);
    QCOMPARE(peqTypeToken(type), token);
    QCOMPARE(peqTypeFromToken(token), type);
}

void TestFilterPreset::tokensOutsideTheListReadAsNone_data()
{
    QTest::addColumn<QString>("token");
    QTest::newRow("lower case") << "bw_12";
    QTest::newRow("mixed case") << "Peak";
    QTest::newRow("trailing space") << "LR_24 ";
    QTest::newRow("empty") << "";
    QTest::newRow("label instead of token") << "BW 12";
    QTest::newRow("other kind's token") << "unknown";
}

void TestFilterPreset::tokensOutsideTheListReadAsNone()
{
    QFETCH(QString, token);
    QCOMPARE(xoverTypeFromToken(token), 0u);
    QCOMPARE(peqTypeFromToken(token), 0u);
}

void TestFilterPreset::unknownTypesAreWrittenAsNone_data()
{
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QString>("xoverToken");
    QTest::addColumn<QString>("peqToken");
    QTest::newRow("9: only the crossover knows it") << 9u << "BS_12"
                                                    << "NONE";
    QTest::newRow("11") << 11u << "NONE"
                        << "NONE";
    QTest::newRow("largest") << 0xFFFFFFFFu << "NONE"
                             << "NONE";
}

void TestFilterPreset::unknownTypesAreWrittenAsNone()
{
    QFETCH(quint32, type);
    QFETCH(QString, xoverToken);
    QFETCH(QString, peqToken);
    QCOMPARE(xoverTypeToken(type), xoverToken);
    QCOMPARE(peqTypeToken(type), peqToken);
}

void TestFilterPreset::boundedNumber_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("accepted");

    // Limits 10 .. 25000, as for a filter frequency.
    QTest::newRow("inside") << QJsonValue(1000.0) << true;
    QTest::newRow("lower limit") << QJsonValue(10.0) << true;
    QTest::newRow("within tolerance below") << QJsonValue(9.9995) << true;
    QTest::newRow("below tolerance") << QJsonValue(9.998) << false;
    QTest::newRow("within tolerance above") << QJsonValue(25000.0009) << true;
    QTest::newRow("above tolerance") << QJsonValue(25000.002) << false;
    QTest::newRow("zero") << QJsonValue(0.0) << false;
    QTest::newRow("negative") << QJsonValue(-1000.0) << false;
    QTest::newRow("string with a number") << QJsonValue("1000") << false;
    QTest::newRow("bool") << QJsonValue(true) << false;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
    QTest::newRow("array") << QJsonValue(QJsonArray {1000.0}) << false;
    QTest::newRow("object") << QJsonValue(QJsonObject {{"Freq", 1000.0}}) << false;
}

void TestFilterPreset::boundedNumber()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, accepted);

    const QJsonObject object {{"Freq", value}};
    double result = -1.0;
    QCOMPARE(readBoundedNumber(object, "Freq", 10.0, 25000.0, &result), accepted);
    // Accepted values are taken as written (not clamped); refused ones leave the output alone.
    QCOMPARE(result, accepted ? value.toDouble() : -1.0);

    double missing = -1.0;
    QVERIFY(!readBoundedNumber(object, "Q", 10.0, 25000.0, &missing));
    QCOMPARE(missing, -1.0);
}

void TestFilterPreset::sectionKeys()
{
    const QJsonObject section = sectionToJson(1.5, -0.5, 0.25, 0.125, -2.0);
    QCOMPARE(section.size(), 5);
    QCOMPARE(section.value("A1").toDouble(), 1.5);
    QCOMPARE(section.value("A2").toDouble(), -0.5);
    QCOMPARE(section.value("B0").toDouble(), 0.25);
    QCOMPARE(section.value("B1").toDouble(), 0.125);
    QCOMPARE(section.value("B2").toDouble(), -2.0);
}

QTEST_APPLESS_MAIN(TestFilterPreset)
#include "tst_filterpreset.moc"

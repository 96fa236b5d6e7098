#include "params/filters/filterpreset.h"

#include <QJsonArray>
#include <QtTest>

class TestFilterPreset : public QObject
{
    Q_OBJECT

private slots:
    void boundedNumber_data();
    void boundedNumber();
    void sectionKeys();
};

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
    const QJsonObject section = sectionToJson(BiquadSection {1.5, -0.5, 0.25, 0.125, -2.0});
    QCOMPARE(section.size(), 5);
    QCOMPARE(section.value("A1").toDouble(), 1.5);
    QCOMPARE(section.value("A2").toDouble(), -0.5);
    QCOMPARE(section.value("B0").toDouble(), 0.25);
    QCOMPARE(section.value("B1").toDouble(), 0.125);
    QCOMPARE(section.value("B2").toDouble(), -2.0);
}

QTEST_APPLESS_MAIN(TestFilterPreset)
#include "tst_filterpreset.moc"

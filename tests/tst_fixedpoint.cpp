#include "protocol/fixedpoint.h"

#include <QtTest>

#include <cmath>
#include <limits>

class TestFixedPoint : public QObject
{
    Q_OBJECT

private slots:
    void toFixed_data();
    void toFixed();
    void fromFixed_data();
    void fromFixed();
    void roundTripStaysWithinOneStep_data();
    void roundTripStaysWithinOneStep();
};

void TestFixedPoint::toFixed_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint32>("expected");

    const double step = std::ldexp(1.0, -24);
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("zero") << 0.0 << qint32(0);
    QTest::newRow("one") << 1.0 << qint32(16777216);
    QTest::newRow("minus two") << -2.0 << qint32(-33554432);
    QTest::newRow("one step") << step << qint32(1);
    QTest::newRow("minus one step") << -step << qint32(-1);
    QTest::newRow("half a step") << 0.5 * step << qint32(0);
    QTest::newRow("minus half a step") << -0.5 * step << qint32(0);
    // Truncation toward zero, not rounding, on both sides.
    QTest::newRow("one and a half steps") << 1.5 * step << qint32(1);
    QTest::newRow("minus one and a half steps") << -1.5 * step << qint32(-1);
    QTest::newRow("just under +128") << 128.0 - step << qint32(2147483647);
    QTest::newRow("exactly -128") << -128.0 << std::numeric_limits<qint32>::min();
    QTest::newRow("+128 saturates") << 128.0 << qint32(2147483647);
    QTest::newRow("+200 saturates") << 200.0 << qint32(2147483647);
    QTest::newRow("-200 saturates") << -200.0 << std::numeric_limits<qint32>::min();
    QTest::newRow("huge saturates") << 1e300 << qint32(2147483647);
    QTest::newRow("minus huge saturates") << -1e300 << std::numeric_limits<qint32>::min();
    QTest::newRow("+inf saturates") << inf << qint32(2147483647);
    QTest::newRow("-inf saturates") << -inf << std::numeric_limits<qint32>::min();
    QTest::newRow("nan is zero") << std::numeric_limits<double>::quiet_NaN() << qint32(0);
    QTest::newRow("typical coefficient") << 1.9075016260460762 << qint32(32002566);
}

void TestFixedPoint::toFixed()
{
    QFETCH(double, value);
    QFETCH(qint32, expected);
    QCOMPARE(toFixed824(value), expected);
}

void TestFixedPoint::fromFixed_data()
{
    QTest::addColumn<qint32>("word");
    QTest::addColumn<double>("expected");

    QTest::newRow("zero") << qint32(0) << 0.0;
    QTest::newRow("one") << qint32(16777216) << 1.0;
    QTest::newRow("minus two") << qint32(-33554432) << -2.0;
    QTest::newRow("one step") << qint32(1) << std::ldexp(1.0, -24);
    QTest::newRow("largest") << std::numeric_limits<qint32>::max() << 128.0 - std::ldexp(1.0, -24);
    QTest::newRow("smallest") << std::numeric_limits<qint32>::min() << -128.0;
}

void TestFixedPoint::fromFixed()
{
    QFETCH(qint32, word);
    QFETCH(double, expected);
    QCOMPARE(fromFixed824(word), expected);
}

void TestFixedPoint::roundTripStaysWithinOneStep_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("pi") << 3.141592653589793;
    QTest::newRow("negative coefficient") << -0.91159449659996;
    QTest::newRow("tiny") << 0.000553275224451457;
    QTest::newRow("near top") << 127.99999;
    QTest::newRow("near bottom") << -127.99999;
}

void TestFixedPoint::roundTripStaysWithinOneStep()
{
    QFETCH(double, value);
    const double back = fromFixed824(toFixed824(value));
    QVERIFY2(std::fabs(back - value) < std::ldexp(1.0, -24),
             qPrintable(QString::number(back, 'g', 17)));
    // Truncation never moves a value away from zero.
    QVERIFY(std::fabs(back) <= std::fabs(value));
}

QTEST_APPLESS_MAIN(TestFixedPoint)
#include "tst_fixedpoint.moc"

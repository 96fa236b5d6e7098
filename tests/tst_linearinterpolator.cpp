#include "widgets/linearinterpolator.h"

#include <QtTest>

class TestLinearInterpolator : public QObject
{
    Q_OBJECT

private slots:
    void evaluate_data();
    void evaluate();
    void malformedLists_data();
    void malformedLists();
};

void TestLinearInterpolator::evaluate_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");

    // Knots 0, 1, 3 with values 10, 20, -20: a rising and a falling segment.
    QTest::newRow("first knot") << 0.0 << 10.0;
    QTest::newRow("inner knot") << 1.0 << 20.0;
    QTest::newRow("last knot") << 3.0 << -20.0;
    QTest::newRow("inside first segment") << 0.25 << 12.5;
    QTest::newRow("inside second segment") << 2.0 << 0.0;
    QTest::newRow("just below the last knot") << 2.999 << -19.98;
    QTest::newRow("below the range") << -5.0 << 10.0;
    QTest::newRow("far above the range") << 1e9 << -20.0;
    QTest::newRow("minus infinity") << -qInf() << 10.0;
}

void TestLinearInterpolator::evaluate()
{
    QFETCH(double, x);
    QFETCH(double, expected);
    const LinearInterpolator f({0.0, 1.0, 3.0}, {10.0, 20.0, -20.0});
    QVERIFY2(qAbs(f.evaluate(x) - expected) < 1e-9, qPrintable(QString::number(f.evaluate(x))));
    QCOMPARE(f(x), f.evaluate(x));
}

void TestLinearInterpolator::malformedLists_data()
{
    QTest::addColumn<QVector<double>>("knots");
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");

    QTest::newRow("empty") << QVector<double> {} << QVector<double> {} << 1.0 << 0.0;
    QTest::newRow("no values") << QVector<double> {1.0, 2.0} << QVector<double> {} << 1.5 << 0.0;
    QTest::newRow("single knot below")
        << QVector<double> {1.0} << QVector<double> {7.0} << 0.0 << 7.0;
    QTest::newRow("single knot above")
        << QVector<double> {1.0} << QVector<double> {7.0} << 5.0 << 7.0;
    QTest::newRow("more knots than values")
        << QVector<double> {0.0, 1.0, 2.0} << QVector<double> {0.0, 4.0} << 1.5 << 4.0;
    QTest::newRow("more values than knots")
        << QVector<double> {0.0, 2.0} << QVector<double> {0.0, 4.0, 100.0} << 1.0 << 2.0;
}

// Lists that do not pair up must not read past either of them.
void TestLinearInterpolator::malformedLists()
{
    QFETCH(QVector<double>, knots);
    QFETCH(QVector<double>, values);
    QFETCH(double, x);
    QFETCH(double, expected);
    const LinearInterpolator f(knots, values);
    QCOMPARE(f(x), expected);
}

QTEST_APPLESS_MAIN(TestLinearInterpolator)
#include "tst_linearinterpolator.moc"

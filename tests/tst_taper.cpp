#include "widgets/taper.h"

#include <QtTest>

class TestTaper : public QObject
{
    Q_OBJECT

private slots:
    void faderTravel();
    void positionToDb_data();
    void positionToDb();
    void dbToPosition_data();
    void dbToPosition();
    void everyPositionRoundTrips();
    void inRange_data();
    void inRange();
    void rampKnots_data();
    void rampKnots();
    void meterColour_data();
    void meterColour();
    void scaleMarks();
};

void TestTaper::faderTravel()
{
    QCOMPARE(faderMaximum(), 1230);
}

void TestTaper::positionToDb_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("dB");
    QTest::addColumn<double>("tolerance");

    QTest::newRow("top") << 1230 << 3.0 << 1e-12;
    QTest::newRow("bottom") << 0 << -120.0 << 1e-12;
    QTest::newRow("-6 dB position") << 923 << -5.985 << 0.001;
    QTest::newRow("0 dB position") << 1128 << 0.015 << 0.001;
    QTest::newRow("-21 dB knot") << 410 << -21.0 << 1e-9;
    QTest::newRow("-60 dB position") << 248 << -60.117 << 0.001;
}

void TestTaper::positionToDb()
{
    QFETCH(int, position);
    QFETCH(double, dB);
    QFETCH(double, tolerance);
    const double actual = faderPositionToDb(position, 1230);
    QVERIFY2(qAbs(actual - dB) <= tolerance, qPrintable(QString::number(actual, 'g', 12)));
}

void TestTaper::dbToPosition_data()
{
    QTest::addColumn<double>("dB");
    QTest::addColumn<int>("position");

    QTest::newRow("+3 dB") << 3.0 << 1230;
    QTest::newRow("0 dB") << 0.0 << 1128;
    // 922.5 rounds half up.
    QTest::newRow("-6 dB") << -6.0 << 923;
    QTest::newRow("-60 dB") << -60.0 << 248;
    QTest::newRow("-120 dB") << -120.0 << 0;
    QTest::newRow("above the top") << 12.0 << 1230;
    QTest::newRow("below the bottom") << -150.0 << 0;
}

void TestTaper::dbToPosition()
{
    QFETCH(double, dB);
    QFETCH(int, position);
    QCOMPARE(faderDbToPosition(dB, 1230), position);
}

// Setting the value a position reads as must land on that position again,
// or the fader creeps each time a value goes round the model.
void TestTaper::everyPositionRoundTrips()
{
    const int maximum = faderMaximum();
    for (int position = 0; position <= maximum; ++position) {
        const double dB = faderPositionToDb(position, maximum);
        QCOMPARE(faderDbToPosition(dB, maximum), position);
    }
}

void TestTaper::inRange_data()
{
    QTest::addColumn<double>("dB");
    QTest::addColumn<bool>("inRange");

    QTest::newRow("top") << 3.0 << true;
    QTest::newRow("bottom") << -120.0 << true;
    QTest::newRow("middle") << -40.0 << true;
    QTest::newRow("just above") << 3.01 << false;
    QTest::newRow("just below") << -120.01 << false;
    QTest::newRow("not a number") << qQNaN() << false;
}

void TestTaper::inRange()
{
    QFETCH(double, dB);
    QFETCH(bool, inRange);
    QCOMPARE(faderIsInRange(dB), inRange);
}

void TestTaper::rampKnots_data()
{
    QTest::addColumn<double>("dB");
    QTest::addColumn<double>("fraction");

    QTest::newRow("+1 dB") << 1.0 << 1.0 / 18;
    QTest::newRow("-2 dB") << -2.0 << 5.0 / 36;
    QTest::newRow("-6 dB") << -6.0 << 1.0 / 4;
    QTest::newRow("-12 dB") << -12.0 << 5.0 / 12;
}

void TestTaper::rampKnots()
{
    QFETCH(double, dB);
    QFETCH(double, fraction);
    QVERIFY(qAbs(dbToFraction()(dB) - fraction) < 1e-12);
    QVERIFY(qAbs(fractionToDb()(fraction) - dB) < 1e-9);
}

void TestTaper::meterColour_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QColor>("colour");

    const QColor red(255, 0, 0);
    const QColor yellow(255, 255, 0);
    const QColor green(0, 255, 0);
    QTest::newRow("top") << 0.0 << red;
    QTest::newRow("inside the red band") << 0.05 << red;
    QTest::newRow("halfway red to yellow") << 7.0 / 72 << QColor(255, 127, 0);
    QTest::newRow("yellow band start") << 5.0 / 36 << yellow;
    QTest::newRow("inside the yellow band") << 0.2 << yellow;
    QTest::newRow("halfway yellow to green") << 1.0 / 3 << QColor(127, 255, 0);
    QTest::newRow("green band start") << 5.0 / 12 << green;
    QTest::newRow("inside the green band") << 0.7 << green;
    QTest::newRow("bottom") << 1.0 << green;
    QTest::newRow("above the top") << -0.5 << red;
    QTest::newRow("below the bottom") << 1.5 << green;
}

void TestTaper::meterColour()
{
    QFETCH(double, fraction);
    QFETCH(QColor, colour);
    const QColor actual = ::meterColour(fraction);
    QCOMPARE(actual, colour);
    QCOMPARE(actual.alpha(), 255);
}

void TestTaper::scaleMarks()
{
    const QChar minus(0x2212);
    const QVector<FaderMark> marks = faderScaleMarks(10, 130);
    const QStringList texts {"+3",
                             "0",
                             QString(minus) + "3",
                             QString(minus) + "6",
                             QString(minus) + "12",
                             QString(minus) + "18",
                             QString(minus) + "21",
                             QString(minus) + "120"};
    const QVector<int> ys {10, 20, 30, 40, 60, 80, 90, 130};
    QCOMPARE(marks.size(), texts.size());
    for (int i = 0; i < marks.size(); ++i) {
        QCOMPARE(marks[i].text, texts[i]);
        QCOMPARE(marks[i].y, ys[i]);
    }
    // Marks sit on whole pixels, rounded to the nearest.
    QCOMPARE(faderScaleMarks(0, 13).at(1).y, 1);
    QCOMPARE(faderScaleMarks(0, 17).at(1).y, 1);
    QCOMPARE(faderScaleMarks(0, 19).at(1).y, 2);
}

QTEST_APPLESS_MAIN(TestTaper)
#include "tst_taper.moc"

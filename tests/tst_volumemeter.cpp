#include "support/testsettings.h"
#include "widgets/taper.h"
#include "widgets/volumemeter.h"

#include <QtTest>

#include <memory>

namespace {

QImage paintedImage(VolumeMeter &meter)
{
    return meter.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Black at half opacity over the ramp leaves about half of each channel.
bool isDarkened(QColor painted, QColor ramp)
{
    return qAbs(painted.red() - ramp.red() / 2) <= 1
        && qAbs(painted.green() - ramp.green() / 2) <= 1 && painted.blue() == 0;
}

} // namespace

class TestVolumeMeter : public QObject
{
    Q_OBJECT

private slots:
    void rampRows_data();
    void rampRows();
    void darkenedShare_data();
    void darkenedShare();
    void metersOfOneHeightShareTheRamp();
    void rampReleasedWhenNoMeterUsesIt();

private:
    TestSettings settings;
};

void TestVolumeMeter::rampRows_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("red top") << 0.0 << 1.0 / 18 << QColor(255, 0, 0);
    QTest::newRow("yellow middle") << 5.0 / 36 << 1.0 / 4 << QColor(255, 255, 0);
    QTest::newRow("green bottom") << 5.0 / 12 << 1.0 << QColor(0, 255, 0);
}

void TestVolumeMeter::rampRows()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(QColor, colour);

    VolumeMeter meter;
    meter.resize(16, 360);
    meter.setLevel(3.0); // nothing darkened
    const QImage image = paintedImage(meter);
    QCOMPARE(image.height(), 360);
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        const double fraction = double(y) / image.height();
        if (fraction < from || fraction >= to)
            continue;
        ++rows;
        for (int x : {0, 15})
            QCOMPARE(image.pixelColor(x, y), colour);
    }
    QVERIFY(rows > 0);
}

void TestVolumeMeter::darkenedShare_data()
{
    QTest::addColumn<double>("dB");
    QTest::addColumn<int>("darkRows");

    // Height 144: a twelfth is 12 rows, a quarter 36.
    QTest::newRow("0 dB") << 0.0 << 12;
    QTest::newRow("-6 dB") << -6.0 << 36;
    QTest::newRow("-150 dB") << -150.0 << 144;
    QTest::newRow("-120 dB") << -120.0 << 144;
    QTest::newRow("+3 dB") << 3.0 << 0;
    QTest::newRow("+20 dB") << 20.0 << 0;
}

void TestVolumeMeter::darkenedShare()
{
    QFETCH(double, dB);
    QFETCH(int, darkRows);

    VolumeMeter meter;
    meter.resize(16, 144);
    meter.setLevel(dB);
    const QImage image = paintedImage(meter);
    for (int y = 0; y < image.height(); ++y) {
        const QColor ramp = meterColour(y * (1.0 / image.height()));
        const QColor painted = image.pixelColor(8, y);
        if (y < darkRows)
            QVERIFY2(isDarkened(painted, ramp), qPrintable(QString("row %1").arg(y)));
        else
            QVERIFY2(painted == ramp, qPrintable(QString("row %1").arg(y)));
    }
}

void TestVolumeMeter::metersOfOneHeightShareTheRamp()
{
    VolumeMeter first;
    VolumeMeter second;
    first.resize(16, 201);
    second.resize(16, 201);
    paintedImage(first);
    paintedImage(second);
    QVERIFY(first.rampImage());
    QCOMPARE(first.rampImage(), second.rampImage());

    // A new height gets its own ramp; the old one stays while the other
    // meter still shows it.
    const QImage *shared = second.rampImage();
    first.resize(16, 202);
    paintedImage(first);
    QCOMPARE(first.rampImage()->height(), 202);
    QVERIFY(VolumeMeter::hasCachedRamp(201));
    QCOMPARE(second.rampImage(), shared);

    // Level changes repaint without rebuilding anything.
    second.setLevel(-6.0);
    paintedImage(second);
    QCOMPARE(second.rampImage(), shared);
}

void TestVolumeMeter::rampReleasedWhenNoMeterUsesIt()
{
    auto first = std::make_unique<VolumeMeter>();
    auto second = std::make_unique<VolumeMeter>();
    first->resize(16, 211);
    second->resize(16, 211);
    paintedImage(*first);
    paintedImage(*second);

    second->resize(16, 212);
    paintedImage(*second);
    QVERIFY(VolumeMeter::hasCachedRamp(211));
    first->resize(16, 212);
    paintedImage(*first);
    QVERIFY(!VolumeMeter::hasCachedRamp(211));
    QCOMPARE(first->rampImage(), second->rampImage());

    first.reset();
    QVERIFY(VolumeMeter::hasCachedRamp(212));
    second.reset();
    QVERIFY(!VolumeMeter::hasCachedRamp(212));
}

QTEST_MAIN(TestVolumeMeter)
#include "tst_volumemeter.moc"

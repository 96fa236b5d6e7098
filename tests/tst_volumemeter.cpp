#include "support/testsettings.h"
#include "widgets/taper.h"
#include "widgets/volumemeter.h"

#include <QElapsedTimer>
#include <QSignalSpy>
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
    void withoutReadingsAnEmptyTrack_data();
    void withoutReadingsAnEmptyTrack();
    void readingsGoStale();
    void readout_data();
    void readout();
    void clipMarkStaysUntilClicked();
    void peakHoldFallsBackAfterTwoSeconds();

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
    meter.clearClip(); // the ramp under the clip mark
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
    meter.clearClip();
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

void TestVolumeMeter::withoutReadingsAnEmptyTrack_data()
{
    QTest::addColumn<QColor>("track");
    QTest::newRow("default") << QColor();
    QTest::newRow("dark theme's") << QColor(0x1b, 0x2c, 0x4a);
}

void TestVolumeMeter::withoutReadingsAnEmptyTrack()
{
    QFETCH(QColor, track);
    VolumeMeter meter;
    if (track.isValid())
        meter.setTrackColour(track);
    else
        track = meter.trackColour();
    meter.resize(16, 144);
    QVERIFY(!meter.isLive());
    QVERIFY(!meter.levelsRead());
    QCOMPARE(meter.readoutText(), QStringLiteral("levels off"));
    // Every pixel the plain track: no row of the ramp, however dim.
    auto emptyTrack = [&meter, &track] {
        const QImage image = paintedImage(meter);
        for (int y = 0; y < image.height(); ++y)
            for (int x : {0, 8, 15})
                if (image.pixelColor(x, y) != track)
                    return false;
        return true;
    };
    QVERIFY(emptyTrack());

    // Reading switched on, nothing read yet: still empty, and a dash.
    QSignalSpy readouts(&meter, &VolumeMeter::readoutChanged);
    meter.setLevelsRead(true);
    QCOMPARE(meter.readoutText(), QStringLiteral("\u2014"));
    QVERIFY(emptyTrack());

    meter.setLevel(-12.0);
    QVERIFY(meter.isLive());
    QCOMPARE(readouts.count(), 2);
    QVERIFY(!emptyTrack());

    // Levels switched off: the old level is not shown as if it were live.
    meter.setLevel(0.0); // and a clip
    meter.setLevelsRead(false);
    QVERIFY(!meter.isLive());
    QCOMPARE(meter.readoutText(), QStringLiteral("levels off"));
    QCOMPARE(readouts.last().at(0).toString(), QStringLiteral("levels off"));
    QVERIFY(emptyTrack());
    QVERIFY(!meter.isClipped());
}

void TestVolumeMeter::readingsGoStale()
{
    VolumeMeter meter;
    meter.setLevelsRead(true);
    meter.setLevel(-6.0);
    QTest::qWait(VolumeMeter::StaleAfterMs / 2);
    meter.setLevel(-7.0); // each reading keeps it live
    QTest::qWait(VolumeMeter::StaleAfterMs / 2 + 100);
    QVERIFY(meter.isLive());
    QTRY_VERIFY_WITH_TIMEOUT(!meter.isLive(), VolumeMeter::StaleAfterMs + 500);
    QCOMPARE(meter.readoutText(), QStringLiteral("\u2014"));
}

void TestVolumeMeter::readout_data()
{
    QTest::addColumn<double>("dB");
    QTest::addColumn<QString>("text");
    QTest::newRow("-12") << -12.0 << QStringLiteral("\u221212 dB");
    QTest::newRow("0") << 0.0 << QStringLiteral("0 dB");
    QTest::newRow("floor") << -150.0 << QStringLiteral("\u2212150 dB");
    QTest::newRow("+2") << 2.0 << QStringLiteral("2 dB");
}

void TestVolumeMeter::readout()
{
    QFETCH(double, dB);
    QFETCH(QString, text);
    VolumeMeter meter;
    meter.setLevel(dB);
    QCOMPARE(meter.readoutText(), text);
}

void TestVolumeMeter::clipMarkStaysUntilClicked()
{
    VolumeMeter meter;
    meter.resize(16, 144);
    meter.setLevel(-1.0);
    QVERIFY(!meter.isClipped());
    meter.setLevel(0.0); // 0 dBFS
    meter.setLevel(-30.0);
    meter.setLevel(-40.0);
    QVERIFY(meter.isClipped());
    // The mark: a white rim around red at the very top.
    QImage image = paintedImage(meter);
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(image.pixelColor(8, 1), QColor(255, 0, 0));

    QTest::mouseClick(&meter, Qt::LeftButton);
    QVERIFY(!meter.isClipped());
    image = paintedImage(meter);
    QVERIFY(image.pixelColor(0, 0) != QColor(Qt::white));
}

void TestVolumeMeter::peakHoldFallsBackAfterTwoSeconds()
{
    VolumeMeter meter;
    meter.resize(16, 144);
    meter.setLevel(-3.0);
    meter.setLevel(-20.0);
    QCOMPARE(meter.peakDb(), -3.0);
    // The peak mark: white rows at -3 dB above the bar.
    const QImage image = paintedImage(meter);
    const int peakRow = int(144 * dbToFraction()(-3.0));
    QCOMPARE(image.pixelColor(8, peakRow), QColor(Qt::white));

    // Readings keep coming at -20 dB; the peak falls back after about 2 s.
    QElapsedTimer clock;
    clock.start();
    while (meter.peakDb() > -20.0 && clock.elapsed() < 3000) {
        meter.setLevel(-20.0);
        QTest::qWait(50);
    }
    QCOMPARE(meter.peakDb(), -20.0);
    QVERIFY2(clock.elapsed() >= 1800 && clock.elapsed() <= 2600,
             qPrintable(QString::number(clock.elapsed())));
    // A new high is held again.
    meter.setLevel(-10.0);
    meter.setLevel(-25.0);
    QCOMPARE(meter.peakDb(), -10.0);
}

QTEST_MAIN(TestVolumeMeter)
#include "tst_volumemeter.moc"

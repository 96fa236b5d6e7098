#include "support/soakrun.h"

#include <QtTest>

// A short seeded soak of the sequencer on a flaky link (the long one is
// bench/bench_soak). Slow by nature: faults cost read timeouts; about half a
// minute per seed.
class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void noEditIsLost_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("outputs");
        QTest::addColumn<int>("faultPercent");
        QTest::newRow("seed 1, 8 outputs, mild") << quint32(1) << 8 << 20;
        QTest::newRow("seed 7, 16 outputs, harsh") << quint32(7) << 16 << 45;
    }

    void noEditIsLost()
    {
        QFETCH(quint32, seed);
        QFETCH(int, outputs);
        QFETCH(int, faultPercent);
        SoakConfig config;
        config.seed = seed;
        config.steps = 80;
        config.outputs = outputs;
        config.faultPercent = faultPercent;

        const SoakResult result = runSoak(config);
        qInfo("seed %u: %d exchanges, %d edits, %d faults, %d failures reported, longest busy "
              "%lld ms, %lld ms in all",
              seed, result.exchanges, result.edits, result.faults, result.reportedFailures,
              result.longestBusyMs, result.elapsedMs);
        QVERIFY(result.edits > 0);
        QVERIFY(result.faults > 0);
        QCOMPARE(result.hangs, 0);
        QCOMPARE(result.lost, QStringList());
        QCOMPARE(result.screenMismatches, QStringList());
    }
};

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"

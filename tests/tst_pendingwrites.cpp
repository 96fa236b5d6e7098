#include "device/pendingwrites.h"

#include <QtTest>

Q_DECLARE_METATYPE(PendingWrites::Outcome)

namespace {

// Runs a script of steps on `writes`: "t3" taken, "r3" refused, "u3"
// unanswered, "s3" settled, "b3" read back, "c" clear, "d" drop the read
// backs. Returns, per step, what the step returned ("1"/"0"), "-" for none.
QString play(PendingWrites &writes, const QString &script)
{
    QStringList said;
    const QStringList steps = script.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &step : steps) {
        const int param = step.mid(1).toInt();
        switch (step.at(0).toLatin1()) {
        case 't':
            said << (writes.taken(param) ? "1" : "0");
            break;
        case 'r':
            writes.refused(param);
            said << "-";
            break;
        case 'u':
            writes.unanswered(param);
            said << "-";
            break;
        case 's':
            said << (writes.settled(param) ? "1" : "0");
            break;
        case 'b':
            writes.readBack(param);
            said << "-";
            break;
        case 'c':
            writes.clear();
            said << "-";
            break;
        case 'd':
            writes.clearReadBacks();
            said << "-";
            break;
        default:
            qFatal("bad step %s", qPrintable(step));
        }
    }
    return said.join(QLatin1Char(' '));
}

QList<int> takeAllReadBacks(PendingWrites &writes)
{
    QList<int> taken;
    int param = -1;
    while (writes.takeReadBack(&param))
        taken << param;
    return taken;
}

} // namespace

// The bookkeeping of writes the device has not taken: retry after no answer,
// refused until a read shows the device's value, read back in order.
class TestPendingWrites : public QObject
{
    Q_OBJECT

private slots:
    void judge_data();
    void judge();
    void steps_data();
    void steps();
    void onTheirWay_data();
    void onTheirWay();
};

void TestPendingWrites::judge_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<PendingWrites::Outcome>("outcome");
    QTest::addColumn<int>("status");

    using O = PendingWrites::Outcome;
    QTest::newRow("acknowledged") << QByteArray::fromHex("0200") << O::Taken << 0;
    QTest::newRow("acknowledged, bytes after the status")
        << QByteArray::fromHex("020011") << O::Taken << 0;
    QTest::newRow("refused 12") << QByteArray::fromHex("020c") << O::Refused << 12;
    QTest::newRow("refused, status read signed") << QByteArray::fromHex("02fe") << O::Refused << -2;
    QTest::newRow("refused 0x80") << QByteArray::fromHex("0280") << O::Refused << -128;
    QTest::newRow("no answer") << QByteArray() << O::Unanswered << int(PendingWrites::NoAnswer);
    QTest::newRow("command byte alone")
        << QByteArray::fromHex("02") << O::Unanswered << int(PendingWrites::NoAnswer);
    QTest::newRow("answer to a read")
        << QByteArray::fromHex("0100") << O::Unanswered << int(PendingWrites::NoAnswer);
    QTest::newRow("answer to a plugin block")
        << QByteArray::fromHex("0408") << O::Unanswered << int(PendingWrites::NoAnswer);
}

void TestPendingWrites::judge()
{
    QFETCH(QByteArray, response);
    QFETCH(PendingWrites::Outcome, outcome);
    QFETCH(int, status);

    if (outcome != PendingWrites::Outcome::Taken)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^write not acknowledged"));
    const PendingWrites::Answer answer = PendingWrites::judge(response);
    QCOMPARE(answer.outcome, outcome);
    QCOMPARE(answer.status, status);
}

void TestPendingWrites::steps_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("said"); // what each step returned
    QTest::addColumn<QList<int>>("unwritten");
    QTest::addColumn<QList<int>>("retries");
    QTest::addColumn<QList<int>>("readBacks");

    using L = QList<int>;
    QTest::newRow("nothing") << ""
                             << "" << L {} << L {} << L {};
    QTest::newRow("taken at once") << "t4"
                                   << "0" << L {} << L {} << L {};
    QTest::newRow("unanswered, then taken") << "u4 t4"
                                            << "- 1" << L {} << L {} << L {};
    QTest::newRow("unanswered twice is one") << "u4 u4"
                                             << "- -" << L {4} << L {4} << L {};
    QTest::newRow("retries in parameter order") << "u9 u2 u5"
                                                << "- - -" << L {2, 5, 9} << L {2, 5, 9} << L {};
    QTest::newRow("refused stays unwritten") << "r7 b7"
                                             << "- -" << L {7} << L {} << L {7};
    QTest::newRow("refused, then a read brings its value") << "r7 b7 s7"
                                                           << "- - 1" << L {} << L {} << L {7};
    QTest::newRow("settled twice tells once") << "r7 s7 s7"
                                              << "- 1 0" << L {} << L {} << L {};
    QTest::newRow("a refusal is not sent again") << "u3 r3"
                                                 << "- -" << L {3} << L {} << L {};
    QTest::newRow("refused, then a newer edit taken") << "r3 t3"
                                                      << "- 1" << L {} << L {} << L {};
    QTest::newRow("refused and unanswered are one parameter") << "r3 u3"
                                                              << "- -" << L {3} << L {3} << L {};
    QTest::newRow("read backs oldest first, each once")
        << "r5 b5 r1 b1 b5 r8 b8"
        << "- - - - - - -" << L {1, 5, 8} << L {} << L {5, 1, 8};
    QTest::newRow("read backs dropped") << "r5 b5 d"
                                        << "- - -" << L {5} << L {} << L {};
    QTest::newRow("cleared") << "u1 r2 b2 c"
                             << "- - - -" << L {} << L {} << L {};
    QTest::newRow("taken leaves read backs alone") << "r2 b2 t2"
                                                   << "- - 1" << L {} << L {} << L {2};
}

void TestPendingWrites::steps()
{
    QFETCH(QString, script);
    QFETCH(QString, said);
    QFETCH(QList<int>, unwritten);
    QFETCH(QList<int>, retries);
    QFETCH(QList<int>, readBacks);

    PendingWrites writes;
    QCOMPARE(play(writes, script), said);
    QCOMPARE(writes.unwritten(), unwritten);
    QCOMPARE(writes.retries(), retries);
    for (int param : retries)
        QVERIFY(writes.isRetried(param));
    QCOMPARE(writes.hasReadBacks(), !readBacks.isEmpty());
    QCOMPARE(takeAllReadBacks(writes), readBacks);
    QVERIFY(!writes.hasReadBacks());
}

void TestPendingWrites::onTheirWay_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QList<int>>("queued");
    QTest::addColumn<QList<int>>("unwritten"); // with the queued
    QTest::addColumn<int>("onTheirWay");

    using L = QList<int>;
    QTest::newRow("none") << "" << L {} << L {} << 0;
    QTest::newRow("queued only") << "" << L {6, 2} << L {2, 6} << 2;
    QTest::newRow("a retry queued again counts once") << "u2" << L {2, 3} << L {2, 3} << 2;
    // A refused write is not on its way: it goes back, not out.
    QTest::newRow("refused is not on its way") << "r4" << L {} << L {4} << 0;
    QTest::newRow("refused, edited again") << "r4" << L {4} << L {4} << 1;
    QTest::newRow("all three") << "u1 r2" << L {3} << L {1, 2, 3} << 2;
}

void TestPendingWrites::onTheirWay()
{
    QFETCH(QString, script);
    QFETCH(QList<int>, queued);
    QFETCH(QList<int>, unwritten);
    QFETCH(int, onTheirWay);

    PendingWrites writes;
    play(writes, script);
    QCOMPARE(writes.unwritten(queued), unwritten);
    QCOMPARE(writes.onTheirWay(queued), onTheirWay);
}

QTEST_APPLESS_MAIN(TestPendingWrites)

#include "tst_pendingwrites.moc"

#include "device/devicelock.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestDeviceLock : public QObject
{
    Q_OBJECT

private slots:
    void secondTakerIsToldWho();
    void pathsLockApart();
    void heldByAnotherProcessUntilItDies();
    void unwritableDirectoryIsNamed();
    void heldMessage_data();
    void heldMessage();
};

void TestDeviceLock::secondTakerIsToldWho()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DeviceLock first("/dev/hidraw3", dir.path());
    DeviceLock second("/dev/hidraw3", dir.path());
    QVERIFY(first.tryLock());
    QVERIFY(!second.tryLock());
    QVERIFY(!second.isLocked());
    QCOMPARE(second.holder().pid, QCoreApplication::applicationPid());
    QCOMPARE(second.holder().program, QStringLiteral("tst_devicelock"));
    QVERIFY(second.error().isEmpty());
    first.unlock();
    QVERIFY(second.tryLock());
}

void TestDeviceLock::pathsLockApart()
{
    QTemporaryDir dir;
    DeviceLock a("/dev/hidraw3", dir.path());
    DeviceLock b("/dev/hidraw4", dir.path());
    // A path that a plain character swap would make equal to the first.
    DeviceLock c("_dev_hidraw3", dir.path());
    QVERIFY(a.tryLock());
    QVERIFY(b.tryLock());
    QVERIFY(c.tryLock());
    QVERIFY(a.filePath() != c.filePath());
}

void TestDeviceLock::heldByAnotherProcessUntilItDies()
{
    if (QStandardPaths::findExecutable("flock").isEmpty())
        QSKIP("util-linux flock is not installed");
    QTemporaryDir dir;
    DeviceLock mine("/dev/hidraw5", dir.path());
    QProcess other;
    // The shell holds the lock on its descriptor 9 and waits on its input
    // (a built-in), so no child of it keeps the descriptor after it is killed.
    other.start("sh",
                {"-c", "exec 9>>\"$0\" && flock -n 9 && echo locked && read x", mine.filePath()});
    QVERIFY(other.waitForReadyRead(10000));
    QCOMPARE(other.readAllStandardOutput().trimmed(), QByteArray("locked"));
    QVERIFY(!mine.tryLock());
    // However the holder ends, the kernel frees the lock: nothing stale stays.
    other.kill();
    QVERIFY(other.waitForFinished(10000));
    QVERIFY(mine.tryLock());
}

void TestDeviceLock::unwritableDirectoryIsNamed()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("no/such/dir");
    DeviceLock lock("/dev/hidraw3", missing);
    QVERIFY(!lock.tryLock());
    QVERIFY2(lock.error().contains(missing), qPrintable(lock.error()));
}

void TestDeviceLock::heldMessage_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<QString>("expected");

    QTest::newRow("server") << "ror-adadd" << qint64(4711)
                            << "The processor /dev/hidraw3 is in use by ror-adadd (process 4711)."
                               " It can be used through that server: ror-adadctl sends its "
                               "commands there by itself.";
    QTest::newRow("window") << "ror-adad" << qint64(12)
                            << "The processor /dev/hidraw3 is in use by ror-adad (process 12).";
    QTest::newRow("unknown") << QString() << qint64(0)
                             << "The processor /dev/hidraw3 is in use by another program.";
}

void TestDeviceLock::heldMessage()
{
    QFETCH(QString, program);
    QFETCH(qint64, pid);
    QFETCH(QString, expected);
    QCOMPARE(DeviceLock::heldMessage("/dev/hidraw3", {pid, program}), expected);
}

QTEST_GUILESS_MAIN(TestDeviceLock)
#include "tst_devicelock.moc"

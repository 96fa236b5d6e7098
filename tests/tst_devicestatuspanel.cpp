#include "app/devicestatuspanel.h"

#include <QtTest>

// What the status bar says about the device, from the sequencer's state.
class TestDeviceStatusPanel : public QObject
{
    Q_OBJECT

private slots:
    void stateText_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("passRunning");
        QTest::addColumn<int>("writing");
        QTest::addColumn<int>("unwritten");
        QTest::addColumn<bool>("lastPassWasRead");
        QTest::addColumn<QString>("text");

        QTest::newRow("no device")
            << false << false << false << 0 << 0 << false
            << "No processor connected — changes are kept and can be sent when it connects";
        QTest::newRow("no device, one edit kept")
            << false << false << false << 1 << 1 << false
            << "No processor connected — 1 change kept for it";
        QTest::newRow("no device, edits kept") << false << false << false << 3 << 3 << true
                                               << "No processor connected — 3 changes kept for it";
        QTest::newRow("reading") << true << false << true << 2 << 2 << false << "";
        QTest::newRow("write-all") << true << true << true << 0 << 0 << false << "";
        QTest::newRow("read lost answers") << true << false << false << 0 << 0 << false
                                           << "Not every setting was read; reading again";
        QTest::newRow("one on its way")
            << true << true << false << 1 << 0 << false << "Writing 1 change…";
        QTest::newRow("several on their way")
            << true << true << false << 3 << 1 << true << "Writing 3 changes…";
        QTest::newRow("kept after no answer")
            << true << true << false << 0 << 2 << false << "2 changes not written to the device";
        QTest::newRow("after a read")
            << true << true << false << 0 << 0 << true << "Settings read from the device";
        QTest::newRow("after writes")
            << true << true << false << 0 << 0 << false << "All changes on the device";
    }

    void stateText()
    {
        DeviceStatusPanel::State state;
        QFETCH(bool, connected);
        QFETCH(bool, verified);
        QFETCH(bool, passRunning);
        QFETCH(int, writing);
        QFETCH(int, unwritten);
        QFETCH(bool, lastPassWasRead);
        QFETCH(QString, text);
        state.connected = connected;
        state.verified = verified;
        state.passRunning = passRunning;
        state.writing = writing;
        state.unwritten = unwritten;
        state.lastPassWasRead = lastPassWasRead;
        QCOMPARE(DeviceStatusPanel::stateText(state), text);
    }
};

QTEST_APPLESS_MAIN(TestDeviceStatusPanel)
#include "tst_devicestatuspanel.moc"

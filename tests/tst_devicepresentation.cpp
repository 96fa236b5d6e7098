#include "app/devicepresentation.h"

#include <QtTest>

// How the window shows the device, without a device: the DAC tab a
// tick shows and the connection indicator's look. The sequencer itself is
// exercised end to end in tests/integration/tst_sequencer.cpp.
class TestDevicePresentation : public QObject
{
    Q_OBJECT

private slots:
    void dacTab_data();
    void dacTab();
    void dacTabSequence();
    void indicator_data();
    void indicator();
};

void TestDevicePresentation::dacTab_data()
{
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("visibleTab");

    QTest::newRow("first SABRE") << QString() << "SABRE" << true << 5;
    QTest::newRow("first AK449X") << QString() << "AK449X" << true << 6;
    QTest::newRow("same SABRE again") << "SABRE"
                                      << "SABRE" << false << -1;
    QTest::newRow("same empty") << QString() << QString() << false << -1;
    QTest::newRow("SABRE to AK449X") << "SABRE"
                                     << "AK449X" << true << 6;
    QTest::newRow("cleared on connection change") << "AK449X" << QString() << true << -1;
    QTest::newRow("unknown model") << QString() << "ES9038" << true << -1;
    QTest::newRow("case matters") << QString() << "Sabre" << true << -1;
    QTest::newRow("no trimming") << QString() << " SABRE" << true << -1;
    QTest::newRow("ak lower case") << QString() << "ak449x" << true << -1;
}

void TestDevicePresentation::dacTab()
{
    QFETCH(QString, previous);
    QFETCH(QString, text);
    QFETCH(bool, changed);
    QFETCH(int, visibleTab);

    const DacTabChoice choice = chooseDacTab(previous, text);
    QCOMPARE(choice.changed, changed);
    QCOMPARE(choice.visibleTab, visibleTab);
}

// Ticks over a connection's life: the label is cleared when the connection
// changes, so the tabs hide until the read-all has brought the model again.
void TestDevicePresentation::dacTabSequence()
{
    const QStringList labelAtTick = {"", "",       "SABRE",  "SABRE", "",
                                     "", "AK449X", "AK449X", "AK449X"};
    const QList<int> expectedTab = {-2, -2, 5, -2, -1, -2, 6, -2, -2}; // -2: left alone
    QString remembered;
    for (int i = 0; i < labelAtTick.size(); ++i) {
        const DacTabChoice choice = chooseDacTab(remembered, labelAtTick.at(i));
        const int tab = choice.changed ? choice.visibleTab : -2;
        QVERIFY2(tab == expectedTab.at(i), qPrintable(QString("tick %1").arg(i)));
        if (choice.changed)
            remembered = labelAtTick.at(i);
    }
}

void TestDevicePresentation::indicator_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("styleSheet");

    QTest::newRow("connected") << true << "Connected"
                               << "border-bottom:2px solid #00ff00;";
    QTest::newRow("lost") << false << "Connecting"
                          << "border-bottom:2px solid #ff0000;";
}

void TestDevicePresentation::indicator()
{
    QFETCH(bool, connected);
    QFETCH(QString, text);
    QFETCH(QString, styleSheet);

    const ConnectionIndicator look = connectionIndicator(connected);
    QCOMPARE(look.text, text);
    QCOMPARE(look.styleSheet, styleSheet);
}

QTEST_APPLESS_MAIN(TestDevicePresentation)

#include "tst_devicepresentation.moc"

#include "app/channelcount.h"
#include "app/channelschoice.h"
#include "app/devicestatuspanel.h"
#include "app/mainwindow.h"
#include "device/devicesequencer.h"
#include "device/missingoutputscheck.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "support/testsettings.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>
#include <QtTest>

#include <memory>

// The variant as the main window sees it: the remembered choice in the
// settings menu, and a processor with fewer outputs than the window.
class TestVariant : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void forgetTheRememberedChoice_data();
    void forgetTheRememberedChoice();
    void fewerOutputsThanTheWindow_data();
    void fewerOutputsThanTheWindow();
    void text_data();
    void text();

private:
    TestSettings m_settings;
};

void TestVariant::cleanup()
{
    VirtualHidBackend::detach();
    m_settings.clear();
}

void TestVariant::forgetTheRememberedChoice_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("offered");

    QTest::newRow("16 remembered") << QVariant(16) << true;
    QTest::newRow("12 remembered") << QVariant(12) << true;
    QTest::newRow("nothing remembered") << QVariant() << false;
    QTest::newRow("no variant's count") << QVariant(8) << false;
}

void TestVariant::forgetTheRememberedChoice()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, offered);

    if (stored.isValid())
        QSettings("Quorvel", "ROR Adad").setValue(ChannelsChoice::rememberedKey, stored);
    channelCount = 16;
    MainWindow window;
    QAction *forget = window.forgetVariantAction();
    QVERIFY(forget);
    QVERIFY(window.settingsMenu()->actions().contains(forget));
    QCOMPARE(forget->text(), QStringLiteral("   Forget &variant choice"));
    QCOMPARE(forget->isVisible(), offered);
    if (!offered)
        return;
    forget->trigger();
    QVERIFY(!forget->isVisible());
    QVERIFY(!QSettings("Quorvel", "ROR Adad").contains(ChannelsChoice::rememberedKey));
    QCOMPARE(window.statusBar()->currentMessage(),
             QStringLiteral("The variant will be asked at the next start."));
}

void TestVariant::fewerOutputsThanTheWindow_data()
{
    QTest::addColumn<int>("processorOutputs");
    QTest::addColumn<int>("windowOutputs");
    QTest::addColumn<QString>("failure");

    QTest::newRow("12-output processor, 16-output window")
        << 12 << 16
        << "The processor did not answer for Analog Output 13 to 16: is it the 12-output model?";
    QTest::newRow("16 and 16") << 16 << 16 << QString();
    QTest::newRow("12 and 12") << 12 << 12 << QString();
    // More outputs than the window shows is no fault of the reads.
    QTest::newRow("16-output processor, 12-output window") << 16 << 12 << QString();
}

// Read twice: the words come once.
void TestVariant::fewerOutputsThanTheWindow()
{
    QFETCH(int, processorOutputs);
    QFETCH(int, windowOutputs);
    QFETCH(QString, failure);

    auto processor = std::make_shared<VirtualProcessor>(processorOutputs);
    processor->setLevelSimulation(false);
    VirtualHidBackend::attach(processor);
    channelCount = windowOutputs;
    MainWindow window;
    auto *panel = window.findChild<DeviceStatusPanel *>();
    QVERIFY(panel);
    auto *check = window.findChild<MissingOutputsCheck *>();
    QVERIFY(check);
    QSignalSpy found(check, &MissingOutputsCheck::found);
    QSignalSpy finished(window.sequencer(), &DeviceSequencer::readAllFinished);

    window.sequencer()->tick();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    window.sequencer()->readAll();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 30000);

    QCOMPARE(panel->failureText(), failure);
    QCOMPARE(found.count(), failure.isEmpty() ? 0 : 1);
    // The outputs it has were read and are written as before.
    QVERIFY(window.sequencer()->isVerified());
    QVERIFY(processor->protocolViolations().isEmpty());
}

void TestVariant::text_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("answered");
    QTest::addColumn<QString>("text");

    QTest::newRow("13 to 16")
        << 13 << 16 << 12
        << "The processor did not answer for Analog Output 13 to 16: is it the 12-output model?";
    QTest::newRow("9 to 12")
        << 9 << 12 << 8
        << "The processor did not answer for Analog Output 9 to 12: is it the 8-output model?";
}

void TestVariant::text()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, answered);
    QFETCH(QString, text);
    QCOMPARE(MissingOutputsCheck::text(first, last, answered), text);
}

QTEST_MAIN(TestVariant)
#include "tst_variant.moc"

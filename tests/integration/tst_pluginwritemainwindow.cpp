#include "app/channelcount.h"
#include "app/mainwindow.h"
#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "device/plugintransfer.h"
#include "editors/pluginchoicedialog.h"
#include "editors/pluginwritingprogress.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "support/bytesread.h"
#include "support/steppedclock.h"
#include "support/testsettings.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The question before a write says what must not happen meanwhile.
const QString transferWarning = QStringLiteral(
    "\n\nDo not unplug the processor or switch it off until the transfer has ended.");

QByteArray makeImage(int size)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 17 + 1) & 0xFF);
    return image;
}

int countCommand(const VirtualProcessor &processor, quint8 command)
{
    int count = 0;
    for (const VirtualRequest &request : processor.requestLog())
        count += request.command == command;
    return count;
}

} // namespace

// A plugin chosen in the catalogue dialog, written by the main window through
// its sequencer and HIDThread into the virtual processor.
class TestPluginWriteMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void chosenPluginIsWrittenAndReported_data();
    void chosenPluginIsWrittenAndReported();
    void refusedFilesAreSaidAndStartNothing_data();
    void refusedFilesAreSaidAndStartNothing();
    void answeringNoSendsNothing();
    void refusedBlockIsSaidInWords();
    void oversizeFileIsRefusedUnread();

private:
    // The probe's tick, and the read-all that verifies the device.
    bool findDevice();
    // Nothing runs and nothing waits: no request can go out without a new command.
    bool startedNothing() const;

    TestSettings m_settings;
    QTemporaryDir m_dir;
    std::shared_ptr<VirtualProcessor> m_processor;
    std::unique_ptr<MainWindow> m_window;
    SteppedClock *m_clock = nullptr; // the window's, ticking when a test steps it
    QStringList m_messages; // what the window's boxes would have said
    QStringList m_questions;
    bool m_answer = true;
};

void TestPluginWriteMainWindow::init()
{
    m_processor = std::make_shared<VirtualProcessor>(12);
    m_processor->setLevelSimulation(false);
    VirtualHidBackend::attach(m_processor);
    channelCount = 12;
    m_window = std::make_unique<MainWindow>();
    auto clock = std::make_unique<SteppedClock>();
    m_clock = clock.get();
    m_window->session()->setClock(std::move(clock));
    m_messages.clear();
    m_questions.clear();
    m_answer = true;
}

void TestPluginWriteMainWindow::cleanup()
{
    m_window.reset(); // joins the HID thread before the backend goes
    if (m_processor)
        QCOMPARE(m_processor->protocolViolations(), QStringList());
    VirtualHidBackend::detach();
    m_processor.reset();
}

// The outcome box offers the restart the new plugin needs; OK leaves the
// processor running, "Reboot now" sends the reboot once the transfer is over.
void TestPluginWriteMainWindow::chosenPluginIsWrittenAndReported_data()
{
    QTest::addColumn<bool>("reboot");
    QTest::newRow("OK") << false;
    QTest::newRow("Reboot now") << true;
}

bool TestPluginWriteMainWindow::findDevice()
{
    m_clock->step();
    return QTest::qWaitFor(
        [this] { return m_window->sequencer()->isVerified() && startedNothing(); }, 10000);
}

bool TestPluginWriteMainWindow::startedNothing() const
{
    return m_window->sequencer()->isIdle();
}

void TestPluginWriteMainWindow::chosenPluginIsWrittenAndReported()
{
    QFETCH(bool, reboot);
    const QByteArray image = makeImage(1000);
    m_processor->setEraseBusyAnswers(2);
    m_processor->setExpectedPluginSize(image.size());
    QFile file(m_dir.filePath("effect.bin"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(image);
    file.close();

    auto *progress = m_window->findChild<PluginWritingProgress *>();
    auto *chooser = m_window->findChild<PluginChoiceDialog *>();
    QVERIFY(progress && chooser);

    // The progress window is up while blocks go out.
    bool seenVisibleDuringTransfer = false;
    connect(m_window->sequencer(), &DeviceSequencer::pluginProgressChanged, this,
            [&] { seenVisibleDuringTransfer |= progress->isVisible(); });

    // The outcome box: what it says, and the state the sequencer holds meanwhile.
    QString boxText;
    QStringList boxButtons;
    bool progressVisibleAtBox = true;
    DeviceSequencer::State stateAtBox = DeviceSequencer::State::Idle;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        watcher.stop();
        boxText = box->text();
        for (QAbstractButton *button : box->buttons())
            boxButtons << button->text().remove(QLatin1Char('&'));
        boxButtons.sort();
        progressVisibleAtBox = progress->isVisible();
        stateAtBox = m_window->sequencer()->state();
        // Nothing may reach the device while the box is open.
        QCOMPARE(countCommand(*m_processor, 0x05), 0);
        for (QAbstractButton *button : box->buttons()) {
            if (button->text().remove(QLatin1Char('&')) == (reboot ? "Reboot now" : "OK"))
                button->click();
        }
    });
    watcher.start(5);

    // The window writes nothing before its first probe and read-all.
    QVERIFY(findDevice());
    m_window->setQuestionPresenter([this](const QString &text) {
        m_questions << text;
        return true;
    });
    emit chooser->pluginChoosen(file.fileName());
    QCOMPARE(m_questions,
             QStringList {"Write the plugin effect.bin (1000 bytes) to the processor?"
                          + transferWarning});
    QTRY_VERIFY_WITH_TIMEOUT(!boxText.isEmpty(), 30000);

    QCOMPARE(
        boxText,
        QStringLiteral("The plugin has been written successfully! Restart the device, please."));
    QVERIFY(seenVisibleDuringTransfer);
    QVERIFY(!progressVisibleAtBox);
    QCOMPARE(stateAtBox, DeviceSequencer::State::VerifyingPlugin);
    QTRY_COMPARE(m_window->sequencer()->state(), DeviceSequencer::State::Idle);
    QCOMPARE(m_processor->pluginMemory().left(image.size()), image);
    QCOMPARE(progress->findChild<QProgressBar *>("progressBar")->value(), 100);
    QCOMPARE(boxButtons, QStringList({"OK", "Reboot now"}));
    if (reboot) {
        QTRY_COMPARE_WITH_TIMEOUT(countCommand(*m_processor, 0x05), 1, 10000);
        // The reboot came after the last read-back of the verification.
        const QVector<VirtualRequest> log = m_processor->requestLog();
        int rebootAt = -1;
        int lastReadBack = -1;
        for (int i = 0; i < log.size(); ++i) {
            if (log.at(i).command == 0x05)
                rebootAt = i;
            if (log.at(i).command == 0x03)
                lastReadBack = i;
        }
        QVERIFY(rebootAt > lastReadBack);
    } else {
        // Nothing waits to be sent: OK leaves the processor running.
        QVERIFY(startedNothing());
        QCOMPARE(countCommand(*m_processor, 0x05), 0);
    }
}

// An empty file and one that cannot be read are refused with a message
// before any block goes out, and nothing is asked.
void TestPluginWriteMainWindow::refusedFilesAreSaidAndStartNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "empty.bin"
                           << "Error: the plugin file empty.bin is empty. Nothing was written.";
    QTest::newRow("missing") << "missing.bin"
                             << "Error: the plugin file %1 could not be read (No such file or "
                                "directory). Nothing was written.";
    QTest::newRow("a folder") << "folder.bin"
                              << "Error: the plugin file %1 could not be read (";
}

void TestPluginWriteMainWindow::refusedFilesAreSaidAndStartNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFile(m_dir.filePath("empty.bin")).open(QIODevice::WriteOnly);
    QDir(m_dir.path()).mkdir("folder.bin");
    QVERIFY(findDevice());
    m_window->setMessagePresenter([this](const QString &text) { m_messages << text; });
    m_window->setQuestionPresenter([this](const QString &text) {
        m_questions << text;
        return true;
    });
    auto *chooser = m_window->findChild<PluginChoiceDialog *>();
    QVERIFY(chooser);
    const QString path = m_dir.filePath(name);
    emit chooser->pluginChoosen(path);
    QCOMPARE(m_messages.size(), 1);
    const QString expected = message.contains(QLatin1String("%1")) ? message.arg(path) : message;
    QVERIFY2(m_messages.first().startsWith(expected), qPrintable(m_messages.first()));
    QCOMPARE(m_questions, QStringList());
    QVERIFY(startedNothing());
    QCOMPARE(countCommand(*m_processor, 0x04), 0);
}

void TestPluginWriteMainWindow::answeringNoSendsNothing()
{
    QFile file(m_dir.filePath("one.bin"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    QVERIFY(findDevice());
    m_window->setMessagePresenter([this](const QString &text) { m_messages << text; });
    m_window->setQuestionPresenter([this](const QString &text) {
        m_questions << text;
        return false;
    });
    emit m_window->findChild<PluginChoiceDialog *>()->pluginChoosen(file.fileName());
    QCOMPARE(m_questions,
             QStringList {"Write the plugin one.bin (1 byte) to the processor?" + transferWarning});
    QCOMPARE(m_messages, QStringList());
    QVERIFY(startedNothing());
    QCOMPARE(countCommand(*m_processor, 0x04), 0);
}

// The device refuses the third block: the message names the block and where
// it starts, and gives the code as the device's answer.
void TestPluginWriteMainWindow::refusedBlockIsSaidInWords()
{
    const QByteArray image = makeImage(400);
    QFile file(m_dir.filePath("effect.bin"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(image);
    file.close();
    m_processor->setExpectedPluginSize(image.size());
    m_processor->setPluginCapacity(300); // the third block reaches beyond it
    QVERIFY(findDevice());
    m_window->setMessagePresenter([this](const QString &text) { m_messages << text; });
    m_window->setQuestionPresenter([](const QString &) { return true; });
    emit m_window->findChild<PluginChoiceDialog *>()->pluginChoosen(file.fileName());
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 20000);
    QCOMPARE(m_messages.first(),
             QStringLiteral("Error: the device refused the plugin image at block 3 (byte offset "
                            "232 of 400): it answered with code 9. The plugin was not written "
                            "completely."));
    QCOMPARE(countCommand(*m_processor, 0x04), 3);
}

// No plugin comes near this size: the file is refused on its size (a sparse
// file, never read) with a message, and nothing is sent.
void TestPluginWriteMainWindow::oversizeFileIsRefusedUnread()
{
    QFile file(m_dir.filePath("huge.bin"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(MaxPluginImageSize + 1));
    file.close();
    auto *chooser = m_window->findChild<PluginChoiceDialog *>();
    QVERIFY(chooser);

    QString boxText;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxText = box->text();
            box->accept();
        }
    });
    watcher.start(5);
    const qint64 readBefore = bytesReadSoFar();
    emit chooser->pluginChoosen(file.fileName());
    const qint64 readDuring = bytesReadSoFar() - readBefore;
    if (readBefore >= 0)
        QVERIFY2(readDuring < 64 * 1024, qPrintable(QString::number(readDuring)));
    QCOMPARE(boxText,
             QStringLiteral(
                 "Error: can't write plugin: the file is larger than 4 MB, more than any plugin "
                 "can be."));
    QVERIFY(startedNothing());
    QCOMPARE(countCommand(*m_processor, 0x04), 0);
    QCOMPARE(countCommand(*m_processor, 0x03), 0);
}

QTEST_MAIN(TestPluginWriteMainWindow)
#include "tst_pluginwritemainwindow.moc"

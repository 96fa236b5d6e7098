/*
 * Puts the processor on a virtual bus beside a board with the same USB ids and checks how the
 * session picks its device. A lone foreign board is refused and only ever read. Two candidates
 * make the session ask once and use the answer. A refused choice falls back to the processor, and
 * a pending edit never goes to a board that replaced the processor. tickUntil drives the sequencer
 * until a condition holds, and editVolume queues a change to output 3's volume directly on the
 * hub's write queue.
 */
#include "app/channelcount.h"
#include "app/devicechooser.h"
#include "app/mainwindow.h"
#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "device/devicetexts.h"
#include "emulator/virtualforeigndevice.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "params/channelnodes.h"
#include "params/numbernode.h"
#include "params/outputnode.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "protocol/protocol.h"
#include "support/sequencerrig.h"
#include "support/testsettings.h"

#include <QStatusBar>
#include <QtTest>

#include <memory>

// Needed so the behaviour can be a QTest data column and travel in a QVariant.
Q_DECLARE_METATYPE(VirtualForeignDevice::Behaviour)

namespace {

const QByteArray ForeignPath = "virtual/foreign";
const QByteArray SecondPath = "virtual/processor-2";
// Vendor, product and serial, in the order the refusal text and the chooser's list show them.
const VirtualHidBackend::Strings ForeignStrings {"Acme", "Blinky Board", "0042"};
// The limit for the whole tickUntil loop and for each waitIdle inside it.
constexpr int WaitMs = 20000;

// The commands of the messages the device received, one byte each.
QByteArray commandsOf(const QVector<QByteArray> &messages)
{
    QByteArray commands;
    for (const QByteArray &m : messages)
        commands.append(m.isEmpty() ? '\0' : m.at(0));
    return commands;
}

bool onlyReads(const QByteArray &commands)
{
    // Also true for an empty array, where both counts are 0, so callers check for at least one
    // message where that matters.
    return commands.count(char(Protocol::CmdReadParam)) == commands.size();
}

} // namespace

// Finding the processor among boards that share its USB ids: the HID thread,
// the sequencer and the window against a virtual bus with a processor and a
// look-alike that answers nothing, noise, or valid frames of the wrong content.
class TestDeviceChoice : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void foreignDeviceAloneIsClosedAndNeverWritten_data();
    void foreignDeviceAloneIsClosedAndNeverWritten();
    void twoCandidatesAskAndTheChoiceIsUsed();
    void aForeignChoiceFallsBackToTheProcessor();
    void editsReachOnlyTheProcessorAfterADeviceChange();
    void windowAsksAndSaysWhatItUses();

private:
    // Ticks until the condition holds or the time is up.
    bool tickUntil(const std::function<bool()> &condition);
    std::shared_ptr<VirtualForeignDevice> plugForeign(VirtualForeignDevice::Behaviour behaviour);
    void editVolume(double value);

    std::unique_ptr<SequencerRig> m_rig;
};

void TestDeviceChoice::init()
{
    // Zeroed here so the check in cleanup covers this test only.
    VirtualHidBackend::resetCounters();
    m_rig = std::make_unique<SequencerRig>(8);
}

void TestDeviceChoice::cleanup()
{
    m_rig.reset();
    // Every list the thread asked for went back.
    const VirtualHidBackend::Counters counters = VirtualHidBackend::counters();
    QCOMPARE(counters.listsFreed, counters.listsOut);
}

bool TestDeviceChoice::tickUntil(const std::function<bool()> &condition)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the first tick, so one that already holds costs no tick. Each
    // pass ticks, waits idle and processes events, so signals that were queued reach the spies.
    while (!condition()) {
        if (clock.elapsed() > WaitMs)
            return false;
        m_rig->sequencer->tick();
        m_rig->waitIdle(WaitMs);
        QCoreApplication::processEvents();
    }
    return true;
}

std::shared_ptr<VirtualForeignDevice>
TestDeviceChoice::plugForeign(VirtualForeignDevice::Behaviour behaviour)
{
    auto foreign = std::make_shared<VirtualForeignDevice>(behaviour);
    VirtualHidBackend::attachForeign(ForeignPath, foreign, ForeignStrings);
    return foreign;
}

void TestDeviceChoice::editVolume(double value)
{
    NumberNode *volume = m_rig->tree->output(2)->volume;
    // The value changes without its own signal, and the index is queued directly on the hub's
    // write queue.
    volume->setValueSilently(value);
    m_rig->hub->writeQueue()->enqueue(volume->paramIndex);
}

void TestDeviceChoice::foreignDeviceAloneIsClosedAndNeverWritten_data()
{
    QTest::addColumn<VirtualForeignDevice::Behaviour>("behaviour");
    QTest::addColumn<QString>("reason");
    QTest::newRow("silent") << VirtualForeignDevice::Behaviour::Silent << "sent no answer";
    QTest::newRow("noise") << VirtualForeignDevice::Behaviour::Garbage
                           << "answered with reports that are not the processor's";
    QTest::newRow("echo") << VirtualForeignDevice::Behaviour::Echo
                          << "answered the reads with values that are not the processor's";
}

void TestDeviceChoice::foreignDeviceAloneIsClosedAndNeverWritten()
{
    QFETCH(VirtualForeignDevice::Behaviour, behaviour);
    QFETCH(QString, reason);
    // Removes the rig's processor, so the foreign board is alone on the bus.
    VirtualHidBackend::detach();
    auto foreign = plugForeign(behaviour);
    QSignalSpy refused(m_rig->session.get(), &DeviceSession::deviceRefused);

    editVolume(-12.0); // an edit made before any device answered
    QVERIFY(tickUntil([&] { return !refused.isEmpty(); }));
    // The signal carries the device's info, then the reason as text.
    const auto device = refused.first().at(0).value<HidDeviceInfo>();
    QCOMPARE(device.path, ForeignPath);
    QCOMPARE(device.product, QStringLiteral("Blinky Board"));
    QCOMPARE(refused.first().at(1).toString(), reason);
    // The refusal text puts the path first, then the vendor and product in parentheses.
    QVERIFY(deviceRefusedText(device, reason).contains("virtual/foreign (Acme Blinky Board"));

    // More ticks and another edit change nothing: it is never written.
    editVolume(-13.0);
    for (int i = 0; i < 3; ++i) {
        m_rig->sequencer->tick();
        QVERIFY(m_rig->waitIdle(WaitMs));
    }
    // The sequencer never verifies the board, however many ticks run.
    QVERIFY(!m_rig->sequencer->isVerified());
    const QByteArray commands = commandsOf(foreign->messagesReceived());
    QVERIFY(!commands.isEmpty()); // it was probed, with reads
    QVERIFY2(onlyReads(commands), commands.toHex().constData());
    QCOMPARE(refused.size(), 1); // said once
}

void TestDeviceChoice::twoCandidatesAskAndTheChoiceIsUsed()
{
    auto foreign = plugForeign(VirtualForeignDevice::Behaviour::Echo);
    QSignalSpy asked(m_rig->session.get(), &DeviceSession::deviceChoiceMade);
    m_rig->sequencer->tick();
    QVERIFY(m_rig->waitIdle(WaitMs));
    // QTRY_COMPARE waits, because the question arrives through the event loop.
    QTRY_COMPARE(asked.size(), 1);
    // Nothing was opened, so nothing was sent to either while the user decides.
    QVERIFY(VirtualHidBackend::reportsWritten(ForeignPath).isEmpty());
    QVERIFY(m_rig->processor->requestLog().isEmpty());
    const auto devices = asked.first().at(0).value<QVector<HidDeviceInfo>>();
    QCOMPARE(devices.size(), 2);
    // The foreign board is listed first, the processor second.
    QCOMPARE(devices.at(0).path, ForeignPath);
    QCOMPARE(devices.at(0).serial, QStringLiteral("0042"));
    QCOMPARE(devices.at(1).path, QByteArray(VirtualHidBackend::ProcessorPath));

    // The answer is the processor's path; ticks then run until the session verifies it.
    m_rig->session->chooseDevice(VirtualHidBackend::ProcessorPath);
    QVERIFY(tickUntil([&] { return m_rig->sequencer->isVerified(); }));
    editVolume(-9.5);
    QVERIFY(m_rig->waitIdle(WaitMs));
    const QByteArray path = m_rig->tree->output(2)->volume->addressPath();
    QCOMPARE(m_rig->processor->value(path), m_rig->tree->output(2)->volume->valueBytes());
    QVERIFY(VirtualHidBackend::reportsWritten(ForeignPath).isEmpty());
    QCOMPARE(asked.size(), 1); // the choice is remembered
}

void TestDeviceChoice::aForeignChoiceFallsBackToTheProcessor()
{
    auto foreign = plugForeign(VirtualForeignDevice::Behaviour::Echo);
    // The user picks the wrong one: its answers are refused, and the one
    // candidate left is the processor.
    m_rig->session->chooseDevice(ForeignPath);
    QSignalSpy refused(m_rig->session.get(), &DeviceSession::deviceRefused);
    QVERIFY(tickUntil([&] { return m_rig->sequencer->isVerified(); }));
    QCOMPARE(refused.size(), 1);
    editVolume(-4.0);
    QVERIFY(m_rig->waitIdle(WaitMs));
    const QByteArray path = m_rig->tree->output(2)->volume->addressPath();
    QCOMPARE(m_rig->processor->value(path), m_rig->tree->output(2)->volume->valueBytes());
    const QByteArray commands = commandsOf(foreign->messagesReceived());
    QVERIFY(!commands.isEmpty());
    QVERIFY2(onlyReads(commands), commands.toHex().constData());
}

// The verified processor leaves the bus and an echoing board is the only
// device: the write that was on its way is not sent to the board.
void TestDeviceChoice::editsReachOnlyTheProcessorAfterADeviceChange()
{
    QVERIFY(tickUntil([&] { return m_rig->sequencer->isVerified(); }));
    // The processor leaves only after it has been verified.
    VirtualHidBackend::detach();
    auto foreign = plugForeign(VirtualForeignDevice::Behaviour::Echo);
    editVolume(-7.0);
    QVERIFY(m_rig->waitIdle(WaitMs));
    for (int i = 0; i < 4; ++i) {
        m_rig->sequencer->tick();
        QVERIFY(m_rig->waitIdle(WaitMs));
    }
    QVERIFY(!m_rig->sequencer->isVerified());
    const QByteArray commands = commandsOf(foreign->messagesReceived());
    QVERIFY2(onlyReads(commands), commands.toHex().constData());
    // The volume's write stays among the unwritten parameters instead of going to the board.
    QVERIFY(
        m_rig->sequencer->unwrittenParams().contains(m_rig->tree->output(2)->volume->paramIndex));
}

void TestDeviceChoice::windowAsksAndSaysWhatItUses()
{
    m_rig.reset(); // the window has its own thread and sequencer
    auto processor = std::make_shared<VirtualProcessor>(8);
    processor->setLevelSimulation(false);
    VirtualHidBackend::attach(processor);
    auto second = std::make_shared<VirtualProcessor>(8);
    second->setLevelSimulation(false);
    VirtualHidBackend::attachAt(SecondPath, second, {"Quorvel", "Zelt", "B"});
    // Set before the window is built, to match the two 8-output processors.
    channelCount = 8;
    TestSettings settings;
    MainWindow window;
    QVector<HidDeviceInfo> offered;
    // Answers SecondPath only when the window is the parent; a question from any other parent gets
    // an empty path.
    window.deviceChooser()->setQuestion([&](QWidget *parent, const QVector<HidDeviceInfo> &d) {
        offered = d;
        return parent == &window ? SecondPath : QByteArray();
    });
    QTRY_VERIFY_WITH_TIMEOUT(window.sequencer()->isVerified(), WaitMs);
    QCOMPARE(offered.size(), 2);
    QCOMPARE(offered.at(1).label(), QStringLiteral("virtual/processor-2 (Quorvel Zelt, serial B)"));
    // The first processor got no requests at all, while the chosen one did.
    QVERIFY(processor->requestLog().isEmpty());
    QVERIFY(!second->requestLog().isEmpty());
    QCOMPARE(window.statusBar()->currentMessage(),
             QStringLiteral("Using the device virtual/processor-2."));
    VirtualHidBackend::detach();
}

QTEST_MAIN(TestDeviceChoice)

#include "tst_devicechoice.moc"

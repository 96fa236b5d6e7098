#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "dsp/response.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "params/channelnodes.h"
#include "params/outputnode.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "params/settingnodes.h"
#include "params/writequeue.h"
#include "protocol/protocol.h"
#include "support/steppedclock.h"
#include "support/testsettings.h"

#include <QProcess>
#include <QtTest>

#include <memory>

namespace {

constexpr int Outputs = 8;
constexpr int WaitMs = 20000;
const QByteArray SecondPath = "virtual/processor-2";

} // namespace

// The device session: the one owner of the HID thread and the sequencer,
// paced by its clock, asking its device-choice callback, against the
// virtual processor.
class TestDeviceSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void probesOnlyOnItsClock();
    void replacedClockKeepsItsState_data();
    void replacedClockKeepsItsState();
    void tickReachesTheSequencerFirst();
    void responsesAreSeenAroundTheSequencer();
    void editsAndPresetsReachTheDevice();
    void remoteControlIsSeenWithinATick_data();
    void remoteControlIsSeenWithinATick();
    void remoteReadLeavesAnEditOnItsWay();
    void secondProcessMeetsTheLock();
    void deviceChoice_data();
    void deviceChoice();

private:
    bool waitIdle();
    SteppedClock *stepClock();

    TestSettings m_settings;
    std::shared_ptr<VirtualProcessor> m_processor;
    std::unique_ptr<ParamHub> m_hub;
    std::unique_ptr<ParamTree> m_tree;
    std::unique_ptr<DeviceSession> m_session;
};

void TestDeviceSession::init()
{
    m_processor = std::make_shared<VirtualProcessor>(Outputs);
    m_processor->setLevelSimulation(false);
    VirtualHidBackend::attach(m_processor);
    m_hub = std::make_unique<ParamHub>();
    m_tree = std::make_unique<ParamTree>(
        m_hub.get(), std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 30000.0, 0.01)),
        Outputs);
    m_session = std::make_unique<DeviceSession>(m_tree.get(), m_hub.get());
}

void TestDeviceSession::cleanup()
{
    m_session.reset(); // joins the thread before the backend goes
    m_tree.reset();
    m_hub.reset();
    VirtualHidBackend::detach();
    m_processor.reset();
}

bool TestDeviceSession::waitIdle()
{
    DeviceSequencer *sequencer = m_session->sequencer();
    return QTest::qWaitFor([sequencer] { return sequencer->isIdle(); }, WaitMs);
}

SteppedClock *TestDeviceSession::stepClock()
{
    auto clock = std::make_unique<SteppedClock>();
    SteppedClock *stepped = clock.get();
    m_session->setClock(std::move(clock));
    return stepped;
}

// Nothing goes out before probing starts or after it stops; each tick while
// it runs is a probe, and the first answered one brings the read-all.
void TestDeviceSession::probesOnlyOnItsClock()
{
    SteppedClock *clock = stepClock();
    clock->step();
    QCOMPARE(m_session->sequencer()->state(), DeviceSequencer::State::Idle);
    QVERIFY(m_processor->requestLog().isEmpty());

    m_session->startProbing();
    QVERIFY(clock->isActive());
    QCOMPARE(clock->intervalMs(), DeviceSession::ProbeIntervalMs);
    clock->step();
    QVERIFY(waitIdle());
    QVERIFY(m_session->sequencer()->isVerified());
    QCOMPARE(m_processor->requestLog().size(), 1 + m_tree->params.size());

    // The probe and the reads of what the remote control may have changed.
    m_processor->clearRequestLog();
    clock->step();
    QVERIFY(waitIdle());
    QCOMPARE(m_processor->requestLog().size(), 1 + m_session->sequencer()->remoteParams().size());
    QCOMPARE(m_processor->requestLog().first().path, m_tree->levelParams.first()->addressPath());

    m_session->stopProbing();
    QVERIFY(!clock->isActive());
    m_processor->clearRequestLog();
    clock->step();
    QCOMPARE(m_session->sequencer()->state(), DeviceSequencer::State::Idle);
    QVERIFY(m_processor->requestLog().isEmpty());
}

void TestDeviceSession::replacedClockKeepsItsState_data()
{
    QTest::addColumn<bool>("probing");
    QTest::newRow("probing") << true;
    QTest::newRow("not probing") << false;
}

// A clock put in while the session probes goes on probing; the old one
// stops and no longer reaches the sequencer.
void TestDeviceSession::replacedClockKeepsItsState()
{
    QFETCH(bool, probing);
    SteppedClock *first = stepClock();
    if (probing)
        m_session->startProbing();
    auto second = std::make_unique<SteppedClock>();
    SteppedClock *replacement = second.get();
    QPointer<SteppedClock> old(first);
    m_session->setClock(std::move(second));
    QVERIFY(old.isNull()); // the session owned it
    QCOMPARE(replacement->isActive(), probing);
    if (probing)
        QCOMPARE(replacement->intervalMs(), DeviceSession::ProbeIntervalMs);
    replacement->step();
    QCOMPARE(m_session->sequencer()->state(),
             probing ? DeviceSequencer::State::Polling : DeviceSequencer::State::Idle);
}

// Who follows ticked() (the window's DAC tabs) sees the tick's probe begun.
void TestDeviceSession::tickReachesTheSequencerFirst()
{
    SteppedClock *clock = stepClock();
    m_session->startProbing();
    QList<DeviceSequencer::State> states;
    connect(m_session.get(), &DeviceSession::ticked, this,
            [&] { states << m_session->sequencer()->state(); });
    clock->step();
    QCOMPARE(states, QList<DeviceSequencer::State> {DeviceSequencer::State::Polling});
}

// responseArrived comes before the sequencer has the answer, responseHandled
// after: the probe's answer finds the device and starts the read-all.
void TestDeviceSession::responsesAreSeenAroundTheSequencer()
{
    QList<bool> connectedBefore;
    QList<bool> connectedAfter;
    QList<QByteArray> responses;
    connect(m_session.get(), &DeviceSession::responseArrived, this,
            [&](const QByteArray &response) {
                responses << response;
                connectedBefore << m_session->sequencer()->isConnected();
            });
    connect(m_session.get(), &DeviceSession::responseHandled, this,
            [&] { connectedAfter << m_session->sequencer()->isConnected(); });
    m_session->probeNow();
    QVERIFY(waitIdle());
    QCOMPARE(responses.size(), 1 + m_tree->params.size());
    QCOMPARE(quint8(responses.first().at(0)), Protocol::CmdReadParam);
    QCOMPARE(connectedBefore.first(), false);
    QCOMPARE(connectedAfter.first(), true);
    QCOMPARE(connectedAfter.size(), responses.size());
}

// The session takes the model's edits and preset switches itself: no front
// end passes them on.
void TestDeviceSession::editsAndPresetsReachTheDevice()
{
    m_session->probeNow();
    QVERIFY(waitIdle());
    QVERIFY(m_session->sequencer()->isVerified());

    VolumeNode *volume = m_tree->output(3)->volume;
    volume->setValueSilently(-21.5);
    m_hub->writeQueue()->enqueue(volume->paramIndex);
    QVERIFY(waitIdle());
    QCOMPARE(m_processor->value(volume->addressPath()), volume->valueBytes());

    m_processor->clearRequestLog();
    emit m_hub->presetChanged();
    QVERIFY(waitIdle());
    const QVector<VirtualRequest> log = m_processor->requestLog();
    QVERIFY(!log.isEmpty());
    QCOMPARE(log.first().command, Protocol::CmdWriteParam);
    QCOMPARE(log.first().path, m_tree->presetParam()->addressPath());
    // The other preset is read whole.
    QCOMPARE(log.size(), 1 + m_tree->params.size());
}

void TestDeviceSession::remoteControlIsSeenWithinATick_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("master volume") << QStringLiteral("master volume");
    QTest::newRow("input source") << QStringLiteral("input source");
    QTest::newRow("preset") << QStringLiteral("preset");
}

// The processor's own remote control changes a value without the host
// knowing: the next tick of the probe brings it into the model as a read,
// and nothing is written back. A new preset brings a read-all.
void TestDeviceSession::remoteControlIsSeenWithinATick()
{
    QFETCH(QString, what);
    SteppedClock *clock = stepClock();
    m_session->startProbing();
    clock->step();
    QVERIFY(waitIdle());
    QVERIFY(m_session->sequencer()->isVerified());
    QSignalSpy edits(m_hub->writeQueue(), &WriteQueue::enqueued);
    m_processor->clearRequestLog();

    VolumeNode *outputVolume = m_tree->output(2)->volume;
    const double volumeBefore = outputVolume->value();
    const double masterBefore = m_tree->masterVolume->value();
    if (what == QLatin1String("master volume"))
        m_processor->remoteSetMasterVolume(-33.5f);
    else if (what == QLatin1String("input source"))
        m_processor->remoteSelectInputSource(2);
    else
        m_processor->remoteSelectPreset(2);
    // Not seen before the tick.
    QCOMPARE(m_tree->masterVolume->value(), masterBefore);
    QVERIFY(masterBefore != -33.5);
    clock->step();
    QVERIFY(waitIdle());

    const QVector<VirtualRequest> log = m_processor->requestLog();
    for (const VirtualRequest &request : log)
        QCOMPARE(request.command, Protocol::CmdReadParam);
    QCOMPARE(edits.count(), 0);
    if (what == QLatin1String("master volume")) {
        QCOMPARE(m_tree->masterVolume->value(), -33.5);
        QCOMPARE(log.size(), 1 + m_session->sequencer()->remoteParams().size());
    } else if (what == QLatin1String("input source")) {
        QCOMPARE(m_tree->inputSource->currentIndex(), 2);
        QCOMPARE(log.size(), 1 + m_session->sequencer()->remoteParams().size());
    } else {
        QCOMPARE(m_tree->preset->currentIndex(), 2);
        // The probe, the three reads, then the new preset read whole: its
        // volumes differ from the first preset's.
        QCOMPARE(log.size(),
                 1 + m_session->sequencer()->remoteParams().size() + m_tree->params.size());
        QVERIFY(outputVolume->value() != volumeBefore);
        QCOMPARE(m_processor->value(outputVolume->addressPath()), outputVolume->valueBytes());
    }
    // Once known, the next tick changes nothing more.
    m_processor->clearRequestLog();
    clock->step();
    QVERIFY(waitIdle());
    QCOMPARE(m_processor->requestLog().size(), 1 + m_session->sequencer()->remoteParams().size());
}

// A local edit not yet written is newer than what the device answered: the
// remote read leaves it alone and the edit still goes out.
void TestDeviceSession::remoteReadLeavesAnEditOnItsWay()
{
    SteppedClock *clock = stepClock();
    m_session->startProbing();
    clock->step();
    QVERIFY(waitIdle());
    QVERIFY(m_session->sequencer()->isVerified());
    m_processor->setAnswerLatencyMs(200);
    m_processor->remoteSetMasterVolume(-40.0f);
    clock->step();
    // The edit is made while the read of the same parameter is in flight.
    DeviceSequencer *sequencer = m_session->sequencer();
    QVERIFY(QTest::qWaitFor([&] {
        return sequencer->state() == DeviceSequencer::State::ReadingRemote
            && sequencer->currentIndex() == m_tree->masterVolume->paramIndex;
    }));
    m_tree->masterVolume->setValueSilently(-7.0);
    m_hub->writeQueue()->enqueue(m_tree->masterVolume->paramIndex);
    QVERIFY(waitIdle());
    m_processor->setAnswerLatencyMs(0);
    QCOMPARE(m_tree->masterVolume->value(), -7.0);
    QCOMPARE(m_processor->value(m_tree->masterVolume->addressPath()),
             m_tree->masterVolume->valueBytes());
}

// Two sessions in two processes on one device: the second meets the lock,
// opens nothing and says who holds the device, in words; once the holder
// is gone it takes the device.
void TestDeviceSession::secondProcessMeetsTheLock()
{
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-session")});
    QVERIFY(holder.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return holder.canReadLine(); }, WaitMs));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("holding"));

    QSignalSpy busy(m_session.get(), &DeviceSession::deviceBusy);
    QSignalSpy opened(m_session.get(), &DeviceSession::deviceOpened);
    VirtualHidBackend::resetCounters();
    m_session->probeNow();
    QVERIFY(waitIdle());
    QCOMPARE(busy.count(), 1);
    const QString message = busy.at(0).at(1).toString();
    QCOMPARE(message,
             QStringLiteral("The processor %1 is in use by %2 (process %3).")
                 .arg(QString::fromLatin1(VirtualHidBackend::ProcessorPath),
                      QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                 .arg(holder.processId()));
    QCOMPARE(opened.count(), 0);
    QCOMPARE(VirtualHidBackend::counters().openAttempts, 0);
    QVERIFY(m_processor->requestLog().isEmpty());
    QVERIFY(!m_session->sequencer()->isConnected());

    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    m_session->probeNow();
    QVERIFY(waitIdle());
    QVERIFY(m_session->sequencer()->isVerified());
    QCOMPARE(opened.count(), 1);
}

void TestDeviceSession::deviceChoice_data()
{
    QTest::addColumn<bool>("withChoice");
    QTest::addColumn<QByteArray>("choice");
    QTest::newRow("no one to ask") << false << QByteArray();
    QTest::newRow("none chosen") << true << QByteArray();
    QTest::newRow("the second chosen") << true << SecondPath;
}

// With two processors attached the callback is asked with both; its answer
// is used for the rest of the session, and none is opened without one.
void TestDeviceSession::deviceChoice()
{
    QFETCH(bool, withChoice);
    QFETCH(QByteArray, choice);
    auto second = std::make_shared<VirtualProcessor>(Outputs);
    second->setLevelSimulation(false);
    VirtualHidBackend::attachAt(SecondPath, second, {"Quorvel", "Zelt", "B"});

    QList<QVector<HidDeviceInfo>> asked;
    if (withChoice)
        m_session->setDeviceChoice([&](const QVector<HidDeviceInfo> &devices) {
            asked << devices;
            return choice;
        });
    QSignalSpy made(m_session.get(), &DeviceSession::deviceChoiceMade);
    m_session->probeNow();
    QVERIFY(waitIdle());
    QTRY_VERIFY(!made.isEmpty());
    QCOMPARE(made.first().at(1).toByteArray(), choice);
    const auto offered = made.first().at(0).value<QVector<HidDeviceInfo>>();
    QCOMPARE(offered.size(), 2);
    QCOMPARE(offered.at(1).path, SecondPath);
    QCOMPARE(asked.size(), withChoice ? 1 : 0);

    // The answer holds: the next probe uses the chosen one, or still none.
    m_session->probeNow();
    QVERIFY(waitIdle());
    QCOMPARE(m_session->sequencer()->isConnected(), !choice.isEmpty());
    QVERIFY(m_processor->requestLog().isEmpty());
    QCOMPARE(second->requestLog().isEmpty(), choice.isEmpty());
    QCOMPARE(asked.size(), withChoice ? 1 : 0);
}

// The child of secondProcessMeetsTheLock(): a session of its own on the
// virtual processor at the same path, holding it until it is killed.
int holdSession(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    auto processor = std::make_shared<VirtualProcessor>(Outputs);
    processor->setLevelSimulation(false);
    VirtualHidBackend::attach(processor);
    ParamHub hub;
    ParamTree tree(&hub, std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 30000.0, 0.01)),
                   Outputs);
    DeviceSession session(&tree, &hub);
    QObject::connect(session.sequencer(), &DeviceSequencer::readAllFinished, &app, [&] {
        if (session.sequencer()->isVerified()) {
            QTextStream(stdout) << "holding" << Qt::endl;
        }
    });
    session.probeNow();
    // Never left behind, should the test die first.
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    const int code = app.exec();
    VirtualHidBackend::detach();
    return code;
}

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--hold-session") == 0)
        return holdSession(argc, argv);
    QCoreApplication app(argc, argv);
    TestDeviceSession test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicesession.moc"

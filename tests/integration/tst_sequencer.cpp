#include "app/devicepresentation.h"
#include "device/devicesequencer.h"
#include "device/devicetexts.h"
#include "dsp/response.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "emulator/virtualstatus.h"
#include "params/channelnodes.h"
#include "params/choicenode.h"
#include "params/levelnode.h"
#include "params/numbernode.h"
#include "params/outputnode.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "params/settingnodes.h"
#include "params/switchnode.h"
#include "params/versionnode.h"
#include "protocol/protocol.h"
#include "support/sequencerrig.h"
#include "widgets/customcheckbox.h"
#include "widgets/customcombobox.h"

#include <QProgressBar>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr int Outputs = 16;
// A whole read-all of the 16-output tree takes well under a second on the
// virtual bus; the limit only guards against a hang.
constexpr int SequenceTimeoutMs = 60000;

using Kind = VirtualParameter::Kind;

QByteArray ucs4(const QString &text)
{
    QByteArray bytes(64, '\0');
    const QVector<uint> points = text.toUcs4();
    for (int i = 0; i < points.size() && i < 16; ++i)
        qToLittleEndian<quint32>(points.at(i), bytes.data() + 4 * i);
    return bytes;
}

// A valid value for the parameter that differs from its default, or an empty
// array for kinds this test leaves alone (records, read-only values).
QByteArray otherValue(const VirtualParameter &p, int salt)
{
    switch (p.kind) {
    case Kind::Check:
        return QByteArray(1, p.defaultValue.at(0) ? '\0' : '\1');
    case Kind::Choice:
        if (p.itemCount < 2)
            return {};
        return QByteArray(1, char((quint8(p.defaultValue.at(0)) + 1 + salt) % p.itemCount));
    case Kind::Number: {
        const float span = p.maximum - p.minimum;
        float value = std::round(p.minimum + span * float(1 + salt % 3) / 4.0f);
        const float current = qFromLittleEndian<float>(p.defaultValue.constData());
        if (value == current)
            value = p.minimum;
        return VirtualParameterMap::floatBytes(value);
    }
    case Kind::Label:
        return ucs4(QStringLiteral("Ch %1").arg(salt));
    default:
        return {};
    }
}

bool comparable(const VirtualParameter &p)
{
    return p.kind == Kind::Check || p.kind == Kind::Choice || p.kind == Kind::Number
        || p.kind == Kind::Label;
}

// Numbers compare by value: the device may hold -0.0 where the editor gives 0.0.
bool sameValue(const VirtualParameter &p, const QByteArray &a, const QByteArray &b)
{
    if (p.kind == Kind::Number && a.size() == 4 && b.size() == 4)
        return qFromLittleEndian<float>(a.constData()) == qFromLittleEndian<float>(b.constData());
    return a == b;
}

int countCommand(const QVector<VirtualRequest> &log, quint8 command)
{
    int count = 0;
    for (const VirtualRequest &request : log)
        count += request.command == command;
    return count;
}

QList<QByteArray> paths(const QVector<VirtualRequest> &log, quint8 command)
{
    QList<QByteArray> result;
    for (const VirtualRequest &request : log) {
        if (request.command == command)
            result.append(request.path);
    }
    return result;
}

// The command of the sequencer's interface that raises the event.
void give(DeviceSequencer &sequencer, DeviceSequencer::Event event)
{
    switch (event) {
    case DeviceSequencer::Event::ParameterChanged:
        return sequencer.writeChanges();
    case DeviceSequencer::Event::Tick:
        return sequencer.tick();
    case DeviceSequencer::Event::WriteAll:
        return sequencer.writeAll();
    case DeviceSequencer::Event::ReadAll:
        return sequencer.readAll();
    case DeviceSequencer::Event::PresetChanged:
        return sequencer.switchPreset();
    case DeviceSequencer::Event::WritePlugin:
        return sequencer.writePlugin();
    case DeviceSequencer::Event::Reboot:
        return sequencer.reboot();
    case DeviceSequencer::Event::RunBootloader:
        return sequencer.runBootloader();
    case DeviceSequencer::Event::Response:
    case DeviceSequencer::Event::ReadBack:
        break;
    }
    QFAIL("no command raises this event");
}

} // namespace

// The request sequencer end to end: the real HIDThread, the parameter tree and
// its hub, and the virtual processor behind the virtual hidapi.
class TestSequencer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startProbesThenReadsAll();
    void editWhileIdleIsWrittenAtOnce();
    void editsDuringWriteFoldIntoOneWrite();
    void tickDroppedAndReadAllQueuedDuringReadAll();
    void pendingEventsRunInOrder();
    void presetSwitch_data();
    void presetSwitch();
    void writeAllWalksStoredParams();
    void levelReading_data();
    void levelReading();
    void levelPassGivesWayToAnEdit();
    void levelsAreReadPassAfterPassWhileOn();
    void unplugAndReturn();
    void editAfterItsReadIsWrittenWhenReadAllEnds();
    void editBeforeItsReadIsKept();
    void unansweredWriteIsKeptAndSentAgain_data();
    void unansweredWriteIsKeptAndSentAgain();
    void writeAllInterruptedIsFinishedAfterReconnect();
    void nothingIsSentBeforeAVerifiedReadAll_data();
    void nothingIsSentBeforeAVerifiedReadAll();
    void readAllWithLostAnswersIsRepeatedBeforeWriting();
    void lateAnswerInReadAllLeavesScreenInStep_data();
    void lateAnswerInReadAllLeavesScreenInStep();
    void rebootUnansweredEndsIdle();
    void serviceCommands_data();
    void serviceCommands();
    void refusedWriteRevertsToTheDevice_data();
    void refusedWriteRevertsToTheDevice();
    void keptWriteRefusedAfterReconnectReverts();
    void offlineEditsOnConnect_data();
    void offlineEditsOnConnect();
    void progressCountsToTheTotal_data();
    void progressCountsToTheTotal();
    void writesOnTheirWayCountDown();
    void confirmedValueFollowsTheDevice();
    void readAllWithoutDeviceWalksWholeList();

private:
    bool isIdle() const;
    // Waits until the sequencer has nothing in flight and nothing pending.
    bool waitIdle();
    // A tick with the device attached: connects and runs the first read-all.
    void connectDevice();
    // Gives every plain parameter of the active preset a non-default value.
    void fillDevice(int preset, int salt);
    Node *nodeFor(const QByteArray &path) const;
    // Plain parameters whose tool value differs from the device's.
    QStringList mismatches() const;

    std::unique_ptr<SequencerRig> m_rig;
};

void TestSequencer::init()
{
    m_rig = std::make_unique<SequencerRig>(Outputs);
}

void TestSequencer::cleanup()
{
    if (m_rig)
        QCOMPARE(m_rig->processor->protocolViolations(), QStringList());
    m_rig.reset();
}

bool TestSequencer::isIdle() const
{
    return m_rig->isIdle();
}

bool TestSequencer::waitIdle()
{
    return m_rig->waitIdle(SequenceTimeoutMs);
}

void TestSequencer::connectDevice()
{
    m_rig->sequencer->tick();
    QVERIFY(waitIdle());
    QVERIFY(m_rig->sequencer->isConnected());
}

void TestSequencer::fillDevice(int preset, int salt)
{
    const QVector<VirtualParameter> parameters = m_rig->processor->parameters();
    const QByteArray presetPath = m_rig->tree->presetParam()->addressPath();
    for (int i = 0; i < parameters.size(); ++i) {
        const VirtualParameter &p = parameters.at(i);
        if (p.path == presetPath || !p.inPreset())
            continue;
        const QByteArray value = otherValue(p, i + salt);
        if (!value.isEmpty())
            QVERIFY(m_rig->processor->setPresetValue(preset, p.path, value));
    }
}

Node *TestSequencer::nodeFor(const QByteArray &path) const
{
    for (Node *node : m_rig->tree->params) {
        if (node->addressPath() == path)
            return node;
    }
    return nullptr;
}

QStringList TestSequencer::mismatches() const
{
    QStringList result;
    const QVector<VirtualParameter> parameters = m_rig->processor->parameters();
    for (const VirtualParameter &p : parameters) {
        if (!comparable(p))
            continue;
        const Node *node = nodeFor(p.path);
        if (!node)
            result.append(p.name + " (no node)");
        else if (!sameValue(p, node->valueBytes(), m_rig->processor->value(p.path)))
            result.append(p.name);
    }
    return result;
}

void TestSequencer::startProbesThenReadsAll()
{
    fillDevice(0, 0);
    m_rig->processor->setDacModel(QStringLiteral("AK449X"));
    m_rig->processor->setFirmwareVersion(QStringLiteral("9.8.7"));
    // The tool starts on its defaults, so most values differ before the read.
    QVERIFY(mismatches().size() > m_rig->tree->params.size() / 4);

    QSignalSpy status(m_rig->sequencer, &DeviceSequencer::connectionStatusChanged);
    bool sawViewDisabled = false;
    int readsSeenWhileDisabled = 0;
    m_rig->beforeResponse = [&] {
        if (m_rig->sequencer->state() == DeviceSequencer::State::ReadingAll) {
            sawViewDisabled = m_rig->editingBlocked;
            readsSeenWhileDisabled += m_rig->editingBlocked;
        }
    };

    m_rig->sequencer->tick();
    QCOMPARE(m_rig->sequencer->state(), DeviceSequencer::State::Polling);
    QVERIFY(waitIdle());

    QCOMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(0).toBool(), true);
    QVERIFY(m_rig->sequencer->isConnected());
    QVERIFY(!m_rig->editingBlocked);
    QVERIFY(sawViewDisabled);
    QCOMPARE(readsSeenWhileDisabled, m_rig->tree->params.size());

    const QVector<VirtualRequest> log = m_rig->processor->requestLog();
    // The probe, then one read per parameter in the order of the list.
    QCOMPARE(log.size(), 1 + m_rig->tree->params.size());
    QCOMPARE(log.at(0).command, Protocol::CmdReadParam);
    QCOMPARE(log.at(0).path, m_rig->tree->levelParams.at(0)->addressPath());
    for (int i = 0; i < m_rig->tree->params.size(); ++i) {
        const VirtualRequest &request = log.at(1 + i);
        QCOMPARE(request.command, Protocol::CmdReadParam);
        QCOMPARE(request.path, m_rig->tree->params.at(i)->addressPath());
        QCOMPARE(int(request.status), int(VirtualStatus::Ok));
    }
    QCOMPARE(mismatches(), QStringList());
    QCOMPARE(m_rig->tree->dacModel->text(), QStringLiteral("AK449X"));
    QCOMPARE(m_rig->tree->firmwareVersion->text(), QStringLiteral("9.8.7"));

    // Connected and idle: the next tick is one probe and the reads of what
    // the processor's remote control may have changed, nothing more.
    m_rig->processor->clearRequestLog();
    m_rig->sequencer->tick();
    QVERIFY(waitIdle());
    const QVector<VirtualRequest> tickLog = m_rig->processor->requestLog();
    const QList<Node *> remote = m_rig->sequencer->remoteParams();
    QCOMPARE(remote.size(), 3);
    QCOMPARE(tickLog.size(), 1 + remote.size());
    for (int i = 0; i < remote.size(); ++i) {
        QCOMPARE(tickLog.at(1 + i).command, Protocol::CmdReadParam);
        QCOMPARE(tickLog.at(1 + i).path, remote.at(i)->addressPath());
    }
    QCOMPARE(status.count(), 1);
}

void TestSequencer::editWhileIdleIsWrittenAtOnce()
{
    connectDevice();
    m_rig->processor->clearRequestLog();
    SwitchNode *check = m_rig->tree->output(4)->mute;
    const bool before = check->isChecked();

    // A user toggle, as any view hands it to the model.
    check->setChecked(!before);
    QCOMPARE(m_rig->sequencer->state(), DeviceSequencer::State::WritingChanges);
    QVERIFY(waitIdle());

    const QVector<VirtualRequest> log = m_rig->processor->requestLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).command, Protocol::CmdWriteParam);
    QCOMPARE(log.at(0).path, check->addressPath());
    QCOMPARE(m_rig->processor->value(check->addressPath()), QByteArray(1, before ? '\0' : '\1'));
    QVERIFY(m_rig->hub->writeQueue()->queuedIndices().isEmpty());
}

void TestSequencer::editsDuringWriteFoldIntoOneWrite()
{
    connectDevice();
    m_rig->processor->clearRequestLog();
    auto *first = m_rig->tree->output(0)->volume;
    auto *second = m_rig->tree->output(1)->volume;

    first->setValueSilently(-6.0);
    m_rig->hub->writeQueue()->enqueue(first->paramIndex);
    QCOMPARE(m_rig->sequencer->state(), DeviceSequencer::State::WritingChanges);
    // Three edits of one parameter while the first write is in flight.
    for (double value : {-1.0, -2.0, -3.0}) {
        second->setValueSilently(value);
        m_rig->hub->writeQueue()->enqueue(second->paramIndex);
    }
    QCOMPARE(m_rig->hub->writeQueue()->queuedIndices(), QList<int> {second->paramIndex});
    // One pending ParameterChanged covers the whole queue.
    QCOMPARE(m_rig->sequencer->pendingEvents(),
             QList<DeviceSequencer::Event> {DeviceSequencer::Event::ParameterChanged});
    QVERIFY(waitIdle());

    const QVector<VirtualRequest> log = m_rig->processor->requestLog();
    QCOMPARE(paths(log, Protocol::CmdWriteParam),
             (QList<QByteArray> {first->addressPath(), second->addressPath()}));
    QCOMPARE(log.size(), 2);
    QCOMPARE(m_rig->processor->value(second->addressPath()),
             VirtualParameterMap::floatBytes(-3.0f));
    QCOMPARE(m_rig->processor->value(first->addressPath()), VirtualParameterMap::floatBytes(-6.0f));
}

void TestSequencer::tickDroppedAndReadAllQueuedDuringReadAll()
{
    connectDevice();
    m_rig->processor->clearRequestLog();
    m_rig->sequencer->readAll();
    QCOMPARE(m_rig->sequencer->state(), DeviceSequencer::State::ReadingAll);
    m_rig->sequencer->tick();
    QVERIFY(m_rig->sequencer->pendingEvents().isEmpty());
    m_rig->sequencer->readAll();
    QCOMPARE(m_rig->sequencer->pendingEvents(),
             QList<DeviceSequencer::Event> {DeviceSequencer::Event::ReadAll});
    QVERIFY(waitIdle());

    // Two whole passes and no probe from the dropped tick.
    const QVector<VirtualRequest> log = m_rig->processor->requestLog();
    const int n = m_rig->tree->params.size();
    QCOMPARE(log.size(), 2 * n);
    for (int i = 0; i < 2 * n; ++i)
        QCOMPARE(log.at(i).path, m_rig->tree->params.at(i % n)->addressPath());
}

void TestSequencer::pendingEventsRunInOrder()
{
    connectDevice();
    m_rig->processor->setServiceSilenceMs(0);
    m_rig->processor->clearRequestLog();
    m_rig->sequencer->readAll();
    m_rig->sequencer->writeAll();
    m_rig->sequencer->runBootloader();
    QCOMPARE(m_rig->sequencer->pendingEvents(),
             (QList<DeviceSequencer::Event> {DeviceSequencer::Event::WriteAll,
                                             DeviceSequencer::Event::RunBootloader}));
    QVERIFY(waitIdle());

    const QVector<VirtualRequest> log = m_rig->processor->requestLog();
    const int reads = m_rig->tree->params.size();
    const int writes = m_rig->tree->storedParams.size();
    QCOMPARE(log.size(), reads + writes + 1);
    QCOMPARE(countCommand(log.mid(0, reads), Protocol::CmdReadParam), reads);
    QCOMPARE(countCommand(log.mid(reads, writes), Protocol::CmdWriteParam), writes);
    QCOMPARE(log.last().command, Protocol::CmdRunBootloader);
}

void TestSequencer::presetSwitch_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("acknowledged") << false;
    QTest::newRow("refused") << true;
}

void TestSequencer::presetSwitch()
{
    QFETCH(bool, refused);
    connectDevice();
    fillDevice(2, 7);
    QVERIFY(mismatches().isEmpty()); // preset 0 is active still
    const QByteArray presetPath = m_rig->tree->presetParam()->addressPath();
    if (refused)
        m_rig->processor->injectStatus(presetPath, VirtualStatus::Injected);
    m_rig->processor->clearRequestLog();

    // An edit queued for the old preset while the switch is in flight.
    auto *volume = m_rig->tree->output(3)->volume;
    const QByteArray deviceVolumeBefore = m_rig->processor->value(volume->addressPath());

    m_rig->tree->preset->setCurrentIndex(2);
    QCOMPARE(m_rig->sequencer->state(), DeviceSequencer::State::WritingPreset);
    volume->setValueSilently(-42.0);
    m_rig->hub->writeQueue()->enqueue(volume->paramIndex);
    QVERIFY(waitIdle());

    const QVector<VirtualRequest> log = m_rig->processor->requestLog();
    QCOMPARE(log.at(0).command, Protocol::CmdWriteParam);
    QCOMPARE(log.at(0).path, presetPath);
    QCOMPARE(log.at(0).data, QByteArray(1, '\2'));
    if (refused) {
        QCOMPARE(m_rig->processor->activePreset(), 0);
        // The preset list shows the preset the device kept, and that one
        // parameter is read again.
        QCOMPARE(m_rig->tree->preset->currentIndex(), 0);
        QCOMPARE(paths(log, Protocol::CmdReadParam), QList<QByteArray> {presetPath});
        // The edit made meanwhile is still written.
        QCOMPARE(paths(log, Protocol::CmdWriteParam).mid(1),
                 QList<QByteArray> {volume->addressPath()});
        QCOMPARE(m_rig->processor->value(volume->addressPath()),
                 VirtualParameterMap::floatBytes(-42));
        return;
    }
    QCOMPARE(m_rig->processor->activePreset(), 2);
    QCOMPARE(countCommand(log, Protocol::CmdReadParam), m_rig->tree->params.size());
    // The other preset's values are on screen; the old preset's edit was not
    // written into the new one.
    QCOMPARE(countCommand(log, Protocol::CmdWriteParam), 1);
    QCOMPARE(mismatches(), QStringList());
    QVERIFY(m_rig->processor->value(volume->addressPath()) != deviceVolumeBefore);
    QCOMPARE(volume->valueBytes(), m_rig->processor->value(volume->addressPath()));
    QVERIFY(m_rig->hub->writeQueue()->queuedIndices().isEmpty());
}

void TestSequencer::writeAllWalksStoredParams()
{
    connectDevice();
    m_rig->processor->clearRequestLog();
    // Values loaded into the tree (as a preset file does) differ from the device.
    auto *volume = m_rig->tree->output(7)->volume;
    volume->setValueSilently(-12.5);

    bool viewDisabledThroughout = true;
    m_rig->beforeResponse = [&] {
        viewDisabledThroughout &= m_rig->editingBlocked;
    };
    m_rig->sequencer->writeAll();
    QCOMPARE(m_rig->sequencer->state(), DeviceSequencer::State::WritingAll);
    QVERIFY(waitIdle());
    QVERIFY(viewDisabledThroughout);
    QVERIFY(!m_rig->editingBlocked);

    const QVector<VirtualRequest> log = m_rig->processor->requestLog();
    QCOMPARE(log.size(), m_rig->tree->storedParams.size());
    for (int i = 0; i < log.size(); ++i) {
        const Node *node = m_rig->tree->storedParams.at(i);
        QCOMPARE(log.at(i).command, Protocol::CmdWriteParam);
        QCOMPARE(log.at(i).path, node->addressPath());
        QCOMPARE(log.at(i).data, node->valueBytes());
        QCOMPARE(int(log.at(i).status), int(VirtualStatus::Ok));
    }
    QCOMPARE(m_rig->processor->value(volume->addressPath()),
             VirtualParameterMap::floatBytes(-12.5f));
}

void TestSequencer::levelReading_data()
{
    QTest::addColumn<bool>("on");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestSequencer::levelReading()
{
    QFETCH(bool, on);
    connectDevice();
    const QList<Node *> levels = m_rig->tree->levelParams;
    QVERIFY(levels.size() >= Outputs);
    for (int i = 0; i < levels.size(); ++i) {
        QVERIFY(m_rig->processor->setValue(levels.at(i)->addressPath(),
                                           VirtualParameterMap::floatBytes(-20.0f - i)));
    }
    // What the read-all brought in is overwritten with a marker below every level.
    for (Node *level : levels)
        QVERIFY(level->setFromBytes(VirtualParameterMap::floatBytes(-150.0f)));
    m_rig->processor->clearRequestLog();

    m_rig->sequencer->setLevelReading(on);
    m_rig->sequencer->tick();
    QVERIFY(waitIdle());

    // The probe, the remote control's parameters, then the rest of the pass.
    const QVector<VirtualRequest> log = m_rig->processor->requestLog();
    const QList<Node *> remote = m_rig->sequencer->remoteParams();
    QCOMPARE(log.size(), (on ? levels.size() : 1) + remote.size());
    QCOMPARE(log.at(0).path, levels.at(0)->addressPath());
    for (int i = 0; i < remote.size(); ++i)
        QCOMPARE(log.at(1 + i).path, remote.at(i)->addressPath());
    for (int i = 0; i < levels.size(); ++i) {
        const int shown = static_cast<LevelNode *>(levels.at(i))->level();
        QCOMPARE(shown, on ? -20 - i : -150);
        if (i > 0 && i + remote.size() < log.size())
            QCOMPARE(log.at(i + remote.size()).path, levels.at(i)->addressPath());
    }
}

void TestSequencer::levelPassGivesWayToAnEdit()
{
    connectDevice();
    const QList<Node *> levels = m_rig->tree->levelParams;
    m_rig->processor->clearRequestLog();
    m_rig->sequencer->setLevelReading(true);
    m_rig->sequencer->tick();
    QCOMPARE(m_rig->sequencer->state(), DeviceSequencer::State::Polling);

    // The edit comes while the first level read is in flight: it goes out
    // right after that read, and the pass then goes on where it stopped.
    SwitchNode *check = m_rig->tree->output(4)->mute;
    check->setChecked(!check->isChecked());
    QVERIFY(waitIdle()); // the write is done
    QTRY_VERIFY(m_rig->processor->requestLog().size() >= 1 + levels.size());
    m_rig->sequencer->setLevelReading(false);
    QTRY_COMPARE(m_rig->sequencer->state(), DeviceSequencer::State::Idle);

    const QVector<VirtualRequest> log = m_rig->processor->requestLog();
    QCOMPARE(log.at(0).path, levels.at(0)->addressPath());
    QCOMPARE(log.at(1).command, Protocol::CmdWriteParam);
    QCOMPARE(log.at(1).path, check->addressPath());
    for (int i = 1; i < levels.size(); ++i)
        QCOMPARE(log.at(i + 1).path, levels.at(i)->addressPath());
}

void TestSequencer::levelsAreReadPassAfterPassWhileOn()
{
    connectDevice();
    const int perPass = m_rig->tree->levelParams.size();
    m_rig->processor->clearRequestLog();
    LevelNode *level = m_rig->tree->output(15)->level;
    int updates = 0;
    level->addListener(m_rig->sequencer, [&updates](ChangeOrigin) { ++updates; });

    // No tick needed: switching on starts the passes, one after another.
    m_rig->sequencer->setLevelReading(true);
    QTRY_VERIFY_WITH_TIMEOUT(updates >= 3, 5000);
    QVERIFY(m_rig->processor->requestLog().size() >= 2 * perPass);

    // Switched off, the polling stops after the pass in flight.
    m_rig->sequencer->setLevelReading(false);
    QTRY_COMPARE(m_rig->sequencer->state(), DeviceSequencer::State::Idle);
    m_rig->processor->clearRequestLog();
    // The next pass would start from a zero timer: once its turn has come,
    // nothing was sent (a request leaves Idle at once).
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(m_rig->sequencer->state(), DeviceSequencer::State::Idle);
    QVERIFY(m_rig->processor->requestLog().isEmpty());
}

void TestSequencer::unplugAndReturn()
{
    connectDevice();
    QSignalSpy status(m_rig->sequencer, &DeviceSequencer::connectionStatusChanged);

    VirtualHidBackend::detach();
    m_rig->sequencer->tick();
    QVERIFY(waitIdle());
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(0).toBool(), false);
    QCOMPARE(connectionIndicator(m_rig->sequencer->isConnected()).text,
             QStringLiteral("Connecting"));

    // Still gone: no further change.
    m_rig->sequencer->tick();
    QVERIFY(waitIdle());
    QCOMPARE(status.count(), 1);

    m_rig->processor->clearRequestLog();
    VirtualHidBackend::attach(m_rig->processor);
    m_rig->sequencer->tick();
    QVERIFY(waitIdle());
    QCOMPARE(status.count(), 2);
    QCOMPARE(status.at(1).at(0).toBool(), true);
    QCOMPARE(connectionIndicator(m_rig->sequencer->isConnected()).text,
             QStringLiteral("Connected"));
    // The probe and a new read-all.
    QCOMPARE(countCommand(m_rig->processor->requestLog(), Protocol::CmdReadParam),
             1 + m_rig->tree->params.size());
}

// An edit of a parameter that the read-all has already read must still reach
// the device; before, the queue was cleared at the end and the screen kept
// showing a value the device never got.
void TestSequencer::editAfterItsReadIsWrittenWhenReadAllEnds()
{
    connectDevice();
    m_rig->processor->clearRequestLog();
    auto *volume = m_rig->tree->output(0)->volume;
    const int index = volume->paramIndex;
    bool edited = false;
    m_rig->beforeResponse = [&] {
        if (!edited && m_rig->sequencer->state() == DeviceSequencer::State::ReadingAll
            && m_rig->sequencer->currentIndex() == index + 5) {
            edited = true;
            volume->setValueSilently(-7.5);
            m_rig->hub->writeQueue()->enqueue(index);
        }
    };
    m_rig->sequencer->readAll();
    QVERIFY(waitIdle());
    QVERIFY(edited);

    const QVector<VirtualRequest> log = m_rig->processor->requestLog();
    QCOMPARE(countCommand(log, Protocol::CmdReadParam), m_rig->tree->params.size());
    QCOMPARE(paths(log, Protocol::CmdWriteParam), QList<QByteArray> {volume->addressPath()});
    QCOMPARE(log.last().command, Protocol::CmdWriteParam);
    QCOMPARE(m_rig->processor->value(volume->addressPath()),
             VirtualParameterMap::floatBytes(-7.5f));
    QCOMPARE(volume->value(), -7.5);
    QVERIFY(m_rig->hub->writeQueue()->queuedIndices().isEmpty());
}

// An edit queued before the read of its parameter is newer than what the
// device holds: the read leaves it alone and it is written when the pass ends,
// like an edit of a parameter read earlier.
void TestSequencer::editBeforeItsReadIsKept()
{
    connectDevice();
    m_rig->processor->clearRequestLog();
    auto *early = m_rig->tree->output(0)->volume;
    auto *late = m_rig->tree->output(15)->volume;
    QVERIFY(early->paramIndex < late->paramIndex);
    bool edited = false;
    m_rig->beforeResponse = [&] {
        if (!edited && m_rig->sequencer->state() == DeviceSequencer::State::ReadingAll
            && m_rig->sequencer->currentIndex() == early->paramIndex + 1) {
            edited = true;
            late->setValueSilently(-33.0);
            m_rig->hub->writeQueue()->enqueue(late->paramIndex);
            early->setValueSilently(-44.0);
            m_rig->hub->writeQueue()->enqueue(early->paramIndex);
        }
    };
    m_rig->sequencer->readAll();
    QVERIFY(waitIdle());
    QVERIFY(edited);

    QCOMPARE(late->value(), -33.0);
    QCOMPARE(early->value(), -44.0);
    const QVector<VirtualRequest> log = m_rig->processor->requestLog();
    QCOMPARE(countCommand(log, Protocol::CmdReadParam), m_rig->tree->params.size());
    QCOMPARE(paths(log, Protocol::CmdWriteParam),
             (QList<QByteArray> {late->addressPath(), early->addressPath()}));
    QCOMPARE(m_rig->processor->value(late->addressPath()), VirtualParameterMap::floatBytes(-33.0f));
    QCOMPARE(m_rig->processor->value(early->addressPath()),
             VirtualParameterMap::floatBytes(-44.0f));
}

void TestSequencer::unansweredWriteIsKeptAndSentAgain_data()
{
    QTest::addColumn<bool>("unplug");
    QTest::newRow("unplugged") << true;
    // Slow: the write waits out the transport's five read timeouts.
    QTest::newRow("silent") << false;
}

// A write that nothing answers is neither dropped nor overwritten by the
// read-all that follows the device's return: it stays listed as unwritten and
// goes out once the device answers again.
void TestSequencer::unansweredWriteIsKeptAndSentAgain()
{
    QFETCH(bool, unplug);
    connectDevice();
    QSignalSpy failed(m_rig->sequencer, &DeviceSequencer::writeFailed);
    QSignalSpy status(m_rig->sequencer, &DeviceSequencer::connectionStatusChanged);
    auto *volume = m_rig->tree->output(4)->volume;
    auto *mute = m_rig->tree->output(5)->mute;
    const QByteArray path = volume->addressPath();
    if (unplug)
        VirtualHidBackend::detach();
    else
        m_rig->processor->setSilent(true);

    volume->setValueSilently(-21.5);
    m_rig->hub->writeQueue()->enqueue(volume->paramIndex);
    mute->setCheckedSilently(!mute->isChecked());
    const bool muted = mute->isChecked();
    m_rig->hub->writeQueue()->enqueue(mute->paramIndex);
    QVERIFY(waitIdle());

    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toInt(), volume->paramIndex);
    QCOMPARE(failed.at(0).at(1).toInt(), int(DeviceSequencer::NoAnswer));
    QCOMPARE(status.count(), 1);
    QVERIFY(!m_rig->sequencer->isConnected());
    // The mute edit is not sent into the void behind the failed write, and
    // both stay visible as not written.
    QCOMPARE(m_rig->hub->writeQueue()->queuedIndices(), QList<int> {mute->paramIndex});
    QCOMPARE(m_rig->sequencer->unwrittenParams(),
             (QList<int> {volume->paramIndex, mute->paramIndex}));
    QCOMPARE(volume->value(), -21.5);

    if (unplug)
        VirtualHidBackend::attach(m_rig->processor);
    else
        m_rig->processor->setSilent(false);
    m_rig->processor->clearRequestLog();
    m_rig->sequencer->tick();
    QVERIFY(waitIdle());

    QVERIFY(m_rig->sequencer->isConnected());
    QCOMPARE(volume->value(), -21.5);
    QCOMPARE(mute->isChecked(), muted);
    QCOMPARE(m_rig->processor->value(path), VirtualParameterMap::floatBytes(-21.5f));
    QCOMPARE(m_rig->processor->value(mute->addressPath()), QByteArray(1, muted ? '\1' : '\0'));
    QVERIFY(m_rig->sequencer->unwrittenParams().isEmpty());
    QVERIFY(m_rig->hub->writeQueue()->queuedIndices().isEmpty());
    // Probe, read-all, then the two writes.
    const QVector<VirtualRequest> log = m_rig->processor->requestLog();
    QCOMPARE(countCommand(log, Protocol::CmdReadParam), 1 + m_rig->tree->params.size());
    QCOMPARE(paths(log, Protocol::CmdWriteParam).size(), 2);
    QCOMPARE(mismatches(), QStringList());
}

// A write-all (a preset file) that loses the device half-way keeps the rest
// for when it answers again, instead of failing every remaining write.
void TestSequencer::writeAllInterruptedIsFinishedAfterReconnect()
{
    connectDevice();
    fillDevice(0, 3);
    // The tool's values are now the defaults, the device's differ: a write-all
    // must bring the device back to the tool's values.
    const int cut = m_rig->tree->storedParams.size() / 2;
    m_rig->beforeResponse = [&] {
        if (m_rig->sequencer->state() == DeviceSequencer::State::WritingAll
            && m_rig->sequencer->currentIndex() == cut)
            VirtualHidBackend::detach();
    };
    m_rig->sequencer->writeAll();
    QVERIFY(waitIdle());
    m_rig->beforeResponse = nullptr;
    QVERIFY(!m_rig->sequencer->isConnected());
    QVERIFY(m_rig->sequencer->unwrittenParams().size()
            >= m_rig->tree->storedParams.size() - cut - 1);
    QVERIFY(!m_rig->editingBlocked);

    VirtualHidBackend::attach(m_rig->processor);
    m_rig->sequencer->tick();
    QVERIFY(waitIdle());
    QVERIFY(m_rig->sequencer->isConnected());
    QVERIFY(m_rig->sequencer->unwrittenParams().isEmpty());
    QCOMPARE(mismatches(), QStringList());
}

void TestSequencer::nothingIsSentBeforeAVerifiedReadAll_data()
{
    QTest::addColumn<DeviceSequencer::Event>("event");
    QTest::addColumn<bool>("keptForLater"); // written once the device is verified
    QTest::newRow("edit") << DeviceSequencer::Event::ParameterChanged << true;
    QTest::newRow("write all") << DeviceSequencer::Event::WriteAll << true;
    QTest::newRow("preset") << DeviceSequencer::Event::PresetChanged << true;
    QTest::newRow("plugin") << DeviceSequencer::Event::WritePlugin << false;
    QTest::newRow("reboot") << DeviceSequencer::Event::Reboot << false;
    QTest::newRow("bootloader") << DeviceSequencer::Event::RunBootloader << false;
}

// A device that shares the ids but has not answered a probe and a whole
// read-all gets no write, no plugin block and no service command. Edits,
// a write-all and a preset switch wait for the device and go out after its
// first read-all; the rest is refused with a notice.
void TestSequencer::nothingIsSentBeforeAVerifiedReadAll()
{
    QFETCH(DeviceSequencer::Event, event);
    QFETCH(bool, keptForLater);
    QSignalSpy notices(m_rig->sequencer, &DeviceSequencer::notice);
    QList<QString> pluginMessages;
    connect(m_rig->sequencer, &DeviceSequencer::pluginTransferFinished, this,
            [&](const QString &text) { pluginMessages.append(text); });
    auto *volume = m_rig->tree->output(1)->volume;
    fillDevice(1, 5);
    if (event == DeviceSequencer::Event::ParameterChanged) {
        volume->setValueSilently(-12.0);
        m_rig->hub->writeQueue()->enqueue(volume->paramIndex);
    } else if (event == DeviceSequencer::Event::PresetChanged) {
        m_rig->tree->preset->setCurrentIndexSilently(1);
    } else if (event == DeviceSequencer::Event::WritePlugin) {
        m_rig->sequencer->setPluginImage(QByteArray(200, '\x5a'));
    }
    if (event != DeviceSequencer::Event::ParameterChanged)
        give(*m_rig->sequencer, event);
    QVERIFY(waitIdle());
    QCOMPARE(m_rig->processor->requestLog().size(), 0);
    QCOMPARE(m_rig->sequencer->unwrittenParams().isEmpty(), !keptForLater);
    if (event == DeviceSequencer::Event::WritePlugin)
        QCOMPARE(pluginMessages, QList<QString> {notVerifiedText()});
    else if (!keptForLater)
        QCOMPARE(notices.count(), 1);

    m_rig->sequencer->tick();
    QVERIFY(waitIdle());
    QVERIFY(m_rig->sequencer->isVerified());
    const QVector<VirtualRequest> log = m_rig->processor->requestLog();
    QCOMPARE(countCommand(log, Protocol::CmdWritePluginBlock), 0);
    QCOMPARE(countCommand(log, Protocol::CmdReboot) + countCommand(log, Protocol::CmdRunBootloader),
             0);
    QCOMPARE(countCommand(log, Protocol::CmdWriteParam) > 0, keptForLater);
    QVERIFY(m_rig->sequencer->unwrittenParams().isEmpty());
    if (event == DeviceSequencer::Event::ParameterChanged)
        QCOMPARE(m_rig->processor->value(volume->addressPath()),
                 VirtualParameterMap::floatBytes(-12.0f));
    if (event == DeviceSequencer::Event::PresetChanged) {
        QCOMPARE(m_rig->processor->activePreset(), 1);
        // The screen shows the preset the device now runs.
        QCOMPARE(mismatches(), QStringList());
    }
    if (event == DeviceSequencer::Event::WriteAll)
        QCOMPARE(mismatches(), QStringList());
}

// Slow: one read of the pass waits out its timeouts. A read-all that lost an
// answer does not vouch for the device: edits wait until a later pass is whole.
void TestSequencer::readAllWithLostAnswersIsRepeatedBeforeWriting()
{
    auto *volume = m_rig->tree->output(3)->volume;
    volume->setValueSilently(-3.0);
    m_rig->hub->writeQueue()->enqueue(volume->paramIndex);
    m_rig->beforeResponse = [&] {
        if (m_rig->sequencer->state() != DeviceSequencer::State::ReadingAll)
            return;
        // One read in the middle of the pass gets no answer at all.
        m_rig->processor->setSilent(m_rig->sequencer->currentIndex() == 9);
    };
    m_rig->sequencer->tick();
    QVERIFY(waitIdle());
    m_rig->beforeResponse = nullptr;
    m_rig->processor->setSilent(false);
    QVERIFY(m_rig->sequencer->isConnected());
    QVERIFY(!m_rig->sequencer->isVerified());
    QCOMPARE(countCommand(m_rig->processor->requestLog(), Protocol::CmdWriteParam), 0);
    QCOMPARE(m_rig->hub->writeQueue()->queuedIndices(), QList<int> {volume->paramIndex});

    m_rig->processor->clearRequestLog();
    m_rig->sequencer->tick();
    QVERIFY(waitIdle());
    QVERIFY(m_rig->sequencer->isVerified());
    const QVector<VirtualRequest> log = m_rig->processor->requestLog();
    QCOMPARE(countCommand(log, Protocol::CmdReadParam), 1 + m_rig->tree->params.size());
    QCOMPARE(paths(log, Protocol::CmdWriteParam), QList<QByteArray> {volume->addressPath()});
    QCOMPARE(volume->value(), -3.0);
}

void TestSequencer::lateAnswerInReadAllLeavesScreenInStep_data()
{
    QTest::addColumn<int>("delayMs"); // -1: held until the next request arrives
    QTest::newRow("held past every attempt") << -1;
    QTest::newRow("700 ms late") << 700;
    QTest::newRow("duplicate answers of two retries") << 1200;
}

// Slow: a read of the pass times out. One late answer in a read-all must not
// shift the values after it: the screen ends up showing the device, and a
// mute key then sends the opposite of what the screen shows.
void TestSequencer::lateAnswerInReadAllLeavesScreenInStep()
{
    QFETCH(int, delayMs);
    connectDevice();
    fillDevice(0, 11);
    bool faulted = false;
    m_rig->beforeResponse = [&] {
        if (faulted || m_rig->sequencer->state() != DeviceSequencer::State::ReadingAll
            || m_rig->sequencer->currentIndex() != 40)
            return;
        faulted = true;
        if (delayMs < 0)
            m_rig->processor->holdNextAnswer();
        else
            m_rig->processor->delayNextAnswer(delayMs);
    };
    m_rig->sequencer->readAll();
    QVERIFY(waitIdle());
    QVERIFY(faulted);
    m_rig->beforeResponse = nullptr;
    // A pass that lost an answer is read again after the next probe.
    m_rig->sequencer->tick();
    QVERIFY(waitIdle());
    QVERIFY(m_rig->sequencer->isVerified());
    QCOMPARE(mismatches(), QStringList());

    auto *mute = m_rig->tree->output(6)->mute;
    const bool shown = mute->isChecked();
    mute->setChecked(!shown); // what the mute key does
    QVERIFY(waitIdle());
    QCOMPARE(m_rig->processor->value(mute->addressPath()), QByteArray(1, shown ? '\0' : '\1'));
}

// Slow on purpose (about 5 s): two requests each wait out the transport's five
// 500 ms read timeouts.
void TestSequencer::rebootUnansweredEndsIdle()
{
    connectDevice();
    QSignalSpy status(m_rig->sequencer, &DeviceSequencer::connectionStatusChanged);
    m_rig->processor->setSilent(true);
    const int framesBefore = m_rig->processor->framesReceived();

    m_rig->sequencer->reboot();
    QCOMPARE(m_rig->sequencer->state(), DeviceSequencer::State::ServiceCommand);
    QVERIFY(waitIdle());
    QVERIFY(m_rig->sequencer->lastResponse().isEmpty());
    QCOMPARE(m_rig->processor->framesReceived() - framesBefore, Protocol::AttemptsPerRequest);
    QCOMPARE(status.count(), 0);

    // While it stays silent, the next probe reports it lost.
    m_rig->sequencer->tick();
    QVERIFY(waitIdle());
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(0).toBool(), false);
}

void TestSequencer::serviceCommands_data()
{
    QTest::addColumn<DeviceSequencer::Event>("event");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("reboot") << DeviceSequencer::Event::Reboot << QByteArray::fromHex("05a6354f5d");
    QTest::newRow("bootloader") << DeviceSequencer::Event::RunBootloader
                                << QByteArray::fromHex("06a6354f5d");
}

void TestSequencer::serviceCommands()
{
    QFETCH(DeviceSequencer::Event, event);
    QFETCH(QByteArray, message);
    connectDevice();
    m_rig->processor->setServiceSilenceMs(0);
    m_rig->processor->clearRequestLog();

    give(*m_rig->sequencer, event);
    QCOMPARE(m_rig->sequencer->state(), DeviceSequencer::State::ServiceCommand);
    // Queued behind the command, run once it was answered.
    m_rig->sequencer->readAll();
    QVERIFY(waitIdle());

    const QVector<VirtualRequest> log = m_rig->processor->requestLog();
    QCOMPARE(log.at(0).message.toHex(' '), message.toHex(' '));
    QCOMPARE(int(log.at(0).status), int(VirtualStatus::Ok));
    QCOMPARE(log.size(), 1 + m_rig->tree->params.size());
}

void TestSequencer::refusedWriteRevertsToTheDevice_data()
{
    QTest::addColumn<QString>("kind");
    // Number and item change on the device after the read-all, so only the
    // read that follows the refusal can show them.
    QTest::newRow("number") << "number";
    QTest::newRow("item") << "item";
    QTest::newRow("switch") << "switch";
    QTest::newRow("preset") << "preset";
}

// A write the device refuses does not stay on screen as if taken: the
// parameter shows the device's value again, read back with one request, and
// the refusal is reported with its status.
void TestSequencer::refusedWriteRevertsToTheDevice()
{
    QFETCH(QString, kind);
    connectDevice();
    auto *volume = m_rig->tree->output(2)->volume;
    auto *mute = m_rig->tree->output(2)->mute;
    ChoiceNode *source = m_rig->tree->inputSource.get();
    Node *node = kind == "number" ? static_cast<Node *>(volume)
        : kind == "item"          ? static_cast<Node *>(source)
        : kind == "switch"        ? static_cast<Node *>(mute)
                                  : m_rig->tree->presetParam();
    const QByteArray path = node->addressPath();
    if (kind == "number")
        QVERIFY(m_rig->processor->setValue(path, VirtualParameterMap::floatBytes(-30.0f)));
    else if (kind == "item")
        QVERIFY(m_rig->processor->setValue(
            path, QByteArray(1, char((source->currentIndex() + 1) % source->items().size()))));
    const QByteArray deviceValue = m_rig->processor->value(path);
    m_rig->processor->injectStatus(path, VirtualStatus::Injected);
    // Only the write is refused: the read that follows is answered.
    m_rig->beforeResponse = [this] {
        m_rig->processor->clearInjectedStatuses();
    };
    m_rig->processor->clearRequestLog();
    QSignalSpy failed(m_rig->sequencer, &DeviceSequencer::writeFailed);
    QSignalSpy unwritten(m_rig->sequencer, &DeviceSequencer::unwrittenChanged);

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^write not acknowledged: 02 0c$"));
    if (kind == "number")
        volume->setValue(-9.0);
    else if (kind == "item")
        source->setCurrentIndex((source->currentIndex() + 2) % source->items().size());
    else if (kind == "switch")
        mute->setChecked(!mute->isChecked());
    else
        m_rig->tree->preset->setCurrentIndex(3);
    QVERIFY(node->valueBytes() != deviceValue);
    QVERIFY(waitIdle());

    QCOMPARE(node->valueBytes(), deviceValue);
    QCOMPARE(node->confirmedBytes(), deviceValue);
    QCOMPARE(m_rig->processor->value(path), deviceValue);
    const QVector<VirtualRequest> log = m_rig->processor->requestLog();
    QCOMPARE(log.size(), 2);
    QCOMPARE(paths(log, Protocol::CmdWriteParam), QList<QByteArray> {path});
    QCOMPARE(paths(log, Protocol::CmdReadParam), QList<QByteArray> {path});
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toInt(), node->paramIndex);
    QCOMPARE(failed.at(0).at(1).toInt(), int(VirtualStatus::Injected));
    QVERIFY(m_rig->sequencer->unwrittenParams().isEmpty());
    QVERIFY(!unwritten.isEmpty());
    QCOMPARE(unwritten.last().at(0).toInt(), 0);
    QVERIFY(m_rig->sequencer->isConnected());
    QCOMPARE(m_rig->processor->activePreset(), 0);
    QVERIFY(m_rig->hub->writeQueue()->isEmpty());
}

// Slow: the write waits out the transport's timeouts. A write kept while the
// device was away and refused once it is back reverts like any refusal, to
// what the device holds by then.
void TestSequencer::keptWriteRefusedAfterReconnectReverts()
{
    connectDevice();
    auto *volume = m_rig->tree->output(6)->volume;
    const QByteArray path = volume->addressPath();
    QSignalSpy failed(m_rig->sequencer, &DeviceSequencer::writeFailed);
    m_rig->processor->setSilent(true);
    volume->setValue(-17.0);
    QVERIFY(waitIdle());
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(1).toInt(), int(DeviceSequencer::NoAnswer));
    QCOMPARE(m_rig->sequencer->unwrittenParams(), QList<int> {volume->paramIndex});
    QCOMPARE(volume->value(), -17.0);

    // Meanwhile the device's value changed, and it now refuses this one.
    m_rig->processor->setSilent(false);
    QVERIFY(m_rig->processor->setValue(path, VirtualParameterMap::floatBytes(-40.0f)));
    m_rig->processor->injectStatus(path, VirtualStatus::Injected);
    m_rig->beforeResponse = [&] {
        if (m_rig->sequencer->state() == DeviceSequencer::State::WritingChanges)
            m_rig->processor->clearInjectedStatuses();
    };
    m_rig->processor->clearRequestLog();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^write not acknowledged: 02 0c$"));
    m_rig->sequencer->tick();
    QVERIFY(waitIdle());

    QVERIFY(m_rig->sequencer->isConnected());
    QCOMPARE(failed.count(), 2);
    QCOMPARE(failed.at(1).at(1).toInt(), int(VirtualStatus::Injected));
    QCOMPARE(volume->value(), -40.0);
    QCOMPARE(volume->confirmedBytes(), VirtualParameterMap::floatBytes(-40.0f));
    QVERIFY(m_rig->sequencer->unwrittenParams().isEmpty());
    // Probe, read-all (which left the kept edit alone), the write, its read-back.
    const QVector<VirtualRequest> log = m_rig->processor->requestLog();
    QCOMPARE(countCommand(log, Protocol::CmdReadParam), 2 + m_rig->tree->params.size());
    QCOMPARE(paths(log, Protocol::CmdWriteParam), QList<QByteArray> {path});
    QCOMPARE(log.last().path, path);
    QCOMPARE(log.last().command, Protocol::CmdReadParam);
}

void TestSequencer::offlineEditsOnConnect_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("send");
    QTest::newRow("no edits") << false << true;
    QTest::newRow("send my changes") << true << true;
    QTest::newRow("use the processor's settings") << true << false;
}

// Edits made while nothing answered are kept; when a device answers, the user
// is asked once whether they go to it. Either way the device is read first.
void TestSequencer::offlineEditsOnConnect()
{
    QFETCH(bool, edit);
    QFETCH(bool, send);
    fillDevice(0, 1);
    int asked = 0;
    int askedCount = -1;
    m_rig->sequencer->setOfflineEditsQuestion([&](int count) {
        ++asked;
        askedCount = count;
        return send;
    });
    auto *first = m_rig->tree->output(1)->volume;
    auto *second = m_rig->tree->output(9)->volume;
    if (edit) {
        first->setValue(-12.0);
        second->setValue(-13.0);
    }
    const QByteArray firstEdited = first->valueBytes();
    const QByteArray secondEdited = second->valueBytes();
    QVERIFY(m_rig->processor->value(first->addressPath()) != firstEdited);
    QVERIFY(waitIdle());
    QCOMPARE(m_rig->processor->requestLog().size(), 0);
    QCOMPARE(m_rig->sequencer->unwrittenParams().size(), edit ? 2 : 0);

    m_rig->sequencer->tick();
    QVERIFY(waitIdle());
    QVERIFY(m_rig->sequencer->isVerified());
    QCOMPARE(asked, edit ? 1 : 0);
    if (edit)
        QCOMPARE(askedCount, 2);
    const QVector<VirtualRequest> log = m_rig->processor->requestLog();
    // The probe and the whole read-all come before any write.
    QCOMPARE(countCommand(log, Protocol::CmdReadParam), 1 + m_rig->tree->params.size());
    for (int i = 0; i < 1 + m_rig->tree->params.size(); ++i)
        QCOMPARE(log.at(i).command, Protocol::CmdReadParam);
    const QList<QByteArray> written = paths(log, Protocol::CmdWriteParam);
    if (edit && send) {
        QCOMPARE(written, (QList<QByteArray> {first->addressPath(), second->addressPath()}));
        QCOMPARE(first->valueBytes(), firstEdited);
        QCOMPARE(second->valueBytes(), secondEdited);
    } else {
        QVERIFY(written.isEmpty());
    }
    QCOMPARE(mismatches(), QStringList());
    QVERIFY(m_rig->sequencer->unwrittenParams().isEmpty());

    // Once: the next probes ask nothing.
    m_rig->sequencer->tick();
    QVERIFY(waitIdle());
    QCOMPARE(asked, edit ? 1 : 0);
}

void TestSequencer::progressCountsToTheTotal_data()
{
    QTest::addColumn<QString>("pass");
    QTest::newRow("read-all") << "read-all";
    QTest::newRow("write-all") << "write-all";
    QTest::newRow("preset switch") << "preset switch";
}

// A read-all, a write-all and the read-all of a preset switch report each
// answered request, from 0 to the whole list, and then their end.
void TestSequencer::progressCountsToTheTotal()
{
    QFETCH(QString, pass);
    connectDevice();
    QSignalSpy progress(m_rig->sequencer, &DeviceSequencer::progress);
    QSignalSpy readEnded(m_rig->sequencer, &DeviceSequencer::readAllFinished);
    QSignalSpy writeEnded(m_rig->sequencer, &DeviceSequencer::writeAllFinished);
    const bool writing = pass == "write-all";
    if (writing)
        m_rig->sequencer->writeAll();
    else if (pass == "read-all")
        m_rig->sequencer->readAll();
    else
        m_rig->tree->preset->setCurrentIndex(1);
    QVERIFY(waitIdle());

    const int kind = writing ? DeviceSequencer::Writing : DeviceSequencer::Reading;
    const int total = writing ? m_rig->tree->storedParams.size() : m_rig->tree->params.size();
    QCOMPARE(progress.count(), total + 1);
    for (int i = 0; i <= total; ++i) {
        QCOMPARE(progress.at(i).at(0).toInt(), kind);
        QCOMPARE(progress.at(i).at(1).toInt(), i);
        QCOMPARE(progress.at(i).at(2).toInt(), total);
    }
    QCOMPARE(readEnded.count(), writing ? 0 : 1);
    QCOMPARE(writeEnded.count(), writing ? 1 : 0);
}

// "Writing 3 changes…": the count of edits on their way rises with each edit
// and falls with each acknowledgement; an unanswered one stays counted.
void TestSequencer::writesOnTheirWayCountDown()
{
    connectDevice();
    QSignalSpy count(m_rig->sequencer, &DeviceSequencer::writesOnTheirWayChanged);
    m_rig->tree->output(0)->volume->setValue(-1.0);
    m_rig->tree->output(1)->volume->setValue(-2.0);
    m_rig->tree->output(2)->volume->setValue(-3.0);
    QCOMPARE(m_rig->sequencer->writesOnTheirWay(), 3);
    QVERIFY(waitIdle());
    QList<int> seen;
    for (const QList<QVariant> &signal : qAsConst(count))
        seen.append(signal.at(0).toInt());
    QCOMPARE(seen, (QList<int> {1, 2, 3, 2, 1, 0}));
    QCOMPARE(m_rig->sequencer->writesOnTheirWay(), 0);

    VirtualHidBackend::detach();
    m_rig->tree->output(3)->volume->setValue(-4.0);
    QVERIFY(waitIdle());
    QCOMPARE(m_rig->sequencer->writesOnTheirWay(), 1);
    VirtualHidBackend::attach(m_rig->processor);
    m_rig->sequencer->tick();
    QVERIFY(waitIdle());
    QCOMPARE(m_rig->sequencer->writesOnTheirWay(), 0);
    QCOMPARE(count.last().at(0).toInt(), 0);
}

// What the device last confirmed: set by every applied read and acknowledged
// write, left alone by a refused write and by silent sets.
void TestSequencer::confirmedValueFollowsTheDevice()
{
    auto *volume = m_rig->tree->output(1)->volume;
    auto *mute = m_rig->tree->output(1)->mute;
    QVERIFY(volume->confirmedBytes().isEmpty());
    connectDevice();
    const QByteArray read = m_rig->processor->value(volume->addressPath());
    QCOMPARE(volume->confirmedBytes(), read);
    QCOMPARE(mute->confirmedBytes(), m_rig->processor->value(mute->addressPath()));

    // An edit is unconfirmed until the device acknowledges its write.
    QSignalSpy queued(m_rig->hub->writeQueue(), &WriteQueue::enqueued);
    volume->setValue(-7.5);
    QCOMPARE(queued.count(), 1);
    QCOMPARE(volume->confirmedBytes(), read);
    QVERIFY(waitIdle());
    QCOMPARE(volume->confirmedBytes(), volume->valueBytes());
    QCOMPARE(m_rig->processor->value(volume->addressPath()), volume->valueBytes());

    // A refused write keeps the last confirmed value, and the edit gives way
    // to it (the read that follows is refused as well here); a silent set
    // changes nothing.
    const QByteArray confirmed = mute->confirmedBytes();
    m_rig->processor->injectStatus(mute->addressPath(), VirtualStatus::Injected);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^write not acknowledged"));
    mute->setChecked(!mute->isChecked());
    QVERIFY(mute->valueBytes() != confirmed);
    QVERIFY(waitIdle());
    QCOMPARE(mute->confirmedBytes(), confirmed);
    QCOMPARE(mute->valueBytes(), confirmed);
    volume->setValueSilently(-1.0);
    QCOMPARE(queued.count(), 2);
    QVERIFY(volume->confirmedBytes() != volume->valueBytes());
    m_rig->processor->clearInjectedStatuses();
}

// F5 with nothing attached: every read fails at once (no device to open), the
// pass still walks the whole list with the view disabled, and no value changes.
void TestSequencer::readAllWithoutDeviceWalksWholeList()
{
    VirtualHidBackend::detach();
    VirtualHidBackend::resetCounters();
    auto *volume = m_rig->tree->output(0)->volume;
    volume->setValueSilently(-5.0);
    int responses = 0;
    bool viewDisabledThroughout = true;
    m_rig->beforeResponse = [&] {
        ++responses;
        viewDisabledThroughout &= m_rig->editingBlocked;
    };

    int unanswered = 0;
    int idle = 0;
    QObject::connect(
        m_rig->sequencer, &DeviceSequencer::readFailed,
        [&unanswered](int, int status) { unanswered += status == DeviceSequencer::NoAnswer; });
    QObject::connect(m_rig->sequencer, &DeviceSequencer::idle, [&idle] { ++idle; });

    m_rig->sequencer->readAll();
    QVERIFY(m_rig->editingBlocked);
    QVERIFY(waitIdle());

    QCOMPARE(responses, m_rig->tree->params.size());
    // Each failed read is reported; idle comes once, when the pass is over.
    QCOMPARE(unanswered, m_rig->tree->params.size());
    QCOMPARE(idle, 1);
    QVERIFY(viewDisabledThroughout);
    QVERIFY(!m_rig->editingBlocked);
    // Every attempt looked on the bus and found nothing to open.
    QCOMPARE(VirtualHidBackend::counters().enumerations,
             Protocol::AttemptsPerRequest * m_rig->tree->params.size());
    QCOMPARE(VirtualHidBackend::counters().openAttempts, 0);
    QCOMPARE(volume->value(), -5.0);
    QVERIFY(!m_rig->sequencer->isConnected());
}

QTEST_MAIN(TestSequencer)

#include "tst_sequencer.moc"

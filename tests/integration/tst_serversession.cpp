/*
 * Integration tests of the JSON-RPC server against a virtual processor reached through the virtual
 * HID backend. Clients connect over WebSocket with RpcTestClient and call methods, and each test
 * checks both the answers and the requests the processor logged. One rig and one device serve
 * every test. initTestCase starts them, init requires a verified device and empties the request
 * log, and cleanup removes the volume cap, injected faults and answer latency. Tests that slow the
 * answers wait for the sequencer to go idle before they end, so a late write cannot land in the
 * next test's log.
 */
#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "emulator/virtualstatus.h"
#include "params/node.h"
#include "params/parampath.h"
#include "params/paramtree.h"
#include "params/settingnodes.h"
#include "params/valuetext.h"
#include "protocol/protocol.h"
#include "server/jsonrpcmessage.h"
#include "support/rpctestclient.h"
#include "support/serverrig.h"
#include "support/testsettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QWebSocket>
#include <QtTest>

#include <memory>

namespace {

// The parameter most tests write; like every path here it is resolved against the device tree by
// ParamPath.
const QString Volume3 = QStringLiteral("Analog Output 3/Volume");

} // namespace

// The fixture members live for the whole run: they are built once in initTestCase and torn down in
// cleanupTestCase, not per test.
class TestServerSession : public QObject
{
    Q_OBJECT

private slots:
    // One read-all for the whole class: each test leaves the device as it found it.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void oneSetsTheOtherHears();
    void badValuesSendNothing();
    // Rows give a method, its params and the expected error code, with 0 meaning success.
    void volumeCap_data();
    void volumeCap();
    void presetSwitchPushesChanges();
    // Declared apart from its test; QtTest pairs a _data slot with its test by name, not by
    // position.
    void remoteControlPushesChanges_data();
    void secondSetWaitsForItsOwnWrite();
    void setsOfOneClientDoNotWaitForEachOther();
    void refusalOfTheNewerValueRefusesTheOlderSet();
    void setAfterARefusedValueWaitsForItsOwnWrite();
    void readAllWaitsForEarlierSets();
    // Which requests wait for the earlier answers of their client.
    void methodOrder_data();
    void methodOrder();
    void eqImportRefusesBadParams_data();
    void eqImportRefusesBadParams();
    void eqImportWritesBandsAndExportReadsThemBack();
    void remoteControlPushesChanges();
    void writesOfAGoneClientStillGoOut();
    void unplugKeepsWritesForTheReturn();

private:
    // Writes of the path that reached the processor.
    int writesOf(const QString &path) const;
    // Address bytes of the node at the path, or an empty array when the path does not resolve.
    QByteArray addressOf(const QString &path) const;

    std::unique_ptr<TestSettings> m_settings;
    // Handed to the HID backend by attach; it is reset only after detach, so the backend never
    // outlives it.
    std::shared_ptr<VirtualProcessor> m_processor;
    // Server, device session, RPC methods and the step clock that drives the probe.
    ServerRig m_rig;
};

void TestServerSession::initTestCase()
{
    m_settings = std::make_unique<TestSettings>();
    m_processor = std::make_shared<VirtualProcessor>(16);
    m_processor->setLevelSimulation(false);
    // Attached before the rig starts, and detached in cleanupTestCase only after the rig has
    // stopped.
    VirtualHidBackend::attach(m_processor);
    QVERIFY(m_rig.start());
}

void TestServerSession::init()
{
    // A test that left the device unverified fails the next one here. Clearing the log makes
    // writesOf count only the current test's requests.
    QVERIFY(m_rig.device->isVerified());
    m_processor->clearRequestLog();
}

void TestServerSession::cleanup()
{
    // Everything a test may change on the shared rig is reset here. Because cleanup runs even
    // after a failed check returns early, a broken test does not leave its cap, faults or latency
    // behind.
    m_rig.methods->setMaxVolume(std::nullopt);
    m_processor->clearFaults();
    m_processor->setAnswerLatencyMs(0);
}

void TestServerSession::cleanupTestCase()
{
    // Torn down in the reverse order of initTestCase.
    m_rig.stop();
    VirtualHidBackend::detach();
    m_processor.reset();
    m_settings.reset();
}

QByteArray TestServerSession::addressOf(const QString &path) const
{
    QString error;
    // The resolve error text is dropped; a bad path yields an empty address.
    const Node *node = ParamPath::resolve(m_rig.device->tree(), path, &error);
    return node ? node->addressPath() : QByteArray();
}

int TestServerSession::writesOf(const QString &path) const
{
    // The leading :: picks the free helper from the support code; without it the call would
    // recurse into this member.
    return ::writesOf(*m_processor, m_rig.device->tree(), path);
}

void TestServerSession::oneSetsTheOtherHears()
{
    // The listener connects first, so the setter is the second client the server meets; that is
    // why the origin below is "2".
    RpcTestClient listener(m_rig.port());
    RpcTestClient setter(m_rig.port());
    QVERIFY(listener.ok && setter.ok);
    // subscribe with changes true answers true and starts change notifications for this client.
    QCOMPARE(listener.call("subscribe", {{"changes", true}}).value("result"), QJsonValue(true));

    const QJsonObject answer = setter.call("set", {{"values", QJsonObject {{Volume3, -12.5}}}});
    QCOMPARE(answer.value("result").toObject().value("written").toArray(), QJsonArray {Volume3});
    // Exactly one write of the path reached the processor.
    QCOMPARE(writesOf(Volume3), 1);
    // Notifications arrive asynchronously, so the test polls for up to five seconds.
    QVERIFY(QTest::qWaitFor([&] { return !listener.changes(Volume3).isEmpty(); }, 5000));
    const QJsonObject change = listener.changes(Volume3).constFirst();
    QCOMPARE(change.value("value"), QJsonValue(-12.5));
    // The setter is the second client the server met.
    QCOMPARE(change.value("origin"), QJsonValue("2"));
    QCOMPARE(change.value("device").toString(), m_rig.device->id());
    // The other reads it from the model, with no exchange.
    m_processor->clearRequestLog();
    QCOMPARE(listener.call("get", {{"paths", QJsonArray {Volume3}}})
                 .value("result")
                 .toObject()
                 .value(Volume3),
             QJsonValue(-12.5));
    QVERIFY(m_processor->requestLog().isEmpty());
}

void TestServerSession::badValuesSendNothing()
{
    RpcTestClient client(m_rig.port());
    QVERIFY(client.ok);
    // One valid value sits beside two bad ones, a non-boolean for a mute and an output that does
    // not exist. The whole set is refused.
    const QJsonObject answer = client.call("set",
                                           {{"values",
                                             QJsonObject {{Volume3, -20},
                                                          {"Analog Output 4/Mute", "maybe"},
                                                          {"Analog Output 99/Volume", -1}}}});
    QCOMPARE(errorCode(answer), int(JsonRpcError::InvalidParams));
    // Error data holds one entry per bad path; sorting makes the check independent of their order.
    const QJsonArray bad = answer.value("error").toObject().value("data").toArray();
    QStringList badPaths;
    for (const QJsonValue &entry : bad)
        badPaths << entry.toObject().value("path").toString();
    badPaths.sort();
    QCOMPARE(badPaths, QStringList({"Analog Output 4/Mute", "Analog Output 99/Volume"}));
    // The good value was not sent, nor set in the model.
    QCOMPARE(writesOf(Volume3), 0);
    // Only "not -20" is checked, since the value before this test comes from earlier tests.
    QVERIFY(client.call("get", {{"paths", QJsonArray {Volume3}}})
                .value("result")
                .toObject()
                .value(Volume3)
                .toDouble()
            != -20);
}

// The cap is -10 dB and each row starts from -20. Set -2 and master 0 lie above it, while -10 is
// allowed because it is at the cap. An adjust by 12 ends at -8, above the cap, and one by -30 ends
// at -50, below it.
void TestServerSession::volumeCap_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QJsonObject>("params");
    QTest::addColumn<int>("code");

    QTest::newRow("set above") << "set" << QJsonObject {{"values", QJsonObject {{Volume3, -2}}}}
                               << int(JsonRpcError::AboveVolumeLimit);
    QTest::newRow("master above") << "set"
                                  << QJsonObject {{"values", QJsonObject {{"Master Volume", 0}}}}
                                  << int(JsonRpcError::AboveVolumeLimit);
    QTest::newRow("set at the cap")
        << "set" << QJsonObject {{"values", QJsonObject {{Volume3, -10}}}} << 0;
    QTest::newRow("adjust past it") << "adjust" << QJsonObject {{"path", Volume3}, {"by", 12}}
                                    << int(JsonRpcError::AboveVolumeLimit);
    QTest::newRow("adjust below it")
        << "adjust" << QJsonObject {{"path", Volume3}, {"by", -30}} << 0;
}

void TestServerSession::volumeCap()
{
    QFETCH(QString, method);
    QFETCH(QJsonObject, params);
    QFETCH(int, code);

    // Set per row; cleanup clears it.
    m_rig.methods->setMaxVolume(-10.0);
    RpcTestClient client(m_rig.port());
    QVERIFY(client.ok);
    // From well below, so that an adjust can end above or below the cap.
    QVERIFY(client.call("set", {{"values", QJsonObject {{Volume3, -20}}}}).contains("result"));
    // After clearing, a refused call must leave the log empty and a successful one must add
    // exactly one write.
    m_processor->clearRequestLog();
    const QJsonObject answer = client.call(method, params);
    QCOMPARE(errorCode(answer), code);
    if (code == 0) {
        QCOMPARE(writesOf(Volume3), 1);
        return;
    }
    // The refusal message names the cap, and nothing was sent.
    QVERIFY(answer.value("error").toObject().value("message").toString().contains("-10 dB"));
    QCOMPARE(m_processor->requestLog().size(), 0);
}

void TestServerSession::presetSwitchPushesChanges()
{
    RpcTestClient client(m_rig.port());
    QVERIFY(client.ok);
    // Preset 2 holds another volume for output 3 than preset 1.
    const QByteArray address = addressOf(Volume3);
    // -24 goes into the active preset, the processor's preset 0.
    QVERIFY(client.call("set", {{"values", QJsonObject {{Volume3, -24}}}}).contains("result"));
    // Copies preset 0's value for this address into preset 1, so the second preset holds -24 while
    // the active one goes on to -6.
    QVERIFY(m_processor->setPresetValue(1, address, m_processor->presetValue(0, address)));
    QVERIFY(client.call("set", {{"values", QJsonObject {{Volume3, -6}}}}).contains("result"));
    // Subscribing only after the two sets keeps their changes out of this client's list.
    client.call("subscribe", {{"changes", true}});
    // Preset number 2 over RPC is index 1 on the processor. The switch moves the volume from -6
    // back to -24 with origin "preset".
    const QJsonObject answer = client.call("preset", {{"number", 2}});
    QCOMPARE(answer.value("result").toObject().value("preset"), QJsonValue(2));
    QCOMPARE(m_processor->activePreset(), 1);
    QVERIFY(QTest::qWaitFor([&] { return !client.changes(Volume3).isEmpty(); }, 5000));
    QCOMPARE(client.changes(Volume3).constLast().value("origin"), QJsonValue("preset"));
    QCOMPARE(client.changes(Volume3).constLast().value("value"), QJsonValue(-24));
    // Values the switch did not change are not news.
    QVERIFY(client.changes("Firmware Version").isEmpty());
}

// One row per kind of remote change that the probe reads back.
void TestServerSession::remoteControlPushesChanges_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("master volume") << QStringLiteral("Master Volume");
    QTest::newRow("input source") << QStringLiteral("Input Source");
    QTest::newRow("preset") << QStringLiteral("Preset");
}

// A change made with the processor's own remote control reaches every
// subscriber at the next tick of the probe, as a read from the device.
void TestServerSession::remoteControlPushesChanges()
{
    QFETCH(QString, path);
    RpcTestClient client(m_rig.port());
    QVERIFY(client.ok);
    QVERIFY(client.call("subscribe", {{"changes", true}}).contains("result"));
    const QJsonValue before =
        client.call("get", {{"paths", QJsonArray {path}}}).value("result").toObject().value(path);
    // Each branch picks a value that differs from the current one. Master volume uses -33.5 unless
    // it is already -33.5, then -34.5. The input source swaps between items 1 and 2. The preset
    // goes to the next of four, wrapping to 0.
    if (path == QLatin1String("Master Volume"))
        m_processor->remoteSetMasterVolume(before.toDouble() == -33.5 ? -34.5f : -33.5f);
    else if (path == QLatin1String("Input Source"))
        m_processor->remoteSelectInputSource(
            before.toString() == m_rig.device->tree().inputSource->items().value(1) ? 2 : 1);
    else
        m_processor->remoteSelectPreset((m_processor->activePreset() + 1) % 4);
    // The remote change is not pushed until the probe reads it.
    QCOMPARE(client.changes(path).size(), 0);
    // Advancing the rig clock runs one probe tick.
    m_rig.clock->step();
    QVERIFY(QTest::qWaitFor([&] { return !client.changes(path).isEmpty(); }, 5000));
    const QJsonObject change = client.changes(path).constFirst();
    QCOMPARE(change.value("origin"), QJsonValue("device"));
    // The pushed value is new and equals what the model now answers for get.
    QVERIFY(change.value("value") != before);
    QCOMPARE(
        change.value("value"),
        client.call("get", {{"paths", QJsonArray {path}}}).value("result").toObject().value(path));
    // Nothing was written back.
    QVERIFY(QTest::qWaitFor([this] { return m_rig.device->sequencer()->isIdle(); }, 20000));
    // Every logged request is a read: a change read from the device is not written back.
    for (const VirtualRequest &request : m_processor->requestLog())
        QCOMPARE(request.command, Protocol::CmdReadParam);
}

// Two clients set one parameter, the second while the first value is on the
// wire: the second is answered by the fate of its own value, not by the
// acknowledgement of the first. Here the device takes the first and refuses
// the second.
void TestServerSession::secondSetWaitsForItsOwnWrite()
{
    RpcTestClient first(m_rig.port());
    RpcTestClient second(m_rig.port());
    QVERIFY(first.ok && second.ok);
    // 150 ms of latency keeps the first write on the wire while the second client sets.
    m_processor->setAnswerLatencyMs(150);
    // send does not wait for the answer; the first client's answer is never checked.
    first.send("set", {{"values", QJsonObject {{Volume3, -31}}}}, 100);
    QVERIFY(QTest::qWaitFor([this] { return writesOf(Volume3) == 1; }, 5000));
    // Injected only once the first write is logged, so only the later write is refused.
    m_processor->injectStatus(addressOf(Volume3), VirtualStatus::OutOfRange);
    const QJsonObject answer = second.call("set", {{"values", QJsonObject {{Volume3, -32}}}});
    QCOMPARE(errorCode(answer), int(JsonRpcError::DeviceFailed));
    const QJsonArray data = answer.value("error").toObject().value("data").toArray();
    QCOMPARE(data.size(), 1);
    QCOMPARE(data.at(0).toObject().value("path"), QJsonValue(Volume3));
    QCOMPARE(data.at(0).toObject().value("status"), QJsonValue(int(VirtualStatus::OutOfRange)));
    // One write per value: the second value went out on its own.
    QCOMPARE(writesOf(Volume3), 2);
    // Clearing the status and waiting for idle keeps the first write's answer out of the next
    // test.
    m_processor->clearInjectedStatuses();
    QVERIFY(QTest::qWaitFor([this] { return m_rig.device->sequencer()->isIdle(); }, 5000));
}

void TestServerSession::setsOfOneClientDoNotWaitForEachOther()
{
    RpcTestClient client(m_rig.port());
    QVERIFY(client.ok);
    m_processor->setAnswerLatencyMs(150);
    // Sets -31, -32 and -33 with ids 1 to 3, then a get with id 4, all without waiting.
    for (int id = 1; id <= 3; ++id)
        client.send("set", {{"values", QJsonObject {{Volume3, -30 - id}}}}, id);
    client.send("get", {{"paths", QJsonArray {Volume3}}}, 4);
    // Answers come back in the order the requests were sent.
    QCOMPARE(client.answerOrder(4), (QList<int> {1, 2, 3, 4}));
    for (int id = 1; id <= 3; ++id)
        QCOMPARE(client.answer(id).value("result").toObject().value("written").toArray(),
                 QJsonArray {Volume3});
    // The get came after the sets and reads what they put in the model.
    QCOMPARE(client.answer(4).value("result").toObject().value(Volume3), QJsonValue(-33));
    // While the first value was on its way the second and third came in; the
    // newest went out in place of both.
    QCOMPARE(writesOf(Volume3), 2);
    QVERIFY(QTest::qWaitFor([this] { return m_rig.device->sequencer()->isIdle(); }, 5000));
    QString error;
    const Node *node = ParamPath::resolve(m_rig.device->tree(), Volume3, &error);
    QVERIFY2(node, qPrintable(error));
    // Once idle, the device holds the same bytes as the model.
    QCOMPARE(m_processor->value(addressOf(Volume3)), node->valueBytes());
}

void TestServerSession::refusalOfTheNewerValueRefusesTheOlderSet()
{
    RpcTestClient client(m_rig.port());
    QVERIFY(client.ok);
    m_processor->setAnswerLatencyMs(150);
    // -41 goes out first, while the status is not yet injected.
    client.send("set", {{"values", QJsonObject {{Volume3, -41}}}}, 1);
    QVERIFY(QTest::qWaitFor([this] { return writesOf(Volume3) == 1; }, 5000));
    // The next write of this address is refused. -42 and -43 are both sent while -41 is on the
    // wire.
    m_processor->injectStatus(addressOf(Volume3), VirtualStatus::OutOfRange);
    client.send("set", {{"values", QJsonObject {{Volume3, -42}}}}, 2);
    client.send("set", {{"values", QJsonObject {{Volume3, -43}}}}, 3);
    QCOMPARE(client.answerOrder(3), (QList<int> {1, 2, 3}));
    // The first set succeeds because its own write was taken.
    QVERIFY(client.answer(1).contains("result"));
    // -42 never went out on its own: the write of -43 answered for it.
    QCOMPARE(writesOf(Volume3), 2);
    // The single refused write of -43 answers both set 2 and set 3 with the device's status.
    for (int id = 2; id <= 3; ++id) {
        QCOMPARE(errorCode(client.answer(id)), int(JsonRpcError::DeviceFailed));
        const QJsonArray data = client.answer(id).value("error").toObject().value("data").toArray();
        QCOMPARE(data.size(), 1);
        QCOMPARE(data.at(0).toObject().value("status"), QJsonValue(int(VirtualStatus::OutOfRange)));
    }
    m_processor->clearInjectedStatuses();
    QVERIFY(QTest::qWaitFor([this] { return m_rig.device->sequencer()->isIdle(); }, 5000));
}

void TestServerSession::setAfterARefusedValueWaitsForItsOwnWrite()
{
    RpcTestClient client(m_rig.port());
    QVERIFY(client.ok);
    m_processor->setAnswerLatencyMs(150);
    // Injected before the first send, so the write of -51 is refused.
    m_processor->injectStatus(addressOf(Volume3), VirtualStatus::OutOfRange);
    client.send("set", {{"values", QJsonObject {{Volume3, -51}}}}, 1);
    QVERIFY(QTest::qWaitFor([this] { return writesOf(Volume3) == 1; }, 5000));
    // The device takes the next value; it is asked while the refused one is on its way.
    m_processor->clearInjectedStatuses();
    // -52 is asked while -51 is still on its way. Its answer waits for its own write, not for the
    // refusal of -51.
    client.send("set", {{"values", QJsonObject {{Volume3, -52}}}}, 2);
    QCOMPARE(client.answerOrder(2), (QList<int> {1, 2}));
    QCOMPARE(errorCode(client.answer(1)), int(JsonRpcError::DeviceFailed));
    QCOMPARE(client.answer(2).value("result").toObject().value("written").toArray(),
             QJsonArray {Volume3});
    QCOMPARE(writesOf(Volume3), 2);
    QVERIFY(QTest::qWaitFor([this] { return m_rig.device->sequencer()->isIdle(); }, 5000));
    QString error;
    const Node *node = ParamPath::resolve(m_rig.device->tree(), Volume3, &error);
    QVERIFY2(node, qPrintable(error));
    // The model ends at the value the device took, and matches it byte for byte.
    QCOMPARE(ValueText::current(node), QJsonValue(-52));
    QCOMPARE(m_processor->value(addressOf(Volume3)), node->valueBytes());
}

void TestServerSession::readAllWaitsForEarlierSets()
{
    RpcTestClient client(m_rig.port());
    QVERIFY(client.ok);
    // The set's acknowledgement comes late; the read-all must not overtake it.
    m_processor->delayNextAnswer(150);
    client.send("set", {{"values", QJsonObject {{Volume3, -44}}}}, 1);
    // readAll takes no params.
    client.send("readAll", {}, 2);
    client.send("get", {{"paths", QJsonArray {Volume3}}}, 3);
    // The delayed set answers first, then the read-all, then the get.
    QCOMPARE(client.answerOrder(3), (QList<int> {1, 2, 3}));
    QVERIFY(client.answer(1).contains("result"));
    QCOMPARE(client.answer(2).value("result"), QJsonValue(true));
    // What the read-all brought back is the value written.
    QCOMPARE(client.answer(3).value("result").toObject().value(Volume3), QJsonValue(-44));
}

void TestServerSession::methodOrder_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("alone");

    // These methods may run beside the client's other requests, so alone is false.
    for (const char *method : {"devices", "subscribe", "list", "get", "set", "adjust", "versions",
                               "eqImport", "eqExport"})
        QTest::newRow(method) << QString::fromLatin1(method) << false;
    // These wait for the client's earlier answers, including the unknown method "nosuch".
    for (const char *method : {"dump", "load", "preset", "readAll", "nosuch"})
        QTest::newRow(method) << QString::fromLatin1(method) << true;
}

void TestServerSession::methodOrder()
{
    QFETCH(QString, method);
    QFETCH(bool, alone);
    // The request carries only an id and a method, so its order here depends on the method name
    // alone.
    const JsonRpcMessage request = JsonRpcMessage::parse(
        QJsonDocument(QJsonObject {{"jsonrpc", "2.0"}, {"id", 1}, {"method", method}})
            .toJson(QJsonDocument::Compact));
    QVERIFY(request.isValid());
    QCOMPARE(m_rig.methods->order(request) == RpcHandler::Order::Alone, alone);
}

void TestServerSession::eqImportRefusesBadParams_data()
{
    QTest::addColumn<QJsonObject>("params");
    // A well-formed filter line, so each row fails only for the reason in its name.
    const QString text = QStringLiteral("Filter 1: ON PK Fc 100 Hz Gain -3.0 dB Q 4.00");
    QTest::newRow("unknown path") << QJsonObject {
        {"path", "Analog Output 99/PEQ"}, {"text", text}, {"apply", true}};
    QTest::newRow("not a PEQ node")
        << QJsonObject {{"path", Volume3}, {"text", text}, {"apply", true}};
    QTest::newRow("no text") << QJsonObject {{"path", "Analog Output 3/PEQ"}, {"apply", true}};
    QTest::newRow("apply not a switch")
        << QJsonObject {{"path", "Analog Output 3/PEQ"}, {"text", text}, {"apply", "yes"}};
    QTest::newRow("no filter in the text") << QJsonObject {
        {"path", "Analog Output 3/PEQ"}, {"text", "just some words\n"}, {"apply", true}};
}

void TestServerSession::eqImportRefusesBadParams()
{
    QFETCH(QJsonObject, params);
    RpcTestClient client(m_rig.port());
    QVERIFY(client.ok);
    const QJsonObject answer = client.call("eqImport", params);
    // Every bad row is InvalidParams with at least one entry in the error data, and nothing
    // reaches the processor.
    QCOMPARE(errorCode(answer), int(JsonRpcError::InvalidParams));
    QVERIFY(!answer.value("error").toObject().value("data").toArray().isEmpty());
    QCOMPARE(m_processor->requestLog().size(), 0);
}

// The bands of an import reach the device; the export gives them back as
// text that imports to the same bands.
void TestServerSession::eqImportWritesBandsAndExportReadsThemBack()
{
    RpcTestClient client(m_rig.port());
    QVERIFY(client.ok);
    const QString peq = QStringLiteral("Analog Output 5/PEQ");
    const QString text = QStringLiteral("Preamp: -4 dB\n"
                                        "Filter 1: ON PK Fc 120 Hz Gain -3.5 dB Q 2.00\n"
                                        "Filter 2: ON LSC Fc 80 Hz Gain 4.0 dB Q 0.71\n");
    // Without apply: the report alone, nothing sent.
    const QJsonObject dry = client.call("eqImport", {{"path", peq}, {"text", text}});
    // Without apply the result reports the preamp and bands but has no written list.
    QVERIFY(!dry.contains("error"));
    QCOMPARE(dry.value("result").toObject().value("preampDb"), QJsonValue(-4));
    QVERIFY(!dry.value("result").toObject().contains("written"));
    QCOMPARE(m_processor->requestLog().size(), 0);

    const QJsonObject applied =
        client.call("eqImport", {{"path", peq}, {"text", text}, {"apply", true}});
    const QJsonArray written = applied.value("result").toObject().value("written").toArray();
    QCOMPARE(written.size(), 5);
    for (const QJsonValue &band : written) {
        // Every written path lies under the PEQ node.
        QVERIFY(band.toString().startsWith(peq + QLatin1Char('/')));
        QCOMPARE(writesOf(band.toString()), 1);
        QString error;
        const Node *node = ParamPath::resolve(m_rig.device->tree(), band.toString(), &error);
        QVERIFY(node);
        // Each written band holds on the device the bytes the model holds.
        QCOMPARE(m_processor->value(node->addressPath()), node->valueBytes());
    }
    // The preamp is reported, never applied.
    QCOMPARE(writesOf(QStringLiteral("Analog Output 5/Volume")), 0);

    const QJsonObject exported = client.call("eqExport", {{"path", peq}});
    const QString exportedText = exported.value("result").toString();
    // The exported text still carries the 120 Hz filter.
    QVERIFY2(exportedText.contains("120"), qPrintable(exportedText));
    // Re-importing without apply only reports the bands, which are compared with those of the
    // applied import.
    const QJsonObject again = client.call("eqImport", {{"path", peq}, {"text", exportedText}});
    const QJsonArray bands = again.value("result").toObject().value("bands").toArray();
    const QJsonArray first = applied.value("result").toObject().value("bands").toArray();
    QCOMPARE(bands.size(), first.size());
    for (int i = 0; i < bands.size(); ++i) {
        for (const char *key : {"Type", "Freq", "Gain"})
            QCOMPARE(bands.at(i).toObject().value(key), first.at(i).toObject().value(key));
        // Type, Freq and Gain must match exactly, while Q is compared within 0.01.
        QVERIFY(qAbs(bands.at(i).toObject().value("Q").toDouble()
                     - first.at(i).toObject().value("Q").toDouble())
                < 0.01);
    }
    // A crossover exports too, and a plain value does not.
    QVERIFY(client.call("eqExport", {{"path", "Analog Output 5/Xover"}, {"biquad", true}})
                .value("result")
                .isString());
    // eqExport of a plain volume is InvalidParams.
    QCOMPARE(errorCode(client.call("eqExport", {{"path", Volume3}})),
             int(JsonRpcError::InvalidParams));
}

void TestServerSession::writesOfAGoneClientStillGoOut()
{
    // A short latency spaces out the writes so the client can leave in the middle of them.
    m_processor->setAnswerLatencyMs(30);
    {
        RpcTestClient client(m_rig.port());
        QVERIFY(client.ok);
        // Sets outputs 1 to 5 to -30 through -34, with ids 1 to 5.
        for (int i = 0; i < 5; ++i)
            client.send(
                "set",
                {{"values",
                  QJsonObject {{QStringLiteral("Analog Output %1/Volume").arg(i + 1), -30 - i}}}},
                i + 1);
        // Flushed so that every request leaves the socket before the abort.
        client.socket.flush();
        // The client drops right after the first write, while the rest are still queued.
        QVERIFY(QTest::qWaitFor([this] { return writesOf("Analog Output 1/Volume") > 0; }, 5000));
        client.socket.abort();
    }
    // The queued writes still go out after the client is gone, each exactly once.
    QVERIFY(QTest::qWaitFor([this] { return writesOf("Analog Output 5/Volume") == 1; }, 10000));
    for (int i = 1; i <= 5; ++i)
        QCOMPARE(writesOf(QStringLiteral("Analog Output %1/Volume").arg(i)), 1);
}

void TestServerSession::unplugKeepsWritesForTheReturn()
{
    RpcTestClient client(m_rig.port());
    QVERIFY(client.ok);
    // Subscribing to state brings notes with connected and unwritten fields.
    client.call("subscribe", {{"state", true}});
    // The processor goes away and stops answering.
    m_processor->unplug();
    m_processor->setSilent(true);
    // A write meets the unplugged device: it is kept and the client told.
    const QJsonObject answer = client.call("set", {{"values", QJsonObject {{Volume3, -40}}}});
    QCOMPARE(errorCode(answer), int(JsonRpcError::DeviceFailed));
    // Waits for a note that says the device is disconnected.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const auto states = client.notes("state");
            return !states.isEmpty() && !states.constLast().value("connected").toBool();
        },
        10000));
    // The refused set is counted among the unwritten values.
    QVERIFY(client.notes("state").constLast().value("unwritten").toInt() >= 1);

    // The device answers again. The log is cleared, and a clock step lets the probe find it.
    m_processor->setSilent(false);
    m_processor->clearRequestLog();
    m_rig.clock->step();
    // Waits for a note that the device is connected again with nothing left unwritten.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const auto states = client.notes("state");
            return !states.isEmpty() && states.constLast().value("connected").toBool()
                && states.constLast().value("unwritten").toInt() == 0;
        },
        20000));
    // The kept value was written exactly once after the return.
    QCOMPARE(writesOf(Volume3), 1);
}

// These tests need an event loop but no widgets.
QTEST_GUILESS_MAIN(TestServerSession)
#include "tst_serversession.moc"

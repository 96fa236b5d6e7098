/*
 * Tests a ServerDevices instance against virtual HID processors attached through
 * VirtualHidBackend. They check how many outputs each processor is modelled with, that JSON-RPC
 * set and get calls reach only the named processor, and that a write to an unplugged processor is
 * kept and sent when it returns. Each test attaches its processors before startServer, then
 * waitVerified polls until every device is verified and its sequencer idle, and an RpcTestClient
 * talks to the rig's port. Tests step the SteppedClock after attaching or detaching so the manager
 * sees the change. managerFollowsPlugging uses a DeviceManager alone, watched by signal spies.
 */
#include "device/devicemanager.h"
#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "params/channelnodes.h"
#include "params/node.h"
#include "params/outputnode.h"
#include "params/parampath.h"
#include "params/paramtree.h"
#include "protocol/protocol.h"
#include "server/jsonrpcerror.h"
#include "server/serverdevices.h"
#include "support/rpctestclient.h"
#include "support/serverrig.h"
#include "support/steppedclock.h"
#include "support/testsettings.h"
#include "tools/adadctl/ctlmodel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QWebSocket>
#include <QtTest>

#include <memory>

namespace {

// Upper bound in milliseconds for every qWaitFor poll; each poll returns as soon as its condition
// holds.
constexpr int WaitMs = 20000;
// "Analog Output 3" is output index 2, as tree().output(2) is used for the same parameter further
// down.
const QString Volume3 = QStringLiteral("Analog Output 3/Volume");
// Backend paths; a processor attached without a serial is identified by its path, as PathB is in
// the two-processor test.
const QByteArray PathA = "virtual/a";
const QByteArray PathB = "virtual/b";
const QString SerialA = QStringLiteral("A-0042");

} // namespace

// The server's processors: the output count asked of each, and one session
// per processor attached, followed through unplugging and replugging.
class TestServerDevices : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void outputCountFromTheProcessor_data();
    void outputCountFromTheProcessor();
    void twoProcessorsEachGetTheirOwnWrites();
    void unplugOneTheOtherWorksReplugSendsTheKeptWrite();
    void managerFollowsPlugging();

private:
    // A server on a free loopback port serving what the manager finds.
    void startServer(int outputs);
    // True once exactly count devices exist and each is verified with an idle sequencer; false if
    // that does not happen within WaitMs.
    bool waitVerified(int count);
    // Writes of the path that reached the processor.
    int writesOf(const std::shared_ptr<VirtualProcessor> &processor, const QString &path) const;

    std::unique_ptr<TestSettings> m_settings;
    std::unique_ptr<ServerRig> m_rig;
    std::unique_ptr<ServerDevices> m_devices;
    // Non-owning: the clock belongs to the manager after setClock, so this pointer is valid only
    // while m_devices lives.
    SteppedClock *m_clock = nullptr;
};

void TestServerDevices::init()
{
    m_settings = std::make_unique<TestSettings>();
}

void TestServerDevices::cleanup()
{
    m_devices.reset(); // joins the sessions' threads before the backend goes
    m_rig.reset();
    // The backend is reached through static calls, so its attached processors outlive a test
    // unless detached here.
    VirtualHidBackend::detach();
    m_settings.reset();
}

void TestServerDevices::startServer(int outputs)
{
    m_rig = std::make_unique<ServerRig>();
    QVERIFY(m_rig->listen());
    // An outputs value of 0 has the count taken from the processor, as the data rows expect.
    m_devices = std::make_unique<ServerDevices>(m_rig->methods.get(), outputs, QByteArray());
    auto clock = std::make_unique<SteppedClock>();
    // The raw pointer is taken before the unique_ptr is moved into the manager, so tests can still
    // step it.
    m_clock = clock.get();
    m_devices->manager()->setClock(std::move(clock));
    // Started only after the clock is set, so every scan of the manager runs on the stepped clock.
    m_devices->start();
}

bool TestServerDevices::waitVerified(int count)
{
    return QTest::qWaitFor(
        [&] {
            const QList<ServerDevice *> devices = m_devices->devices();
            if (devices.size() != count)
                return false;
            for (const ServerDevice *device : devices) {
                // An idle sequencer means its read-all is done, so request logs and values are
                // complete when checked.
                if (!device->isVerified() || !device->sequencer()->isIdle())
                    return false;
            }
            return true;
        },
        WaitMs);
}

int TestServerDevices::writesOf(const std::shared_ptr<VirtualProcessor> &processor,
                                const QString &path) const
{
    // The first device's tree turns the path into an address; the free writesOf then counts
    // matching writes in the processor's log.
    return ::writesOf(*processor, m_devices->devices().constFirst()->tree(), path);
}

void TestServerDevices::outputCountFromTheProcessor_data()
{
    // The number of outputs the virtual processor really has.
    QTest::addColumn<int>("processorOutputs");
    // The count passed to ServerDevices; 0 asks the processor.
    QTest::addColumn<int>("given");
    // The output count the server is expected to model.
    QTest::addColumn<int>("modelled");
    // Analog Output 13 is refused by the smaller processors.
    QTest::newRow("8 outputs") << 8 << 0 << 12;
    // A processor answering the output-13 read is modelled at 16; one refusing it falls back to
    // 12, so the 8-output row also gives 12.
    QTest::newRow("12 outputs") << 12 << 0 << 12;
    QTest::newRow("16 outputs") << 16 << 0 << 16;
    // --outputs: nothing asked.
    QTest::newRow("16 given") << 12 << 16 << 16;
}

void TestServerDevices::outputCountFromTheProcessor()
{
    QFETCH(int, processorOutputs);
    QFETCH(int, given);
    QFETCH(int, modelled);
    auto processor = std::make_shared<VirtualProcessor>(processorOutputs);
    // Level simulation off keeps the request log to what the server itself sends.
    processor->setLevelSimulation(false);
    VirtualHidBackend::attach(processor);
    startServer(given);
    QVERIFY(waitVerified(1));
    ServerDevice *device = m_devices->devices().constFirst();
    QCOMPARE(device->outputs(), modelled);
    QCOMPARE(device->tree().outputs().size(), modelled);

    // Before the read-all: the probe and, when asked, the volume of output 13.
    const QVector<VirtualRequest> log = processor->requestLog();
    // Checked first so the at(0) and at(1) reads below stay in range.
    QVERIFY(log.size() > 3);
    // A 16-output model supplies the address of output 13's volume (index 12), which a 12-output
    // tree does not have.
    const CtlModel largest(16);
    // The first request is the probe, a read of the first level parameter.
    QCOMPARE(log.at(0).path, device->tree().levelParams.first()->addressPath());
    if (given == 0) {
        QCOMPARE(log.at(1).command, Protocol::CmdReadParam);
        QCOMPARE(log.at(1).path, largest.tree().output(12)->volume->addressPath());
        // Then the sequencer's own probe and read-all.
        QCOMPARE(log.size(), 2 + 1 + device->tree().params.size());
    } else {
        // A given count skips the output-13 read, leaving the probe plus one read per parameter.
        QCOMPARE(log.size(), 1 + device->tree().params.size());
    }

    RpcTestClient client(m_rig->port());
    QVERIFY(client.ok);
    const QJsonArray devices = client.call("devices").value("result").toArray();
    QCOMPARE(devices.size(), 1);
    QCOMPARE(devices.at(0).toObject().value("outputs").toInt(), modelled);
    QStringList paths;
    for (const QJsonValue &entry : client.call("list").value("result").toArray())
        paths << entry.toObject().value("path").toString();
    // Output 13 is listed only when 16 outputs are modelled; output 12 exists in either case.
    QCOMPARE(paths.contains("Analog Output 13/Volume"), modelled == 16);
    QVERIFY(paths.contains("Analog Output 12/Volume"));
}

void TestServerDevices::twoProcessorsEachGetTheirOwnWrites()
{
    auto a = std::make_shared<VirtualProcessor>(16);
    auto b = std::make_shared<VirtualProcessor>(12);
    a->setLevelSimulation(false);
    b->setLevelSimulation(false);
    VirtualHidBackend::attachAt(PathA, a, {"Quorvel", "Adad", SerialA});
    // An empty serial makes the server fall back to the path as the device's id.
    VirtualHidBackend::attachAt(PathB, b, {"Quorvel", "Adad", QString()});
    startServer(0);
    QVERIFY(waitVerified(2));

    RpcTestClient client(m_rig->port());
    QVERIFY(client.ok);
    QHash<QString, int> outputs;
    for (const QJsonValue &entry : client.call("devices").value("result").toArray())
        outputs.insert(entry.toObject().value("id").toString(),
                       entry.toObject().value("outputs").toInt());
    // The serial number names a processor; without one, its path does.
    QCOMPARE(outputs.value(SerialA), 16);
    QCOMPARE(outputs.value(QString::fromLatin1(PathB)), 12);
    // Exactly two entries, so neither processor was listed twice or under another id.
    QCOMPARE(outputs.size(), 2);

    // With two attached, a request must name one; nothing is sent otherwise.
    a->clearRequestLog();
    b->clearRequestLog();
    // With two devices and no "device" field, the server cannot choose and answers NoDevice.
    QCOMPARE(errorCode(client.call("set", {{"values", QJsonObject {{Volume3, -11}}}})),
             int(JsonRpcError::NoDevice));
    QCOMPARE(errorCode(client.call(
                 "set", {{"device", "nobody"}, {"values", QJsonObject {{Volume3, -11}}}})),
             int(JsonRpcError::NoDevice));
    // Neither failing call sent anything to either processor.
    QCOMPARE(writesOf(a, Volume3) + writesOf(b, Volume3), 0);

    QVERIFY(client.call("set", {{"device", SerialA}, {"values", QJsonObject {{Volume3, -11}}}})
                .contains("result"));
    QCOMPARE(writesOf(a, Volume3), 1);
    QCOMPARE(writesOf(b, Volume3), 0);
    QVERIFY(client
                .call("set",
                      {{"device", QString::fromLatin1(PathB)},
                       {"values", QJsonObject {{Volume3, -22}}}})
                .contains("result"));
    QCOMPARE(writesOf(a, Volume3), 1);
    QCOMPARE(writesOf(b, Volume3), 1);
    // Each device returns its own last value, -11 for A and -22 for B, so stored values are kept
    // per device.
    QCOMPARE(client.call("get", {{"device", SerialA}, {"paths", QJsonArray {Volume3}}})
                 .value("result")
                 .toObject()
                 .value(Volume3),
             QJsonValue(-11));
    QCOMPARE(
        client
            .call("get", {{"device", QString::fromLatin1(PathB)}, {"paths", QJsonArray {Volume3}}})
            .value("result")
            .toObject()
            .value(Volume3),
        QJsonValue(-22));
}

void TestServerDevices::unplugOneTheOtherWorksReplugSendsTheKeptWrite()
{
    auto a = std::make_shared<VirtualProcessor>(16);
    auto b = std::make_shared<VirtualProcessor>(16);
    a->setLevelSimulation(false);
    b->setLevelSimulation(false);
    VirtualHidBackend::attachAt(PathA, a, {"Quorvel", "Adad", SerialA});
    VirtualHidBackend::attachAt(PathB, b, {"Quorvel", "Adad", QStringLiteral("B-7")});
    startServer(0);
    QVERIFY(waitVerified(2));
    RpcTestClient client(m_rig->port());
    QVERIFY(client.ok);

    // B leaves: a write to it is kept, and the client told so.
    VirtualHidBackend::detachPath(PathB);
    // Cleared after the detach so the later count of 1 comes only from the replayed write.
    b->clearRequestLog();
    const QJsonObject kept =
        client.call("set", {{"device", "B-7"}, {"values", QJsonObject {{Volume3, -33}}}});
    // The call reports DeviceFailed, yet the value is held for later, as unwritten() shows below.
    QCOMPARE(errorCode(kept), int(JsonRpcError::DeviceFailed));
    // The step makes the manager scan and notice B is gone.
    m_clock->step();
    QVERIFY(!m_devices->manager()->isPresent("B-7"));
    // Index 1 is B here; the id check on the next line confirms it.
    ServerDevice *deviceB = m_devices->devices().at(1);
    QCOMPARE(deviceB->id(), QStringLiteral("B-7"));
    // The session runs on its own thread, so its disconnect is awaited rather than assumed.
    QVERIFY(QTest::qWaitFor([&] { return !deviceB->isConnected(); }, WaitMs));
    QCOMPARE(deviceB->unwritten(), 1);

    // A goes on working meanwhile.
    a->clearRequestLog();
    QVERIFY(client.call("set", {{"device", SerialA}, {"values", QJsonObject {{Volume3, -12}}}})
                .contains("result"));
    QCOMPARE(writesOf(a, Volume3), 1);
    // Nothing reaches B while it is unplugged.
    QCOMPARE(writesOf(b, Volume3), 0);

    // B is back, at another path: the kept write goes out to it, and only to it.
    const QByteArray elsewhere = "virtual/b-again";
    // Same serial at a new path, so it is matched to the existing device B-7 and not made into a
    // new one.
    VirtualHidBackend::attachAt(elsewhere, b, {"Quorvel", "Adad", QStringLiteral("B-7")});
    a->clearRequestLog();
    m_clock->step();
    QVERIFY(m_devices->manager()->isPresent("B-7"));
    // Verification is followed by the kept write going out, which empties unwritten().
    QVERIFY(QTest::qWaitFor([&] { return deviceB->isVerified() && deviceB->unwritten() == 0; },
                            WaitMs));
    QVERIFY(waitVerified(2));
    // Replugging created no third device.
    QCOMPARE(m_devices->devices().size(), 2);
    QCOMPARE(writesOf(b, Volume3), 1);
    QCOMPARE(writesOf(a, Volume3), 0);
    // The processor now holds the bytes of the kept -33 write in output 3's volume.
    QCOMPARE(b->value(deviceB->tree().output(2)->volume->addressPath()),
             deviceB->tree().output(2)->volume->valueBytes());
    // The device's info follows the processor to its new path.
    QCOMPARE(deviceB->info().path, elsewhere);
}

// The manager alone: a session per processor, none for one that only comes
// back, and the leaving and returning said once each.
void TestServerDevices::managerFollowsPlugging()
{
    DeviceManager manager;
    auto clock = std::make_unique<SteppedClock>();
    SteppedClock *stepped = clock.get();
    manager.setClock(std::move(clock));
    QSignalSpy added(&manager, &DeviceManager::sessionAdded);
    QSignalSpy left(&manager, &DeviceManager::deviceLeft);
    QSignalSpy returned(&manager, &DeviceManager::deviceReturned);
    auto a = std::make_shared<VirtualProcessor>(16);
    VirtualHidBackend::attachAt(PathA, a, {"Quorvel", "Adad", SerialA});
    // start scans at once: sessionAdded for A is already counted on the next line, with no step.
    manager.start();
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).toString(), SerialA);

    auto b = std::make_shared<VirtualProcessor>(16);
    // Attached with no serial, so its session's id is the path.
    VirtualHidBackend::attachAt(PathB, b);
    stepped->step();
    QCOMPARE(added.count(), 2);
    QCOMPARE(added.at(1).at(0).toString(), QString::fromLatin1(PathB));
    QCOMPARE(manager.sessions().size(), 2);

    VirtualHidBackend::detachPath(PathA);
    stepped->step();
    stepped->step();
    QCOMPARE(left.count(), 1);
    QCOMPARE(left.at(0).at(0).toString(), SerialA);
    // A is absent, but its session stays, as checked below.
    QVERIFY(!manager.isPresent(SerialA));
    QVERIFY(manager.isPresent(QString::fromLatin1(PathB)));
    // Its session waits for it.
    QVERIFY(manager.session(SerialA));

    // Same serial again, so the step emits deviceReturned and reuses the session; added stays at
    // 2.
    VirtualHidBackend::attachAt(PathA, a, {"Quorvel", "Adad", SerialA});
    stepped->step();
    QCOMPARE(returned.count(), 1);
    QCOMPARE(added.count(), 2);
    QCOMPARE(manager.sessions().size(), 2);
    QVERIFY(manager.isPresent(SerialA));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestServerDevices)
#include "tst_serverdevices.moc"

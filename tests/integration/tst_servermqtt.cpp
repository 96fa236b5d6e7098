/*
 * Runs the server's MQTT bridge end to end against a private mosquitto broker and a virtual
 * 16-output processor, checking what a Home Assistant-like subscriber receives and what reaches
 * the device. initTestCase builds one shared chain in a fixed order: log capture, broker, virtual
 * processor attached to the HID backend, server rig, the Home Assistant client (which first plants
 * a retained config for an entity the device lacks), then the bridge's own client loading its
 * credentials from a file. Published state flows bridge → broker → HomeAssistant, whose per-topic
 * last payload and ordered message list are what tests compare. Commands flow the other way and
 * are counted as CmdWriteParam requests in the processor's request log, which init clears before
 * each test. The bridge's clock is the m_now field, so level publishing advances only when a test
 * moves it.
 */
#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "params/labelnode.h"
#include "params/node.h"
#include "params/outputnode.h"
#include "params/parampath.h"
#include "params/paramtree.h"
#include "params/settingnodes.h"
#include "params/valuetext.h"
#include "protocol/protocol.h"
#include "server/mosquittoclient.h"
#include "server/mqttbridge.h"
#include "support/serverrig.h"
#include "support/testsettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

#include <memory>

#include <pwd.h>
#include <unistd.h>

namespace {

// Shared by the broker's password file, the bridge's credentials file and every test client; the
// password is also the text searched for in the captured log.
const QString User = QStringLiteral("adad");
const QString Password = QStringLiteral("s3cret-Pa55-never-logged");

// Every log line of the run, to look for the password in.
QStringList &logLines()
{
    // A function-local static, so one list serves the whole run; lines are never removed, so tests
    // note size() before an action and search only mid(linesBefore) afterwards.
    static QStringList lines;
    return lines;
}

// The handler that was installed before keepLogLine; it is restored in cleanupTestCase.
QtMessageHandler previousHandler = nullptr;

// Keeps only the message text, not its type or context, then forwards to the earlier handler so
// output still appears as usual.
void keepLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    logLines().append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

// A mosquitto of its own on a free loopback port, with a user and password.
class Broker
{
public:
    // Each setup step folds its success into ok, so ok ends true only if the password file, the
    // config file, the certificate and the broker start all succeeded.
    Broker()
    {
        // A free port is found by listening on port 0, reading the port the system chose and
        // closing again, so mosquitto can bind it next.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
        const QString passwords = dir.filePath("passwd");
        QProcess passwordTool;
        // -c creates the password file anew and -b takes the password from the command line
        // instead of prompting.
        passwordTool.start("/usr/bin/mosquitto_passwd", {"-b", "-c", passwords, User, Password});
        // Waits at most 10 s; a nonzero exit code also makes ok false.
        ok = passwordTool.waitForFinished(10000) && passwordTool.exitCode() == 0;
        QFile config(dir.filePath("mosquitto.conf"));
        ok = ok && config.open(QIODevice::WriteOnly);
        // Run as root, it would otherwise become the "mosquitto" user and not
        // read the password file in our private temporary folder.
        const passwd *self = ::getpwuid(::geteuid());
        // A TLS listener too, with a certificate of its own for 127.0.0.1.
        QProcess openssl;
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                       "/CN=127.0.0.1", "-addext", "subjectAltName=DNS:127.0.0.1,IP:127.0.0.1",
                       "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
        ok = ok && openssl.waitForFinished(30000) && openssl.exitCode() == 0;
        // A second free port, for the TLS listener.
        QTcpServer tlsProbe;
        tlsProbe.listen(QHostAddress::LocalHost, 0);
        tlsPort = tlsProbe.serverPort();
        tlsProbe.close();
        // Placeholders: %1 plain port, %2 password file, %3 the effective user's name ("nobody" if
        // lookup fails), %4 TLS port, %5 and %6 certificate and key; certfile and keyfile follow
        // the second listener, so only it speaks TLS, and persistence false means a restarted
        // broker keeps no retained messages.
        config.write(QStringLiteral("user %3\n"
                                    "allow_anonymous false\n"
                                    "password_file %2\n"
                                    "persistence false\n"
                                    "listener %1 127.0.0.1\n"
                                    "listener %4 127.0.0.1\n"
                                    "certfile %5\n"
                                    "keyfile %6\n")
                         .arg(port)
                         .arg(passwords, QString::fromLocal8Bit(self ? self->pw_name : "nobody"))
                         .arg(tlsPort)
                         .arg(dir.filePath("cert.pem"), dir.filePath("key.pem"))
                         .toUtf8());
        // Closed before start so the whole config is written out before mosquitto reads it.
        config.close();
        ok = ok && start();
        // The merged output of both processes explains why setup failed.
        if (!ok)
            qWarning().noquote() << "the broker did not start:" << passwordTool.readAll()
                                 << process.readAll();
    }
    // Stopping in the destructor ends the broker with the test case, since Broker owns the
    // process.
    ~Broker() { stop(); }

    // Also used by brokerRestartReconnects; process start alone is not enough, so it polls TCP
    // connects to the plain port (200 ms each) for up to 5 s, returning false if the broker never
    // answers.
    bool start()
    {
        // Merged so one readAll returns both stdout and stderr.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start("/usr/sbin/mosquitto", {"-c", dir.filePath("mosquitto.conf")});
        if (!process.waitForStarted(5000))
            return false;
        return QTest::qWaitFor(
            [this] {
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, port);
                return socket.waitForConnected(200);
            },
            5000);
    }
    // Returns at once when the broker is not running, so the destructor after a test's own stop
    // does nothing; otherwise terminates and waits up to 5 s.
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        process.waitForFinished(5000);
    }

    // Holds the password file, config, certificate, key and the bridge's credentials file; all are
    // removed when the Broker is destroyed.
    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;
    quint16 tlsPort = 0;
    // Read by initTestCase, which stops the run when setup failed.
    bool ok = false;
};

// Home Assistant's side: the last payload of every topic, and every message in order.
class HomeAssistant
{
public:
    // Logs in on the plain port with the same user as the bridge; subscriptions are made in the
    // connected handler, so they are renewed after every reconnect, such as after the broker
    // restart.
    explicit HomeAssistant(quint16 port)
        : client(QStringLiteral("home-assistant"))
    {
        client.setBroker("127.0.0.1", port, false);
        client.setCredentials(User, Password);
        client.setBackoff(100, 200);
        QObject::connect(&client, &MosquittoClient::connected, [this] {
            client.subscribe("homeassistant/#");
            // Covers the bridge's state and availability topics and also ror-adad/test/mark, which
            // tests publish as an ordering marker.
            client.subscribe("ror-adad/#");
        });
        QObject::connect(&client, &MosquittoClient::messageReceived,
                         [this](const QString &topic, const QByteArray &payload, bool) {
                             last.insert(topic, payload);
                             all.append({topic, payload});
                         });
        client.start();
    }
    // Counts every message received on exactly this topic, retained deliveries included, so tests
    // compare counts before and after an action.
    int count(const QString &topic) const
    {
        int n = 0;
        for (const auto &[t, payload] : all)
            n += t == topic;
        return n;
    }
    // True once the latest payload equals the wanted one; contains() keeps a never-seen topic from
    // matching an empty payload, which staleEntityRemoved waits for.
    bool waitFor(const QString &topic, const QByteArray &payload, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return last.contains(topic) && last.value(topic) == payload; },
                               timeoutMs);
    }
    // A missing topic, invalid JSON or a non-object payload all give an empty object, which
    // discovery polls on.
    QJsonObject config(const QString &topic) const
    {
        return QJsonDocument::fromJson(last.value(topic)).object();
    }

    MosquittoClient client;
    QHash<QString, QByteArray> last;
    // In arrival order, for counting how many times a topic was published.
    QList<std::pair<QString, QByteArray>> all;
};

} // namespace

// QtTest runs these slots in declaration order on one broker, device and bridge, so later tests
// see what earlier ones changed; init and cleanup bring back the conditions each test expects.
class TestServerMqtt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void discovery_data();
    void discovery();
    void availabilityOnline();
    void staleEntityRemoved();
    void commandReachesDevice_data();
    void commandReachesDevice();
    void presetCommandSwitches();
    void badPayloadChangesNothing_data();
    void badPayloadChangesNothing();
    void retainedCommandIsNotReplayed();
    void serverClientChangeIsPublished();
    void labelRenamesEntities();
    void levelsAtMostOncePerSecond();
    void homeAssistantOnlineRepublishes();
    void brokerRestartReconnects();
    void unplugGivesOffline();
    void tlsBroker();
    void credentialsNeverLogged();
    void credentialsFileErrors_data();
    void credentialsFileErrors();

private:
    // For objectId out3_volume this gives ror-adad/<m_key>/out3_volume/state; commandTopic differs
    // only in the /set ending.
    QString stateTopic(const QString &objectId) const
    {
        return QStringLiteral("ror-adad/%1/%2/state").arg(m_key, objectId);
    }
    QString commandTopic(const QString &objectId) const
    {
        return QStringLiteral("ror-adad/%1/%2/set").arg(m_key, objectId);
    }
    // Writes to one parameter path since the request log was last cleared.
    int writesOf(const QString &path) const;
    // Writes to any parameter since the request log was last cleared, used to prove a refused
    // command sent nothing.
    int writes() const;

    std::unique_ptr<TestSettings> m_settings;
    std::unique_ptr<Broker> m_broker;
    // Shared with VirtualHidBackend through attach, so the rig's device talks to it.
    std::shared_ptr<VirtualProcessor> m_processor;
    ServerRig m_rig;
    std::unique_ptr<MosquittoClient> m_client;
    std::unique_ptr<MqttBridge> m_bridge;
    std::unique_ptr<HomeAssistant> m_ha;
    // The bridge's clock in milliseconds; it stands still unless a test adds to it.
    qint64 m_now = 0;
    // The device's key, part of every bridge topic and unique_id.
    QString m_key;
    // Path of the credentials file the bridge's client loads.
    QString m_credentials;
};

void TestServerMqtt::initTestCase()
{
    // Installed first so every log line of setup is kept, which credentialsNeverLogged scans.
    previousHandler = qInstallMessageHandler(keepLogLine);
    m_settings = std::make_unique<TestSettings>();
    m_broker = std::make_unique<Broker>();
    QVERIFY(m_broker->ok);
    // 16 outputs, which discovery checks in the device model text; level simulation is turned off.
    m_processor = std::make_shared<VirtualProcessor>(16);
    m_processor->setLevelSimulation(false);
    // Attached before the rig starts so the rig finds the virtual device.
    VirtualHidBackend::attach(m_processor);
    QVERIFY(m_rig.start());
    m_key = MqttBridge::deviceKey(m_rig.device->id());

    // Home Assistant first, with an entity of an earlier run that is no more.
    m_ha = std::make_unique<HomeAssistant>(m_broker->port);
    QVERIFY(QTest::qWaitFor([this] { return m_ha->client.isConnected(); }, 5000));
    // Retained, so the broker hands this config for a nonexistent output 17 to the bridge when it
    // subscribes; staleEntityRemoved checks the bridge clears it.
    m_ha->client.publish(QStringLiteral("homeassistant/number/%1/out17_volume/config").arg(m_key),
                         R"({"name":"Out 17 volume"})", true);

    m_credentials = m_broker->dir.filePath("credentials");
    QFile credentials(m_credentials);
    QVERIFY(credentials.open(QIODevice::WriteOnly));
    // The file holds the user on its first line and the password on its second.
    credentials.write((User + '\n' + Password + '\n').toUtf8());
    credentials.close();
    m_client = std::make_unique<MosquittoClient>(QStringLiteral("ror-adadd-test"));
    m_client->setBroker("127.0.0.1", m_broker->port, false);
    QString error;
    // QVERIFY2 prints the loader's error text if it fails.
    QVERIFY2(m_client->loadCredentials(m_credentials, &error), qPrintable(error));
    m_client->setBackoff(100, 400);
    m_bridge = std::make_unique<MqttBridge>(m_rig.methods.get(), m_client.get());
    // Replaces the bridge's time source with m_now, so levelsAtMostOncePerSecond controls when
    // levels are due.
    m_bridge->setClock([this] { return m_now; });
    m_bridge->setLevels(true);
    // With levels on and the device added before start, the first connection publishes level
    // sensors as well.
    m_bridge->addDevice(m_rig.device.get());
    m_client->start();
    QVERIFY(QTest::qWaitFor([this] { return m_client->isConnected(); }, 5000));
    // Waiting for availability and the first input_source state means the initial publish has
    // happened before any test reads last directly.
    QVERIFY(m_ha->waitFor(QStringLiteral("ror-adad/%1/availability").arg(m_key), "online"));
    QVERIFY(m_ha->waitFor(
        stateTopic("input_source"),
        ValueText::current(m_rig.device->tree().inputSource.get()).toString().toUtf8()));
}

// Torn down in reverse: the bridge before the client it uses, the backend detached before the
// processor is released, the broker after every client, the log handler last.
void TestServerMqtt::cleanupTestCase()
{
    m_bridge.reset();
    m_client.reset();
    m_ha.reset();
    m_rig.stop();
    VirtualHidBackend::detach();
    m_processor.reset();
    m_broker.reset();
    m_settings.reset();
    qInstallMessageHandler(previousHandler);
}

// Up to 10 s, because unplugGivesOffline and brokerRestartReconnects can leave the device
// unverified or the client reconnecting; clearing the log makes each test's write counts start at
// zero.
void TestServerMqtt::init()
{
    QVERIFY(QTest::qWaitFor(
        [this] { return m_rig.device->isVerified() && m_client->isConnected(); }, 10000));
    m_processor->clearRequestLog();
}

void TestServerMqtt::cleanup()
{
    // Lifts the volume cap that badPayloadChangesNothing sets, so later volume commands are not
    // refused.
    m_rig.methods->setMaxVolume(std::nullopt);
}

int TestServerMqtt::writesOf(const QString &path) const
{
    return ::writesOf(*m_processor, m_rig.device->tree(), path);
}

int TestServerMqtt::writes() const
{
    int count = 0;
    for (const VirtualRequest &request : m_processor->requestLog())
        count += request.command == Protocol::CmdWriteParam;
    return count;
}

// expected lists only keys that must match; a config may carry others, and commanded is false for
// read-only level sensors, which must have no command_topic.
void TestServerMqtt::discovery_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("objectId");
    QTest::addColumn<QJsonObject>("expected"); // keys that must be there, with these values
    QTest::addColumn<bool>("commanded");

    // The slider range checked for every volume: −120 to 3 dB in 0.1 steps.
    const QJsonObject slider {{"min", -120},
                              {"max", 3},
                              {"step", 0.1},
                              {"unit_of_measurement", "dB"},
                              {"mode", "slider"}};
    const QJsonObject onOff {{"payload_on", "ON"}, {"payload_off", "OFF"}};
    const QJsonObject sensor {{"unit_of_measurement", "dB"},
                              {"state_class", "measurement"},
                              {"entity_category", "diagnostic"}};
    QJsonObject volume = slider;
    volume.insert("name", "Out 3 volume");
    QTest::newRow("output volume") << "number"
                                   << "out3_volume" << volume << true;
    QJsonObject mute = onOff;
    mute.insert("name", "Out 16 mute");
    QTest::newRow("output mute") << "switch"
                                 << "out16_mute" << mute << true;
    QJsonObject polarity = onOff;
    polarity.insert("name", "Out 1 polarity");
    QTest::newRow("output polarity") << "switch"
                                     << "out1_polarity" << polarity << true;
    QJsonObject master = slider;
    master.insert("name", "Master volume");
    QTest::newRow("master volume") << "number"
                                   << "master_volume" << master << true;
    // Options are "1" to "4" while the processor counts presets from 0: "3" is activePreset 2.
    QTest::newRow("preset") << "select"
                            << "preset"
                            << QJsonObject {{"options", QJsonArray {"1", "2", "3", "4"}}} << true;
    QTest::newRow("input source")
        << "select"
        << "input_source"
        << QJsonObject {{"options", QJsonArray {"Digital", "USB", "Analog", "Extender"}}} << true;
    QJsonObject outLevel = sensor;
    outLevel.insert("name", "Out 2 level");
    QTest::newRow("output level") << "sensor"
                                  << "out2_level" << outLevel << false;
    QJsonObject inLevel = sensor;
    inLevel.insert("name", "Analog Input 1 level");
    QTest::newRow("input level") << "sensor"
                                 << "analog_input_1_level" << inLevel << false;
    QJsonObject digitalLevel = sensor;
    digitalLevel.insert("name", "Digital Input 2 level");
    QTest::newRow("digital input level") << "sensor"
                                         << "digital_input_2_level" << digitalLevel << false;
}

void TestServerMqtt::discovery()
{
    QFETCH(QString, component);
    QFETCH(QString, objectId);
    QFETCH(QJsonObject, expected);
    QFETCH(bool, commanded);

    const QString topic =
        QStringLiteral("homeassistant/%1/%2/%3/config").arg(component, m_key, objectId);
    // Polls until the retained config has arrived and parses to a non-empty object.
    QVERIFY(QTest::qWaitFor([&] { return !m_ha->config(topic).isEmpty(); }, 5000));
    const QJsonObject config = m_ha->config(topic);
    // Only the listed keys are compared; extra keys in the config pass.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(config.value(it.key()), it.value());
    QCOMPARE(config.value("unique_id").toString(), m_key + "_" + objectId);
    QCOMPARE(config.value("state_topic").toString(), stateTopic(objectId));
    QCOMPARE(config.contains("command_topic"), commanded);
    if (commanded)
        QCOMPARE(config.value("command_topic").toString(), commandTopic(objectId));
    // Both the bridge status and the device availability topic, with mode all, so the entity shows
    // available only while both say online.
    QCOMPARE(config.value("availability").toArray(),
             (QJsonArray {
                 QJsonObject {{"topic", "ror-adad/bridge/status"}},
                 QJsonObject {{"topic", QStringLiteral("ror-adad/%1/availability").arg(m_key)}}}));
    QCOMPARE(config.value("availability_mode").toString(), QStringLiteral("all"));
    const QJsonObject device = config.value("device").toObject();
    QCOMPARE(device.value("identifiers").toArray(), QJsonArray {m_key});
    QVERIFY(!device.value("name").toString().isEmpty());
    QVERIFY(device.value("model").toString().contains("16 outputs"));
    // sw_version must equal the text of the device's firmware version parameter and not be empty.
    QCOMPARE(device.value("sw_version").toString(),
             ValueText::toText(ValueText::current(m_rig.device->tree().firmwareVersion.get())));
    QVERIFY(!device.value("sw_version").toString().isEmpty());
    QCOMPARE(config.value("origin").toObject().value("name").toString(),
             QStringLiteral("ror-adadd"));
}

void TestServerMqtt::availabilityOnline()
{
    // Read without waiting; initTestCase already waited for the device's availability.
    QCOMPARE(m_ha->last.value("ror-adad/bridge/status"), QByteArray("online"));
    QCOMPARE(m_ha->last.value(QStringLiteral("ror-adad/%1/availability").arg(m_key)),
             QByteArray("online"));
}

void TestServerMqtt::staleEntityRemoved()
{
    const QString stale = QStringLiteral("homeassistant/number/%1/out17_volume/config").arg(m_key);
    // Passes only once an empty payload has arrived for the out17 config, which removes the
    // retained entity.
    QVERIFY(m_ha->waitFor(stale, QByteArray()));
    // The current ones stay.
    QVERIFY(
        !m_ha->last.value(QStringLiteral("homeassistant/number/%1/out16_volume/config").arg(m_key))
             .isEmpty());
}

// payload is what Home Assistant sends, value the model value expected after it, for example
// "-12.5" giving −12.5 and "ON" giving true.
void TestServerMqtt::commandReachesDevice_data()
{
    QTest::addColumn<QString>("objectId");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QJsonValue>("value");

    QTest::newRow("volume") << "out3_volume"
                            << "Analog Output 3/Volume" << QByteArray("-12.5") << QJsonValue(-12.5);
    QTest::newRow("mute on") << "out5_mute"
                             << "Analog Output 5/Mute" << QByteArray("ON") << QJsonValue(true);
    QTest::newRow("mute off") << "out5_mute"
                              << "Analog Output 5/Mute" << QByteArray("OFF") << QJsonValue(false);
    QTest::newRow("polarity") << "out7_polarity"
                              << "Analog Output 7/Invert" << QByteArray("ON") << QJsonValue(true);
    QTest::newRow("master") << "master_volume"
                            << "Master Volume" << QByteArray("-30") << QJsonValue(-30);
    QTest::newRow("input source") << "input_source"
                                  << "Input Source" << QByteArray("Analog") << QJsonValue("Analog");
}

void TestServerMqtt::commandReachesDevice()
{
    QFETCH(QString, objectId);
    QFETCH(QString, path);
    QFETCH(QByteArray, payload);
    QFETCH(QJsonValue, value);

    QString error;
    // A null node means the path did not resolve; error says why.
    Node *node = ParamPath::resolve(m_rig.device->tree(), path, &error);
    QVERIFY2(node, qPrintable(error));
    // From another value, so that the command is a change.
    m_rig.methods->setValues("test", m_rig.device.get(),
                             {{path,
                               value.isBool()         ? QJsonValue(!value.toBool())
                                   : value.isDouble() ? QJsonValue(value.toDouble() - 1)
                                                      : QJsonValue("Digital")}},
                             [](const QJsonValue &, const JsonRpcError &) {});
    // Once that first write has reached the processor the log is cleared, so the command's write
    // is counted alone.
    QVERIFY(QTest::qWaitFor([&] { return writesOf(path) == 1; }, 5000));
    m_processor->clearRequestLog();

    m_ha->client.publish(commandTopic(objectId), payload, false);
    // Exactly one write for this path, then the model holds value and the bridge echoes the same
    // payload on the state topic.
    QVERIFY(QTest::qWaitFor([&] { return writesOf(path) == 1; }, 5000));
    QCOMPARE(ValueText::current(node), value);
    QVERIFY(m_ha->waitFor(stateTopic(objectId), payload));
}

void TestServerMqtt::presetCommandSwitches()
{
    // Spied before the commands so both switches' read-backs are counted.
    QSignalSpy readBacks(m_rig.device->sequencer(), &DeviceSequencer::readAllFinished);
    m_ha->client.publish(commandTopic("preset"), "3", false);
    // Payload "3" selects activePreset 2 in the processor's zero-based numbering.
    QVERIFY(QTest::qWaitFor([this] { return m_processor->activePreset() == 2; }, 5000));
    QVERIFY(m_ha->waitFor(stateTopic("preset"), "3"));
    m_ha->client.publish(commandTopic("preset"), "1", false);
    // Up to 30 s, since a switch also reads the other preset's values back.
    QVERIFY(QTest::qWaitFor([this] { return m_processor->activePreset() == 0; }, 30000));
    QVERIFY(m_ha->waitFor(stateTopic("preset"), "1"));
    // Each switch reads the other preset's values back.
    QVERIFY(QTest::qWaitFor([&] { return readBacks.count() == 2; }, 30000));
}

void TestServerMqtt::badPayloadChangesNothing_data()
{
    QTest::addColumn<QString>("objectId");
    QTest::addColumn<QByteArray>("payload");
    // Values above 3, the top of the volume range, mean no cap is set; −10 makes "-2" and "0"
    // exceed it.
    QTest::addColumn<double>("cap"); // above 3: none

    QTest::newRow("volume not a number") << "out3_volume" << QByteArray("loud") << 10.0;
    QTest::newRow("volume out of range") << "out3_volume" << QByteArray("-200") << 10.0;
    QTest::newRow("volume empty") << "out3_volume" << QByteArray() << 10.0;
    QTest::newRow("volume above the cap") << "out3_volume" << QByteArray("-2") << -10.0;
    QTest::newRow("master above the cap") << "master_volume" << QByteArray("0") << -10.0;
    QTest::newRow("switch not ON or OFF") << "out3_mute" << QByteArray("on please") << 10.0;
    QTest::newRow("unknown source") << "input_source" << QByteArray("Tape") << 10.0;
    QTest::newRow("preset 5") << "preset" << QByteArray("5") << 10.0;
    // Level sensors have no command topic, yet a message there must still be refused and logged.
    QTest::newRow("a level") << "out3_level" << QByteArray("0") << 10.0;
}

void TestServerMqtt::badPayloadChangesNothing()
{
    QFETCH(QString, objectId);
    QFETCH(QByteArray, payload);
    QFETCH(double, cap);

    // Cleared again by cleanup after this row.
    if (cap <= 3)
        m_rig.methods->setMaxVolume(cap);
    // Snapshots so only this row's log lines and any preset change are looked at.
    const int linesBefore = logLines().size();
    const int activePreset = m_processor->activePreset();
    m_ha->client.publish(commandTopic(objectId), payload, false);
    // The refusal is logged, naming the topic.
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (int i = linesBefore; i < logLines().size(); ++i) {
                if (logLines().at(i).contains(commandTopic(objectId)))
                    return true;
            }
            return false;
        },
        5000));
    // A good command after it is carried out; the bad one before it sent nothing.
    m_ha->client.publish(commandTopic("out9_mute"), "ON", false);
    QVERIFY(QTest::qWaitFor([this] { return writesOf("Analog Output 9/Mute") == 1; }, 5000));
    // The good command was published after the bad one on the same connection; a count of one
    // means the bad payload wrote nothing.
    QCOMPARE(writes(), 1);
    QCOMPARE(m_processor->activePreset(), activePreset);
    // Turns mute 9 back off so each row starts from the same state and its ON is a change.
    m_ha->client.publish(commandTopic("out9_mute"), "OFF", false);
    QVERIFY(QTest::qWaitFor([this] { return writesOf("Analog Output 9/Mute") == 2; }, 5000));
}

void TestServerMqtt::retainedCommandIsNotReplayed()
{
    const QString topic = commandTopic("out11_mute");
    const QString path = QStringLiteral("Analog Output 11/Mute");
    QString error;
    const Node *node = ParamPath::resolve(m_rig.device->tree(), path, &error);
    QVERIFY2(node, qPrintable(error));
    const bool before = ValueText::current(node).toBool();
    // The opposite of the current state, so the first delivery is a change that writes.
    const QByteArray payload = before ? "OFF" : "ON";
    // Sent now, it is a command like any other.
    m_ha->client.publish(topic, payload, true);
    QVERIFY(QTest::qWaitFor([&] { return writesOf(path) == 1; }, 5000));
    // Kept by the broker, it comes again with every subscription: not a command then.
    const int linesBefore = logLines().size();
    // A fresh subscription makes the broker deliver the retained message again, flagged as
    // retained; the bridge must log that it ignored it.
    m_client->subscribe(topic);
    QVERIFY(QTest::qWaitFor(
        [&] { return !logLines().mid(linesBefore).filter("ignored a retained command").isEmpty(); },
        5000));
    // Used as an ordering marker: once its write is seen, the replayed command has been handled,
    // and the path still has only its first write.
    m_ha->client.publish(commandTopic("out9_mute"), "ON", false);
    QVERIFY(QTest::qWaitFor([this] { return writesOf("Analog Output 9/Mute") == 1; }, 5000));
    QCOMPARE(writesOf(path), 1);
    // An empty retained payload removes the retained command from the broker so later
    // subscriptions do not receive it.
    m_ha->client.publish(topic, QByteArray(), true);
    m_ha->client.publish(commandTopic("out9_mute"), "OFF", false);
    QVERIFY(QTest::qWaitFor([this] { return writesOf("Analog Output 9/Mute") == 2; }, 5000));
}

void TestServerMqtt::serverClientChangeIsPublished()
{
    QWebSocket socket;
    QSignalSpy connected(&socket, &QWebSocket::connected);
    // A JSON-RPC client on the rig's WebSocket, as another server client would connect.
    socket.open(m_rig.url());
    QVERIFY(connected.wait(5000));
    QSignalSpy answered(&socket, &QWebSocket::textMessageReceived);
    socket.sendTextMessage(
        R"({"jsonrpc":"2.0","id":1,"method":"set","params":{"values":{"Analog Output 4/Volume":-33.5}}})");
    QVERIFY(m_ha->waitFor(stateTopic("out4_volume"), "-33.5"));
    // The state follows the model, which takes a client's set as it arrives;
    // the set is answered once its write is acknowledged, and it went out once.
    QTRY_VERIFY_WITH_TIMEOUT(!answered.isEmpty(), 5000);
    // The first answer must report the write as written.
    QVERIFY(answered.first().first().toString().contains(QLatin1String("\"written\"")));
    QCOMPARE(writesOf("Analog Output 4/Volume"), 1);
}

void TestServerMqtt::labelRenamesEntities()
{
    const QString topic = QStringLiteral("homeassistant/switch/%1/out6_mute/config").arg(m_key);
    // Output index 5 is output 6, whose mute entity is out6_mute.
    LabelNode *label = m_rig.device->tree().outputs().at(5)->label;
    label->setLabel("Sub left");
    // The label goes between the output number and the function name; an empty label restores the
    // plain name.
    QVERIFY(QTest::qWaitFor(
        [&] { return m_ha->config(topic).value("name") == QJsonValue("Out 6 Sub left mute"); },
        5000));
    label->setLabel(QString());
    QVERIFY(QTest::qWaitFor(
        [&] { return m_ha->config(topic).value("name") == QJsonValue("Out 6 mute"); }, 5000));
}

void TestServerMqtt::levelsAtMostOncePerSecond()
{
    // Each emission is one pass of the device's level reading, used to prove passes without
    // publishes.
    QSignalSpy passes(m_rig.device.get(), &ServerDevice::levelsRead);
    const QString output = stateTopic("out1_level");
    const QString input = stateTopic("analog_input_1_level");
    int marks = 0;
    // Whatever was published before the mark has arrived after it: one broker, one connection.
    const auto settle = [&] {
        // Marks are numbered so each wait needs a new payload, not an earlier mark still held in
        // last.
        const QByteArray mark = QByteArray::number(++marks);
        m_ha->client.publish("ror-adad/test/mark", mark, false);
        return m_ha->waitFor("ror-adad/test/mark", mark);
    };
    QVERIFY(settle());
    const int before = m_ha->count(output);
    const int inputBefore = m_ha->count(input);
    // With m_now at T+1000, one publish of each level is due.
    m_now += 1000;
    QVERIFY(QTest::qWaitFor([&] { return m_ha->count(output) == before + 1; }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return m_ha->count(input) == inputBefore + 1; }, 5000));
    bool ok = false;
    // A level state must parse as a number.
    m_ha->last.value(output).toDouble(&ok);
    QVERIFY(ok);
    // The clock stands: passes publish nothing.
    const int passesSoFar = passes.count();
    QVERIFY(QTest::qWaitFor([&] { return passes.count() >= passesSoFar + 3; }, 5000));
    QVERIFY(settle());
    QCOMPARE(m_ha->count(output), before + 1);
    // 999 ms later still nothing; a second later, one more.
    m_now += 999;
    QVERIFY(QTest::qWaitFor([&] { return passes.count() >= passesSoFar + 5; }, 5000));
    QVERIFY(settle());
    QCOMPARE(m_ha->count(output), before + 1);
    m_now += 1;
    QVERIFY(QTest::qWaitFor([&] { return m_ha->count(output) == before + 2; }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return m_ha->count(input) == inputBefore + 2; }, 5000));
}

void TestServerMqtt::homeAssistantOnlineRepublishes()
{
    const QString topic = QStringLiteral("homeassistant/number/%1/out1_volume/config").arg(m_key);
    const int configs = m_ha->count(topic);
    const int states = m_ha->count(stateTopic("out1_volume"));
    // Home Assistant announcing itself online makes the bridge publish every config and state once
    // more.
    m_ha->client.publish("homeassistant/status", "online", false);
    QVERIFY(QTest::qWaitFor([&] { return m_ha->count(topic) == configs + 1; }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return m_ha->count(stateTopic("out1_volume")) == states + 1; },
                            5000));
    // Anything else on the status topic is no reason.
    m_ha->client.publish("homeassistant/status", "offline", false);
    // Published after "offline" and waited for before the config count is compared.
    m_ha->client.publish("ror-adad/test/mark", "republish", false);
    QVERIFY(m_ha->waitFor("ror-adad/test/mark", "republish"));
    QCOMPARE(m_ha->count(topic), configs + 1);
}

void TestServerMqtt::brokerRestartReconnects()
{
    const int linesBefore = logLines().size();
    // Spies made before the stop, so exactly one disconnect and one reconnect are counted.
    QSignalSpy lost(m_client.get(), &MosquittoClient::disconnected);
    QSignalSpy back(m_client.get(), &MosquittoClient::connected);
    m_broker->stop();
    QVERIFY(QTest::qWaitFor([&] { return lost.count() == 1; }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return !m_ha->client.isConnected(); }, 5000));
    // Cleared only after Home Assistant has lost the broker too; the broker kept nothing, so
    // everything seen next comes from a new publish.
    m_ha->last.clear();
    QVERIFY(m_broker->start());
    // Up to 10 s for the client's reconnect backoff.
    QVERIFY(QTest::qWaitFor([&] { return back.count() == 1; }, 10000));
    // The broker kept nothing: what Home Assistant sees now was published again.
    QVERIFY(m_ha->waitFor(QStringLiteral("ror-adad/%1/availability").arg(m_key), "online"));
    QVERIFY(m_ha->waitFor("ror-adad/bridge/status", "online"));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return m_ha->config(
                           QStringLiteral("homeassistant/number/%1/out3_volume/config").arg(m_key))
                       .value("unique_id")
                == QJsonValue(m_key + "_out3_volume");
        },
        5000));
    // Checked without waiting, once a config has already arrived from the republish.
    QVERIFY(m_ha->last.contains(stateTopic("master_volume")));
    const QStringList said = logLines().mid(linesBefore);
    // Both the loss and the reconnect must be logged.
    QVERIFY(!said.filter("lost the broker").isEmpty());
    QVERIFY(!said.filter("connected again").isEmpty());
}

void TestServerMqtt::unplugGivesOffline()
{
    const QString availability = QStringLiteral("ror-adad/%1/availability").arg(m_key);
    // Unplugged and silent, the processor stops answering requests.
    m_processor->unplug();
    m_processor->setSilent(true);
    // The unplug is found at the next exchange.
    m_ha->client.publish(commandTopic("out2_mute"), "ON", false);
    QVERIFY(m_ha->waitFor(availability, "offline", 10000));
    m_processor->setSilent(false);
    // Each probe waits for a tick of the device's clock.
    QVERIFY(QTest::qWaitFor(
        [this] {
            // Stepped on every poll, since each probe for the device waits for a tick of the rig's
            // clock.
            m_rig.clock->step();
            return m_rig.device->isVerified();
        },
        20000));
    // Online again once the device is verified anew.
    QVERIFY(m_ha->waitFor(availability, "online", 10000));
}

void TestServerMqtt::tlsBroker()
{
    {
        // A certificate the system does not trust: no connection.
        const int linesBefore = logLines().size();
        // Scoped so this client is destroyed before the trusted one starts; the long backoff keeps
        // its retries rare.
        MosquittoClient untrusting(QStringLiteral("untrusting"));
        untrusting.setBroker("127.0.0.1", m_broker->tlsPort, true);
        untrusting.setCredentials(User, Password);
        untrusting.setBackoff(5000, 5000);
        untrusting.start();
        // A log line naming TLS shows the handshake failed.
        QVERIFY(QTest::qWaitFor(
            [&] { return !logLines().mid(linesBefore).filter("TLS").isEmpty(); }, 5000));
        QVERIFY(!untrusting.isConnected());
    }
    // The system's certificates as OpenSSL finds them: here the broker's own.
    const QByteArray before = qgetenv("SSL_CERT_FILE");
    // OpenSSL reads trusted certificates from this variable, so the broker's self-signed one
    // becomes trusted for this client.
    qputenv("SSL_CERT_FILE", m_broker->dir.filePath("cert.pem").toLocal8Bit());
    MosquittoClient client(QStringLiteral("tls-client"));
    client.setBroker("127.0.0.1", m_broker->tlsPort, true);
    client.setCredentials(User, Password);
    client.setBackoff(100, 200);
    client.start();
    // Stored first so the variable is restored before QVERIFY, which could return from the test.
    const bool connected = QTest::qWaitFor([&] { return client.isConnected(); }, 5000);
    qputenv("SSL_CERT_FILE", before);
    QVERIFY(connected);
    QCOMPARE(client.brokerText(), QStringLiteral("mqtts://127.0.0.1:%1").arg(m_broker->tlsPort));
    // Through TLS both ways: a command it sends changes the device.
    client.publish(commandTopic("out12_mute"), "ON", false);
    // Mute 12 is turned on then off, so the device ends where it began.
    QVERIFY(QTest::qWaitFor([this] { return writesOf("Analog Output 12/Mute") == 1; }, 5000));
    client.publish(commandTopic("out12_mute"), "OFF", false);
    QVERIFY(QTest::qWaitFor([this] { return writesOf("Analog Output 12/Mute") == 2; }, 5000));
}

void TestServerMqtt::credentialsNeverLogged()
{
    QVERIFY(!logLines().isEmpty());
    // Checks every line kept since initTestCase started, setup included.
    for (const QString &line : qAsConst(logLines()))
        QVERIFY2(!line.contains(Password), qPrintable(line));
    // A refused login names the broker, not what was sent.
    const int linesBefore = logLines().size();
    MosquittoClient wrong(QStringLiteral("wrong-password"));
    wrong.setBroker("127.0.0.1", m_broker->port, false);
    // The wrong password contains the right one as a prefix, so logging the sent password would
    // also fail the check below.
    wrong.setCredentials(User, Password + "x");
    wrong.setBackoff(5000, 5000);
    wrong.start();
    // The broker's refusal must be logged.
    QVERIFY(QTest::qWaitFor(
        [&] { return !logLines().mid(linesBefore).filter("refused").isEmpty(); }, 5000));
    for (const QString &line : logLines().mid(linesBefore))
        QVERIFY2(!line.contains(Password), qPrintable(line));
    QVERIFY(!wrong.isConnected());
}

void TestServerMqtt::credentialsFileErrors_data()
{
    // An empty content writes no file, so the path does not exist.
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("message");

    QTest::newRow("no file") << QByteArray() << "cannot read";
    // An empty first line, then only the password: the loader must fail on the missing user
    // without quoting the password.
    QTest::newRow("no user") << QByteArray("\n") + Password.toUtf8() << "no user";
}

void TestServerMqtt::credentialsFileErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    // A fresh folder, so for "no file" nothing is at the path.
    QTemporaryDir dir;
    const QString path = dir.filePath("credentials");
    // The QFile is closed when it leaves this block, before loadCredentials reads the path.
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    MosquittoClient client(QStringLiteral("credentials"));
    QString error;
    QVERIFY(!client.loadCredentials(path, &error));
    // The error must name the problem and the path and never include the password.
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(error.contains(path));
    QVERIFY(!error.contains(Password));
}

// Runs the test object under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestServerMqtt)
#include "tst_servermqtt.moc"

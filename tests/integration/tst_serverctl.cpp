/*
 * Runs the command-line tool's command class through runCtl against an in-process server rig
 * backed by a virtual processor, and checks its output, exit code and the processor's request log.
 * The rig starts once in initTestCase. Before each test, init waits for the device sequencer to go
 * idle and then clears the request log and the HID counters. After each test, cleanup drops any
 * volume cap, token or injected fault and fails on protocol violations. Because the server's model
 * lives across tests, each test puts back what it changes, through applyAs or another set.
 * m_scratch is a separate model used only to decode the processor's raw bytes into preset-form
 * values.
 */
#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "emulator/virtualstatus.h"
#include "params/filters/filterexporttext.h"
#include "params/filters/peqsnode.h"
#include "params/node.h"
#include "params/parampath.h"
#include "params/paramtree.h"
#include "params/presetfile.h"
#include "params/valuetext.h"
#include "protocol/protocol.h"
#include "protocol/wirevalue.h"
#include "server/bearertoken.h"
#include "support/ctlrun.h"
#include "support/serverrig.h"
#include "support/testsettings.h"
#include "tools/adadctl/ctlmodel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// The path most tests read or write; it is resolved against both the server's tree and m_scratch's
// tree.
const QString Volume3 = QStringLiteral("Analog Output 3/Volume");
// The backend path at which defaultServerOrDirect attaches a second processor that the server does
// not hold.
const QByteArray SecondPath = QByteArrayLiteral("virtual/second-processor");

} // namespace

// ror-adadctl against a real server in this process: the server's RpcServer,
// methods and device on the virtual processor, on a free loopback port, and
// the command class as the program runs it. What the processor received is
// read from its request log and memory.
class TestServerCtl : public QObject
{
    Q_OBJECT

private slots:
    // One read-all for the whole class; the tests put back what they change.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void getReadsTheServersModel_data();
    void getReadsTheServersModel();
    void writesReachTheProcessor_data();
    void writesReachTheProcessor();
    void refusedBeforeAnythingIsSent_data();
    void refusedBeforeAnythingIsSent();
    void presetSwitches();
    void dumpIsTheServersDocument();
    void loadWritesTheDocument();
    void versions();
    void listHasTheServersCount();
    void eqImportAndExport();
    void levels();
    void tokenFromAFile_data();
    void tokenFromAFile();
    void namedServerThatIsNotThere();
    void refusedWriteIsNamed();
    void serverThatHangsUp();
    void defaultServerOrDirect_data();
    void defaultServerOrDirect();

private:
    // Prefixes --server and the rig's URL to the arguments. levels passes 2 watch passes and
    // expects two blocks of output.
    CtlOutcome ctl(const QStringList &arguments, int watchPasses = 0) const;
    Node *serverNode(const QString &path) const;
    // Counts the processor's logged writes to the path's address in the server's tree.
    int writesOf(const QString &path) const;
    // Counts logged requests whose command byte equals the one given, of any address.
    int requestsOf(quint8 command) const;
    // What the processor holds for the path, in the preset form.
    QJsonValue processorValue(const QString &path) const;

    // Held by pointer so cleanupTestCase can release it explicitly, after the processor.
    std::unique_ptr<TestSettings> m_settings;
    std::shared_ptr<VirtualProcessor> m_processor;
    ServerRig m_rig;
    std::unique_ptr<CtlModel> m_scratch; // decodes the processor's bytes
    // Holds the files the tests write: load.json, eq.txt and the token file. It is removed with
    // the test object.
    QTemporaryDir m_dir;
};

void TestServerCtl::initTestCase()
{
    m_settings = std::make_unique<TestSettings>();
    m_processor = std::make_shared<VirtualProcessor>(16);
    m_processor->setLevelSimulation(false);
    m_processor->setFirmwareVersion("3.1.4");
    m_processor->setPluginVersion("1.2.0");
    m_processor->setDacModel("SABRE");
    VirtualHidBackend::attach(m_processor);
    QVERIFY(m_rig.start());
    // A model of its own, so decoding processor bytes never changes the server's model.
    m_scratch = std::make_unique<CtlModel>(16);
    QVERIFY(m_dir.isValid());
}

void TestServerCtl::cleanupTestCase()
{
    m_rig.stop();
    VirtualHidBackend::detach();
    m_processor.reset();
    m_settings.reset();
}

void TestServerCtl::init()
{
    QVERIFY(m_rig.device->isVerified());
    // A refusal is answered before the server reads the value back: that read
    // belongs to the test before, not to this one's log.
    QTRY_VERIFY_WITH_TIMEOUT(m_rig.device->session()->sequencer()->isIdle(), 10000);
    // Cleared only after the sequencer is idle; otherwise a read-back still in flight from an
    // earlier test would be counted here.
    m_processor->clearRequestLog();
    VirtualHidBackend::resetCounters();
}

void TestServerCtl::cleanup()
{
    // Runs even after a failed check, so a cap or a token set by one row never leaks into the
    // next.
    m_rig.methods->setMaxVolume(std::nullopt);
    m_rig.server->setToken(BearerToken());
    m_processor->clearFaults();
    // Every test fails if the processor saw a request that breaks the protocol; the message lists
    // them one per line.
    QVERIFY2(m_processor->protocolViolations().isEmpty(),
             qPrintable(m_processor->protocolViolations().join('\n')));
}

CtlOutcome TestServerCtl::ctl(const QStringList &arguments, int watchPasses) const
{
    // ctl({"get", Volume3}) runs "--server <rig url> get Analog Output 3/Volume".
    return runCtl(QStringList {"--server", m_rig.url().toString()} + arguments, watchPasses);
}

Node *TestServerCtl::serverNode(const QString &path) const
{
    QString error;
    Node *node = ParamPath::resolve(m_rig.device->tree(), path, &error);
    // Returns null and logs resolve's error when the path is unknown.
    if (!node)
        qWarning("%s", qPrintable(error));
    return node;
}

int TestServerCtl::writesOf(const QString &path) const
{
    // The leading :: reaches the free helper of the same name instead of calling this member
    // again.
    return ::writesOf(*m_processor, m_rig.device->tree(), path);
}

int TestServerCtl::requestsOf(quint8 command) const
{
    int count = 0;
    for (const VirtualRequest &request : m_processor->requestLog())
        count += request.command == command ? 1 : 0;
    return count;
}

QJsonValue TestServerCtl::processorValue(const QString &path) const
{
    QString error;
    // Resolves in m_scratch's tree and loads the processor's bytes there. An unknown path or
    // rejected bytes give Undefined, which compares unequal to any expected value.
    Node *node = ParamPath::resolve(m_scratch->tree(), path, &error);
    if (!node || !node->setFromBytes(m_processor->value(node->addressPath())))
        return QJsonValue::Undefined;
    return ValueText::current(node);
}

void TestServerCtl::getReadsTheServersModel_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one") << QStringList {"get", Volume3} << "-17.5\n";
    // Lines come back in argument order. "3.1.4" is the firmware version set in initTestCase.
    QTest::newRow("three, in the order asked")
        << QStringList {"get", "Analog Output 4/Mute", Volume3, "Firmware Version"}
        << "true\n-17.5\n3.1.4\n";
    QTest::newRow("--json, keys as given")
        << QStringList {"--json", "get", Volume3, "Analog Output 4/Mute"}
        << "{\"Analog Output 3/Volume\":-17.5,\"Analog Output 4/Mute\":true}\n";
}

void TestServerCtl::getReadsTheServersModel()
{
    QFETCH(QStringList, arguments);

    // Values only the server's model holds: the processor has others, and a
    // model of the command's own would have its defaults.
    Node *volume = serverNode(Volume3);
    Node *mute = serverNode("Analog Output 4/Mute");
    const QJsonValue volumeBefore = ValueText::current(volume);
    const QJsonValue muteBefore = ValueText::current(mute);
    // Both values differ from the processor's, so the output proves the command read the server's
    // model and not the device.
    m_rig.device->applyAs("test", [&] {
        ValueText::apply(volume, -17.5);
        ValueText::apply(mute, true);
    });
    // The command runs between the two applyAs calls so the model is restored before any check can
    // return early.
    const CtlOutcome outcome = ctl(arguments);
    m_rig.device->applyAs("test", [&] {
        ValueText::apply(volume, volumeBefore);
        ValueText::apply(mute, muteBefore);
    });

    QVERIFY2(outcome.code == CtlCommand::Done, qPrintable(outcome.err));
    QTEST(outcome.out, "expected");
    // 16 is the count the processor was created with.
    QCOMPARE(outcome.outputs, 16);
    // Neither the command nor the server asked the device anything.
    QCOMPARE(VirtualHidBackend::counters().opened, 0);
    // The in-process server may still be reading back an earlier test's
    // refusal; what matters is that this command wrote nothing.
    QCOMPARE(writesOf(Volume3), 0);
}

void TestServerCtl::writesReachTheProcessor_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QJsonObject>("written"); // path: the value the processor holds after

    QTest::newRow("set two") << QStringList {"set", Volume3, "-12.5", "Analog Output 4/Mute",
                                             "true"}
                             << QJsonObject {{Volume3, -12.5}, {"Analog Output 4/Mute", true}};
    // The item is given as "parametric" and the processor then holds "Parametric", so item text is
    // matched in a way that tolerates this case difference.
    QTest::newRow("set an item by its text") << QStringList {"set", "Subwoofer Mode", "parametric"}
                                             << QJsonObject {{"Subwoofer Mode", "Parametric"}};
    // "mute 5" becomes a write of true to Analog Output 5/Mute.
    QTest::newRow("mute") << QStringList {"mute", "5"}
                          << QJsonObject {{"Analog Output 5/Mute", true}};
    QTest::newRow("unmute 16") << QStringList {"unmute", "16"}
                               << QJsonObject {{"Analog Output 16/Mute", false}};
}

void TestServerCtl::writesReachTheProcessor()
{
    QFETCH(QStringList, arguments);
    QFETCH(QJsonObject, written);

    QHash<QString, QJsonValue> before;
    // Captured from the server's model before the command, for the restore at the end.
    for (auto it = written.begin(); it != written.end(); ++it)
        before.insert(it.key(), ValueText::current(serverNode(it.key())));
    const CtlOutcome outcome = ctl(arguments);
    QVERIFY2(outcome.code == CtlCommand::Done, qPrintable(outcome.err));
    QCOMPARE(outcome.out, QString());
    for (auto it = written.begin(); it != written.end(); ++it) {
        QCOMPARE(writesOf(it.key()), 1);
        QCOMPARE(processorValue(it.key()), it.value());
        QCOMPARE(ValueText::current(serverNode(it.key())), it.value());
    }
    // Only the writes: no probe, no read-all.
    QCOMPARE(requestsOf(Protocol::CmdReadParam), 0);
    // Exactly one request per written path: "set two" expects 2.
    QCOMPARE(m_processor->requestLog().size(), written.size());
    QCOMPARE(VirtualHidBackend::counters().opened, 0);

    // Back as it was, for the tests after.
    QJsonObject restore;
    // Copied into a QJsonObject, so setBack lists the paths in that object's key order.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        restore.insert(it.key(), it.value());
    QStringList setBack {"set"};
    for (auto it = restore.begin(); it != restore.end(); ++it)
        setBack << it.key() << ValueText::toText(it.value());
    // The restore is itself a write through the tool; the next test's init clears it from the log.
    QCOMPARE(ctl(setBack).code, int(CtlCommand::Done));
}

void TestServerCtl::refusedBeforeAnythingIsSent_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A double column cannot hold "no value", so NaN stands for it and is checked with std::isnan.
    QTest::addColumn<double>("maxVolume"); // NaN: no cap
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("named");

    const double none = std::nan("");
    // Each refused row also carries a valid write, so an empty log proves that nothing, not even
    // the valid part, was sent. Output 17 is past the processor's 16.
    QTest::newRow("path beyond the processor")
        << QStringList {"set", Volume3, "-20", "Analog Output 17/Volume", "-3"} << none
        << int(CtlCommand::UsageError) << "Analog Output 17";
    QTest::newRow("bad value") << QStringList {"set", Volume3, "-20", "Analog Output 4/Mute",
                                               "maybe"}
                               << none << int(CtlCommand::UsageError) << "maybe";
    // The cap is -10 dB and -5 is above it; the mute before it must not be written either.
    QTest::newRow("above the server's cap")
        << QStringList {"set", "Analog Output 4/Mute", "true", Volume3, "-5"} << -10.0
        << int(CtlCommand::UsageError) << "above the volume limit of -10 dB";
    QTest::newRow("master above the cap") << QStringList {"set", "Master Volume", "0"} << -10.0
                                          << int(CtlCommand::UsageError) << "Master Volume";
    // A value equal to the cap is accepted, so the cap is inclusive.
    QTest::newRow("at the cap is written")
        << QStringList {"set", Volume3, "-10"} << -10.0 << int(CtlCommand::Done) << QString();
}

void TestServerCtl::refusedBeforeAnythingIsSent()
{
    QFETCH(QStringList, arguments);
    QFETCH(double, maxVolume);
    QFETCH(int, code);
    QFETCH(QString, named);

    if (!std::isnan(maxVolume))
        m_rig.methods->setMaxVolume(maxVolume);
    const QJsonValue before = ValueText::current(serverNode(Volume3));
    const CtlOutcome outcome = ctl(arguments);
    QCOMPARE(outcome.code, code);
    if (code == CtlCommand::Done) {
        QCOMPARE(writesOf(Volume3), 1);
        QCOMPARE(processorValue(Volume3), QJsonValue(-10));
        // The cap is dropped before restoring, since the earlier value may lie above -10.
        m_rig.methods->setMaxVolume(std::nullopt);
        QCOMPARE(ctl({"set", Volume3, ValueText::toText(before)}).code, int(CtlCommand::Done));
        return;
    }
    QVERIFY2(outcome.err.contains(named), qPrintable(outcome.err));
    QVERIFY(m_processor->requestLog().isEmpty());
    // A refusal leaves the server's model untouched as well as the processor.
    QCOMPARE(ValueText::current(serverNode(Volume3)), before);
}

void TestServerCtl::presetSwitches()
{
    const CtlOutcome outcome = ctl({"preset", "3"});
    QVERIFY2(outcome.code == CtlCommand::Done, qPrintable(outcome.err));
    // Preset "3" selects index 2 on the processor, and "1" selects 0 below, so the tool's
    // numbering starts at 1 and the processor's at 0.
    QCOMPARE(m_processor->activePreset(), 2);
    QCOMPARE(writesOf("Preset"), 1);
    // The server reads the other preset's values: get shows them at once.
    QCOMPARE(ctl({"get", "Preset"}).out, QString("3\n"));
    QCOMPARE(ctl({"preset", "1"}).code, int(CtlCommand::Done));
    QCOMPARE(m_processor->activePreset(), 0);
}

void TestServerCtl::dumpIsTheServersDocument()
{
    Node *volume = serverNode(Volume3);
    const QJsonValue before = ValueText::current(volume);
    m_rig.device->applyAs("test", [&] { ValueText::apply(volume, -31); });
    // The expected text is taken while -31 is applied, and the model is restored before any check.
    const QString expected = QString::fromUtf8(presetFileText(m_rig.device->tree()));
    const CtlOutcome outcome = ctl({"dump", "-"});
    m_rig.device->applyAs("test", [&] { ValueText::apply(volume, before); });

    QVERIFY2(outcome.code == CtlCommand::Done, qPrintable(outcome.err));
    QCOMPARE(outcome.out, expected);
    QVERIFY(outcome.out.contains("-31"));
    // The dump comes from the server's model, so the processor receives nothing.
    QVERIFY(m_processor->requestLog().isEmpty());
}

void TestServerCtl::loadWritesTheDocument()
{
    const QJsonValue before = ValueText::current(serverNode(Volume3));
    // The file is the server's own preset document with only output 3's volume changed to -21.5.
    QJsonObject document = QJsonDocument::fromJson(presetFileText(m_rig.device->tree())).object();
    QJsonObject output3 = document.value("Analog Output 3").toObject();
    output3.insert("Volume", -21.5);
    document.insert("Analog Output 3", output3);
    const QString file = m_dir.filePath("load.json");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(document).toJson());
    out.close();

    const CtlOutcome outcome = ctl({"load", file});
    QVERIFY2(outcome.code == CtlCommand::Done, qPrintable(outcome.err));
    QCOMPARE(processorValue(Volume3), QJsonValue(-21.5));
    QCOMPARE(ValueText::current(serverNode(Volume3)), QJsonValue(-21.5));
    // Every stored parameter is written, and nothing read.
    QCOMPARE(requestsOf(Protocol::CmdWriteParam), m_rig.device->tree().storedParams.size());
    QCOMPARE(requestsOf(Protocol::CmdReadParam), 0);
    QCOMPARE(ctl({"set", Volume3, ValueText::toText(before)}).code, int(CtlCommand::Done));
}

void TestServerCtl::versions()
{
    const CtlOutcome outcome = ctl({"versions"});
    QVERIFY2(outcome.code == CtlCommand::Done, qPrintable(outcome.err));
    // Plain output is one tab-separated name and value per line; --json gives one object of the
    // same pairs.
    QCOMPARE(outcome.out,
             QString("Firmware Version\t3.1.4\nPlugin Version\t1.2.0\nDAC Model\tSABRE\n"));
    const CtlOutcome json = ctl({"--json", "versions"});
    QCOMPARE(
        QJsonDocument::fromJson(json.out.toUtf8()).object(),
        QJsonObject(
            {{"Firmware Version", "3.1.4"}, {"Plugin Version", "1.2.0"}, {"DAC Model", "SABRE"}}));
    QVERIFY(m_processor->requestLog().isEmpty());
}

void TestServerCtl::listHasTheServersCount()
{
    const CtlOutcome outcome = ctl({"list"});
    QVERIFY2(outcome.code == CtlCommand::Done, qPrintable(outcome.err));
    QCOMPARE(outcome.outputs, 16);
    // The leading newline makes this match a whole line for output 16, not part of another path.
    QVERIFY(outcome.out.contains("\nAnalog Output 16/Volume\t"));
    QCOMPARE(VirtualHidBackend::counters().opened, 0);
}

void TestServerCtl::eqImportAndExport()
{
    const QString file = m_dir.filePath("eq.txt");
    QFile text(file);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("Filter 1: ON PK Fc 1000 Hz Gain -3 dB Q 2\n");
    text.close();
    const QString peqPath = QStringLiteral("Analog Output 1/PEQ");

    // The file holds one filter line, yet each of EQ1 to EQ5 below is written once.
    const CtlOutcome imported = ctl({"eq-import", file, peqPath, "--apply"});
    QVERIFY2(imported.code == CtlCommand::Done, qPrintable(imported.err));
    for (int band = 1; band <= 5; ++band)
        QCOMPARE(writesOf(peqPath + "/EQ" + QString::number(band)), 1);
    const QJsonObject first = processorValue(peqPath + "/EQ1").toObject();
    // The text's "PK" is stored as type "PEAK" at 1000 Hz and -3 dB.
    QCOMPARE(first.value("Type").toString(), QString("PEAK"));
    QCOMPARE(first.value("Freq").toDouble(), 1000.0);
    QCOMPARE(first.value("Gain").toDouble(), -3.0);

    // The export is made from the server's model, read as a preset document.
    m_processor->clearRequestLog();
    const CtlOutcome exported = ctl({"eq-export", peqPath});
    QVERIFY2(exported.code == CtlCommand::Done, qPrintable(exported.err));
    const auto *peq = dynamic_cast<const PEQSNode *>(serverNode(peqPath));
    QVERIFY(peq);
    QCOMPARE(exported.out, peqExportText(*peq, peqPath, false));
    QVERIFY(exported.out.contains("1000"));
    QVERIFY(m_processor->requestLog().isEmpty());
}

void TestServerCtl::levels()
{
    // The server reads the levels on its clock's ticks; the test steps it
    // while the command waits.
    QTimer stepper;
    // A 5 ms timer steps the rig's clock while runCtl waits, so the server keeps producing level
    // passes.
    connect(&stepper, &QTimer::timeout, m_rig.clock, &SteppedClock::step);
    stepper.start(5);
    const CtlOutcome outcome = ctl({"levels", "--watch"}, 2);
    stepper.stop();
    QVERIFY2(outcome.code == CtlCommand::Done, qPrintable(outcome.err));

    QString pass;
    // One expected pass: for each level parameter, its parent's path, a tab and its text value.
    // The output is two such passes, each followed by a blank line.
    for (const Node *node : m_rig.device->tree().levelParams)
        pass +=
            ParamPath::of(node->parent) + '\t' + ValueText::toText(ValueText::current(node)) + '\n';
    QCOMPARE(outcome.out, pass + '\n' + pass + '\n');
    QVERIFY(requestsOf(Protocol::CmdReadParam) > 0);
    // Watching levels only reads, never writes.
    QCOMPARE(requestsOf(Protocol::CmdWriteParam), 0);
    // Nobody wants levels now: the server stops reading them.
    QTest::qWait(20);
    // The 20 ms wait lets the server notice that no client still wants levels. After one more step
    // it must read fewer than all level parameters.
    m_processor->clearRequestLog();
    m_rig.clock->step();
    QVERIFY2(requestsOf(Protocol::CmdReadParam) < m_rig.device->tree().levelParams.size(),
             qPrintable(QString::number(requestsOf(Protocol::CmdReadParam))));
}

void TestServerCtl::tokenFromAFile_data()
{
    QTest::addColumn<QString>("fileText"); // null: no --token-file
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("named");

    QTest::newRow("right") << "s3cret-token\n" << int(CtlCommand::Done) << QString();
    // Spaces around the token are trimmed and only the first line is used, so this row still
    // succeeds.
    QTest::newRow("right, spaces around") << "  s3cret-token  \nsecond line\n"
                                          << int(CtlCommand::Done) << QString();
    // Only the case of the last letter differs from the right token, and the server answers HTTP
    // 401.
    QTest::newRow("wrong") << "s3cret-tokeN\n" << int(CtlCommand::NoDevice) << "HTTP 401";
    QTest::newRow("none given") << QString() << int(CtlCommand::NoDevice) << "--token-file";
    // A file holding only a newline is a file error, not a rejected token.
    QTest::newRow("empty file") << "\n" << int(CtlCommand::FileError) << "holds no token";
}

void TestServerCtl::tokenFromAFile()
{
    QFETCH(QString, fileText);
    QFETCH(int, code);
    QFETCH(QString, named);

    // Set on every row; cleanup puts back an empty BearerToken.
    m_rig.server->setToken(BearerToken::fromSecret("s3cret-token"));
    QStringList arguments {"get", Volume3};
    if (!fileText.isNull()) {
        const QString file = m_dir.filePath("token");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(fileText.toUtf8());
        out.close();
        arguments.prepend(file);
        arguments.prepend("--token-file");
    }
    const CtlOutcome outcome = ctl(arguments);
    QCOMPARE(outcome.code, code);
    QVERIFY2(outcome.err.contains(named), qPrintable(outcome.err));
    if (code == CtlCommand::Done)
        QCOMPARE(outcome.out, ValueText::toText(ValueText::current(serverNode(Volume3))) + '\n');
    // The token is never shown, right or wrong.
    QVERIFY(!outcome.err.contains("s3cret") && !outcome.out.contains("s3cret"));
    // The device is never opened directly, even when the server refuses the token.
    QCOMPARE(VirtualHidBackend::counters().opened, 0);
}

void TestServerCtl::namedServerThatIsNotThere()
{
    // A port nothing listens on: taken from the system, then given back.
    QTcpServer probe;
    // Port 0 lets the system pick a free port. It is closed again at once so nothing listens
    // there.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();

    const CtlOutcome outcome =
        runCtl({"--server", QStringLiteral("ws://127.0.0.1:%1").arg(port), "get", Volume3});
    QCOMPARE(outcome.code, int(CtlCommand::NoDevice));
    QVERIFY2(outcome.err.contains("no server answers"), qPrintable(outcome.err));
    // A server was asked for: the device is not opened instead.
    QCOMPARE(VirtualHidBackend::counters().opened, 0);
    QVERIFY(m_processor->requestLog().isEmpty());
}

void TestServerCtl::refusedWriteIsNamed()
{
    // Makes the processor answer a write to this address with the injected status.
    m_processor->injectStatus(serverNode("Analog Output 6/Mute")->addressPath(),
                              VirtualStatus::Injected);
    const CtlOutcome outcome = ctl({"mute", "6"});
    QCOMPARE(outcome.code, int(CtlCommand::DeviceError));
    // The message names the path and the status number the processor returned.
    QCOMPARE(outcome.err,
             QString("ror-adadctl: Analog Output 6/Mute: the device refused the write (status "
                     "%1)\n")
                 .arg(int(VirtualStatus::Injected)));
    // The write reached the processor once, but the refused value was not kept, so the mute stays
    // false.
    QCOMPARE(writesOf("Analog Output 6/Mute"), 1);
    QCOMPARE(processorValue("Analog Output 6/Mute"), QJsonValue(false));
}

void TestServerCtl::serverThatHangsUp()
{
    // A WebSocket server that takes the handshake and closes at the first request.
    QWebSocketServer rude(QStringLiteral("rude"), QWebSocketServer::NonSecureMode);
    QVERIFY(rude.listen(QHostAddress::LocalHost, 0));
    int requests = 0;
    connect(&rude, &QWebSocketServer::newConnection, this, [&] {
        QWebSocket *socket = rude.nextPendingConnection();
        socket->setParent(&rude); // the caller owns it: gone with the server
        // Counts each text frame and closes on it, so the tool's first request is its last.
        connect(socket, &QWebSocket::textMessageReceived, socket, [&requests, socket] {
            ++requests;
            socket->close();
        });
    });
    const CtlOutcome outcome =
        runCtl({"--server", QStringLiteral("ws://127.0.0.1:%1").arg(rude.serverPort()), "set",
                Volume3, "-3"});
    QCOMPARE(outcome.code, int(CtlCommand::DeviceError));
    QVERIFY2(outcome.err.contains("closed the connection"), qPrintable(outcome.err));
    // One request only: the tool does not retry after the server hangs up.
    QCOMPARE(requests, 1);
    QCOMPARE(VirtualHidBackend::counters().opened, 0);
    QVERIFY(m_processor->requestLog().isEmpty());
}

void TestServerCtl::defaultServerOrDirect_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("direct");

    // With no options the tool goes to the server address passed to runCtl, the rig's URL.
    QTest::newRow("the server at the default address") << QStringList {} << false;
    QTest::newRow("--direct") << QStringList {"--direct"} << true;
    // The virtual processor lives in the command's own process.
    QTest::newRow("--demo") << QStringList {"--demo"} << true;
}

void TestServerCtl::defaultServerOrDirect()
{
    QFETCH(QStringList, options);
    QFETCH(bool, direct);

    // A second processor, which only a command that opens a device reaches.
    auto second = std::make_shared<VirtualProcessor>(16);
    // The second processor holds -7 at the same address while the server's model is set to -44, so
    // the output shows which one answered.
    second->setLevelSimulation(false);
    VirtualHidBackend::attachAt(SecondPath, second);
    const QByteArray address = serverNode(Volume3)->addressPath();
    QVERIFY(second->setValue(address, floatToBytes(-7.0f)));
    Node *volume = serverNode(Volume3);
    const QJsonValue before = ValueText::current(volume);
    m_rig.device->applyAs("test", [&] { ValueText::apply(volume, -44); });
    const CtlOutcome outcome =
        runCtl(options + QStringList {"--device", QString::fromLatin1(SecondPath), "get", Volume3},
               0, m_rig.url());
    // Restored before the checks, so a failure cannot leave -44 in the model.
    m_rig.device->applyAs("test", [&] { ValueText::apply(volume, before); });
    // Copied before detachPath removes the second processor.
    const QVector<VirtualRequest> secondLog = second->requestLog();
    VirtualHidBackend::detachPath(SecondPath);

    if (direct) {
        QVERIFY2(outcome.code == CtlCommand::Done, qPrintable(outcome.err));
        QCOMPARE(VirtualHidBackend::counters().opened, 1);
        QCOMPARE(outcome.out, QString("-7\n"));
        // The probe, the output count's question and the value: reads of the
        // second processor only, and no read-all.
        QCOMPARE(secondLog.size(), 3);
        QCOMPARE(secondLog.last().path, address);
        for (const VirtualRequest &request : secondLog)
            QCOMPARE(request.command, Protocol::CmdReadParam);
    } else {
        // The server holds only the first processor, so --device names none of its.
        QCOMPARE(outcome.code, int(CtlCommand::NoDevice));
        // The error names the device path the server does not have.
        QVERIFY2(outcome.err.contains(QString::fromLatin1(SecondPath)), qPrintable(outcome.err));
        QCOMPARE(VirtualHidBackend::counters().opened, 0);
        QVERIFY(secondLog.isEmpty());
        // Without --device the server's processor answers, from its model.
        const CtlOutcome served = runCtl({"get", Volume3}, 0, m_rig.url());
        QCOMPARE(served.code, int(CtlCommand::Done));
        // Without --device the answer comes from the server's model, which by then holds the
        // restored value.
        QCOMPARE(served.out, ValueText::toText(before) + '\n');
    }
    // Whichever way the command went, the server's processor received nothing.
    QVERIFY(m_processor->requestLog().isEmpty());
}

QTEST_GUILESS_MAIN(TestServerCtl)
#include "tst_serverctl.moc"

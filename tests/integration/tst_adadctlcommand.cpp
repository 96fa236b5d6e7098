#include "dsp/peqdesign.h"
#include "emulator/virtualforeigndevice.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "emulator/virtualstatus.h"
#include "params/channelnodes.h"
#include "params/outputnode.h"
#include "params/paramtree.h"
#include "params/presetfile.h"
#include "protocol/filterrecords.h"
#include "protocol/protocol.h"
#include "protocol/wirevalue.h"
#include "support/ctlrun.h"
#include "support/testsettings.h"
#include "tools/adadctl/ctlarguments.h"
#include "tools/adadctl/ctlcommand.h"
#include "tools/adadctl/ctlmodel.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

constexpr int Outputs = 8;

// The fixture's processor has 8 outputs, the window's count when no variant
// was chosen; the device cannot report it, so the commands are told.
CtlOutcome runFixed(const QStringList &arguments, int watchPasses = 0)
{
    return runCtl(QStringList {"--outputs", QString::number(Outputs)} + arguments, watchPasses);
}

} // namespace

// The commands end to end, in process: the command class on a fresh model,
// the real HID thread and sequencer, and the virtual processor behind the
// virtual hidapi. What the device saw is read from its memory and request log.
class TestAdadctlCommand : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void probesFirstThenReadsAll();
    void getReadsOnlyWhatIsAsked_data();
    void getReadsOnlyWhatIsAsked();
    void setWritesInTheGivenOrder();
    void setSendsNothingWhenOneValueIsBad_data();
    void setSendsNothingWhenOneValueIsBad();
    void getPrintsPresetForms();
    void getJson();
    void dumpLoadsBack();
    void dumpToFileIsTheGuiDocument();
    void dumpNamesWhyItCannotWrite_data();
    void dumpNamesWhyItCannotWrite();
    void loadRefusesWhatIsNoPreset_data();
    void loadRefusesWhatIsNoPreset();
    void loadNamesWhatItIgnores();
    void noDevice_data();
    void noDevice();
    void twoDevicesNeedAChoice();
    void foreignDeviceIsNamedAndNotWritten();
    void refusedWriteNamesTheParameter();
    void refusedReadFailsGetButNotSet();
    void silentDeviceIsReported_data();
    void silentDeviceIsReported();
    void presetSwitchesAndRereads();
    void muteAndUnmuteAsTheKeys();
    void levelsInDb();
    void levelsWatchRepeats();
    void versions();
    void listNeedsNoDevice();
    void outputCountIsFound_data();
    void outputCountIsFound();
    void outputsOptionOverrides();
    void listWithoutADeviceNeedsTheCount();
    void noDeviceToCount_data();
    void noDeviceToCount();
    void commandLineIsCheckedBeforeTheCount_data();
    void commandLineIsCheckedBeforeTheCount();
    void pathsBeyondTheFoundCount_data();
    void pathsBeyondTheFoundCount();
    void loadOfAWholePresetIsDone_data();
    void loadOfAWholePresetIsDone();
    void devicePathThatIsNotThere_data();
    void devicePathThatIsNotThere();
    void looseItemTextReachesTheDevice();

private:
    // A processor of the given size in place of the fixture's.
    void replaceProcessor(int outputs);
    QByteArray pathOf(const QString &name) const;
    // The write requests (command 0x02) the processor saw, in order.
    QList<QByteArray> writtenPaths() const;

    TestSettings m_settings;
    std::shared_ptr<VirtualProcessor> m_processor;
    QTemporaryDir m_dir;
};

void TestAdadctlCommand::init()
{
    m_processor = std::make_shared<VirtualProcessor>(Outputs);
    m_processor->setLevelSimulation(false);
    m_processor->setFirmwareVersion("2.4.1");
    m_processor->setPluginVersion("1.0.7");
    m_processor->setDacModel("SABRE");
    VirtualHidBackend::attach(m_processor);
}

void TestAdadctlCommand::cleanup()
{
    QVERIFY2(m_processor->protocolViolations().isEmpty(),
             qPrintable(m_processor->protocolViolations().join('\n')));
    VirtualHidBackend::detach();
    m_processor.reset();
}

void TestAdadctlCommand::replaceProcessor(int outputs)
{
    VirtualHidBackend::detach();
    m_processor = std::make_shared<VirtualProcessor>(outputs);
    m_processor->setLevelSimulation(false);
    VirtualHidBackend::attach(m_processor);
}

QByteArray TestAdadctlCommand::pathOf(const QString &name) const
{
    for (const VirtualParameter &parameter : m_processor->parameters()) {
        if (parameter.name == name)
            return parameter.path;
    }
    qWarning("no parameter %s", qPrintable(name));
    return {};
}

QList<QByteArray> TestAdadctlCommand::writtenPaths() const
{
    QList<QByteArray> paths;
    for (const VirtualRequest &request : m_processor->requestLog()) {
        if (request.command == Protocol::CmdWriteParam)
            paths << request.path;
    }
    return paths;
}

void TestAdadctlCommand::probesFirstThenReadsAll()
{
    const CtlOutcome outcome = runFixed({"versions"});
    QCOMPARE(outcome.code, int(CtlCommand::Done));
    const QVector<VirtualRequest> log = m_processor->requestLog();
    // The probe (the first level), then one read per parameter, in tree order.
    QCOMPARE(log.size(), 1 + 133 + 28 * Outputs);
    QCOMPARE(log.first().path, pathOf("Digital Input 1/Level"));
    QCOMPARE(log.at(1).path, pathOf("Preset"));
    for (const VirtualRequest &request : log)
        QCOMPARE(request.command, Protocol::CmdReadParam);
}

void TestAdadctlCommand::getReadsOnlyWhatIsAsked_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("read"); // after the probe, in this order

    QTest::newRow("one") << QStringList {"Preset"} << QStringList {"Preset"};
    QTest::newRow("two, in tree order")
        << QStringList {"Analog Output 2/Mute", "Analog Output 2/Volume"}
        << QStringList {"Analog Output 2/Volume", "Analog Output 2/Mute"};
    QTest::newRow("a node's parameters")
        << QStringList {"Analog Output 3/Xover"}
        << QStringList {"Analog Output 3/Xover/HP", "Analog Output 3/Xover/LP"};
    QTest::newRow("asked twice, read once")
        << QStringList {"Analog Input 1/Mute", "Analog Input 1/Mute"}
        << QStringList {"Analog Input 1/Mute"};
}

void TestAdadctlCommand::getReadsOnlyWhatIsAsked()
{
    QFETCH(QStringList, paths);
    QFETCH(QStringList, read);

    QVERIFY(m_processor->setValue(pathOf("Analog Output 2/Volume"), floatToBytes(-9.5f)));
    const CtlOutcome outcome = runFixed(QStringList {"get"} + paths);
    QVERIFY2(outcome.code == CtlCommand::Done, qPrintable(outcome.err));
    QCOMPARE(outcome.out.count('\n'), paths.size());
    if (paths.contains("Analog Output 2/Volume"))
        QVERIFY(outcome.out.contains("-9.5\n"));
    QList<QByteArray> expected {pathOf("Digital Input 1/Level")};
    for (const QString &name : read)
        expected.append(pathOf(name));
    QList<QByteArray> asked;
    for (const VirtualRequest &request : m_processor->requestLog()) {
        QCOMPARE(request.command, Protocol::CmdReadParam);
        asked.append(request.path);
    }
    QCOMPARE(asked, expected);
}

void TestAdadctlCommand::setWritesInTheGivenOrder()
{
    const QString band = R"({"Type":"PEAK","Freq":1000,"Q":2,"Gain":-3})";
    const CtlOutcome outcome = runFixed(
        {"set", "Analog Output 3/Volume", "-6.5", "Analog Input 1/Mute", "true", "DAC SABRE/Filter",
         "Brick  wall ", "Analog Output 1/PEQ/EQ2", band, "Analog Output 2/Xover/HP",
         R"({"Type":"LR_24","Freq":80})", "Master Volume", "-12"});
    QCOMPARE(outcome.code, int(CtlCommand::Done));
    QCOMPARE(outcome.out, QString());
    QCOMPARE(outcome.err, QString());

    const QList<QByteArray> expected {
        pathOf("Analog Output 3/Volume"),   pathOf("Analog Input 1/Mute"),
        pathOf("DAC SABRE/Filter"),         pathOf("Analog Output 1/PEQ/EQ2"),
        pathOf("Analog Output 2/Xover/HP"), pathOf("Master Volume")};
    QCOMPARE(writtenPaths(), expected);
    // A device setting that presets do not keep is still a value a script may set.
    QCOMPARE(m_processor->value(expected.at(5)), floatToBytes(-12.0f));
    QCOMPARE(m_processor->value(expected.at(0)), floatToBytes(-6.5f));
    QCOMPARE(m_processor->value(expected.at(1)), QByteArray(1, '\x01'));
    QCOMPARE(m_processor->value(expected.at(2)), QByteArray(1, '\x04'));
    PEQSettings peak;
    peak.type = quint32(PEQType::Peak);
    peak.frequency = 1000;
    peak.q = 2;
    peak.gain = -3;
    QCOMPARE(m_processor->value(expected.at(3)), encodePEQRecord(peak, designPEQ(peak)));
    XoverFilterSettings highpass;
    XoverCoefficients sections;
    QVERIFY(decodeXoverRecord(m_processor->value(expected.at(4)), &highpass, &sections));
    QCOMPARE(highpass.type, quint32(XoverType::LR24));
    QCOMPARE(highpass.frequency, 80.0);
}

void TestAdadctlCommand::setSendsNothingWhenOneValueIsBad_data()
{
    QTest::addColumn<QStringList>("pairs");
    QTest::addColumn<QString>("named");

    QTest::newRow("last value out of range")
        << QStringList {"Analog Output 1/Mute", "true", "Analog Output 2/Volume", "4"}
        << "Analog Output 2/Volume: bad value \"4\"";
    QTest::newRow("first item unknown")
        << QStringList {"DAC SABRE/Filter", "Brick wal", "Analog Output 1/Mute", "true"}
        << "DAC SABRE/Filter: bad value \"Brick wal\"";
    QTest::newRow("malformed band")
        << QStringList {"Analog Output 1/Mute", "true", "Analog Output 1/PEQ/EQ1",
                        R"({"Type":"PEAK","Freq":1000})"}
        << "Analog Output 1/PEQ/EQ1: bad value";
    QTest::newRow("unknown path") << QStringList {"Analog Output 1/Mute", "true",
                                                  "Analog Output 9/Mute", "true"}
                                  << "\"Analog Output 9\"";
    QTest::newRow("read-only") << QStringList {"Analog Output 1/Level", "-10"}
                               << "Analog Output 1/Level: cannot set \"-10\": read-only";
    QTest::newRow("preset") << QStringList {"Master Volume", "-10", "Preset", "2"}
                            << "Preset: cannot set \"2\": switch presets with the preset command";
}

void TestAdadctlCommand::setSendsNothingWhenOneValueIsBad()
{
    QFETCH(QStringList, pairs);
    QFETCH(QString, named);
    VirtualHidBackend::resetCounters();
    const CtlOutcome outcome = runFixed(QStringList {"set"} + pairs);
    QCOMPARE(outcome.code, int(CtlCommand::UsageError));
    QVERIFY2(outcome.err.contains(named), qPrintable(outcome.err));
    QCOMPARE(outcome.out, QString());
    QVERIFY(m_processor->requestLog().isEmpty());
    QCOMPARE(VirtualHidBackend::counters().openAttempts, 0);
}

void TestAdadctlCommand::getPrintsPresetForms()
{
    PEQSettings shelf;
    shelf.type = quint32(PEQType::LowShelf);
    shelf.frequency = 120;
    shelf.q = 0.7;
    shelf.gain = 4.5;
    QVERIFY(m_processor->setValue(pathOf("Analog Output 2/Volume"), floatToBytes(-12.5f)));
    QVERIFY(m_processor->setValue(pathOf("Analog Output 2/Mute"), QByteArray(1, '\x01')));
    QVERIFY(m_processor->setValue(pathOf("DAC SABRE/Filter"), QByteArray(1, '\x04')));
    QVERIFY(m_processor->setValue(pathOf("Analog Input 4/PEQ/EQ3"),
                                  encodePEQRecord(shelf, designPEQ(shelf))));

    const CtlOutcome outcome =
        runFixed({"get", "Analog Output 2/Volume", "Analog Output 2/Mute", "DAC SABRE/Filter",
                  "Analog Input 4/PEQ/EQ3", "Firmware Version"});
    QCOMPARE(outcome.code, int(CtlCommand::Done));
    QCOMPARE(outcome.err, QString());
    const QStringList lines = outcome.out.split('\n');
    QCOMPARE(lines.size(), 6); // five values and the final newline
    QCOMPARE(lines.at(0), QString("-12.5"));
    QCOMPARE(lines.at(1), QString("true"));
    QCOMPARE(lines.at(2), QString("Brick  wall "));
    const QJsonObject band = QJsonDocument::fromJson(lines.at(3).toUtf8()).object();
    QCOMPARE(band.value("Type").toString(), QString("LOW_SHELF"));
    QCOMPARE(band.value("Freq").toDouble(), 120.0);
    QCOMPARE(band.value("Gain").toDouble(), 4.5);
    QVERIFY(band.contains("Coeffs")); // the preset file's entry, coefficients and all
    QCOMPARE(lines.at(4), QString("2.4.1"));
    QVERIFY(writtenPaths().isEmpty());
}

void TestAdadctlCommand::getJson()
{
    QVERIFY(m_processor->setValue(pathOf("Analog Output 1/Delay"), floatToBytes(1.25f)));
    const CtlOutcome outcome =
        runFixed({"--json", "get", "Analog Output 1/Delay", "Analog Output 1/Sources"});
    QCOMPARE(outcome.code, int(CtlCommand::Done));
    const QJsonObject values = QJsonDocument::fromJson(outcome.out.toUtf8()).object();
    QCOMPARE(values.value("Analog Output 1/Delay").toDouble(), 1.25);
    const QJsonObject sources = values.value("Analog Output 1/Sources").toObject();
    QCOMPARE(sources.size(), 14);
    QCOMPARE(sources.value("Analog Input 12"), QJsonValue(false));
}

void TestAdadctlCommand::dumpLoadsBack()
{
    // A setting unlike the defaults: the dump must carry it to a fresh device.
    QVERIFY(m_processor->setValue(pathOf("Analog Output 5/Volume"), floatToBytes(-33.3f)));
    QVERIFY(m_processor->setValue(pathOf("Analog Output 5/Invert"), QByteArray(1, '\x01')));
    QVERIFY(m_processor->setValue(pathOf("DAC AK449X/Ch 5-6 Filter"), QByteArray(1, '\x01')));
    QVERIFY(m_processor->setValue(pathOf("Analog Output 6/Sources/Digital Input 1"),
                                  QByteArray(1, '\x01')));
    const CtlOutcome dumped = runFixed({"dump", "-"});
    QCOMPARE(dumped.code, int(CtlCommand::Done));
    QVERIFY(QJsonDocument::fromJson(dumped.out.toUtf8()).isObject());

    QVector<VirtualParameter> stored;
    QHash<QByteArray, QByteArray> held;
    for (const VirtualParameter &parameter : m_processor->parameters()) {
        if (parameter.inPreset()) {
            stored << parameter;
            held.insert(parameter.path, m_processor->value(parameter.path));
        }
    }
    QFile file(m_dir.filePath("dumped.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(dumped.out.toUtf8());
    file.close();

    VirtualHidBackend::detach();
    m_processor = std::make_shared<VirtualProcessor>(Outputs);
    m_processor->setLevelSimulation(false);
    VirtualHidBackend::attach(m_processor);
    const CtlOutcome loaded = runFixed({"load", file.fileName()});
    QCOMPARE(loaded.code, int(CtlCommand::Done));
    QCOMPARE(loaded.err, QString());

    // Every stored parameter went out once, and the fresh device now holds
    // what the first one held.
    QCOMPARE(writtenPaths().size(), stored.size());
    QCOMPARE(writtenPaths().size(), 106 + 25 * Outputs);
    for (const VirtualParameter &parameter : stored) {
        const QByteArray now = m_processor->value(parameter.path);
        const QByteArray before = held.value(parameter.path);
        // Numbers as numbers: the processor's preset 1 holds its volumes as -0.
        if (parameter.kind == VirtualParameter::Kind::Number)
            QCOMPARE(floatFromBytes(now), floatFromBytes(before));
        else
            QVERIFY2(now == before, qPrintable(parameter.name));
    }
    QCOMPARE(m_processor->value(pathOf("Analog Output 5/Volume")), floatToBytes(-33.3f));
    QCOMPARE(m_processor->value(pathOf("Analog Output 5/Invert")), QByteArray(1, '\x01'));
    QCOMPARE(m_processor->value(pathOf("DAC AK449X/Ch 5-6 Filter")), QByteArray(1, '\x01'));
    QCOMPARE(m_processor->value(pathOf("Analog Output 6/Sources/Digital Input 1")),
             QByteArray(1, '\x01'));
}

void TestAdadctlCommand::dumpToFileIsTheGuiDocument()
{
    const QString path = m_dir.filePath("device.json");
    const CtlOutcome outcome = runFixed({"dump", path});
    QCOMPARE(outcome.code, int(CtlCommand::Done));
    QCOMPARE(outcome.out, QString());

    QJsonDocument document;
    QVERIFY(readPresetFile(path, &document).ok());
    QStringList keys = document.object().keys();
    QCOMPARE(keys.size(), 2 + 2 + 12 + Outputs);
    QVERIFY(keys.contains("Analog Output 8"));
    QVERIFY(!keys.contains("Preset"));
    const QJsonObject output = document.object().value("Analog Output 1").toObject();
    QCOMPARE(QStringList(output.keys()),
             QStringList({"Delay", "Invert", "Mute", "PEQ", "Sources", "Volume", "Xover"}));
}

// As the window does, the message gives the system's reason.
void TestAdadctlCommand::dumpNamesWhyItCannotWrite_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << "missing/dir/x.json"
                                    << "(No such file or directory)";
    QTest::newRow("a folder") << "folder"
                              << "(Filename refers to a directory)";
}

void TestAdadctlCommand::dumpNamesWhyItCannotWrite()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    QVERIFY(QDir(m_dir.path()).mkpath("folder"));
    const QString path = m_dir.filePath(target);
    const CtlOutcome unwritable = runFixed({"dump", path});
    QCOMPARE(unwritable.code, int(CtlCommand::FileError));
    QVERIFY2(unwritable.err.startsWith("ror-adadctl: " + path + " was not written: ")
                 && unwritable.err.endsWith(reason + "\n"),
             qPrintable(unwritable.err));
    QCOMPARE(unwritable.err.count('\n'), 1);
}

void TestAdadctlCommand::loadRefusesWhatIsNoPreset_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing file") << QByteArray() << "could not be read";
    QTest::newRow("not JSON") << QByteArray("Volume = -6\n") << "not valid JSON";
    QTest::newRow("truncated JSON") << QByteArray("{\"Analog Output 1\": {") << "not valid JSON";
    QTest::newRow("array") << QByteArray("[1, 2]") << "not a preset";
    QTest::newRow("empty object") << QByteArray("{}") << "not a preset";
    QTest::newRow("other document")
        << QByteArray(R"({"plugins": [{"name": "x"}]})") << "not a preset";
    QTest::newRow("device settings only")
        << QByteArray(R"({"Preset": "2", "Master Volume": -10})") << "not a preset";
    QTest::newRow("outputs beyond the variant")
        << QByteArray(R"({"Analog Output 12": {"Volume": -6}})") << "not a preset";
    QTest::newRow("nothing usable")
        << QByteArray(R"({"Analog Output 1": {"Volume": "loud"}})") << "not loaded";
}

void TestAdadctlCommand::loadRefusesWhatIsNoPreset()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath("candidate.json");
    QFile::remove(path);
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    VirtualHidBackend::resetCounters();
    const CtlOutcome outcome = runFixed({"load", path});
    QCOMPARE(outcome.code, int(CtlCommand::FileError));
    QVERIFY2(outcome.err.contains(reason), qPrintable(outcome.err));
    QVERIFY2(outcome.err.contains(path), qPrintable(outcome.err));
    QVERIFY(m_processor->requestLog().isEmpty());
    QCOMPARE(VirtualHidBackend::counters().openAttempts, 0);
}

// A preset saved with 16 outputs loads into 8: outputs 9-16 are left out,
// and the message says so.
void TestAdadctlCommand::loadNamesWhatItIgnores()
{
    const QString path = m_dir.filePath("sixteen.json");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"Analog Output 2": {"Volume": -7}, "Analog Output 12": {"Volume": -9},
                   "Master Volume": -20})");
    file.close();

    const CtlOutcome outcome = runFixed({"load", path});
    // Done in part: a script must not take it for a whole load.
    QCOMPARE(outcome.code, int(CtlCommand::PartlyDone));
    QVERIFY2(outcome.err.contains("Skipped") && outcome.err.contains("Analog Output 12")
                 && outcome.err.contains("Master Volume"),
             qPrintable(outcome.err));
    QCOMPARE(writtenPaths().size(), 106 + 25 * Outputs);
    QCOMPARE(m_processor->value(pathOf("Analog Output 2/Volume")), floatToBytes(-7.0f));
    QCOMPARE(m_processor->value(pathOf("Master Volume")), floatToBytes(0.0f));
}

void TestAdadctlCommand::noDevice_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("get") << QStringList {"get", "Preset"};
    QTest::newRow("set") << QStringList {"set", "Analog Output 1/Mute", "true"};
    QTest::newRow("dump") << QStringList {"dump", "-"};
    QTest::newRow("mute") << QStringList {"mute", "1"};
    QTest::newRow("levels") << QStringList {"levels"};
    QTest::newRow("versions") << QStringList {"versions"};
}

void TestAdadctlCommand::noDevice()
{
    QFETCH(QStringList, arguments);
    VirtualHidBackend::detach();
    const CtlOutcome outcome = runFixed(arguments);
    QCOMPARE(outcome.code, int(CtlCommand::NoDevice));
    QVERIFY2(outcome.err.contains("no device"), qPrintable(outcome.err));
    QCOMPARE(outcome.out, QString());
    QVERIFY(m_processor->requestLog().isEmpty());
}

// With two candidates the command names them and stops; --device picks one.
void TestAdadctlCommand::twoDevicesNeedAChoice()
{
    auto second = std::make_shared<VirtualProcessor>(Outputs);
    second->setLevelSimulation(false);
    VirtualHidBackend::attachAt("virtual/processor-2", second, {"Quorvel", "Zelt", ""});
    const CtlOutcome refused = runFixed({"set", "Analog Output 1/Mute", "true"});
    QCOMPARE(refused.code, int(CtlCommand::NoDevice));
    QCOMPARE(refused.err,
             QStringLiteral("ror-adadctl: 2 devices with the processor's USB ids are "
                            "attached; choose one with --device PATH:\n"
                            "  virtual/processor\n"
                            "  virtual/processor-2 (Quorvel Zelt)\n"));
    QVERIFY(m_processor->requestLog().isEmpty());
    QVERIFY(second->requestLog().isEmpty());

    const CtlOutcome chosen =
        runFixed({"--device", "virtual/processor-2", "set", "Analog Output 1/Mute", "true"});
    QCOMPARE(chosen.code, int(CtlCommand::Done));
    QVERIFY(m_processor->requestLog().isEmpty());
    QCOMPARE(second->value(pathOf("Analog Output 1/Mute")), QByteArray(1, '\1'));
}

void TestAdadctlCommand::foreignDeviceIsNamedAndNotWritten()
{
    VirtualHidBackend::detach();
    auto foreign = std::make_shared<VirtualForeignDevice>(VirtualForeignDevice::Behaviour::Echo);
    VirtualHidBackend::attachForeign("virtual/foreign", foreign, {"Acme", "Blinky", ""});
    const CtlOutcome outcome = runFixed({"set", "Analog Output 1/Mute", "true"});
    QCOMPARE(outcome.code, int(CtlCommand::NoDevice));
    QVERIFY2(outcome.err.startsWith("ror-adadctl: Not using the device virtual/foreign (Acme "
                                    "Blinky): it answered the reads with values that are not "
                                    "the processor's. Nothing was written to it.\n"),
             qPrintable(outcome.err));
    for (const QByteArray &message : foreign->messagesReceived())
        QCOMPARE(int(message.at(0)), int(Protocol::CmdReadParam));
}

void TestAdadctlCommand::refusedWriteNamesTheParameter()
{
    const QByteArray mute = pathOf("Analog Output 2/Mute");
    m_processor->injectStatus(mute, VirtualStatus::Injected);
    const CtlOutcome outcome =
        runFixed({"set", "Analog Output 2/Volume", "-3", "Analog Output 2/Mute", "true",
                  "Analog Output 2/Invert", "true"});
    QCOMPARE(outcome.code, int(CtlCommand::DeviceError));
    // The refused read of the same path during the read-all is not this
    // command's concern; the refused write is, with its status.
    QCOMPARE(
        outcome.err,
        QString("ror-adadctl: Analog Output 2/Mute: the device refused the write (status %1)\n")
            .arg(int(VirtualStatus::Injected)));
    // The other writes still went out, in order.
    QCOMPARE(writtenPaths(),
             QList<QByteArray>(
                 {pathOf("Analog Output 2/Volume"), mute, pathOf("Analog Output 2/Invert")}));
}

void TestAdadctlCommand::refusedReadFailsGetButNotSet()
{
    m_processor->injectStatus(pathOf("Analog Output 4/Delay"), VirtualStatus::OutOfRange);

    const CtlOutcome other = runFixed({"get", "Analog Output 4/Volume"});
    QCOMPARE(other.code, int(CtlCommand::Done));

    const CtlOutcome direct = runFixed({"get", "Analog Output 4/Volume", "Analog Output 4/Delay"});
    QCOMPARE(direct.code, int(CtlCommand::DeviceError));
    QVERIFY2(direct.err.contains("Analog Output 4/Delay: the device refused the read (status 4)"),
             qPrintable(direct.err));
    QCOMPARE(direct.out, QString()); // no stale value

    const CtlOutcome whole = runFixed({"get", "Analog Output 4"});
    QCOMPARE(whole.code, int(CtlCommand::DeviceError));

    const CtlOutcome dumped = runFixed({"dump", "-"});
    QCOMPARE(dumped.code, int(CtlCommand::DeviceError));
    QCOMPARE(dumped.out, QString());
}

void TestAdadctlCommand::silentDeviceIsReported_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Enough parameters that the device goes quiet among them.
    QTest::newRow("get") << QStringList {"get", "Analog Output 1"};
    QTest::newRow("set") << QStringList {"set", "Analog Output 1/Mute", "true"};
}

void TestAdadctlCommand::silentDeviceIsReported()
{
    QFETCH(QStringList, arguments);
    // The device answers the probe, then goes quiet during the reads: the
    // command ends at the first unanswered request instead of waiting for the
    // rest of the list. Slow: one request takes the transport's five attempts.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [this] {
        if (m_processor->requestLog().size() >= 3)
            m_processor->setSilent(true);
    });
    watch.start(0);
    const CtlOutcome outcome = runFixed(arguments);
    QCOMPARE(outcome.code, int(CtlCommand::DeviceError));
    QVERIFY2(outcome.err.contains("the device did not answer"), qPrintable(outcome.err));
    QVERIFY(m_processor->requestLog().size() < 133);
    QVERIFY(writtenPaths().isEmpty());
    m_processor->setSilent(false);
}

void TestAdadctlCommand::presetSwitchesAndRereads()
{
    const CtlOutcome outcome = runFixed({"preset", "3"});
    QCOMPARE(outcome.code, int(CtlCommand::Done));
    QCOMPARE(m_processor->activePreset(), 2);
    QCOMPARE(writtenPaths(), QList<QByteArray>({pathOf("Preset")}));
    // After the write, the whole tree is read again.
    const QVector<VirtualRequest> log = m_processor->requestLog();
    int readsAfter = 0;
    for (int i = log.size() - 1; i >= 0 && log.at(i).command == Protocol::CmdReadParam; --i)
        ++readsAfter;
    QCOMPARE(readsAfter, 133 + 28 * Outputs);

    m_processor->injectStatus(pathOf("Preset"), VirtualStatus::OutOfRange);
    const CtlOutcome refused = runFixed({"preset", "1"});
    QCOMPARE(refused.code, int(CtlCommand::DeviceError));
    QVERIFY2(refused.err.contains("Preset: the device refused the write (status 4)"),
             qPrintable(refused.err));
}

void TestAdadctlCommand::muteAndUnmuteAsTheKeys()
{
    const QByteArray mute3 = pathOf("Analog Output 3/Mute");
    QCOMPARE(runFixed({"mute", "3"}).code, int(CtlCommand::Done));
    QCOMPARE(m_processor->value(mute3), QByteArray(1, '\x01'));
    QCOMPARE(writtenPaths(), QList<QByteArray>({mute3}));

    m_processor->clearRequestLog();
    QCOMPARE(runFixed({"unmute", "3"}).code, int(CtlCommand::Done));
    QCOMPARE(m_processor->value(mute3), QByteArray(1, '\x00'));
    QCOMPARE(writtenPaths(), QList<QByteArray>({mute3}));
}

void TestAdadctlCommand::levelsInDb()
{
    QVERIFY(m_processor->setValue(pathOf("Analog Input 2/Level"), floatToBytes(-23.9f)));
    QVERIFY(m_processor->setValue(pathOf("Analog Output 8/Level"), floatToBytes(-200.0f)));
    const CtlOutcome outcome = runFixed({"levels"});
    QCOMPARE(outcome.code, int(CtlCommand::Done));
    const QStringList lines = outcome.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 14 + Outputs);
    QCOMPARE(lines.at(0), QString("Digital Input 1\t-150"));
    QCOMPARE(lines.at(3), QString("Analog Input 2\t-23"));
    QCOMPARE(lines.last(), QString("Analog Output 8\t-150"));

    const CtlOutcome json = runFixed({"--json", "levels"});
    const QJsonObject levels = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QCOMPARE(levels.size(), 14 + Outputs);
    QCOMPARE(levels.value("Analog Input 2").toInt(), -23);
}

void TestAdadctlCommand::levelsWatchRepeats()
{
    const QByteArray level = pathOf("Analog Output 1/Level");
    QVERIFY(m_processor->setValue(level, floatToBytes(-40.0f)));
    m_processor->clearRequestLog();
    const CtlOutcome outcome = runFixed({"--json", "levels", "--watch"}, 3);
    QCOMPARE(outcome.code, int(CtlCommand::Done));
    const QStringList passes = outcome.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(passes.size(), 3);
    for (const QString &pass : passes)
        QCOMPARE(QJsonDocument::fromJson(pass.toUtf8()).object().value("Analog Output 1").toInt(),
                 -40);
    // After the read-all, each further pass reads every level once.
    int levelReads = 0;
    for (const VirtualRequest &request : m_processor->requestLog())
        levelReads += request.path == level;
    QCOMPARE(levelReads, 3);
}

void TestAdadctlCommand::versions()
{
    const CtlOutcome outcome = runFixed({"versions"});
    QCOMPARE(outcome.code, int(CtlCommand::Done));
    QCOMPARE(outcome.out,
             QString("Firmware Version\t2.4.1\nPlugin Version\t1.0.7\nDAC Model\tSABRE\n"));

    const CtlOutcome json = runFixed({"--json", "versions"});
    const QJsonObject texts = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QCOMPARE(texts.value("DAC Model").toString(), QString("SABRE"));
}

void TestAdadctlCommand::listNeedsNoDevice()
{
    VirtualHidBackend::resetCounters();
    const CtlOutcome outcome = runCtl({"--outputs", "16", "list"});
    QCOMPARE(outcome.code, int(CtlCommand::Done));
    const QStringList lines = outcome.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 133 + 28 * 16);
    QCOMPARE(lines.first(), QString("Preset\titem\tnot settable\t\"1\"|\"2\"|\"3\"|\"4\""));
    QVERIFY(lines.contains("Analog Output 16/Volume\tnumber\tstored\t-120..3 dB, step 0.1"));
    QCOMPARE(VirtualHidBackend::counters().openAttempts, 0);

    const CtlOutcome json = runFixed({"--json", "list"});
    const QJsonArray described = QJsonDocument::fromJson(json.out.toUtf8()).array();
    QCOMPARE(described.size(), 133 + 28 * Outputs);
    QCOMPARE(described.at(2).toObject().value("path").toString(), QString("Master Volume"));
}

// Without --outputs the probe is followed by a read of Analog Output 13's
// volume: a value means 16 outputs, anything else 12; then the window's
// probe and read-all on the tree of that size.
void TestAdadctlCommand::outputCountIsFound_data()
{
    QTest::addColumn<int>("processorOutputs");
    QTest::addColumn<bool>("refuseOutput13");
    QTest::addColumn<int>("found");
    QTest::addColumn<QString>("said");

    QTest::newRow("16") << 16 << false << 16
                        << "16 outputs: the device has a value for Analog Output 13/Volume";
    QTest::newRow("12") << 12 << false << 12
                        << "12 outputs: the device has no value for Analog Output 13/Volume "
                           "(refused, status 1)";
    QTest::newRow("16, but Analog Output 13 refused")
        << 16 << true << 12
        << "12 outputs: the device has no value for Analog Output 13/Volume (refused, status 12)";
}

void TestAdadctlCommand::outputCountIsFound()
{
    QFETCH(int, processorOutputs);
    QFETCH(bool, refuseOutput13);
    QFETCH(int, found);
    QFETCH(QString, said);
    replaceProcessor(processorOutputs);
    const CtlModel largest(16);
    const QByteArray probe = largest.tree().levelParams.first()->addressPath();
    const QByteArray output13 = largest.tree().output(12)->volume->addressPath();
    if (refuseOutput13)
        m_processor->injectStatus(output13, VirtualStatus::Injected);
    QVERIFY(m_processor->setValue(pathOf("Analog Output 12/Volume"), floatToBytes(-4.5f)));

    const CtlOutcome quiet = runCtl({"get", "Analog Output 12/Volume"});
    QCOMPARE(quiet.code, int(CtlCommand::Done));
    QCOMPARE(quiet.outputs, found);
    QCOMPARE(quiet.out, QString("-4.5\n"));
    QCOMPARE(quiet.err, QString()); // the count is said only when asked
    const QVector<VirtualRequest> log = m_processor->requestLog();
    // The probe, the count's question, and the value asked: no read-all.
    QCOMPARE(log.size(), 3);
    QCOMPARE(log.at(0).path, probe);
    QCOMPARE(log.at(1).path, output13);
    QCOMPARE(log.at(2).path, pathOf("Analog Output 12/Volume"));
    for (const VirtualRequest &request : log)
        QCOMPARE(request.command, Protocol::CmdReadParam);

    const CtlOutcome verbose = runCtl({"--verbose", "get", "Analog Output 12/Volume"});
    QCOMPARE(verbose.code, int(CtlCommand::Done));
    QCOMPARE(verbose.err, "ror-adadctl: " + said + "\n");
}

// --outputs is believed: no question goes to the device.
void TestAdadctlCommand::outputsOptionOverrides()
{
    replaceProcessor(16);
    const CtlOutcome outcome = runCtl({"--verbose", "--outputs", "12", "get", "Preset"});
    QCOMPARE(outcome.code, int(CtlCommand::Done));
    QCOMPARE(outcome.outputs, 12);
    QCOMPARE(outcome.err, QString("ror-adadctl: 12 outputs, as --outputs says\n"));
    // The probe and the value.
    QCOMPARE(m_processor->requestLog().size(), 2);
}

void TestAdadctlCommand::listWithoutADeviceNeedsTheCount()
{
    VirtualHidBackend::detach();
    const CtlOutcome refused = runCtl({"list"});
    QCOMPARE(refused.code, int(CtlCommand::UsageError));
    QCOMPARE(refused.out, QString());
    QVERIFY2(refused.err.contains("--outputs 12") && refused.err.count('\n') == 1,
             qPrintable(refused.err));

    // With a device, its count; nothing is read beyond the two questions.
    replaceProcessor(16);
    const CtlOutcome listed = runCtl({"list"});
    QCOMPARE(listed.code, int(CtlCommand::Done));
    QCOMPARE(listed.out.count('\n'), 133 + 28 * 16);
    QCOMPARE(m_processor->requestLog().size(), 2);
}

// Nothing answers the question for the count: the command says why, as it
// does after the window's probe, and sends nothing more.
void TestAdadctlCommand::noDeviceToCount_data()
{
    QTest::addColumn<bool>("second");
    QTest::addColumn<QString>("said");
    QTest::newRow("none") << false << "ror-adadctl: no device found (USB 0483:5750)\n";
    QTest::newRow("two to choose from")
        << true
        << "ror-adadctl: 2 devices with the processor's USB ids are attached; choose one with "
           "--device PATH:\n  virtual/processor\n  virtual/processor-2 (Quorvel Zelt)\n";
}

void TestAdadctlCommand::noDeviceToCount()
{
    QFETCH(bool, second);
    QFETCH(QString, said);
    auto other = std::make_shared<VirtualProcessor>(16);
    if (second)
        VirtualHidBackend::attachAt("virtual/processor-2", other, {"Quorvel", "Zelt", ""});
    else
        VirtualHidBackend::detach();
    const CtlOutcome outcome = runCtl({"set", "Analog Output 1/Mute", "true"});
    QCOMPARE(outcome.code, int(CtlCommand::NoDevice));
    QCOMPARE(outcome.err, said);
    QCOMPARE(outcome.out, QString());
    QVERIFY(m_processor->requestLog().isEmpty());
    QVERIFY(other->requestLog().isEmpty());
}

// A bad path or value is found against the largest processor before the
// device is even opened.
void TestAdadctlCommand::commandLineIsCheckedBeforeTheCount_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");
    QTest::newRow("unknown path") << QStringList {"get", "Analog Output 17/Volume"}
                                  << "\"Analog Output 17\"";
    QTest::newRow("value finer than the step")
        << QStringList {"set", "Analog Output 1/Mute", "true", "Analog Output 2/Volume", "-6.55"}
        << "step of 0.1 dB";
    QTest::newRow("not a PEQ") << QStringList {"eq-export", "Analog Output 1/Volume"}
                               << "not a PEQ or Xover node";
    QTest::newRow("not a preset file")
        << QStringList {"load", "/nonexistent/preset.json"} << "could not be read";
}

void TestAdadctlCommand::commandLineIsCheckedBeforeTheCount()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    replaceProcessor(16);
    VirtualHidBackend::resetCounters();
    const CtlOutcome outcome = runCtl(arguments);
    QVERIFY(outcome.code == CtlCommand::UsageError || outcome.code == CtlCommand::FileError);
    QVERIFY2(outcome.err.contains(named), qPrintable(outcome.err));
    QCOMPARE(outcome.err.count('\n'), 1); // said once, not again after a count
    QVERIFY(m_processor->requestLog().isEmpty());
    QCOMPARE(VirtualHidBackend::counters().openAttempts, 0);
}

// Good for 16 outputs, but the device found has 12: refused with the count
// named, and nothing written.
void TestAdadctlCommand::pathsBeyondTheFoundCount_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("set") << QStringList {"set", "Analog Output 1/Mute", "true",
                                         "Analog Output 13/Volume", "-3"};
    QTest::newRow("get") << QStringList {"get", "Analog Output 16/Mute"};
    QTest::newRow("mute") << QStringList {"mute", "14"};
}

void TestAdadctlCommand::pathsBeyondTheFoundCount()
{
    QFETCH(QStringList, arguments);
    replaceProcessor(12);
    const CtlOutcome outcome = runCtl(arguments);
    QCOMPARE(outcome.code, int(CtlCommand::UsageError));
    QVERIFY2(outcome.err.contains("the processor has 12 outputs"), qPrintable(outcome.err));
    QCOMPARE(outcome.out, QString());
    QVERIFY(writtenPaths().isEmpty());
}

// A preset saved from a processor loads whole into one of the same size;
// into a smaller one it is done in part, exit code 6, with the outputs named.
void TestAdadctlCommand::loadOfAWholePresetIsDone_data()
{
    QTest::addColumn<int>("loadInto");
    QTest::addColumn<int>("code");
    QTest::newRow("16 into 16") << 16 << int(CtlCommand::Done);
    QTest::newRow("12 into 12") << 12 << int(CtlCommand::Done);
    QTest::newRow("16 into 12") << 12 << int(CtlCommand::PartlyDone);
}

void TestAdadctlCommand::loadOfAWholePresetIsDone()
{
    QFETCH(int, loadInto);
    QFETCH(int, code);
    const int savedFrom = QByteArray(QTest::currentDataTag()).startsWith("16") ? 16 : 12;
    replaceProcessor(savedFrom);
    QVERIFY(m_processor->setValue(pathOf(QString("Analog Output %1/Volume").arg(savedFrom)),
                                  floatToBytes(-21.5f)));
    const QString path = m_dir.filePath("saved.json");
    QCOMPARE(runCtl({"dump", path}).code, int(CtlCommand::Done));

    replaceProcessor(loadInto);
    const CtlOutcome outcome = runCtl({"load", path});
    QCOMPARE(outcome.code, code);
    QCOMPARE(outcome.outputs, loadInto);
    if (code == CtlCommand::Done) {
        QCOMPARE(outcome.err, QString());
        QCOMPARE(m_processor->value(pathOf(QString("Analog Output %1/Volume").arg(savedFrom))),
                 floatToBytes(-21.5f));
    } else {
        QVERIFY2(outcome.err.contains("Analog Output 13 to 16 were left out."),
                 qPrintable(outcome.err));
    }
    QCOMPARE(writtenPaths().size(), 106 + 25 * loadInto);
}

// A path that names no attached device is said as given; the one device that
// is attached gets nothing, though the transport would have taken it.
void TestAdadctlCommand::devicePathThatIsNotThere_data()
{
    QTest::addColumn<QStringList>("count");
    QTest::newRow("count asked") << QStringList();
    QTest::newRow("count given") << QStringList {"--outputs", "8"};
}

void TestAdadctlCommand::devicePathThatIsNotThere()
{
    QFETCH(QStringList, count);
    VirtualHidBackend::resetCounters();
    const CtlOutcome outcome = runCtl(
        count
        + QStringList {"--device", "virtual/elsewhere", "set", "Analog Output 1/Mute", "true"});
    QCOMPARE(outcome.code, int(CtlCommand::NoDevice));
    QCOMPARE(outcome.err,
             QString("ror-adadctl: --device virtual/elsewhere: no such device; "
                     "attached with the processor's USB ids:\n"
                     "  virtual/processor\n"));
    QVERIFY(m_processor->requestLog().isEmpty());
    QCOMPARE(VirtualHidBackend::counters().openAttempts, 0);

    VirtualHidBackend::detach();
    const CtlOutcome none = runCtl(count + QStringList {"--device", "/dev/hidraw9", "versions"});
    QCOMPARE(none.code, int(CtlCommand::NoDevice));
    QCOMPARE(none.err,
             QString("ror-adadctl: --device /dev/hidraw9: no such device; no device "
                     "with the processor's USB ids is attached\n"));
}

void TestAdadctlCommand::looseItemTextReachesTheDevice()
{
    const CtlOutcome outcome = runFixed({"set", "DAC SABRE/Filter", "brick wall"});
    QCOMPARE(outcome.code, int(CtlCommand::Done));
    QCOMPARE(writtenPaths(), QList<QByteArray>({pathOf("DAC SABRE/Filter")}));
    QCOMPARE(m_processor->value(pathOf("DAC SABRE/Filter")), QByteArray(1, '\x04'));
}

QTEST_MAIN(TestAdadctlCommand)
#include "tst_adadctlcommand.moc"

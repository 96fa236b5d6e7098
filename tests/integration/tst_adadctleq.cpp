/*
 * Drives the adadctl eq-import and eq-export commands in process through runCtl, against a virtual
 * processor attached to the virtual HID backend. Each test checks the exit code, the standard
 * output, the error text and what reached the device. init attaches a fresh processor before each
 * test, and cleanup fails the test if that processor logged any protocol violation. Import cases
 * compare the command's report or its written bands with an EqImportPlan the test builds from the
 * same text. Export cases first store bands with the set command in a separate run, then read them
 * back as text or as biquad coefficients.
 */
#include "dsp/eqimportplan.h"
#include "dsp/eqtextparser.h"
#include "dsp/peqdesign.h"
#include "dsp/response.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "params/parampath.h"
#include "params/paramtree.h"
#include "protocol/filterrecords.h"
#include "protocol/protocol.h"
#include "support/ctlrun.h"
#include "support/eqtextfiles.h"
#include "support/testsettings.h"
#include "tools/adadctl/ctlarguments.h"
#include "tools/adadctl/ctlcommand.h"
#include "tools/adadctl/ctlmodel.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The output count given to the virtual processor and to every command; addressOf builds its
// CtlModel with it too, so a path resolves to the same address the commands wrote.
constexpr int Outputs = 8;

// The fixture's processor has 8 outputs, the window's count when no variant
// was chosen; the device cannot report it, so the commands are told.
CtlOutcome runFixed(const QStringList &arguments, int watchPasses = 0)
{
    // Puts the output option ahead of the caller's arguments, so each run sees the same count;
    // watchPasses goes to runCtl unchanged.
    return runCtl(QStringList {"--outputs", QString::number(Outputs)} + arguments, watchPasses);
}

} // namespace

// eq-import and eq-export end to end, in process, against the virtual
// processor.
class TestAdadctlEq : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void importPrintsThePreviewReportAndSendsNothing();
    void importJson();
    void importApplyWritesTheFiveBands();
    void importRefuses_data();
    void importRefuses();
    void exportText();
    void exportBiquadsAreTheDevicesWords();
    void exportCrossover();

private:
    // Returns an empty path if the file cannot be opened or fewer bytes than given were written.
    QString writeFile(const QString &name, const QByteArray &bytes);
    // The address path of a node named by its path.
    QByteArray addressOf(const QString &path) const;
    // Counts only CmdWriteParam entries in the processor's request log, so reads and other
    // requests never count as writes.
    int writeCount() const;

    TestSettings m_settings;
    // Held by shared pointer because attach takes it in that form.
    std::shared_ptr<VirtualProcessor> m_processor;
    QTemporaryDir m_dir;
};

void TestAdadctlEq::init()
{
    m_processor = std::make_shared<VirtualProcessor>(Outputs);
    m_processor->setLevelSimulation(false);
    VirtualHidBackend::attach(m_processor);
}

void TestAdadctlEq::cleanup()
{
    // Joins every logged violation, one per line, so a failure shows them all.
    QVERIFY2(m_processor->protocolViolations().isEmpty(),
             qPrintable(m_processor->protocolViolations().join('\n')));
    VirtualHidBackend::detach();
    m_processor.reset();
}

QString TestAdadctlEq::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QByteArray TestAdadctlEq::addressOf(const QString &path) const
{
    // A fresh model with the same output count; an unknown path gives an empty address, and the
    // resolver's error text is dropped.
    CtlModel model(Outputs);
    QString error;
    const Node *node = ParamPath::resolve(model.tree(), path, &error);
    return node ? node->addressPath() : QByteArray();
}

int TestAdadctlEq::writeCount() const
{
    int n = 0;
    for (const VirtualRequest &request : m_processor->requestLog())
        n += request.command == Protocol::CmdWriteParam ? 1 : 0;
    return n;
}

void TestAdadctlEq::importPrintsThePreviewReportAndSendsNothing()
{
    const QString file = writeFile(QStringLiteral("room.txt"), roomCorrectionNineFilters());
    const CtlOutcome outcome = runFixed({"eq-import", file, "Analog Output 1/PEQ"});
    QCOMPARE(outcome.code, int(CtlCommand::Done));
    // The expected report comes from the same plan code on a log grid from 10 Hz to 30 kHz. The
    // texts match only while the command builds its plan on this same grid.
    const EqImportPlan plan = EqImportPlan::build(EqTextParser::parse(roomCorrectionNineFilters()),
                                                  makeLogGrid(10.0, 30000.0, 0.01));
    QCOMPARE(outcome.out, plan.reportText());
    QVERIFY(outcome.err.isEmpty());
    // Not even opened: the report needs no device.
    QVERIFY(m_processor->requestLog().isEmpty());
}

void TestAdadctlEq::importJson()
{
    const QString file = writeFile(QStringLiteral("speaker.txt"), speakerCorrectionTwentyFilters());
    // --json comes before the subcommand. Of the twenty filters in the file, the JSON lists five
    // bands, a preamp of -5.3 dB, a positive largest difference and a report that mentions what
    // was dropped.
    const CtlOutcome outcome = runFixed({"--json", "eq-import", file, "Analog Input 2/PEQ"});
    QCOMPARE(outcome.code, int(CtlCommand::Done));
    const QJsonObject object = QJsonDocument::fromJson(outcome.out.toUtf8()).object();
    QCOMPARE(object.value("bands").toArray().size(), 5);
    QCOMPARE(object.value("preampDb").toDouble(), -5.3);
    QVERIFY(object.value("largestDifferenceDb").toDouble() > 0.0);
    QVERIFY(object.value("report").toString().contains(QStringLiteral("Dropped")));
}

void TestAdadctlEq::importApplyWritesTheFiveBands()
{
    const QString file = writeFile(QStringLiteral("speaker.txt"), speakerCorrectionTwentyFilters());
    // --apply comes after the target path; without it the command only reports, as the first test
    // shows.
    const CtlOutcome outcome = runFixed({"eq-import", file, "Analog Output 2/PEQ", "--apply"});
    QCOMPARE(outcome.code, int(CtlCommand::Done));
    // The preamp is named, not applied.
    QVERIFY(outcome.err.contains(QStringLiteral("Analog Output 2/Volume")));
    // One write per band, five in all: the preamp adds none, and the error text names the volume
    // node for it instead.
    QCOMPARE(writeCount(), 5);
    const EqImportPlan plan = EqImportPlan::build(
        EqTextParser::parse(speakerCorrectionTwentyFilters()), makeLogGrid(10.0, 30000.0, 0.01));
    // Band k is read back from node EQ(k+1), because band names count from 1. Frequency and gain
    // are compared as float, so values that differ only beyond single precision still match.
    for (int k = 0; k < 5; ++k) {
        PEQSettings s;
        BiquadSection section;
        const QByteArray record =
            m_processor->value(addressOf(QStringLiteral("Analog Output 2/PEQ/EQ%1").arg(k + 1)));
        QVERIFY(decodePEQRecord(record, &s, &section));
        QCOMPARE(s.type, plan.bands[k].type);
        QCOMPARE(float(s.frequency), float(plan.bands[k].frequency));
        QCOMPARE(float(s.gain), float(plan.bands[k].gain));
    }
}

void TestAdadctlEq::importRefuses_data()
{
    QTest::addColumn<QString>("file"); // a name in the temporary directory
    QTest::addColumn<QByteArray>("content"); // empty: the file is not written
    QTest::addColumn<QString>("path");
    // Compared with the command's exit code; "named" must appear somewhere in its error text.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("named");

    const QByteArray room = roomCorrectionNineFilters();
    QTest::newRow("not a PEQ node") << "a.txt" << room << "Analog Output 1/Volume"
                                    << int(CtlCommand::UsageError) << "not a channel's PEQ node";
    QTest::newRow("a band, not the channel's PEQ")
        << "a.txt" << room << "Analog Output 1/PEQ/EQ1" << int(CtlCommand::UsageError)
        << "not a channel's PEQ node";
    QTest::newRow("unknown path") << "a.txt" << room << "Analog Output 99/PEQ"
                                  << int(CtlCommand::UsageError) << "unknown path";
    // The empty content leaves the file unwritten, so the command is handed a path that does not
    // exist and must name that file.
    QTest::newRow("missing file") << "none.txt" << QByteArray() << "Analog Output 1/PEQ"
                                  << int(CtlCommand::FileError) << "none.txt";
    // The length 10 is given so the array keeps every byte, including the zero bytes that would
    // end a plain C string.
    QTest::newRow("binary file") << "b.bin"
                                 << QByteArray("\x7f"
                                               "ELF\x02\x01\x01\0\0\0",
                                               10)
                                 << "Analog Output 1/PEQ" << int(CtlCommand::FileError) << "binary";
}

void TestAdadctlEq::importRefuses()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, path);
    QFETCH(int, code);
    QFETCH(QString, named);
    const QString filePath = content.isEmpty() ? m_dir.filePath(file) : writeFile(file, content);
    // Every row passes --apply, so a refusal is also shown to block all writes, which writeCount
    // checks.
    const CtlOutcome outcome = runFixed({"eq-import", filePath, path, "--apply"});
    QCOMPARE(outcome.code, code);
    QVERIFY2(outcome.err.contains(named), qPrintable(outcome.err));
    QCOMPARE(writeCount(), 0);
}

void TestAdadctlEq::exportText()
{
    // set and eq-export are separate runs; the export reads what set left on the processor.
    QCOMPARE(runFixed({"set", "Analog Output 1/PEQ/EQ2",
                       R"({"Type":"PEAK","Freq":1000,"Q":2,"Gain":-3})"})
                 .code,
             int(CtlCommand::Done));
    const CtlOutcome outcome = runFixed({"eq-export", "Analog Output 1/PEQ"});
    QCOMPARE(outcome.code, int(CtlCommand::Done));
    // The export lists every band of the channel: band 2 as the peaking filter just set, and the
    // untouched band 1 as "ON None".
    QVERIFY2(outcome.out.contains(QStringLiteral("Filter 2: ON PK Fc 1000 Hz Gain -3 dB Q 2")),
             qPrintable(outcome.out));
    QVERIFY(outcome.out.contains(QStringLiteral("Filter 1: ON None")));
    // What it exported reads back as the same band.
    const EqTextDocument doc = EqTextParser::parse(outcome.out.toUtf8());
    // Parsing the export yields a single filter, so the "None" lines are not read back as filters.
    QCOMPARE(doc.filters.size(), 1);
    QCOMPARE(doc.filters[0].frequency, 1000.0);
}

void TestAdadctlEq::exportBiquadsAreTheDevicesWords()
{
    QCOMPARE(
        runFixed({"set", "Analog Output 3/PEQ/EQ1", R"({"Type":"PEAK","Freq":63,"Q":4,"Gain":-6})"})
            .code,
        int(CtlCommand::Done));
    const CtlOutcome outcome = runFixed({"eq-export", "Analog Output 3/PEQ", "--biquad"});
    QCOMPARE(outcome.code, int(CtlCommand::Done));
    PEQSettings s;
    BiquadSection onDevice;
    QVERIFY(decodePEQRecord(
        m_processor->value(addressOf(QStringLiteral("Analog Output 3/PEQ/EQ1"))), &s, &onDevice));
    // Each stored coefficient is searched for in its shortest round-trip form, so the output must
    // carry the exact values held on the device.
    for (double v : {onDevice.b0, onDevice.b1, onDevice.b2, onDevice.a1, onDevice.a2})
        QVERIFY2(outcome.out.contains(QString::number(v, 'g', QLocale::FloatingPointShortest)),
                 qPrintable(outcome.out));
    // Only EQ1 was set, so there is one biquad line and none for band 2; the trailing comma stops
    // "biquad1" from matching "biquad10" or higher.
    QCOMPARE(outcome.out.count(QStringLiteral("biquad1,")), 1);
    QCOMPARE(outcome.out.count(QStringLiteral("biquad2,")), 0);
}

void TestAdadctlEq::exportCrossover()
{
    QCOMPARE(runFixed({"set", "Analog Output 1/Xover/HP", R"({"Type":"LR_24","Freq":80})"}).code,
             int(CtlCommand::Done));
    const CtlOutcome text = runFixed({"eq-export", "Analog Output 1/Xover"});
    QCOMPARE(text.code, int(CtlCommand::Done));
    // The LR_24 high pass at 80 Hz comes out as two second-order high-pass lines, each with Q
    // 0.707107, so the line occurs twice.
    QCOMPARE(text.out.count(QStringLiteral(": ON HPQ Fc 80.0000 Hz Q 0.707107")), 2);
    const CtlOutcome biquads = runFixed({"eq-export", "Analog Output 1/Xover", "--biquad"});
    // One "b0=" per section, two for the same cascade.
    QCOMPARE(biquads.out.count(QStringLiteral("b0=")), 2);
    // A volume node is neither a PEQ nor a crossover, so the export is refused as a usage error.
    QCOMPARE(runFixed({"eq-export", "Analog Output 1/Volume"}).code, int(CtlCommand::UsageError));
}

QTEST_GUILESS_MAIN(TestAdadctlEq)
#include "tst_adadctleq.moc"

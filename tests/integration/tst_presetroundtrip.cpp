/*
 * Drives preset loads and filter-editor edits through the real sequencer and HID thread into a
 * virtual processor, then checks what the processor's memory and request log hold. Each test
 * builds a fresh SequencerRig for a given output count, connects once, and clears the request log
 * so only its own requests are judged. Cleanup fails the test on any protocol violation the
 * processor recorded. Preset tests go through loadPresetInteractively with a callback that names
 * the file and a write-all step. Editor tests type into the dialog's widgets, decode the stored
 * records here, and compare the processor's own cascade response with the curve the graph drew.
 */
#include "app/presetfiledialogs.h"
#include "device/devicesequencer.h"
#include "device/hidthread.h"
#include "dsp/response.h"
#include "editors/crossovercontrol.h"
#include "editors/crossoverdialog.h"
#include "editors/curvesegmentsitem.h"
#include "editors/equalizercontrol.h"
#include "editors/equalizerdialog.h"
#include "editors/frequencyresponsegraph.h"
#include "emulator/parametermap.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "emulator/virtualstatus.h"
#include "params/channelnodes.h"
#include "params/filters/peqnode.h"
#include "params/filters/peqsnode.h"
#include "params/filters/xoverfilternode.h"
#include "params/filters/xovernode.h"
#include "params/inputnode.h"
#include "params/outputnode.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "params/presetfile.h"
#include "protocol/protocol.h"
#include "support/sequencerrig.h"
#include "support/storedvalues.h"
#include "widgets/customdoublespinbox.h"

#include <QComboBox>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <memory>
#include <tuple>

namespace {

// A whole write of the 16-output tree takes well under a second on the
// virtual bus; the limit only guards against a hang.
constexpr int SequenceTimeoutMs = 60000;
// Weight of one unit in the 8.24 fixed-point words: a raw word of 16777216 decodes to 1.0, and a
// raw word of -8388608 decodes to -0.5.
constexpr double FixedStep = 5.960464477539063e-08; // 2^-24
// Rate the response is evaluated at; evaluate turns Hz into radians per sample with it, so 1000 Hz
// gives w = 2π·1000/96000 ≈ 0.0654.
constexpr double SampleRate = 96000.0;

// True only when the file opens and every byte is written; a short write counts as failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Builds the file question the load flow asks: it ignores the parent widget and the three strings
// and returns path, so loadPresetInteractively goes on with that file.
PresetFileQuestion answer(const QString &path)
{
    return [path](QWidget *, const QString &, const QString &, const QString &) {
        return path;
    };
}

// One section of coefficients as read from the processor's memory.
struct Section
{
    // The defaults give b0 = 1 and all else 0, a section whose response is 1 (0 dB) at every
    // frequency.
    double a1 = 0, a2 = 0, b0 = 1, b1 = 0, b2 = 0;
};

// An equaliser band record as the processor holds it, decoded here on its own
// terms: type, gain, frequency, q (float32), then a1 a2 b0 b1 b2 in 8.24.
struct DeviceBand
{
    // Stays -1 until decodeBand fills it; a decoded type byte lies in 0..255, so an undecoded
    // record cannot match a real type.
    int type = -1;
    float gain = 0;
    float frequency = 0;
    float q = 0;
    Section section;
};

// A crossover record: type, high-pass flag, frequency (float32), then four
// sections of a1 a2 b0 b1 b2 in 8.24.
struct DeviceXover
{
    int type = -1;
    int highpass = -1;
    float frequency = 0;
    QVector<Section> sections;
};

float singleAt(const char *d, int offset)
{
    // The four bytes are read little-endian and their bits are copied into a float, which
    // reinterprets them as IEEE single precision instead of converting the integer's value.
    const quint32 bits = qFromLittleEndian<quint32>(d + offset);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

Section sectionAt(const char *d, int offset)
{
    auto word = [d, offset](int i) {
        // Word i sits 4·i bytes past the section start; the signed raw value times 2^-24 gives the
        // coefficient, in the order a1 a2 b0 b1 b2.
        return qFromLittleEndian<qint32>(d + offset + 4 * i) * FixedStep;
    };
    return Section {word(0), word(1), word(2), word(3), word(4)};
}

bool decodeBand(const QByteArray &record, DeviceBand *band)
{
    // A band record is 33 bytes: one type byte, three float32 values at offsets 1, 5 and 9, then
    // five 4-byte words from offset 13 (1 + 12 + 20). Any other size returns false and leaves band
    // untouched.
    if (record.size() != 33)
        return false;
    const char *d = record.constData();
    // Read through quint8 so a type byte above 127 is not sign-extended from char.
    band->type = quint8(d[0]);
    band->gain = singleAt(d, 1);
    band->frequency = singleAt(d, 5);
    band->q = singleAt(d, 9);
    band->section = sectionAt(d, 13);
    return true;
}

bool decodeXover(const QByteArray &record, DeviceXover *xover)
{
    // A crossover record is 86 bytes: type byte, high-pass flag byte, float32 frequency at offset
    // 2, then four 20-byte sections at offsets 6, 26, 46 and 66 (2 + 4 + 80).
    if (record.size() != 86)
        return false;
    const char *d = record.constData();
    xover->type = quint8(d[0]);
    xover->highpass = quint8(d[1]);
    xover->frequency = singleAt(d, 2);
    // Cleared first so a reused struct holds exactly four sections after each decode.
    xover->sections.clear();
    for (int i = 0; i < 4; ++i)
        xover->sections << sectionAt(d, 6 + 20 * i);
    return true;
}

// The response in dB of cascaded sections at a frequency, as the processor
// runs them (y = b0 x + b1 x' + b2 x'' + a1 y' + a2 y''), and how far a
// cascade whose coefficients each lie within one step of 2^-24 of these may
// differ: three steps in each numerator, two in each denominator. The bound
// is negative when a denominator is too small for the bound to hold.
struct Evaluation
{
    double db = 0.0;
    double tolerance = 0.0;
};

Evaluation evaluate(const QVector<Section> &sections, double frequencyHz)
{
    const double w = 2.0 * M_PI * frequencyHz / SampleRate;
    // z1 and z2 are e^{-jw} and e^{-j2w}, the one- and two-sample delays on the unit circle.
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = std::polar(1.0, -2.0 * w);
    Evaluation result;
    for (const Section &s : sections) {
        const std::complex<double> numerator = s.b0 + s.b1 * z1 + s.b2 * z2;
        // Minus signs because the processor adds a1 y' and a2 y''. For example, a1 = 0.5 and a2 =
        // 0 at w = 0 give |1 - 0.5| = 0.5, so a unity numerator rises by 6.02 dB.
        const std::complex<double> denominator = 1.0 - s.a1 * z1 - s.a2 * z2;
        // Cascaded sections multiply, so their dB values add.
        result.db += 20.0 * std::log10(std::abs(numerator) / std::abs(denominator));
        // Relative error bound of each polynomial: three coefficients of one step each over |N|,
        // and two over |D|. With |N| = |D| = 1 a section adds 20·log10((1 + 1.79e-7)/(1 -
        // 1.19e-7)) ≈ 2.6e-6 dB.
        const double numeratorError = 3.0 * FixedStep / std::abs(numerator);
        const double denominatorError = 2.0 * FixedStep / std::abs(denominator);
        // When |D| is at most four steps, the bound's divisor (1 - error) would shrink towards
        // zero. The cascade's tolerance then becomes -1 and stays there for later sections, while
        // db still accumulates.
        if (denominatorError >= 0.5 || result.tolerance < 0.0) {
            result.tolerance = -1.0;
            continue;
        }
        result.tolerance += 20.0 * std::log10((1.0 + numeratorError) / (1.0 - denominatorError));
    }
    // A billionth of a dB of slack for rounding in the double arithmetic itself, added only to a
    // valid bound.
    if (result.tolerance >= 0.0)
        result.tolerance += 1e-9;
    return result;
}

// Compares a drawn curve with the processor's cascade at every grid point.
// Returns the number of points where the bound is below 0.05 dB (far finer
// than the graph shows), or -1 after a failed comparison.
int compareWithDrawn(const QVector<QPointF> &drawn, const QVector<FreqPair> &grid,
                     const QVector<Section> &sections, double *worstDifference)
{
    // Points must pair one to one with the grid, so a count mismatch fails at once.
    if (drawn.size() != grid.size()) {
        qWarning() << "drawn" << drawn.size() << "points for a grid of" << grid.size();
        return -1;
    }
    int tight = 0;
    for (int k = 0; k < grid.size(); ++k) {
        const Evaluation device = evaluate(sections, grid[k].first);
        const double difference = std::abs(drawn[k].y() - device.db);
        // Any failing point ends the comparison: a bound that cannot hold, an x that differs from
        // the grid pair's second member (compared exactly), or a difference beyond the bound.
        if (device.tolerance < 0.0 || drawn[k].x() != grid[k].second
            || difference > device.tolerance) {
            qWarning("%g Hz: drawn %g dB, processor %g dB, bound %g dB", grid[k].first,
                     drawn[k].y(), device.db, device.tolerance);
            return -1;
        }
        // Counts the points whose bound is small enough to be a real check, and keeps the largest
        // difference seen; the caller must start worstDifference at 0 or lower.
        tight += device.tolerance < 0.05;
        *worstDifference = std::max(*worstDifference, difference);
    }
    return tight;
}

// The drawn curve's points: each segment's start, then the last end.
QVector<QPointF> curvePoints(const CurveSegmentsItem *item)
{
    QVector<QPointF> points;
    const QVector<QLineF> &segments = item->segments();
    for (const QLineF &s : segments)
        points << s.p1();
    // Only a non-empty curve adds the final end point, so n segments give n + 1 points and no
    // segments give none.
    if (!segments.isEmpty())
        points << segments.last().p2();
    return points;
}

} // namespace

// Preset files and the filter editors end to end: the real HIDThread and
// sequencer against the virtual processor, judged by the processor's memory
// and request log.
class TestPresetRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void savedPresetReachesTheProcessor_data();
    void savedPresetReachesTheProcessor();
    void loadWritesEveryStoredParameter_data();
    void loadWritesEveryStoredParameter();
    void sixteenOutputFileIntoEightOutputs();
    void crossoverOpenResendsEveryLowpass();
    void highpassEditSendsOnlyTheHighpass();
    void crossoverEditReachesTheProcessorAsDrawn_data();
    void crossoverEditReachesTheProcessorAsDrawn();
    void equaliserEditReachesTheProcessorAsDrawn_data();
    void equaliserEditReachesTheProcessorAsDrawn();

private:
    void setUp(int outputs);
    bool waitIdle() { return m_rig->waitIdle(SequenceTimeoutMs); }
    void connectDevice();
    // Gives the dialog the tree's nodes and sends its edits as the main window does.
    void wireCrossoverDialog(CrossoverDialog &dialog);
    // Loads the file through the Load button's flow, then waits for the write run.
    PresetFileOutcome loadAndWait(const QString &path);
    QList<QByteArray> writtenPaths() const;

    // Replaced by each test's setUp and released by cleanup.
    std::unique_ptr<SequencerRig> m_rig;
};

void TestPresetRoundTrip::setUp(int outputs)
{
    // Replaces any previous rig, so each test starts with a fresh processor and tree of the given
    // output count.
    m_rig = std::make_unique<SequencerRig>(outputs);
}

void TestPresetRoundTrip::cleanup()
{
    // Checked before the rig is dropped; an empty m_rig skips the check.
    if (m_rig)
        QCOMPARE(m_rig->processor->protocolViolations(), QStringList());
    m_rig.reset();
}

void TestPresetRoundTrip::connectDevice()
{
    // One tick starts the connection; waiting for idle lets its reads finish before the state is
    // checked.
    m_rig->sequencer->tick();
    QVERIFY(waitIdle());
    QVERIFY(m_rig->sequencer->isConnected());
    // Clears the log so later checks see only the requests the test itself causes.
    m_rig->processor->clearRequestLog();
}

void TestPresetRoundTrip::wireCrossoverDialog(CrossoverDialog &dialog)
{
    // Uses the rig's grid so the drawn curves pair point for point with m_rig->grid, which
    // compareWithDrawn relies on.
    dialog.setFrequencyGrid(m_rig->grid);
    dialog.setNodes(m_rig->tree->outputXovers(), m_rig->tree->outputPeqs());
}

PresetFileOutcome TestPresetRoundTrip::loadAndWait(const QString &path)
{
    // Settings are handed to the load flow as the main window does; the callback starts the write
    // run that waitIdle then waits for.
    QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("ROR Adad"));
    const PresetFileOutcome outcome = loadPresetInteractively(
        nullptr, settings, *m_rig->tree, [this] { m_rig->sequencer->writeAll(); }, answer(path));
    // A hung run only warns, so the outcome is still returned and the caller's comparisons report
    // what went wrong.
    if (!waitIdle())
        qWarning() << "the write run did not end";
    return outcome;
}

QList<QByteArray> TestPresetRoundTrip::writtenPaths() const
{
    QList<QByteArray> paths;
    for (const VirtualRequest &request : m_rig->processor->requestLog()) {
        // Only successful writes, in the order the processor received them; reads and refused
        // writes are left out.
        if (request.command == Protocol::CmdWriteParam && request.status == VirtualStatus::Ok)
            paths << request.path;
    }
    return paths;
}

void TestPresetRoundTrip::savedPresetReachesTheProcessor_data()
{
    QTest::addColumn<int>("outputs");
    QTest::newRow("8") << 8;
    QTest::newRow("12") << 12;
    QTest::newRow("16") << 16;
}

void TestPresetRoundTrip::savedPresetReachesTheProcessor()
{
    QFETCH(int, outputs);
    setUp(outputs);
    connectDevice();

    // A preset saved elsewhere, with every stored value changed.
    QTemporaryDir dir;
    const QString path = dir.filePath("all.json");
    {
        // Built in its own hub and scope, so the tree that wrote the file is gone before the load
        // and the rig's tree is the only source of the writes.
        ParamHub hub;
        ParamTree source(&hub, m_rig->grid, outputs);
        QVERIFY(scrambleStoredParams(source, outputs));
        QVERIFY(savePresetFile(source, path));
    }

    QCOMPARE(loadAndWait(path), PresetFileOutcome::Done);

    // Read back by a fresh tree from the same file: what the processor holds.
    ParamHub hub;
    ParamTree expected(&hub, m_rig->grid, outputs);
    // A second tree that reads the same file gives the values a correct load must leave in the
    // processor, without relying on the scrambled tree.
    QVERIFY(loadPresetFile(expected, path));
    QStringList mismatches;
    for (const Node *node : expected.storedParams) {
        if (m_rig->processor->value(node->addressPath()) != node->valueBytes())
            mismatches << node->parentName() + '/' + node->name;
    }
    QCOMPARE(mismatches, QStringList());
    // Exactly one successful write per stored parameter: none skipped, none repeated.
    QCOMPARE(writtenPaths().size(), m_rig->tree->storedParams.size());
}

void TestPresetRoundTrip::loadWritesEveryStoredParameter_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("size"); // sparse zeros after the content up to this size
    QTest::addColumn<bool>("writes");
    QTest::addColumn<float>("volume");
    // Names only output 1's volume, so output 4's mute shows whether unnamed values are written
    // back unchanged.
    const QByteArray oneValue = R"({"Analog Output 1": {"Volume": -6}})";
    QTest::newRow("one value") << oneValue << qint64(0) << true << -6.0f;
    // A file that is not a preset, or sets nothing, starts no write run.
    QTest::newRow("empty object") << QByteArray("{}") << qint64(0) << false << -3.0f;
    QTest::newRow("not an object")
        << QByteArray(R"(["Analog Output 1"])") << qint64(0) << false << -3.0f;
    QTest::newRow("list of numbers") << QByteArray("[1,2,3]") << qint64(0) << false << -3.0f;
    QTest::newRow("another program's JSON")
        << QByteArray(R"({"foo": 1})") << qint64(0) << false << -3.0f;
    QTest::newRow("text") << QByteArray(R"("text")") << qint64(0) << false << -3.0f;
    QTest::newRow("parse error") << QByteArray(R"({"Analog Output 1": {"Volume": -6})") << qint64(0)
                                 << false << -3.0f;
    // Valid content padded with zeros to one byte past MaxPresetFileSize, so the size alone is
    // what makes it fail.
    QTest::newRow("too large") << oneValue << MaxPresetFileSize + 1 << false << -3.0f;
}

void TestPresetRoundTrip::loadWritesEveryStoredParameter()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, size);
    QFETCH(bool, writes);
    QFETCH(float, volume);
    setUp(16);
    const QByteArray volumePath = m_rig->tree->output(0)->volume->addressPath();
    const QByteArray mutePath = m_rig->tree->output(3)->mute->addressPath();
    // Set before connecting, so the connect-time read brings -3 dB and mute on into the tree; the
    // failing rows expect the -3 to survive.
    QVERIFY(m_rig->processor->setValue(volumePath, VirtualParameterMap::floatBytes(-3.0f)));
    QVERIFY(m_rig->processor->setValue(mutePath, QByteArray(1, '\1')));
    connectDevice();

    QTemporaryDir dir;
    const QString path = dir.filePath("p.json");
    QVERIFY(writeFile(path, content));
    if (size > 0)
        QVERIFY(QFile::resize(path, size));
    bool viewDisabledThroughout = true;
    m_rig->afterResponse = nullptr;
    const PresetFileOutcome outcome = [&] {
        QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("ROR Adad"));
        return loadPresetInteractively(
            nullptr, settings, *m_rig->tree,
            [this, &viewDisabledThroughout] {
                m_rig->sequencer->writeAll();
                // Sampled once, just after writeAll returns, to see that editing is blocked while
                // the run is under way.
                viewDisabledThroughout = m_rig->editingBlocked;
            },
            answer(path));
    }();
    QVERIFY(waitIdle());
    // Failing rows expect Failed and, below, an empty log: no request of any kind may reach the
    // processor.
    QCOMPARE(outcome, writes ? PresetFileOutcome::Done : PresetFileOutcome::Failed);

    // Every stored parameter in list order, each with the tree's current value.
    QList<QByteArray> expected;
    if (writes) {
        QVERIFY(viewDisabledThroughout);
        for (const Node *node : m_rig->tree->storedParams)
            expected << node->addressPath();
    }
    // Whole lists are compared, so order and duplicates count as well as membership.
    QCOMPARE(writtenPaths(), expected);
    QCOMPARE(m_rig->processor->requestLog().size(), expected.size());
    QCOMPARE(m_rig->processor->value(volumePath), VirtualParameterMap::floatBytes(volume));
    // Values the file does not name go back as they were read.
    QCOMPARE(m_rig->processor->value(mutePath), QByteArray(1, '\1'));
    // Editing is unblocked again, both after a run and after a load that started none.
    QVERIFY(!m_rig->editingBlocked);
}

void TestPresetRoundTrip::sixteenOutputFileIntoEightOutputs()
{
    setUp(8);
    connectDevice();
    QTemporaryDir dir;
    const QString path = dir.filePath("sixteen.json");
    ParamHub bigHub;
    // A 16-output tree saved to file; its outputs 9 to 16 have no counterpart in the 8-output rig.
    ParamTree big(&bigHub, m_rig->grid, 16);
    QVERIFY(scrambleStoredParams(big, 5));
    QVERIFY(savePresetFile(big, path));

    QCOMPARE(loadAndWait(path), PresetFileOutcome::Done);
    // The count is the 8-output tree's: names of absent outputs produce no writes.
    QCOMPARE(writtenPaths().size(), m_rig->tree->storedParams.size());
    QStringList mismatches;
    for (const Node *node : big.storedParams) {
        if (!m_rig->processor->hasParameter(node->addressPath()))
            continue; // outputs 9..16 do not exist here
        if (m_rig->processor->value(node->addressPath()) != node->valueBytes())
            mismatches << node->parentName() + '/' + node->name;
    }
    QCOMPARE(mismatches, QStringList());
    // output(8) is the ninth output, which the 8-output processor lacks.
    QVERIFY(!m_rig->processor->hasParameter(big.output(8)->volume->addressPath()));
}

void TestPresetRoundTrip::crossoverOpenResendsEveryLowpass()
{
    setUp(16);
    connectDevice();
    CrossoverDialog dialog(16);
    wireCrossoverDialog(dialog);

    // Opening on channel 2 should show only that row's graph and write every output's low-pass
    // record, in tree order, and nothing else.
    dialog.open(2);
    QVERIFY(waitIdle());
    for (int i = 0; i < 16; ++i)
        QCOMPARE(dialog.controls().at(i)->graphVisible(), i == 2);
    QList<QByteArray> lowpasses;
    for (const XoverNode *xover : m_rig->tree->outputXovers()) {
        lowpasses << xover->lowpass->addressPath();
        QCOMPARE(m_rig->processor->value(xover->lowpass->addressPath()),
                 xover->lowpass->valueBytes());
    }
    QCOMPARE(writtenPaths(), lowpasses);
    dialog.hide();
}

void TestPresetRoundTrip::highpassEditSendsOnlyTheHighpass()
{
    setUp(8);
    connectDevice();
    CrossoverDialog dialog(8);
    wireCrossoverDialog(dialog);
    dialog.open(6);
    QVERIFY(waitIdle());
    // The writes from opening are cleared so only the edit's writes remain.
    m_rig->processor->clearRequestLog();

    XoverNode *xover = m_rig->tree->outputXovers().at(6);
    // Snapshot of the low-pass record before the edit, to show afterwards that it is untouched.
    const QByteArray lowpass = m_rig->processor->value(xover->lowpass->addressPath());
    CrossoverControl *row = dialog.controls().at(6);
    auto *frequency = row->findChild<CustomDoubleSpinBox *>("highpassFrequency");
    QVERIFY(frequency);
    // Selecting all first makes the typed text replace the old value; Return commits it.
    frequency->selectAll();
    QTest::keyClicks(frequency, "85");
    QTest::keyClick(frequency, Qt::Key_Return);
    QVERIFY(waitIdle());

    QCOMPARE(writtenPaths(), QList<QByteArray> {xover->highpass->addressPath()});
    QCOMPARE(m_rig->processor->value(xover->highpass->addressPath()),
             xover->highpass->valueBytes());
    // The tree now holds 85 Hz for the high-pass, and the processor holds the tree's bytes.
    QCOMPARE(xover->filterSettings(true).frequency, 85.0);
    QCOMPARE(m_rig->processor->value(xover->lowpass->addressPath()), lowpass);
    dialog.hide();
}

void TestPresetRoundTrip::crossoverEditReachesTheProcessorAsDrawn_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("highpassType");
    QTest::addColumn<double>("highpassHz");
    QTest::addColumn<int>("lowpassType");
    QTest::addColumn<double>("lowpassHz");
    QTest::newRow("LR 24 band") << 0 << 6 << 80.0 << 6 << 2500.0;
    QTest::newRow("BW 6 and CH 24") << 7 << 1 << 300.0 << 8 << 12000.0;
    QTest::newRow("BS 12 and BW 18") << 11 << 9 << 150.0 << 3 << 5000.0;
    QTest::newRow("low-pass only") << 15 << 0 << 25000.0 << 4 << 400.0;
}

void TestPresetRoundTrip::crossoverEditReachesTheProcessorAsDrawn()
{
    QFETCH(int, channel);
    QFETCH(int, highpassType);
    QFETCH(double, highpassHz);
    QFETCH(int, lowpassType);
    QFETCH(double, lowpassHz);
    setUp(16);
    connectDevice();
    CrossoverDialog dialog(16);
    wireCrossoverDialog(dialog);
    dialog.open(channel);
    QVERIFY(waitIdle());

    CrossoverControl *row = dialog.controls().at(channel);
    // Each edit gives the combo name, the spin box name, the combo index and the frequency; the
    // high-pass is edited before the low-pass.
    const std::tuple<const char *, const char *, int, double> edits[] = {
        {"highpassType", "highpassFrequency", highpassType, highpassHz},
        {"lowpassType", "lowpassFrequency", lowpassType, lowpassHz}};
    for (const auto &edit : edits) {
        // The combo index is later compared with the stored type byte, so the test expects index
        // and type to agree.
        row->findChild<QComboBox *>(std::get<0>(edit))->setCurrentIndex(std::get<2>(edit));
        auto *box = row->findChild<CustomDoubleSpinBox *>(std::get<1>(edit));
        box->selectAll();
        QTest::keyClicks(box, QString::number(std::get<3>(edit)));
        QTest::keyClick(box, Qt::Key_Return);
    }
    QVERIFY(waitIdle());

    const XoverNode *xover = m_rig->tree->outputXovers().at(channel);
    DeviceXover high, low;
    QVERIFY(decodeXover(m_rig->processor->value(xover->highpass->addressPath()), &high));
    QVERIFY(decodeXover(m_rig->processor->value(xover->lowpass->addressPath()), &low));
    QCOMPARE(high.type, highpassType);
    QCOMPARE(high.highpass, 1);
    // The stored frequency is float32, so the typed double is narrowed before comparing.
    QCOMPARE(high.frequency, float(highpassHz));
    QCOMPARE(low.type, lowpassType);
    QCOMPARE(low.highpass, 0);
    QCOMPARE(low.frequency, float(lowpassHz));

    double worstDifference = 0.0;
    // The two records' eight sections run as one cascade, high-pass first, against the row's drawn
    // magnitude curve.
    const int tight =
        compareWithDrawn(curvePoints(dialog.graph()->magnitudeSegments(channel)), *m_rig->grid,
                         high.sections + low.sections, &worstDifference);
    QVERIFY(tight >= 0);
    // More than a third of the grid points must have a bound under 0.05 dB, or the comparison
    // would show little.
    QVERIFY2(tight > m_rig->grid->size() / 3, qPrintable(QString::number(tight)));
    qDebug("largest difference drawn - processor: %.3g dB", worstDifference);
    dialog.hide();
}

void TestPresetRoundTrip::equaliserEditReachesTheProcessorAsDrawn_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("q");
    QTest::newRow("output peak") << "Analog Output 5" << 2 << 3 << 1000.0 << 6.0 << 2.0;
    QTest::newRow("output deep cut") << "Analog Output 16" << 4 << 3 << 60.0 << -18.0 << 8.0;
    QTest::newRow("low shelf") << "Analog Output 1" << 0 << 1 << 120.0 << 9.5 << 0.7;
    QTest::newRow("high shelf") << "Analog Input 7" << 1 << 2 << 8000.0 << -6.0 << 0.9;
    QTest::newRow("low pass") << "Analog Output 9" << 3 << 6 << 3000.0 << 0.0 << 0.71;
    QTest::newRow("high pass") << "Digital Input 2" << 2 << 7 << 40.0 << 0.0 << 1.3;
    QTest::newRow("all pass") << "Analog Input 1" << 4 << 5 << 500.0 << 0.0 << 1.0;
    QTest::newRow("input subwoofer") << "Digital Input 1" << 0 << 8 << 80.0 << 3.0 << 0.7;
}

void TestPresetRoundTrip::equaliserEditReachesTheProcessorAsDrawn()
{
    QFETCH(QString, channel);
    QFETCH(int, band);
    QFETCH(int, type);
    QFETCH(double, frequency);
    QFETCH(double, gain);
    QFETCH(double, q);
    setUp(16);
    connectDevice();
    EqualizerDialog dialog;
    dialog.setFrequencyGrid(m_rig->grid);

    PEQSNode *node = nullptr;
    // Searches inputs, then outputs. The ternary keeps an earlier match, so the last node with
    // that name wins, and no match leaves node null.
    for (InputNode *input : m_rig->tree->inputs())
        node = input->name == channel ? input->peq : node;
    for (OutputNode *output : m_rig->tree->outputs())
        node = output->name == channel ? output->peq : node;
    QVERIFY(node);
    dialog.open(node);

    // The user's edit, widget by widget.
    EqualizerControl *control = dialog.controls().at(band);
    auto *typeBox = control->findChild<QComboBox *>("type");
    // The combo item is found by its data, not its index, so the type value need not match the
    // item's position.
    const int item = typeBox->findData(type);
    QVERIFY(item >= 0);
    typeBox->setCurrentIndex(item);
    const std::pair<const char *, double> values[] = {
        {"frequency", frequency}, {"gain", gain}, {"q", q}};
    for (const auto &value : values) {
        auto *box = control->findChild<CustomDoubleSpinBox *>(QString::fromLatin1(value.first));
        box->selectAll();
        QTest::keyClicks(box, QString::number(value.second));
        QTest::keyClick(box, Qt::Key_Return);
        // Each box must hold exactly the number typed.
        QCOMPARE(box->value(), value.second);
    }
    QVERIFY(waitIdle());
    const QByteArray bandPath = node->band(band)->addressPath();
    // At least one write, and every write goes to the edited band's record.
    QVERIFY(!writtenPaths().isEmpty());
    for (const QByteArray &path : writtenPaths())
        QCOMPARE(path, bandPath);

    // The record in the processor's memory, decoded and run there.
    DeviceBand stored;
    QVERIFY(decodeBand(m_rig->processor->value(bandPath), &stored));
    QCOMPARE(stored.type, type);
    QCOMPARE(stored.frequency, float(frequency));
    QCOMPARE(stored.gain, float(gain));
    QCOMPARE(stored.q, float(q));

    const QVector<FreqPair> &grid = *m_rig->grid;
    double worstDifference = 0.0;
    // The band's own curve against its single stored section.
    const int tight = compareWithDrawn(curvePoints(dialog.graph()->magnitudeSegments(band)), grid,
                                       {stored.section}, &worstDifference);
    QVERIFY(tight >= 0);
    // Low, sharp filters at this sample rate are where 24 bits run short;
    // elsewhere the bound is far below anything visible.
    QVERIFY2(tight > grid.size() / 3, qPrintable(QString::number(tight)));
    qDebug("largest difference drawn - processor: %.3g dB", worstDifference);

    // The sum curve is the processor's five bands together.
    QVector<Section> all;
    // Every band's record is decoded from the processor, including those the test did not touch.
    for (int i = 0; i < PEQSNode::bandCount; ++i) {
        DeviceBand other;
        QVERIFY(decodeBand(m_rig->processor->value(node->band(i)->addressPath()), &other));
        all << other.section;
    }
    // Index 5 is the sum curve. Here only a passing comparison is required, with no minimum of
    // tight points.
    QVERIFY(compareWithDrawn(curvePoints(dialog.graph()->magnitudeSegments(5)), grid, all,
                             &worstDifference)
            >= 0);
    dialog.hide();
}

// QTEST_MAIN creates the application object that the dialogs and widgets need.
QTEST_MAIN(TestPresetRoundTrip)
#include "tst_presetroundtrip.moc"

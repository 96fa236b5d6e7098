#include "device/devicesequencer.h"
#include "dsp/peqdesign.h"
#include "editors/abcomparison.h"
#include "editors/undorecorder.h"
#include "emulator/virtualprocessor.h"
#include "params/channelnodes.h"
#include "params/filters/peqnode.h"
#include "params/filters/peqsnode.h"
#include "params/outputnode.h"
#include "params/paramtree.h"
#include "params/presetfile.h"
#include "params/settingnodes.h"
#include "protocol/wirevalue.h"
#include "support/parameterwrites.h"
#include "support/sequencerrig.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <memory>

namespace {
constexpr int Outputs = 16;
constexpr int TimeoutMs = 10000;
using Writes = ParameterWrites;
} // namespace

// A/B listening against the virtual processor: a switch writes only what
// differs, mutes and turns down before it unmutes and turns up; "Compare with
// file…" writes nothing.
class TestAbComparison : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void switchWritesDifferencesInSafeOrder_data();
    void switchWritesDifferencesInSafeOrder();
    void makeFinal_data();
    void makeFinal();
    void switchIsNoUndoStep();
    void presetSwitchEndsComparison();
    void compareWithFileWritesNothing();
    void compareWithFileRefusesANonPreset();

private:
    bool waitIdle() { return m_rig->waitIdle(TimeoutMs); }
    Writes writes() const;
    OutputNode *output(int i) const { return m_rig->tree->output(i); }

    std::unique_ptr<SequencerRig> m_rig;
    std::unique_ptr<AbComparison> m_ab;
};

void TestAbComparison::init()
{
    m_rig = std::make_unique<SequencerRig>(Outputs);
    m_rig->sequencer->tick();
    QVERIFY(waitIdle());
    QVERIFY(m_rig->sequencer->isVerified());
    // A setting to start from: some outputs a bit down, one muted.
    for (int i = 0; i < 4; ++i)
        output(i)->volume->setValue(-20.0);
    output(3)->mute->setChecked(true);
    QVERIFY(waitIdle());
    m_rig->processor->clearRequestLog();
    m_ab = std::make_unique<AbComparison>(m_rig->tree.get(), m_rig->hub.get());
}

void TestAbComparison::cleanup()
{
    if (m_rig)
        QCOMPARE(m_rig->processor->protocolViolations(), QStringList());
    m_ab.reset();
    m_rig.reset();
}

Writes TestAbComparison::writes() const
{
    return parameterWrites(*m_rig->processor);
}

void TestAbComparison::switchWritesDifferencesInSafeOrder_data()
{
    QTest::addColumn<QString>("change"); // what B does differently from A
    QTest::newRow("louder") << "louder";
    QTest::newRow("quieter") << "quieter";
    QTest::newRow("mixed") << "mixed";
}

void TestAbComparison::switchWritesDifferencesInSafeOrder()
{
    QFETCH(QString, change);
    m_ab->copyAToB();
    QCOMPARE(m_ab->activeSlot(), AbComparison::B);
    QCOMPARE(m_ab->differenceCount(), 0);

    // Edits go to B.
    PEQSettings band = output(5)->peq->bandSettings(0);
    band.type = 3;
    band.frequency = 2000.0;
    band.gain = -3.0;
    if (change == "louder") {
        output(0)->volume->setValue(-10.0);
        output(3)->mute->setChecked(false);
    } else if (change == "quieter") {
        output(1)->volume->setValue(-30.0);
        output(2)->mute->setChecked(true);
    } else {
        output(0)->volume->setValue(-10.0); // up in B
        output(1)->volume->setValue(-30.0); // down in B
        output(2)->mute->setChecked(true); // muted in B
        output(3)->mute->setChecked(false); // unmuted in B
        output(4)->delay->setValue(1.5);
        output(5)->peq->editBand(0, band, designPEQ(band));
    }
    QVERIFY(waitIdle());
    const SettingsSnapshot a = m_ab->slotSetting(AbComparison::A);
    const SettingsSnapshot b = m_ab->slotSetting(AbComparison::B);
    const int differing = change == "mixed" ? 6 : 2;
    QCOMPARE(m_ab->differenceCount(), differing);
    QCOMPARE(m_ab->differences().size(), differing);
    QCOMPARE(m_ab->statusText(), QStringLiteral("B on the device, %1 differences").arg(differing));

    const auto path = [](Node *node) {
        return node->addressPath();
    };
    const auto valueIn = [](const SettingsSnapshot &s, Node *node) {
        return s.value(node->paramIndex);
    };
    // B -> A, then A -> B: mutes, then decreases, then the rest, then
    // increases, then unmutes.
    Writes toA;
    Writes toB;
    if (change == "louder") {
        toA = {{path(output(3)->mute), valueIn(a, output(3)->mute)},
               {path(output(0)->volume), valueIn(a, output(0)->volume)}};
        toB = {{path(output(0)->volume), valueIn(b, output(0)->volume)},
               {path(output(3)->mute), valueIn(b, output(3)->mute)}};
    } else if (change == "quieter") {
        toA = {{path(output(1)->volume), valueIn(a, output(1)->volume)},
               {path(output(2)->mute), valueIn(a, output(2)->mute)}};
        toB = {{path(output(2)->mute), valueIn(b, output(2)->mute)},
               {path(output(1)->volume), valueIn(b, output(1)->volume)}};
    } else {
        toA = {{path(output(3)->mute), valueIn(a, output(3)->mute)},
               {path(output(0)->volume), valueIn(a, output(0)->volume)},
               {path(output(4)->delay), valueIn(a, output(4)->delay)},
               {path(output(5)->peq->band(0)), valueIn(a, output(5)->peq->band(0))},
               {path(output(1)->volume), valueIn(a, output(1)->volume)},
               {path(output(2)->mute), valueIn(a, output(2)->mute)}};
        toB = {{path(output(2)->mute), valueIn(b, output(2)->mute)},
               {path(output(1)->volume), valueIn(b, output(1)->volume)},
               {path(output(4)->delay), valueIn(b, output(4)->delay)},
               {path(output(5)->peq->band(0)), valueIn(b, output(5)->peq->band(0))},
               {path(output(0)->volume), valueIn(b, output(0)->volume)},
               {path(output(3)->mute), valueIn(b, output(3)->mute)}};
    }

    m_rig->processor->clearRequestLog();
    m_ab->switchSlot();
    QVERIFY(waitIdle());
    QCOMPARE(m_ab->activeSlot(), AbComparison::A);
    QCOMPARE(writes(), toA);
    for (const auto &write : toA)
        QCOMPARE(m_rig->processor->value(write.first), write.second);

    m_rig->processor->clearRequestLog();
    m_ab->switchSlot();
    QVERIFY(waitIdle());
    QCOMPARE(m_ab->activeSlot(), AbComparison::B);
    QCOMPARE(writes(), toB);
    QCOMPARE(m_ab->differenceCount(), differing);
}

void TestAbComparison::makeFinal_data()
{
    QTest::addColumn<int>("slot");
    QTest::newRow("A") << int(AbComparison::A);
    QTest::newRow("B") << int(AbComparison::B);
}

void TestAbComparison::makeFinal()
{
    QFETCH(int, slot);
    VolumeNode *volume = output(7)->volume;
    const QByteArray inA = volume->valueBytes();
    m_ab->copyAToB();
    volume->setValue(-40.0);
    QVERIFY(waitIdle());
    const QByteArray inB = volume->valueBytes();
    QSignalSpy changed(m_ab.get(), &AbComparison::changed);

    m_rig->processor->clearRequestLog();
    m_ab->makeFinal(AbComparison::Slot(slot));
    QVERIFY(waitIdle());
    QVERIFY(!m_ab->isComparing());
    QVERIFY(m_ab->statusText().isEmpty());
    QVERIFY(changed.count() >= 1);
    const QByteArray expected = slot == AbComparison::A ? inA : inB;
    QCOMPARE(m_rig->processor->value(volume->addressPath()), expected);
    QCOMPARE(writes().size(), slot == AbComparison::A ? 1 : 0);
    // Over: a switch does nothing.
    m_ab->switchSlot();
    QVERIFY(waitIdle());
    QCOMPARE(writes().size(), slot == AbComparison::A ? 1 : 0);
}

void TestAbComparison::switchIsNoUndoStep()
{
    UndoRecorder undo(m_rig->tree.get(), m_rig->hub.get());
    m_ab->setUndoRecorder(&undo);
    m_ab->copyAToB();
    output(0)->volume->setValue(-3.0);
    QVERIFY(waitIdle());
    QCOMPARE(undo.stack()->count(), 1);
    m_ab->switchSlot();
    QVERIFY(waitIdle());
    QCOMPARE(undo.stack()->count(), 1);
    // The step's after value is no longer on the device: undo says so.
    QVERIFY(undo.undoMenuText().endsWith(QStringLiteral("(changed on the device since)")));
}

void TestAbComparison::presetSwitchEndsComparison()
{
    m_ab->copyAToB();
    output(0)->volume->setValue(-3.0);
    QVERIFY(waitIdle());
    m_rig->tree->preset->setCurrentIndex(1);
    QVERIFY(waitIdle());
    QVERIFY(!m_ab->isComparing());
    m_rig->processor->clearRequestLog();
    m_ab->switchSlot();
    QVERIFY(waitIdle());
    QCOMPARE(writes(), Writes());
}

void TestAbComparison::compareWithFileWritesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.json"));
    ParamTree &tree = *m_rig->tree;
    const QByteArray volume = output(9)->volume->valueBytes();
    const QByteArray delay = output(2)->delay->valueBytes();
    output(9)->volume->setValueSilently(-55.0);
    output(2)->delay->setValueSilently(2.25);
    QVERIFY(savePresetFile(tree, path));
    output(9)->volume->setFromBytes(volume);
    output(2)->delay->setFromBytes(delay);
    m_rig->processor->clearRequestLog();

    SettingsSnapshot fromFile;
    QVERIFY(SettingsComparison::fileSnapshot(tree, path, &fromFile).ok());
    const QList<SettingDifference> list =
        SettingsComparison::differences(tree, SettingsComparison::take(tree), fromFile);
    QVERIFY(waitIdle());
    QCOMPARE(writes(), Writes());
    QCOMPARE(output(9)->volume->valueBytes(), volume);

    QStringList rows;
    for (const SettingDifference &d : list)
        rows << QStringLiteral("%1: %2 -> %3").arg(d.path, d.aText, d.bText);
    QCOMPARE(rows,
             (QStringList {QStringLiteral("Output 3/Delay: 0.00 ms -> 2.25 ms"),
                           QStringLiteral("Output 10/Volume: 0.0 dB -> -55.0 dB")}));
}

void TestAbComparison::compareWithFileRefusesANonPreset()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"shopping\": [\"milk\"]}");
    file.close();
    SettingsSnapshot untouched {{1, QByteArray("x")}};
    const PresetLoadReport report =
        SettingsComparison::fileSnapshot(*m_rig->tree, path, &untouched);
    QVERIFY(!report.ok());
    QVERIFY(!report.reason.isEmpty());
    QCOMPARE(untouched, (SettingsSnapshot {{1, QByteArray("x")}}));
}

QTEST_MAIN(TestAbComparison)
#include "tst_abcomparison.moc"

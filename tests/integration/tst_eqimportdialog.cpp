/*
 * Drives the equaliser dialog's import preview through its buttons, channel list and preamp box,
 * against a SequencerRig whose virtual processor stores every record written to it. init gives the
 * dialog the frequency grid and the import channels listed from the tree, then connects the
 * device. Connecting clears the request log, so each test sees only its own traffic. Fixture texts
 * are written into a temporary directory before importFile loads them. The expected bands come
 * from EqImportPlan::build run on the same parsed text and grid, and are then compared with the
 * decoded device records, the dialog's rows and the nodes.
 */
#include "device/devicesequencer.h"
#include "dsp/eqimportplan.h"
#include "dsp/eqtextparser.h"
#include "editors/crossoverdialog.h"
#include "editors/eqimportdialog.h"
#include "editors/equalizercontrol.h"
#include "editors/equalizerdialog.h"
#include "editors/frequencyresponsegraph.h"
#include "emulator/virtualprocessor.h"
#include "params/channelnodes.h"
#include "params/filters/peqnode.h"
#include "params/filters/peqsnode.h"
#include "params/filters/xovernode.h"
#include "params/labelnode.h"
#include "params/outputnode.h"
#include "params/paramtree.h"
#include "protocol/filterrecords.h"
#include "support/eqtextfiles.h"
#include "support/sequencerrig.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
constexpr int Outputs = 8;
constexpr int TimeoutMs = 10000;
} // namespace

// The import preview driven as a user does, against the virtual processor:
// nothing is sent before "Apply", "Apply" puts the five bands on the device,
// "Revert" puts the old ones back.
class TestEqImportDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void previewSendsNothing();
    void applyWritesTheBandsAndRevertRestores();
    void importToSeveralChannelsWithPreamp();
    void refusedFileCannotBeApplied();
    void exportWritesTheDeviceBands();

private:
    bool connectDevice();
    QString writeFile(const QString &name, const QByteArray &bytes);
    // The band as the virtual processor holds it.
    bool deviceBand(PEQSNode *peq, int k, PEQSettings *settings, BiquadSection *section) const;
    // Index i into the tree's outputs. The dialog's names are one higher, so index 3 is "Output
    // 4".
    OutputNode *output(int i) const { return m_rig->tree->outputs().at(i); }
    QPushButton *button(const char *name) const
    {
        // Buttons are looked up by object name in the import dialog. findChild returns null if
        // there is none.
        return m_dialog->importDialog()->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    std::unique_ptr<SequencerRig> m_rig;
    std::unique_ptr<EqualizerDialog> m_dialog;
    // One temporary directory serves every test. A file written under a name used earlier is
    // truncated and rewritten.
    QTemporaryDir m_dir;
};

void TestEqImportDialog::init()
{
    m_rig = std::make_unique<SequencerRig>(Outputs);
    m_dialog = std::make_unique<EqualizerDialog>();
    m_dialog->setFrequencyGrid(m_rig->grid);
    m_dialog->setImportChannels(eqImportChannels(*m_rig->tree));
    QVERIFY(connectDevice());
}

void TestEqImportDialog::cleanup()
{
    if (m_rig)
        QCOMPARE(m_rig->processor->protocolViolations(), QStringList());
    m_dialog.reset();
    m_rig.reset();
}

bool TestEqImportDialog::connectDevice()
{
    // Probes once and waits. The log is cleared only when the device answered and was verified.
    m_rig->sequencer->tick();
    if (!m_rig->waitIdle(TimeoutMs) || !m_rig->sequencer->isVerified())
        return false;
    m_rig->processor->clearRequestLog();
    return true;
}

QString TestEqImportDialog::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // Returns an empty path if the file cannot be opened or is written short.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

bool TestEqImportDialog::deviceBand(PEQSNode *peq, int k, PEQSettings *settings,
                                    BiquadSection *section) const
{
    // Returns the decode result, so QVERIFY catches a record that cannot be decoded.
    return decodePEQRecord(m_rig->processor->value(peq->band(k)->addressPath()), settings, section);
}

void TestEqImportDialog::previewSendsNothing()
{
    // The fixture has nine filters, more than the five bands, so the report lists some as dropped.
    const QString path = writeFile(QStringLiteral("room.txt"), roomCorrectionNineFilters());
    m_dialog->open(output(0)->peq);
    m_dialog->importFile(path);
    EqImportDialog *preview = m_dialog->importDialog();
    QVERIFY(preview->isVisible());
    QVERIFY(preview->differenceLabel()->text().startsWith(QStringLiteral("Largest difference")));
    QVERIFY(preview->reportView()->toPlainText().contains(QStringLiteral("Dropped")));
    QVERIFY(!preview->graph()->scene()->items().isEmpty());
    // Only the channel the import started from is ticked.
    int ticked = 0;
    for (int row = 0; row < preview->channelList()->count(); ++row)
        ticked += preview->channelList()->item(row)->checkState() == Qt::Checked ? 1 : 0;
    QCOMPARE(ticked, 1);
    // After 200 ms idle, not one request has gone out: the preview alone writes nothing.
    QVERIFY(m_rig->waitIdle(200));
    QCOMPARE(m_rig->processor->requestLog().size(), 0);
}

void TestEqImportDialog::applyWritesTheBandsAndRevertRestores()
{
    PEQSNode *peq = output(2)->peq;
    // A band the device holds already, to see it come back.
    const PEQSettings before {quint32(PEQType::Peak), 500.0, -4.0, 3.0};
    peq->editBand(1, before, designPEQ(before));
    QVERIFY(m_rig->waitIdle(TimeoutMs));

    const QString path = writeFile(QStringLiteral("room.txt"), roomCorrectionNineFilters());
    m_dialog->open(peq);
    // The spy is made after open, so only the change from Apply is counted.
    QSignalSpy changed(m_dialog.get(), &EqualizerDialog::changed);
    m_dialog->importFile(path);
    const std::array<PEQSettings, 5> planned =
        EqImportPlan::build(EqTextParser::parse(roomCorrectionNineFilters()), *m_rig->grid).bands;

    // Apply emits changed once and swaps the buttons: Apply is disabled and Revert enabled.
    QTest::mouseClick(button("importApply"), Qt::LeftButton);
    QVERIFY(m_rig->waitIdle(TimeoutMs));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!button("importApply")->isEnabled());
    QVERIFY(button("importRevert")->isEnabled());
    for (int k = 0; k < 5; ++k) {
        PEQSettings s;
        BiquadSection section;
        QVERIFY(deviceBand(peq, k, &s, &section));
        QCOMPARE(s.type, planned[k].type);
        // Compared at float precision, so differences below it pass.
        QCOMPARE(float(s.frequency), float(planned[k].frequency));
        QCOMPARE(float(s.gain), float(planned[k].gain));
        QCOMPARE(float(s.q), float(planned[k].q));
        // The dialog's controls follow (in their own resolution).
        QCOMPARE(m_dialog->controls().at(k)->settings().type, planned[k].type);
        // The node keeps the planned frequency exactly, while the row may round it.
        QCOMPARE(peq->bandSettings(k).frequency, planned[k].frequency);
    }
    // No other channel was touched.
    PEQSettings other;
    BiquadSection otherSection;
    // Band 0 of output index 0 is still None, so Apply wrote only to the channel the dialog was
    // opened on.
    QVERIFY(deviceBand(output(0)->peq, 0, &other, &otherSection));
    QCOMPARE(PEQType(other.type), PEQType::None);

    // Revert restores the bands as they were before Apply: band 1 comes back as the 500 Hz peak,
    // the others as None. The buttons swap back.
    QTest::mouseClick(button("importRevert"), Qt::LeftButton);
    QVERIFY(m_rig->waitIdle(TimeoutMs));
    for (int k = 0; k < 5; ++k) {
        PEQSettings s;
        BiquadSection section;
        QVERIFY(deviceBand(peq, k, &s, &section));
        if (k == 1) {
            QCOMPARE(PEQType(s.type), PEQType::Peak);
            QCOMPARE(s.frequency, 500.0);
            QCOMPARE(s.gain, -4.0);
        } else {
            QCOMPARE(PEQType(s.type), PEQType::None);
        }
    }
    QVERIFY(button("importApply")->isEnabled());
    QVERIFY(!button("importRevert")->isEnabled());
}

void TestEqImportDialog::importToSeveralChannelsWithPreamp()
{
    // This fixture brings a preamp of -5.3 dB, which the preview offers in its box.
    const QString path = writeFile(QStringLiteral("speaker.txt"), speakerCorrectionTwentyFilters());
    // The channels are listed as their strips name them, labels included.
    output(1)->label->setLabel(QStringLiteral("Sub L"));
    QVERIFY(m_rig->waitIdle(TimeoutMs));
    // The list is rebuilt after the label is written, because the list init gave the dialog still
    // had the old strip name.
    m_dialog->setImportChannels(eqImportChannels(*m_rig->tree));
    m_dialog->open(output(0)->peq);
    m_dialog->importFile(path);
    EqImportDialog *preview = m_dialog->importDialog();
    QVERIFY(preview->preampBox()->isVisibleTo(preview));
    QVERIFY(preview->preampBox()->text().contains(QStringLiteral("-5.3 dB")));
    QListWidget *list = preview->channelList();
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names << list->item(row)->text();
    QCOMPARE(names.mid(0, 3),
             (QStringList {QStringLiteral("D-Input 1"), QStringLiteral("D-Input 2"),
                           QStringLiteral("A-Input 1")}));
    QVERIFY2(names.contains(QStringLiteral("Output 1")), qPrintable(names.join(", ")));
    // Rows use the strips' names: "Output 1" is listed, while output(0)'s own name is not.
    QVERIFY(!names.contains(output(0)->name));
    // Inputs come first: find the outputs by name.
    const int row = names.indexOf(QStringLiteral("Sub L (Output 2)"));
    QVERIFY2(row >= 0, qPrintable(names.join(", ")));
    // The Sub L row is ticked alongside the channel the import started from, and the preamp is
    // switched on.
    list->item(row)->setCheckState(Qt::Checked);
    preview->preampBox()->setChecked(true);
    const double volume0 = output(0)->volume->value();
    QTest::mouseClick(button("importApply"), Qt::LeftButton);
    QVERIFY(m_rig->waitIdle(TimeoutMs));
    for (int ch : {0, 1}) {
        PEQSettings s;
        BiquadSection section;
        QVERIFY(deviceBand(output(ch)->peq, 0, &s, &section));
        QVERIFY(PEQType(s.type) != PEQType::None);
        // Both channels must end at output 0's starting volume minus 5.3 dB, and both must have a
        // band 0 that is not None.
        QCOMPARE(output(ch)->volume->value(), volume0 - 5.3);
    }
    QTest::mouseClick(button("importRevert"), Qt::LeftButton);
    QVERIFY(m_rig->waitIdle(TimeoutMs));
    for (int ch : {0, 1}) {
        PEQSettings s;
        BiquadSection section;
        QVERIFY(deviceBand(output(ch)->peq, 0, &s, &section));
        QCOMPARE(PEQType(s.type), PEQType::None);
        // Revert clears band 0 on both channels and restores their volumes.
        QCOMPARE(output(ch)->volume->value(), volume0);
    }
}

void TestEqImportDialog::refusedFileCannotBeApplied()
{
    const QString path =
        writeFile(QStringLiteral("image.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0", 10));
    m_dialog->open(output(0)->peq);
    m_dialog->importFile(path);
    QVERIFY(m_dialog->importDialog()->differenceLabel()->text().startsWith(
        QStringLiteral("Not imported:")));
    QVERIFY(!button("importApply")->isEnabled());
}

void TestEqImportDialog::exportWritesTheDeviceBands()
{
    PEQSNode *peq = output(3)->peq;
    const PEQSettings band {quint32(PEQType::Peak), 1000.0, 6.0, 2.0};
    // A band written to the device first, so that the export has a known record to show.
    peq->editBand(0, band, designPEQ(band));
    QVERIFY(m_rig->waitIdle(TimeoutMs));
    m_dialog->open(peq);
    const QString path = m_dir.filePath(QStringLiteral("export.txt"));
    QVERIFY(m_dialog->exportTo(path, true));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    PEQSettings s;
    BiquadSection onDevice;
    QVERIFY(deviceBand(peq, 0, &s, &onDevice));
    // Accepts b0 from the device record printed either with 17 significant digits or in its
    // shortest round-trip form.
    QVERIFY(text.contains(QStringLiteral("b0=%1,").arg(onDevice.b0, 0, 'g', 17))
            || text.contains(QStringLiteral("b0=%1,").arg(
                QString::number(onDevice.b0, 'g', QLocale::FloatingPointShortest))));
    QVERIFY(text.contains(QStringLiteral("Analog Output 4/PEQ")));

    CrossoverDialog crossover(Outputs);
    crossover.setFrequencyGrid(m_rig->grid);
    crossover.setNodes(m_rig->tree->outputXovers(), m_rig->tree->outputPeqs());
    crossover.open(3);
    // The crossover export writes to the same path, replacing the equaliser text. Only its success
    // is checked.
    QVERIFY(crossover.exportTo(path, false));
    crossover.hide();
}

QTEST_MAIN(TestEqImportDialog)
#include "tst_eqimportdialog.moc"

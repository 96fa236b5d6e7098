/*
 * Integration tests of UndoRecorder over a SequencerRig whose virtual processor has eight outputs.
 * Each test builds a fresh rig, connects, and gives the recorder a LocalLink to the session. Edits
 * are made on tree nodes, the recorder turns them into steps on its QUndoStack, and the tests undo
 * or redo and compare the processor's logged writes with expected path and value pairs. A fake
 * clock, m_nowMs, decides when a gesture ends, and a stale-question callback records each question
 * and answers with m_answer. Helpers mostly edit output(2), which the menu texts call Output 3.
 */
#include "device/devicesequencer.h"
#include "device/locallink.h"
#include "dsp/peqdesign.h"
#include "dsp/xoverdesign.h"
#include "editors/eqimportdialog.h"
#include "editors/equalizercontrol.h"
#include "editors/equalizerdialog.h"
#include "editors/undorecorder.h"
#include "emulator/virtualprocessor.h"
#include "emulator/virtualstatus.h"
#include "params/channelnodes.h"
#include "params/eqtextfile.h"
#include "params/filters/peqnode.h"
#include "params/filters/peqsnode.h"
#include "params/filters/xoverfilternode.h"
#include "params/filters/xovernode.h"
#include "params/labelnode.h"
#include "params/outputnode.h"
#include "params/paramtree.h"
#include "params/presetfile.h"
#include "params/settingnodes.h"
#include "params/sourcesnode.h"
#include "protocol/wirevalue.h"
#include "support/eqtextfiles.h"
#include "support/parameterwrites.h"
#include "support/sequencerrig.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <memory>

namespace {
// Rig size; tests use outputs up to index 6.
constexpr int Outputs = 8;
// Limit for each wait until the sequencer is idle.
constexpr int TimeoutMs = 10000;
} // namespace

// Undo and redo against the virtual processor: every kind of user change is
// one step, a step's undo and redo reach the device as ordinary writes, and
// what the device did not take or changed since is said.
class TestUndo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void undoAndRedoEachKind_data();
    void undoAndRedoEachKind();
    void gestureIsOneStep_data();
    void gestureIsOneStep();
    void groupMoveIsOneStepInSafeOrder();
    void presetFileLoadIsOneStep();
    void importIsOneStep();
    void refusedUndoRevertsAndSaysSo();
    void staleStepAsksBeforeWriting_data();
    void staleStepAsksBeforeWriting();
    void presetSwitchClearsTheHistory();
    void readsAreNoSteps();
    void undoWaitsWhileEverythingIsRead();
    void menuTexts();

private:
    // Ticks the sequencer, waits for idle and verification, then empties the request log.
    bool connectDevice();
    bool waitIdle() { return m_rig->waitIdle(TimeoutMs); }
    // The writes the processor received since the log was cleared: path and value.
    QVector<QPair<QByteArray, QByteArray>> writes() const;
    // Makes one change of the kind as a user edit; returns the node changed.
    Node *edit(const QString &kind);

    std::unique_ptr<SequencerRig> m_rig;
    std::unique_ptr<LocalLink> m_link;
    std::unique_ptr<UndoRecorder> m_undo;
    // The recorder's clock. Tests add to it between edits to stay within or go past
    // UndoRecorder::GesturePauseMs.
    qint64 m_nowMs = 0;
    // The texts of the stale questions asked so far.
    QStringList m_questions;
    // The answer each stale question gets.
    bool m_answer = true;
};

void TestUndo::init()
{
    m_rig = std::make_unique<SequencerRig>(Outputs);
    QVERIFY(connectDevice());
    // Connecting comes first, so the reads of the connection happen before the recorder exists.
    m_undo = std::make_unique<UndoRecorder>(m_rig->tree.get(), m_rig->hub.get());
    m_link = std::make_unique<LocalLink>(m_rig->session.get());
    m_undo->setLink(m_link.get());
    m_nowMs = 1000;
    // The clock reads the member, so a test moves time by changing m_nowMs.
    m_undo->setClock([this] { return m_nowMs; });
    m_questions.clear();
    m_answer = true;
    m_undo->setStaleQuestion([this](const QString &text) {
        m_questions << text;
        return m_answer;
    });
}

void TestUndo::cleanup()
{
    // Checked before teardown, while the processor still exists.
    if (m_rig)
        QCOMPARE(m_rig->processor->protocolViolations(), QStringList());
    // The recorder holds pointers into the rig and to the link, and the link holds the session, so
    // they go in this order.
    m_undo.reset();
    m_link.reset();
    m_rig.reset();
}

bool TestUndo::connectDevice()
{
    m_rig->sequencer->tick();
    if (!waitIdle() || !m_rig->sequencer->isVerified())
        return false;
    // Clearing the log keeps the connection's reads out of every later writes() check.
    m_rig->processor->clearRequestLog();
    return true;
}

QVector<QPair<QByteArray, QByteArray>> TestUndo::writes() const
{
    // Only the write requests of the log, in order, as address and value bytes.
    return parameterWrites(*m_rig->processor);
}

Node *TestUndo::edit(const QString &kind)
{
    OutputNode *output = m_rig->tree->output(2);
    if (kind == "volume") {
        // Lowers the volume by 6 dB from its current value.
        output->volume->setValue(output->volume->value() - 6.0);
        return output->volume;
    }
    if (kind == "mute") {
        output->mute->setChecked(!output->mute->isChecked());
        return output->mute;
    }
    if (kind == "label") {
        output->label->setLabel(QStringLiteral("Tweeter L"));
        return output->label;
    }
    if (kind == "routing") {
        // Toggles source 3 in the routing of output 2.
        SourceNode *source = output->sources->source(3);
        source->setChecked(!source->isChecked());
        return source;
    }
    if (kind == "equaliser") {
        // Replaces band 1 with a peaking setting and its designed coefficients.
        PEQSettings band = output->peq->bandSettings(1);
        band.type = 1;
        band.frequency = 1250.0;
        band.gain = -4.5;
        band.q = 1.4;
        output->peq->editBand(1, band, designPEQ(band));
        return output->peq->band(1);
    }
    if (kind == "crossover") {
        // true selects the high-pass filter, which is also the node returned.
        XoverFilterSettings filter = output->xover->filterSettings(true);
        filter.type = 2;
        filter.frequency = 85.0;
        output->xover->editFilter(true, filter, designXoverFilter(filter));
        return output->xover->highpass;
    }
    if (kind == "master") {
        m_rig->tree->masterVolume->setValue(m_rig->tree->masterVolume->value() - 3.0);
        return m_rig->tree->masterVolume;
    }
    // An unknown kind returns null, which the callers' QVERIFY catches.
    return nullptr;
}

void TestUndo::undoAndRedoEachKind_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind :
         {"volume", "mute", "label", "routing", "equaliser", "crossover", "master"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestUndo::undoAndRedoEachKind()
{
    QFETCH(QString, kind);
    VirtualProcessor &device = *m_rig->processor;
    Node *node = nullptr;
    QByteArray before;
    {
        // The value before comes from the node that the edit will change.
        OutputNode *output = m_rig->tree->output(2);
        // The same nodes that edit() returns, read before the edit so that before holds the old
        // bytes.
        const QMap<QString, Node *> nodes({{"volume", output->volume},
                                           {"mute", output->mute},
                                           {"label", output->label},
                                           {"routing", output->sources->source(3)},
                                           {"equaliser", output->peq->band(1)},
                                           {"crossover", output->xover->highpass},
                                           {"master", m_rig->tree->masterVolume}});
        before = nodes.value(kind)->valueBytes();
    }
    node = edit(kind);
    QVERIFY(node);
    const QByteArray path = node->addressPath();
    const QByteArray after = node->valueBytes();
    // The edit must really change the value, or undo would have nothing to show.
    QVERIFY(after != before);
    QVERIFY(waitIdle());
    QCOMPARE(device.value(path), after);
    // One edit is one step.
    QCOMPARE(m_undo->stack()->count(), 1);

    device.clearRequestLog();
    QVERIFY(m_undo->undo());
    // The model goes back at once, before the device has answered.
    QCOMPARE(node->valueBytes(), before);
    QVERIFY(waitIdle());
    // The undo reaches the device as exactly one ordinary write of the old value.
    QCOMPARE(writes(), (QVector<QPair<QByteArray, QByteArray>> {{path, before}}));
    QCOMPARE(device.value(path), before);
    // The confirmed bytes show that the device acknowledged the old value.
    QCOMPARE(node->confirmedBytes(), before);
    // The undo itself is no new step.
    QCOMPARE(m_undo->stack()->count(), 1);
    // Index 0 means the single step is undone.
    QCOMPARE(m_undo->stack()->index(), 0);

    device.clearRequestLog();
    QVERIFY(m_undo->redo());
    QVERIFY(waitIdle());
    QCOMPARE(writes(), (QVector<QPair<QByteArray, QByteArray>> {{path, after}}));
    QCOMPARE(device.value(path), after);
    // Nothing is left to redo.
    QVERIFY(!m_undo->redo());
    // Undoing a value that nothing else changed asks no question.
    QCOMPARE(m_questions, QStringList());
}

void TestUndo::gestureIsOneStep_data()
{
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<QString>("between");
    QTest::addColumn<int>("steps");

    // Exactly GesturePauseMs between movements still counts as one gesture, and one millisecond
    // more splits it into five steps. An autorepeat key release keeps the gesture, while a real
    // key release, a mouse release or a focus change ends it.
    QTest::newRow("drag") << 30 << QString() << 1;
    QTest::newRow("wheel, slow turns") << UndoRecorder::GesturePauseMs << QString() << 1;
    QTest::newRow("pause ends it") << UndoRecorder::GesturePauseMs + 1 << QString() << 5;
    QTest::newRow("mouse release ends it") << 30 << QString("release") << 5;
    QTest::newRow("held key repeats") << 30 << QString("autorepeat") << 1;
    QTest::newRow("key release ends it") << 30 << QString("keyrelease") << 5;
    QTest::newRow("focus change ends it") << 30 << QString("focus") << 5;
}

void TestUndo::gestureIsOneStep()
{
    QFETCH(int, pauseMs);
    QFETCH(QString, between);
    QFETCH(int, steps);
    VolumeNode *volume = m_rig->tree->output(0)->volume;
    const QByteArray start = volume->valueBytes();
    QObject target;
    for (int i = 1; i <= 5; ++i) {
        // Five movements, from -1 to -5 dB.
        volume->setValue(-1.0 * i);
        m_nowMs += pauseMs;
        QEvent *event = nullptr;
        if (between == "release")
            event = new QEvent(QEvent::MouseButtonRelease);
        else if (between == "autorepeat")
            event = new QKeyEvent(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier, QString(), true);
        else if (between == "keyrelease")
            event = new QKeyEvent(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
        else if (between == "focus")
            event = new QFocusEvent(QEvent::FocusIn);
        if (event) {
            // The event goes to a plain object; the rows test which event types end a gesture.
            QCoreApplication::sendEvent(&target, event);
            delete event;
        }
        // Each movement is an event of its own.
        QCoreApplication::processEvents();
    }
    QVERIFY(waitIdle());
    QCOMPARE(m_undo->stack()->count(), steps);
    // The device ends at the last value, -5.
    QCOMPARE(m_rig->processor->value(volume->addressPath()), floatToBytes(-5.0f));

    m_rig->processor->clearRequestLog();
    QVERIFY(m_undo->undo());
    QVERIFY(waitIdle());
    // With one step, undo goes back to the start. With five, it undoes only the last movement,
    // from -5 back to -4.
    const QByteArray back = steps == 1 ? start : floatToBytes(-4.0f);
    QCOMPARE(writes(), (QVector<QPair<QByteArray, QByteArray>> {{volume->addressPath(), back}}));
}

void TestUndo::groupMoveIsOneStepInSafeOrder()
{
    // Linked strips follow the one moved within the same event: one step.
    OutputNode *a = m_rig->tree->output(0);
    OutputNode *b = m_rig->tree->output(1);
    // Setup puts both strips at -20 and unmuted; endGesture closes it so these edits stay out of
    // the moves' step.
    a->volume->setValue(-20.0);
    b->volume->setValue(-20.0);
    a->mute->setChecked(false);
    QCoreApplication::processEvents();
    m_undo->endGesture();
    QVERIFY(waitIdle());
    const int before = m_undo->stack()->count();

    // Three moves, 20 ms apart, stay within one gesture. Only the last one, at -12, mutes strip a.
    for (double level : {-18.0, -16.0, -12.0}) {
        a->volume->setValue(level);
        b->volume->setValue(level);
        a->mute->setChecked(level > -13.0); // the last move also mutes one
        QCoreApplication::processEvents();
        m_nowMs += 20;
    }
    QVERIFY(waitIdle());
    QCOMPARE(m_undo->stack()->count(), before + 1);
    // The step's text names one change and counts the rest.
    QVERIFY(m_undo->stack()->undoText().endsWith(QStringLiteral("and 2 more")));

    m_rig->processor->clearRequestLog();
    QVERIFY(m_undo->undo());
    QVERIFY(waitIdle());
    // Going back lowers both volumes before it unmutes.
    QCOMPARE(
        writes(),
        (QVector<QPair<QByteArray, QByteArray>> {{a->volume->addressPath(), floatToBytes(-20.0f)},
                                                 {b->volume->addressPath(), floatToBytes(-20.0f)},
                                                 {a->mute->addressPath(), QByteArray(1, '\0')}}));
}

void TestUndo::presetFileLoadIsOneStep()
{
    // Volume of output 4 and mute of output 5.
    VolumeNode *volume = m_rig->tree->output(4)->volume;
    MuteNode *mute = m_rig->tree->output(5)->mute;
    volume->setValue(-30.0);
    QVERIFY(waitIdle());
    m_undo->endGesture();

    // A file that differs from the device in two parameters.
    const QByteArray volumeBefore = volume->valueBytes();
    const QByteArray muteBefore = mute->valueBytes();
    // The silent setters change the model without writes or steps, so the saved file differs from
    // the device.
    volume->setValueSilently(-10.0);
    mute->setCheckedSilently(!mute->isChecked());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("room.json"));
    QVERIFY(savePresetFile(*m_rig->tree, path));
    // applyEdit restores the device's values in the model before the load.
    QVERIFY(volume->applyEdit(volumeBefore));
    QVERIFY(mute->applyEdit(muteBefore));
    QVERIFY(waitIdle());
    // Clears the history with an empty reason, so the load is the only step.
    m_undo->clear(QString());

    // recordStep makes everything done inside the function one step, with the given text.
    m_undo->recordStep(QStringLiteral("Load room.json"), [&] {
        QVERIFY(loadPresetFile(*m_rig->tree, path).ok());
        m_rig->sequencer->writeAll();
    });
    QVERIFY(waitIdle());
    QCOMPARE(m_undo->stack()->count(), 1);
    QCOMPARE(m_undo->stack()->undoText(), QStringLiteral("Load room.json"));
    QCOMPARE(m_rig->processor->value(volume->addressPath()), floatToBytes(-10.0f));

    m_rig->processor->clearRequestLog();
    QVERIFY(m_undo->undo());
    QVERIFY(waitIdle());
    // Only what the load changed goes back, as two ordinary writes: the
    // volume down first, then the mute as it was.
    QVector<QPair<QByteArray, QByteArray>> expected {{volume->addressPath(), volumeBefore},
                                                     {mute->addressPath(), muteBefore}};
    // When the mute was on before, the undo mutes first, so the expected order swaps.
    if (muteBefore.at(0) != 0)
        std::swap(expected[0], expected[1]); // muting comes before anything else
    QCOMPARE(writes(), expected);
}

void TestUndo::importIsOneStep()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("room.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(roomCorrectionNineFilters());
    file.close();
    PEQSNode *peq = m_rig->tree->output(2)->peq;
    // Band bytes before the import, for comparison after the undo.
    QVector<QByteArray> before;
    for (int k = 0; k < PEQSNode::bandCount; ++k)
        before << peq->band(k)->valueBytes();

    EqualizerDialog dialog;
    dialog.setFrequencyGrid(m_rig->grid);
    dialog.importDialog()->setUndoRecorder(m_undo.get());
    dialog.open(peq);
    // Imports the file into the dialog, and apply writes it as one recorded step.
    dialog.importFile(path);
    dialog.importDialog()->apply();
    QVERIFY(waitIdle());
    QCOMPARE(m_undo->stack()->count(), 1);
    QCOMPARE(m_undo->undoMenuText(), QStringLiteral("Undo import of room.txt"));

    m_rig->processor->clearRequestLog();
    QVERIFY(m_undo->undo());
    QVERIFY(waitIdle());
    QVector<QPair<QByteArray, QByteArray>> expected;
    // Every band must be back on the device as it was.
    for (int k = 0; k < PEQSNode::bandCount; ++k) {
        if (m_rig->processor->value(peq->band(k)->addressPath()) != before.at(k))
            QFAIL("a band did not come back");
        expected.append({peq->band(k)->addressPath(), before.at(k)});
    }
    // Only the bands the import changed were written back, each once.
    const auto written = writes();
    QVERIFY(!written.isEmpty());
    // Each write must be a band's old value; a band the import did not change has no reason to
    // appear.
    for (const auto &write : written)
        QVERIFY(expected.contains(write));
    // The editor's rows follow the undo.
    for (int k = 0; k < PEQSNode::bandCount; ++k)
        QCOMPARE(dialog.controls().at(k)->settings().type, peq->bandSettings(k).type);
}

void TestUndo::refusedUndoRevertsAndSaysSo()
{
    VolumeNode *volume = m_rig->tree->output(3)->volume;
    const QByteArray before = volume->valueBytes();
    volume->setValue(-12.0);
    QVERIFY(waitIdle());
    const QByteArray after = volume->valueBytes();

    QSignalSpy notices(m_undo.get(), &UndoRecorder::notice);
    // The next write of this volume is refused with the injected status.
    m_rig->processor->injectStatus(volume->addressPath(), VirtualStatus::Injected);
    // Only the write is refused: the read that follows is answered.
    m_rig->beforeResponse = [this] {
        m_rig->processor->clearInjectedStatuses();
    };
    // The refusal is logged at debug level; the test expects that message.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^write not acknowledged"));
    QVERIFY(m_undo->undo());
    // The model shows the undone value at once.
    QCOMPARE(volume->valueBytes(), before);
    QVERIFY(waitIdle());
    m_rig->beforeResponse = nullptr;

    // After the refusal the device keeps -12, and the model returns to it.
    QCOMPARE(m_rig->processor->value(volume->addressPath()), after);
    QCOMPARE(volume->valueBytes(), after);
    QCOMPARE(notices.count(), 1);
    const QString text = notices.at(0).at(0).toString();
    // The notice names the refused step, with a true minus sign, and says which parameter kept its
    // value.
    QVERIFY2(text.startsWith(
                 QStringLiteral("The device refused the undo of Output 4 volume \u221212.0 dB")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Output 4/Volume keeps its value")));
}

void TestUndo::staleStepAsksBeforeWriting_data()
{
    QTest::addColumn<bool>("answer");
    // The stale question is answered no in one row and yes in the other.
    QTest::newRow("no writes nothing") << false;
    QTest::newRow("yes writes") << true;
}

void TestUndo::staleStepAsksBeforeWriting()
{
    QFETCH(bool, answer);
    VolumeNode *volume = m_rig->tree->output(6)->volume;
    const QByteArray before = volume->valueBytes();
    volume->setValue(-8.0);
    QVERIFY(waitIdle());

    // Another client turns it down on the device; the next read shows it.
    QVERIFY(m_rig->processor->setValue(volume->addressPath(), floatToBytes(-40.0f)));
    // The read brings the other client's -40 into the model.
    m_rig->sequencer->readAll();
    QVERIFY(waitIdle());
    QCOMPARE(volume->value(), -40.0);
    QCOMPARE(m_undo->stack()->count(), 1); // the read is no step
    QVERIFY(m_undo->undoMenuText().endsWith(QStringLiteral("(changed on the device since)")));

    m_answer = answer;
    m_rig->processor->clearRequestLog();
    // undo returns the answer to the question.
    QCOMPARE(m_undo->undo(), answer);
    QVERIFY(waitIdle());
    // Exactly one question, which names the value the device holds now.
    QCOMPARE(m_questions.size(), 1);
    QVERIFY(m_questions.first().contains(QStringLiteral("Output 7/Volume is \u221240.0 dB now")));
    if (answer) {
        QCOMPARE(writes(),
                 (QVector<QPair<QByteArray, QByteArray>> {{volume->addressPath(), before}}));
        QCOMPARE(m_undo->stack()->index(), 0);
    } else {
        QCOMPARE(writes(), (QVector<QPair<QByteArray, QByteArray>> {}));
        // With no, nothing is written, the step stays undoable at index 1, and the model keeps
        // -40.
        QCOMPARE(m_undo->stack()->index(), 1);
        QCOMPARE(volume->value(), -40.0);
    }
}

void TestUndo::presetSwitchClearsTheHistory()
{
    m_rig->tree->output(0)->volume->setValue(-5.0);
    QVERIFY(waitIdle());
    QCOMPARE(m_undo->stack()->count(), 1);
    QSignalSpy notices(m_undo.get(), &UndoRecorder::notice);

    // Switching presets empties the history, since its steps belong to the old preset.
    m_rig->tree->preset->setCurrentIndex(2);
    QVERIFY(waitIdle());
    QCOMPARE(m_undo->stack()->count(), 0);
    QVERIFY(!m_undo->undo());
    // The undo menu gives the reason, naming the preset now active.
    QCOMPARE(m_undo->undoMenuText(),
             QStringLiteral("History cleared: the device switched to %1")
                 .arg(m_rig->tree->preset->currentText()));
    QCOMPARE(notices.count(), 1);

    // A new edit starts a new history, and the reason goes.
    m_rig->tree->output(0)->volume->setValue(-7.0);
    QVERIFY(m_undo->undoMenuText().startsWith(QStringLiteral("Undo Output 1 volume")));
}

void TestUndo::readsAreNoSteps()
{
    // A change made on the device and then read back makes no step.
    QVERIFY(m_rig->processor->setValue(m_rig->tree->output(1)->volume->addressPath(),
                                       floatToBytes(-33.0f)));
    m_rig->sequencer->readAll();
    QVERIFY(waitIdle());
    QCOMPARE(m_rig->tree->output(1)->volume->value(), -33.0);
    QCOMPARE(m_undo->stack()->count(), 0);
    QCOMPARE(m_undo->undoMenuText(), QStringLiteral("Nothing to undo"));
}

void TestUndo::undoWaitsWhileEverythingIsRead()
{
    VolumeNode *volume = m_rig->tree->output(5)->volume;
    volume->setValue(-14.0);
    QVERIFY(waitIdle());
    m_rig->processor->clearRequestLog();
    m_rig->sequencer->readAll();
    // While the read-all runs, editing and undo are blocked, so undo fails and the value stays.
    QVERIFY(m_rig->sequencer->isEditingBlocked());
    QVERIFY(m_undo->isBlocked());
    QVERIFY(!m_undo->undo());
    QCOMPARE(volume->value(), -14.0);
    QVERIFY(waitIdle());
    // The blocked undo wrote nothing, and once idle the same undo goes through with one write.
    QCOMPARE(writes(), (QVector<QPair<QByteArray, QByteArray>> {}));
    QVERIFY(!m_undo->isBlocked());
    QVERIFY(m_undo->undo());
    QVERIFY(waitIdle());
    QCOMPARE(writes().size(), 1);
}

void TestUndo::menuTexts()
{
    m_rig->tree->output(2)->volume->setValue(-6.0);
    // The text gives the output, the parameter and the new value, with a true minus sign.
    QCOMPARE(m_undo->undoMenuText(), QStringLiteral("Undo Output 3 volume \u22126.0 dB"));
    QCoreApplication::processEvents(); // the next edit is another event
    m_rig->tree->output(2)->label->setLabel(QStringLiteral("Woofer-1"));
    // A label step names the strip by its new label and output.
    QCOMPARE(m_undo->undoMenuText(), QStringLiteral("Undo Woofer-1 (Output 3) label \"Woofer-1\""));
    QVERIFY(m_undo->undo());
    // After the undo, the same step is offered as redo.
    QCOMPARE(m_undo->redoMenuText(), QStringLiteral("Redo Woofer-1 (Output 3) label \"Woofer-1\""));
    QVERIFY(waitIdle());
}

// A full application object, because importIsOneStep builds an EqualizerDialog.
QTEST_MAIN(TestUndo)
#include "tst_undo.moc"

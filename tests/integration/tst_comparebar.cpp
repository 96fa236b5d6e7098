/*
 * Builds a window with an UndoRecorder, an AbComparison, an EditMenu and a CompareBar over a
 * SequencerRig's tree and hub. It drives them with clicks and keys, as a user does, and counts
 * parameter writes on the virtual processor. The undo recorder sends through a LocalLink on the
 * rig's session, and the comparison is given that same recorder. Before any test runs, init lets
 * the first tick finish, then clears the request log, so writes() counts only what the test itself
 * caused. The difference lists, the one from the comparison and the one from a file, are checked
 * against the rows they show and the writes they make.
 */
#include "device/devicesequencer.h"
#include "device/locallink.h"
#include "editors/abcomparison.h"
#include "editors/comparebar.h"
#include "editors/differencelistdialog.h"
#include "editors/editmenu.h"
#include "editors/edittools.h"
#include "editors/undorecorder.h"
#include "emulator/virtualprocessor.h"
#include "params/channelnodes.h"
#include "params/labelnode.h"
#include "params/outputnode.h"
#include "params/paramtree.h"
#include "params/presetfile.h"
#include "params/settingnodes.h"
#include "protocol/wirevalue.h"
#include "support/parameterwrites.h"
#include "support/sequencerrig.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {
constexpr int Outputs = 8;
// The limit for every waitIdle in these tests.
constexpr int TimeoutMs = 10000;
} // namespace

// The Edit menu, the top bar's A/B buttons and the difference list, driven as
// a user does against the virtual processor; the keys stand back while a
// text field has the focus.
class TestCompareBar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void menuSaysWhatItUndoes();
    void keysUndoAndSwitch_data();
    void keysUndoAndSwitch();
    void abButtonStartsThenSwitches();
    void differenceListMakesAFinal_data();
    void differenceListMakesAFinal();
    void fileComparisonHasNoFinalButtons();
    void compareWithFileThroughTheTools_data();
    void compareWithFileThroughTheTools();

private:
    bool waitIdle() { return m_rig->waitIdle(TimeoutMs); }
    int writes() const;
    OutputNode *output(int i) const { return m_rig->tree->output(i); }

    // cleanup resets m_window before m_rig, because the widgets were given raw pointers to the
    // rig's tree, hub and session.
    std::unique_ptr<SequencerRig> m_rig;
    std::unique_ptr<QWidget> m_window;
    // Children of m_window; they are deleted with it and never on their own.
    UndoRecorder *m_undo = nullptr;
    AbComparison *m_ab = nullptr;
    EditMenu *m_menu = nullptr;
    CompareBar *m_bar = nullptr;
    QLineEdit *m_field = nullptr;
};

void TestCompareBar::init()
{
    m_rig = std::make_unique<SequencerRig>(Outputs);
    // The first tick and its wait finish before any widget reads the tree.
    m_rig->sequencer->tick();
    QVERIFY(waitIdle());
    m_window = std::make_unique<QWidget>();
    m_undo = new UndoRecorder(m_rig->tree.get(), m_rig->hub.get(), m_window.get());
    m_undo->setLink(new LocalLink(m_rig->session.get(), m_window.get()));
    m_ab = new AbComparison(m_rig->tree.get(), m_rig->hub.get(), m_window.get());
    m_ab->setUndoRecorder(m_undo);
    m_menu = new EditMenu(m_undo, m_ab, m_window.get());
    // The keys are added to the window, where keysUndoAndSwitch sends them from the edit button or
    // from the text field.
    m_menu->addShortcuts(m_window.get());
    m_bar = new CompareBar(m_menu, m_ab, m_window.get());
    m_field = new QLineEdit(m_window.get());
    auto *layout = new QVBoxLayout(m_window.get());
    layout->addWidget(m_bar);
    layout->addWidget(m_field);
    m_window->show();
    m_window->activateWindow();
    // Shortcuts are delivered only to an active window, so no key is sent until activation is
    // confirmed.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Drops the requests made during setup, so each test counts only its own writes.
    m_rig->processor->clearRequestLog();
}

void TestCompareBar::cleanup()
{
    m_window.reset();
    m_rig.reset();
}

int TestCompareBar::writes() const
{
    return parameterWriteCount(*m_rig->processor);
}

void TestCompareBar::menuSaysWhatItUndoes()
{
    // Called before any edit, so the entries show the empty history.
    m_menu->updateEntries();
    // label gives the entry's words without the ampersand escapes, and without the tab and
    // shortcut that text carries, as the later checks show.
    QCOMPARE(EditMenu::label(m_menu->undoAction()), QStringLiteral("Nothing to undo"));
    QVERIFY(!m_menu->undoAction()->isEnabled());
    QVERIFY(!m_menu->switchAction()->isEnabled());

    // Output index 2 is labelled "Output 3"; the minus in the expected label is U+2212, not a
    // hyphen.
    output(2)->volume->setValue(-6.0);
    QCOMPARE(EditMenu::label(m_menu->undoAction()),
             QStringLiteral("Undo Output 3 volume \u22126.0 dB"));
    QVERIFY(m_menu->undoAction()->isEnabled());
    QVERIFY(m_menu->undoAction()->text().endsWith(
        QLatin1Char('\t') + EditMenu::undoKeys().toString(QKeySequence::NativeText)));
    // After the undo, the Redo entry carries the same words.
    m_menu->undoAction()->trigger();
    QCOMPARE(EditMenu::label(m_menu->redoAction()),
             QStringLiteral("Redo Output 3 volume \u22126.0 dB"));
    QVERIFY(waitIdle());

    // A preset switch empties the history, and the menu says why.
    m_rig->tree->preset->setCurrentIndex(1);
    QVERIFY(waitIdle());
    QCOMPARE(EditMenu::label(m_menu->undoAction()),
             QStringLiteral("History cleared: the device switched to %1")
                 .arg(m_rig->tree->preset->currentText()));
    QVERIFY(!m_menu->undoAction()->isEnabled());
    QVERIFY(!m_menu->redoAction()->isEnabled());

    // A label's '&' is shown as typed; the entry's own key is the U of Undo.
    output(4)->label->setLabel(QStringLiteral("Bass & Mid"));
    QCOMPARE(EditMenu::label(m_menu->undoAction()),
             QStringLiteral("Undo Bass & Mid (Output 5) label \"Bass & Mid\""));
    // In the action text, the label's literal '&' is doubled, while the single '&' before U marks
    // the mnemonic.
    QVERIFY(m_menu->undoAction()->text().startsWith(QStringLiteral("&Undo Bass && Mid")));
    QVERIFY(waitIdle());
}

void TestCompareBar::keysUndoAndSwitch_data()
{
    QTest::addColumn<bool>("inField");
    QTest::newRow("window keys") << false;
    QTest::newRow("a text field has the focus") << true;
}

void TestCompareBar::keysUndoAndSwitch()
{
    QFETCH(bool, inField);
    VolumeNode *volume = output(0)->volume;
    // The raw bytes before any edit, which the two undos must restore.
    const QByteArray before = m_rig->processor->value(volume->addressPath());
    volume->setValue(-9.0);
    QVERIFY(waitIdle());
    // After the copy, B is on the device and both slots hold -9, so only the mute that follows
    // differs. F8 back to A then writes that one value.
    m_ab->copyAToB();
    output(1)->mute->setChecked(true);
    QVERIFY(waitIdle());
    m_rig->processor->clearRequestLog();

    QWidget *target = m_bar->editButton();
    if (inField) {
        m_field->setFocus();
        QTRY_VERIFY(m_field->hasFocus());
        target = m_field;
        // Text is typed so that the field's own undo has something to remove.
        QTest::keyClicks(m_field, QStringLiteral("typed"));
    } else {
        m_bar->editButton()->setFocus();
    }
    QTest::keyClick(target, Qt::Key_F8);
    QVERIFY(waitIdle());
    // From the field, F8 never reaches the comparison, so B stays active and nothing is written.
    QCOMPARE(m_ab->activeSlot(), inField ? AbComparison::B : AbComparison::A);
    QCOMPARE(writes(), inField ? 0 : 1); // the mute only

    m_rig->processor->clearRequestLog();
    // Undo (the mute first, the volume then) and redo.
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(waitIdle());
    if (inField) {
        QCOMPARE(writes(), 0);
        // An index equal to the count means the recorder's stack undid nothing.
        QCOMPARE(m_undo->stack()->index(), m_undo->stack()->count());
        // The field's own undo took the key.
        QCOMPARE(m_field->text(), QString());
        return;
    }
    // The mute step found A's value on the device: it asked (no one to ask
    // here: nothing written) and stayed; the switch is no step.
    QCOMPARE(writes(), 0);
    // A question that always answers yes lets undo steps overwrite a value that differs from the
    // one they expect, so the two undos reach the original volume.
    m_undo->setStaleQuestion([](const QString &) { return true; });
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(waitIdle());
    // (The device's -0.0 comes back as the 0.0 the node shows.)
    QCOMPARE(floatFromBytes(m_rig->processor->value(volume->addressPath())),
             floatFromBytes(before));
    m_rig->processor->clearRequestLog();
    QTest::keyClick(target, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(waitIdle());
    // A single Ctrl+Y puts -9 back with exactly one write.
    QCOMPARE(m_rig->processor->value(volume->addressPath()), floatToBytes(-9.0f));
    QCOMPARE(writes(), 1);
}

void TestCompareBar::abButtonStartsThenSwitches()
{
    QPushButton *ab = m_bar->abButton();
    // Before comparing, the button offers the copy, and the differences button stays hidden.
    QCOMPARE(ab->text(), QStringLiteral("Copy A to B"));
    QVERIFY(!m_bar->differencesButton()->isVisible());
    QTest::mouseClick(ab, Qt::LeftButton);
    QVERIFY(m_ab->isComparing());
    QCOMPARE(ab->text(), QStringLiteral("B on device"));
    QCOMPARE(m_bar->differencesButton()->text(), QStringLiteral("0 differ"));
    // Two volumes on different outputs count as two differences, and the button's text updates at
    // once.
    output(3)->volume->setValue(-12.0);
    output(4)->volume->setValue(-12.0);
    QCOMPARE(m_bar->differencesButton()->text(), QStringLiteral("2 differ"));
    QVERIFY(waitIdle());
    m_rig->processor->clearRequestLog();
    // The second click switches to A: both volumes go back, two writes. The button then names the
    // slot on the device, and its tooltip offers the switch back.
    QTest::mouseClick(ab, Qt::LeftButton);
    QVERIFY(waitIdle());
    QCOMPARE(ab->text(), QStringLiteral("A on device"));
    QVERIFY(ab->toolTip().startsWith(QStringLiteral("Switch to B")));
    QCOMPARE(writes(), 2);
}

void TestCompareBar::differenceListMakesAFinal_data()
{
    QTest::addColumn<int>("slot");
    QTest::newRow("A") << int(AbComparison::A);
    QTest::newRow("B") << int(AbComparison::B);
}

void TestCompareBar::differenceListMakesAFinal()
{
    QFETCH(int, slot);
    VolumeNode *volume = output(5)->volume;
    // A's bytes before the copy; the expected value when A is made final.
    const QByteArray inA = volume->valueBytes();
    m_ab->copyAToB();
    volume->setValue(-18.5);
    QVERIFY(waitIdle());
    DifferenceListDialog dialog;
    dialog.showComparison(m_ab);
    // One row per differing parameter: its path, A's value, then B's value.
    QCOMPARE(dialog.list()->topLevelItemCount(), 1);
    QTreeWidgetItem *row = dialog.list()->topLevelItem(0);
    QCOMPARE(row->text(0), QStringLiteral("Output 6/Volume"));
    QCOMPARE(row->text(1), QStringLiteral("0.0 dB"));
    QCOMPARE(row->text(2), QStringLiteral("-18.5 dB"));
    QCOMPARE(dialog.summary()->text(), QStringLiteral("B on the device, 1 difference."));
    // It follows the comparison.
    output(6)->mute->setChecked(true);
    QCOMPARE(dialog.list()->topLevelItemCount(), 2);
    QVERIFY(waitIdle());

    m_rig->processor->clearRequestLog();
    // Making A final writes A's volume and mute back, two writes; making B final keeps what is on
    // the device and writes nothing. Either way the comparison ends and the list empties.
    QTest::mouseClick(slot == AbComparison::A ? dialog.makeAFinalButton()
                                              : dialog.makeBFinalButton(),
                      Qt::LeftButton);
    QVERIFY(waitIdle());
    QVERIFY(!m_ab->isComparing());
    QCOMPARE(dialog.list()->topLevelItemCount(), 0);
    QVERIFY(!dialog.makeAFinalButton()->isEnabled());
    QCOMPARE(m_rig->processor->value(volume->addressPath()),
             slot == AbComparison::A ? inA : floatToBytes(-18.5f));
    QCOMPARE(writes(), slot == AbComparison::A ? 2 : 0);
}

void TestCompareBar::fileComparisonHasNoFinalButtons()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("warm.json"));
    const QByteArray volume = output(0)->volume->valueBytes();
    // The volume is -4 only while the file is saved, then restored from its bytes, so the file
    // differs from the device in that one volume. Neither step is written: the test ends with no
    // writes.
    output(0)->volume->setValueSilently(-4.0);
    QVERIFY(savePresetFile(*m_rig->tree, path));
    output(0)->volume->setFromBytes(volume);
    SettingsSnapshot file;
    QVERIFY(SettingsComparison::fileSnapshot(*m_rig->tree, path, &file).ok());

    DifferenceListDialog dialog;
    // Differences between a snapshot of the tree taken now and the file's snapshot.
    dialog.showFileComparison(
        SettingsComparison::differences(*m_rig->tree, SettingsComparison::take(*m_rig->tree), file),
        QStringLiteral("warm.json"));
    // A file comparison has no slots to make final, so both buttons are hidden and the columns
    // read Device and File.
    QVERIFY(dialog.makeAFinalButton()->isHidden());
    QVERIFY(dialog.makeBFinalButton()->isHidden());
    QCOMPARE(dialog.list()->headerItem()->text(1), QStringLiteral("Device"));
    QCOMPARE(dialog.list()->headerItem()->text(2), QStringLiteral("File"));
    QCOMPARE(dialog.list()->topLevelItemCount(), 1);
    QCOMPARE(dialog.summary()->text(),
             QStringLiteral("Loading warm.json would change 1 parameter. Nothing has been "
                            "written."));
    QVERIFY(waitIdle());
    QCOMPARE(writes(), 0);
}

void TestCompareBar::compareWithFileThroughTheTools_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: a preset of the device, one volume off
    QTest::addColumn<bool>("compared");
    QTest::newRow("preset") << QByteArray() << true;
    QTest::newRow("not JSON") << QByteArray("volume = -3") << false;
    // Valid JSON that holds no preset.
    QTest::newRow("no preset") << QByteArray("{\"a\": 1}") << false;
}

void TestCompareBar::compareWithFileThroughTheTools()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, compared);
    // A separate link and EditTools on the same rig's session, tree and hub.
    LocalLink link(m_rig->session.get());
    EditTools tools(m_rig->tree.get(), m_rig->hub.get(), &link, m_window.get());
    QStringList messages;
    tools.setMessage([&messages](const QString &text) { messages << text; });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.json"));
    if (content.isEmpty()) {
        const QByteArray volume = output(7)->volume->valueBytes();
        output(7)->volume->setValueSilently(-2.5);
        QVERIFY(savePresetFile(*m_rig->tree, path));
        output(7)->volume->setFromBytes(volume);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The file choice returns the test's path without asking.
    tools.setFileChoice([path] { return path; });
    tools.menu()->compareWithFileAction()->trigger();
    // A comparison opens the list and says nothing; a refusal leaves the list closed and gives
    // exactly one message that starts with the file name.
    QCOMPARE(tools.differenceList()->isVisible(), compared);
    QCOMPARE(messages.size(), compared ? 0 : 1);
    if (compared) {
        QCOMPARE(tools.differenceList()->list()->topLevelItemCount(), 1);
        QCOMPARE(tools.differenceList()->list()->topLevelItem(0)->text(2),
                 QStringLiteral("-2.5 dB"));
    } else {
        QVERIFY(messages.first().startsWith(QStringLiteral("file.json cannot be compared.")));
    }
    QVERIFY(waitIdle());
    QCOMPARE(writes(), 0);
}

QTEST_MAIN(TestCompareBar)
#include "tst_comparebar.moc"

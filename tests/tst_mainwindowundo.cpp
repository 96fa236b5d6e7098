/*
 * Checks undo and A/B comparison in a MainWindow connected to a VirtualProcessor, through buttons,
 * window keys, a preset file load and a held fader key. Most tests clear the request log just
 * before the action they check and then compare parameterWrites, the ordered list of path and
 * value writes, with the exact writes expected. The file dialog and message box are replaced by
 * lambdas through setPresetFileQuestions and setMessagePresenter, so a load runs without a dialog.
 * The undo steps are counted through the edit tools' recorder and its QUndoStack.
 */
#include "app/mainwindow.h"
#include "device/devicesequencer.h"
#include "editors/abcomparison.h"
#include "editors/channelcontrol.h"
#include "editors/comparebar.h"
#include "editors/editmenu.h"
#include "editors/edittools.h"
#include "editors/undorecorder.h"
#include "emulator/virtualprocessor.h"
#include "params/channelnodes.h"
#include "params/outputnode.h"
#include "params/paramtree.h"
#include "params/presetfile.h"
#include "protocol/wirevalue.h"
#include "support/mainwindowstart.h"
#include "support/parameterwrites.h"
#include "support/testsettings.h"
#include "widgets/customdoublespinbox.h"
#include "widgets/customslider.h"
#include "widgets/volumeslider.h"

#include <QAction>
#include <QKeyEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <memory>

namespace {
using Writes = ParameterWrites;
} // namespace

// Undo and A/B in the main window, against the virtual processor: the top
// bar's buttons, the window keys, a preset file load as one step, a held key
// on a fader as one step, and the keys standing back in a number field.
class TestMainWindowUndo : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void topBarHasTheEditButtons();
    void presetLoadIsOneStep();
    void cancelledLoadKeepsTheRedo();
    void heldKeyOnAFaderIsOneStep();
    void abKeySwitches();
    void undoKeyInANumberFieldStaysThere_data();
    void undoKeyInANumberFieldStaysThere();

private:
    void startWindow(int channels);
    bool waitIdle();
    // The recorder belongs to the window's edit tools; its stack gives the step count, the index
    // and whether a redo is possible.
    UndoRecorder *undo() const { return m_window->editTools()->undo(); }
    // The keyboard back on the window: the tab bar.
    QWidget *tabBar() const
    {
        // With the tab bar focused, no field holds the keyboard, so window keys such as Ctrl+Z
        // reach the window.
        return m_window->findChild<QTabWidget *>(QStringLiteral("tabs"))->tabBar();
    }

    TestSettings m_settings;
    std::shared_ptr<VirtualProcessor> m_processor;
    std::unique_ptr<MainWindow> m_window;
    // A temporary directory for the preset file saved during a test; QTemporaryDir removes it when
    // the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestMainWindowUndo::cleanup()
{
    stopMainWindow(&m_processor, &m_window);
    m_settings.clear();
}

void TestMainWindowUndo::startWindow(int channels)
{
    startMainWindow(channels, &m_processor, &m_window);
}

bool TestMainWindowUndo::waitIdle()
{
    return waitMainWindowIdle(*m_window);
}

void TestMainWindowUndo::topBarHasTheEditButtons()
{
    startWindow(8);
    auto *edit = m_window->findChild<QPushButton *>(QStringLiteral("editButton"));
    auto *ab = m_window->findChild<QPushButton *>(QStringLiteral("abButton"));
    QVERIFY(edit && ab);
    QVERIFY(edit->isVisible() && ab->isVisible());
    // The Edit button opens the edit tools' own menu, not a copy of it.
    QCOMPARE(edit->menu(), m_window->editTools()->menu());
    // Beside Save and Load, on the same row.
    auto *save = m_window->findChild<QPushButton *>(QStringLiteral("saveButton"));
    // Edit sits in a container one level down, and that container shares a parent with Save.
    QCOMPARE(edit->parentWidget()->parentWidget(), save->parentWidget());
    // Positions are mapped into window coordinates, so A/B lies to the left of Save on the same
    // row.
    QVERIFY(ab->mapTo(m_window.get(), QPoint()).x() < save->mapTo(m_window.get(), QPoint()).x());

    // Tab goes in reading order: the input source, Edit, A/B, Save.
    auto *input = m_window->findChild<QWidget *>(QStringLiteral("inputSourceValue"));
    input->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(input->hasFocus());
    QStringList order;
    // Each Tab moves the focus once, and the new holder's object name is recorded, giving the
    // three widgets after the input source.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, (QStringList {"editButton", "abButton", "saveButton"}));
}

void TestMainWindowUndo::presetLoadIsOneStep()
{
    startWindow(8);
    ParamTree &tree = *m_window->paramTree();
    VolumeNode *volume = tree.output(3)->volume;
    DelayNode *delay = tree.output(5)->delay;
    const QByteArray volumeBefore = volume->valueBytes();
    const QByteArray delayBefore = delay->valueBytes();
    const QString path = m_dir.filePath(QStringLiteral("hall.json"));
    // The file gets values that differ from the current ones. They are set silently and then put
    // back from the saved bytes, so only the file holds -21 and 3.5.
    volume->setValueSilently(-21.0);
    delay->setValueSilently(3.5);
    QVERIFY(savePresetFile(tree, path));
    volume->setFromBytes(volumeBefore);
    delay->setFromBytes(delayBefore);

    MainWindow::PresetFileQuestions questions;
    // The open question returns the saved path at once in place of showing a dialog.
    questions.open = [path](QWidget *, const QString &, const QString &, const QString &) {
        return path;
    };
    m_window->setPresetFileQuestions(questions);
    // Messages from the load are dropped, so no box waits for a click.
    m_window->setMessagePresenter([](const QString &) {});
    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("loadButton")),
                      Qt::LeftButton);
    QVERIFY(waitIdle());
    QCOMPARE(m_processor->value(volume->addressPath()), floatToBytes(-21.0f));
    // Both changed values arrive through one load, which is recorded as a single undo step named
    // after the file.
    QCOMPARE(undo()->stack()->count(), 1);
    QCOMPARE(undo()->undoMenuText(), QStringLiteral("Undo loading hall.json"));

    m_processor->clearRequestLog();
    tabBar()->setFocus();
    QTest::keyClick(tabBar(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(waitIdle());
    // The two values the file changed go back; the volume comes up again,
    // so it goes last.
    QCOMPARE(parameterWrites(*m_processor),
             (Writes {{delay->addressPath(), delayBefore}, {volume->addressPath(), volumeBefore}}));
}

// A load cancelled in its file question must not push a step or clear the redo left by an earlier
// undo.
void TestMainWindowUndo::cancelledLoadKeepsTheRedo()
{
    startWindow(8);
    VolumeNode *volume = m_window->paramTree()->output(0)->volume;
    volume->setValue(-4.0);
    QVERIFY(waitIdle());
    QVERIFY(undo()->undo());
    QVERIFY(waitIdle());
    MainWindow::PresetFileQuestions questions;
    // An empty path is the cancelled answer.
    questions.open = [](QWidget *, const QString &, const QString &, const QString &) {
        return QString();
    };
    m_window->setPresetFileQuestions(questions);
    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("loadButton")),
                      Qt::LeftButton);
    // The undone volume step can still be redone, and the stack still holds only that one step.
    QVERIFY(undo()->stack()->canRedo());
    QCOMPARE(undo()->stack()->count(), 1);
}

void TestMainWindowUndo::heldKeyOnAFaderIsOneStep()
{
    startWindow(8);
    ChannelControl *strip = m_window->outputStrips().at(1);
    VolumeNode *volume = m_window->paramTree()->output(1)->volume;
    const QByteArray before = volume->valueBytes();
    CustomSlider *fader = strip->volumeSlider()->slider();
    fader->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(fader->hasFocus());
    // A held key: presses that repeat, with their repeated releases, then
    // the one real release.
    for (int i = 0; i < 8; ++i) {
        // The last argument marks each press after the first as an auto-repeat, as a held key
        // sends it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), i > 0);
        QCoreApplication::sendEvent(fader, &press);
        // The first seven presses are each followed by an auto-repeat release. The eighth gets the
        // real release below, which ends the hold.
        if (i < 7) {
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
            QCoreApplication::sendEvent(fader, &release);
        }
        QCoreApplication::processEvents();
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(fader, &release);
    QVERIFY(waitIdle());
    QVERIFY(volume->valueBytes() != before);
    QCOMPARE(m_processor->value(volume->addressPath()), volume->valueBytes());
    // Eight presses and their repeats are recorded as a single step.
    QCOMPARE(undo()->stack()->count(), 1);
    // The writes were fewer than the key presses or as many, never more.
    QVERIFY(parameterWrites(*m_processor).size() <= 8);

    m_processor->clearRequestLog();
    tabBar()->setFocus();
    QTest::keyClick(tabBar(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(waitIdle());
    // Undo sends one write, putting the fader's value back to what it was before the hold.
    QCOMPARE(parameterWrites(*m_processor), (Writes {{volume->addressPath(), before}}));
    // The strip's spin box follows the node after the undo.
    QCOMPARE(strip->volumeSpinBox()->value(), volume->value());
}

void TestMainWindowUndo::abKeySwitches()
{
    // Sixteen outputs are started, so index 12 (output 13) exists.
    startWindow(16);
    auto *ab = m_window->findChild<QPushButton *>(QStringLiteral("abButton"));
    // Clicking A/B starts the comparison; the value held now is kept as A.
    QTest::mouseClick(ab, Qt::LeftButton);
    QVERIFY(m_window->editTools()->comparison()->isComparing());
    VolumeNode *volume = m_window->paramTree()->output(12)->volume;
    const QByteArray inA = volume->valueBytes();
    volume->setValue(-15.0);
    QVERIFY(waitIdle());
    auto *differences = m_window->findChild<QPushButton *>(QStringLiteral("abDifferencesButton"));
    // The one changed volume is the only difference between the two slots.
    QCOMPARE(differences->text(), QStringLiteral("1 differ"));

    m_processor->clearRequestLog();
    tabBar()->setFocus();
    QTest::keyClick(tabBar(), EditMenu::abSwitchKey);
    QVERIFY(waitIdle());
    // Switching sends the A value back for the one differing parameter only.
    QCOMPARE(parameterWrites(*m_processor), (Writes {{volume->addressPath(), inA}}));
    QCOMPARE(ab->text(), QStringLiteral("A on device"));
}

void TestMainWindowUndo::undoKeyInANumberFieldStaysThere_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+Shift+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << int(Qt::ControlModifier);
    QTest::newRow("F8") << int(EditMenu::abSwitchKey) << int(Qt::NoModifier);
}

// While a number field has the focus, the undo and A/B keys are its own:
// nothing is undone, redone or switched on the device.
void TestMainWindowUndo::undoKeyInANumberFieldStaysThere()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    startWindow(8);
    ParamTree &tree = *m_window->paramTree();
    // Copying A to B starts from two equal slots, so the test can show below that the B slot stays
    // active.
    m_window->editTools()->comparison()->copyAToB();
    tree.output(0)->volume->setValue(-10.0);
    // Events are processed between the two edits, so the first is handled before the second
    // begins.
    QCoreApplication::processEvents();
    tree.output(1)->volume->setValue(-10.0);
    QVERIFY(waitIdle());
    QVERIFY(undo()->undo()); // something to redo as well
    QVERIFY(waitIdle());
    // The stack index is saved, so the test can show that no key in the field undoes or redoes a
    // step.
    const int index = undo()->stack()->index();
    m_processor->clearRequestLog();

    CustomDoubleSpinBox *delay = m_window->outputStrips().at(2)->delaySpinBox();
    delay->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(delay->hasFocus());
    QTest::keyClick(delay, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(waitIdle());
    QCOMPARE(parameterWrites(*m_processor), Writes());
    QCOMPARE(undo()->stack()->index(), index);
    // The A/B key in the field did not switch slots either.
    QCOMPARE(m_window->editTools()->comparison()->activeSlot(), AbComparison::B);
}

QTEST_MAIN(TestMainWindowUndo)
#include "tst_mainwindowundo.moc"

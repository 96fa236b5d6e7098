/*
 * Drives a MainWindow connected to a VirtualProcessor with key presses, wheel turns and mouse
 * clicks, then checks what reached the device by reading the processor's request log. startWindow
 * leaves the log with no entries, so allWrites and writesOf count only what the test itself
 * caused; cleanup stops the window and processor and clears the settings after each test. Each
 * data-driven slot reads its own _data table through QFETCH. Widgets are found by object name, and
 * the matching parameter nodes through the window's paramTree, so the test can compare a node's
 * bytes with the value the processor holds.
 */
#include "app/channelcount.h"
#include "app/mainwindow.h"
#include "device/devicesequencer.h"
#include "editors/channelcontrol.h"
#include "editors/crossovercontrol.h"
#include "editors/crossoverdialog.h"
#include "editors/equalizercontrol.h"
#include "editors/equalizerdialog.h"
#include "emulator/virtualprocessor.h"
#include "params/channelnodes.h"
#include "params/filters/peqnode.h"
#include "params/filters/peqsnode.h"
#include "params/filters/xoverfilternode.h"
#include "params/filters/xovernode.h"
#include "params/outputnode.h"
#include "params/paramtree.h"
#include "params/settingnodes.h"
#include "protocol/protocol.h"
#include "support/mainwindowstart.h"
#include "support/testsettings.h"
#include "support/wheelturn.h"
#include "widgets/customcombobox.h"
#include "widgets/customdoublespinbox.h"
#include "widgets/custompushbutton.h"
#include "widgets/customslider.h"
#include "widgets/volumeslider.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <memory>

// What reaches the device when keys, the wheel and clicks land on the main
// window: through the window and the virtual processor, counting the writes
// the processor received.

namespace {

// Counts the log entries that are CmdWriteParam requests for exactly this address path; reads, and
// writes to any other path, add nothing. Each comparison adds its bool as 0 or 1.
int writesOf(const VirtualProcessor &processor, const QByteArray &path)
{
    int count = 0;
    // The log is taken as it stands at the call, so writes sent later are not counted.
    const QVector<VirtualRequest> log = processor.requestLog();
    for (const VirtualRequest &request : log)
        count += request.command == Protocol::CmdWriteParam && request.path == path;
    return count;
}

// Counts every parameter write whatever its path. Tests use it to show that an input reached the
// device zero times or exactly once in all.
int allWrites(const VirtualProcessor &processor)
{
    int count = 0;
    const QVector<VirtualRequest> log = processor.requestLog();
    for (const VirtualRequest &request : log)
        count += request.command == Protocol::CmdWriteParam;
    return count;
}

// A point of `widget` where no child lies: its own background.
QPoint emptySpot(QWidget *widget)
{
    // Scans a 7-pixel grid starting at (2, 2) and returns the first point where childAt finds no
    // child, so a click there lands on the widget's own background.
    for (int y = 2; y < widget->height(); y += 7)
        for (int x = 2; x < widget->width(); x += 7)
            if (!widget->childAt(x, y))
                return QPoint(x, y);
    // No free point on the grid; callers check for a negative x before clicking.
    return QPoint(-1, -1);
}

} // namespace

class TestMainWindowInput : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void startsWithTheFocusOnTheTabs();
    void closedBoxesChangeOnlyWhenChosen_data();
    void closedBoxesChangeOnlyWhenChosen();
    void wheelNeedsTheFocus_data();
    void wheelNeedsTheFocus();
    void muteKeyAfterAConfirmedField_data();
    void muteKeyAfterAConfirmedField();
    void windowKeysInANumberField_data();
    void windowKeysInANumberField();
    void escapePutsBackTheFieldsValue();
    void confirmedValueIsWrittenOnce_data();
    void confirmedValueIsWrittenOnce();
    void muteToolTipNamesItsKey_data();
    void muteToolTipNamesItsKey();

private:
    // A window on a virtual processor, shown, active, and done reading it;
    // the request log is empty from there.
    void startWindow(int channels);
    // Nothing in flight or waiting: what was sent has been answered.
    bool waitIdle();
    // Finds the page by object name inside the "tabs" widget and makes it current. The test fails
    // if the page is missing or is still hidden afterwards.
    void openTab(const char *page);

    // Cleared in cleanup, so no setting carries over from one test to the next.
    TestSettings m_settings;
    std::shared_ptr<VirtualProcessor> m_processor;
    std::unique_ptr<MainWindow> m_window;
};

// QtTest runs this after every test function, including each data row, so each row starts with a
// new window and processor.
void TestMainWindowInput::cleanup()
{
    stopMainWindow(&m_processor, &m_window);
    m_settings.clear();
}

void TestMainWindowInput::startWindow(int channels)
{
    startMainWindow(channels, &m_processor, &m_window, QStringLiteral("SABRE"));
}

bool TestMainWindowInput::waitIdle()
{
    // Returns false if the window does not go idle; callers wrap it in QVERIFY so a hang shows up
    // as a failure.
    return waitMainWindowIdle(*m_window);
}

void TestMainWindowInput::openTab(const char *page)
{
    auto *tabs = m_window->findChild<QTabWidget *>(QStringLiteral("tabs"));
    QWidget *widget = tabs->findChild<QWidget *>(QLatin1String(page));
    QVERIFY2(widget, page);
    tabs->setCurrentWidget(widget);
    QVERIFY(widget->isVisible());
}

// Down pressed right after the start used to switch the preset.
void TestMainWindowInput::startsWithTheFocusOnTheTabs()
{
    startWindow(8);
    auto *tabs = m_window->findChild<QTabWidget *>(QStringLiteral("tabs"));
    // The tab bar holds the keyboard at the start, so the keys below reach it and not the preset
    // box.
    QCOMPARE(QApplication::focusWidget(), tabs->tabBar());
    auto *preset = m_window->findChild<CustomComboBox *>(QStringLiteral("presetValue"));
    const int presetBefore = preset->currentIndex();
    const int devicePresetBefore = m_processor->activePreset();

    // Each key goes to whichever widget has the focus at that moment, in case one of the earlier
    // keys moved it.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_End})
        QTest::keyClick(QApplication::focusWidget(), key);
    QVERIFY(waitIdle());
    // With no writes, an unchanged box index and an unchanged device preset, none of these keys
    // chose a preset.
    QCOMPARE(allWrites(*m_processor), 0);
    QCOMPARE(preset->currentIndex(), presetBefore);
    QCOMPARE(m_processor->activePreset(), devicePresetBefore);
}

void TestMainWindowInput::closedBoxesChangeOnlyWhenChosen_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("page"); // the tab it is on; empty for the top bar

    // An empty page means the box sits in the top bar, which is visible without opening any tab.
    QTest::newRow("preset") << "presetValue" << QString();
    QTest::newRow("input source") << "inputSourceValue" << QString();
    QTest::newRow("volume source") << "volumeSourceValue"
                                   << "remoteTab";
    QTest::newRow("DAC filter") << "sabreFilterSettingsValue"
                                << "sabreTab";
}

void TestMainWindowInput::closedBoxesChangeOnlyWhenChosen()
{
    QFETCH(QString, box);
    QFETCH(QString, page);

    startWindow(8);
    if (!page.isEmpty())
        openTab(page.toLatin1().constData());
    auto *combo = m_window->findChild<CustomComboBox *>(box);
    QVERIFY(combo);
    // Index 1 leaves room in both directions, so a stray Up or Down would show up as a changed
    // index. The zero-write check below requires that this call sends nothing.
    combo->setCurrentIndexSilently(1);
    const int before = combo->currentIndex();
    combo->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(combo->hasFocus());

    // Keys and the wheel on the closed box, as a pointer passing over it.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End,
                              Qt::Key_U, Qt::Key_A})
        QTest::keyClick(combo, key);
    // One notch up and two down, so the wheel moves past the starting item in both directions.
    turnWheel(combo);
    turnWheel(combo, -1);
    turnWheel(combo, -1);
    QVERIFY(waitIdle());
    QCOMPARE(combo->currentIndex(), before);
    QCOMPARE(allWrites(*m_processor), 0);

    // Opened with Space, an arrow and Return choose the next item: one write.
    QTest::keyClick(combo, Qt::Key_Space);
    // The box either has its own popup frame or uses the window that holds its list view; the test
    // waits on whichever one is shown.
    QWidget *popup =
        combo->popupFrame() ? static_cast<QWidget *>(combo->popupFrame()) : combo->view()->window();
    QTRY_VERIFY(popup->isVisible());
    // Once the popup is open the focus is in its list, so the keys go to the focus widget and not
    // to the combo itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!popup->isVisible());
    QVERIFY(waitIdle());
    // Down moved one item, so the box is now at index 2.
    QCOMPARE(combo->currentIndex(), before + 1);
    Node *node = nullptr;
    ParamTree *tree = m_window->paramTree();
    if (box == QLatin1String("presetValue"))
        node = tree->preset;
    else if (box == QLatin1String("inputSourceValue"))
        node = tree->inputSource.get();
    else if (box == QLatin1String("volumeSourceValue"))
        node = tree->volumeSource;
    // The DAC filter row matches none of the names above, so for it the test counts all writes and
    // does not check a single path.
    if (node) {
        QCOMPARE(writesOf(*m_processor, node->addressPath()), 1);
        // The device holds the same bytes as the node after the choice.
        QCOMPARE(m_processor->value(node->addressPath()), node->valueBytes());
    } else {
        QCOMPARE(allWrites(*m_processor), 1);
    }
}

void TestMainWindowInput::wheelNeedsTheFocus_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("notches"); // away from the end of its range
    QTest::addColumn<bool>("focused");

    for (const bool focused : {false, true}) {
        const QString state =
            focused ? QStringLiteral("tabbed into") : QStringLiteral("without focus");
        QTest::newRow(qPrintable("volume, " + state)) << "volume" << -1 << focused;
        QTest::newRow(qPrintable("delay, " + state)) << "delay" << 1 << focused;
        QTest::newRow(qPrintable("fader, " + state)) << "fader" << -1 << focused;
    }
}

void TestMainWindowInput::wheelNeedsTheFocus()
{
    QFETCH(QString, control);
    QFETCH(int, notches);
    QFETCH(bool, focused);

    startWindow(8);
    // Strip 1 and output(1) are the same channel, the second output.
    ChannelControl *strip = m_window->outputStrips().at(1);
    OutputNode *output = m_window->paramTree()->output(1);
    QWidget *widget = nullptr;
    Node *node = nullptr;
    if (control == QLatin1String("volume")) {
        widget = strip->volumeSpinBox();
        node = output->volume;
    } else if (control == QLatin1String("delay")) {
        widget = strip->delaySpinBox();
        node = output->delay;
    } else {
        // The fader is the slider inside the strip's volume slider and is bound to the same volume
        // node as the volume spin box.
        widget = strip->volumeSlider()->slider();
        node = output->volume;
    }
    const QByteArray before = node->valueBytes();
    QWidget *tabBar = m_window->findChild<QTabWidget *>(QStringLiteral("tabs"))->tabBar();
    (focused ? widget : tabBar)->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(widget->hasFocus(), focused);

    turnWheel(widget, notches);
    QVERIFY(waitIdle());
    // With the focus, one notch gives exactly one write to the node's path, and the device agrees
    // with the node.
    if (focused) {
        QCOMPARE(writesOf(*m_processor, node->addressPath()), 1);
        QVERIFY(node->valueBytes() != before);
        QCOMPARE(m_processor->value(node->addressPath()), node->valueBytes());
    } else {
        QCOMPARE(allWrites(*m_processor), 0);
        QCOMPARE(node->valueBytes(), before);
        // The turn did not take the focus either.
        QCOMPARE(QApplication::focusWidget(), tabBar);
    }
}

void TestMainWindowInput::muteKeyAfterAConfirmedField_data()
{
    QTest::addColumn<QString>("background");
    // Each row names the widget whose bare background is clicked.
    QTest::newRow("the logo") << "logo";
    QTest::newRow("between the strips") << "outputContents";
    QTest::newRow("the top bar") << "topButtons";
}

// Type -6 into Output 2's volume and press Return; click the background; 1
// mutes output 1 and types nothing; Tab leaves Output 2 at -6.
void TestMainWindowInput::muteKeyAfterAConfirmedField()
{
    QFETCH(QString, background);

    startWindow(8);
    CustomDoubleSpinBox *volume = m_window->outputStrips().at(1)->volumeSpinBox();
    OutputNode *output1 = m_window->paramTree()->output(0);
    OutputNode *output2 = m_window->paramTree()->output(1);
    const QByteArray volumePath = output2->volume->addressPath();
    QVERIFY(!output1->mute->isChecked());

    volume->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(volume->hasFocus());
    // Selecting the whole text makes the typed "-6" replace the old value and not join it.
    volume->selectAll();
    QTest::keyClicks(volume, QStringLiteral("-6"));
    QTest::keyClick(volume, Qt::Key_Return);
    QVERIFY(waitIdle());
    // Return confirms the field and sends exactly one write.
    QCOMPARE(writesOf(*m_processor, volumePath), 1);
    const QByteArray sixBelow = output2->volume->valueBytes();
    QCOMPARE(m_processor->value(volumePath), sixBelow);

    auto *spot = m_window->findChild<QWidget *>(background);
    QVERIFY(spot);
    // An empty spot makes sure the click lands on the background and not on a child control.
    const QPoint where = emptySpot(spot);
    QVERIFY2(where.x() >= 0, "no empty spot");
    QTest::mouseClick(spot, Qt::LeftButton, {}, where);
    QVERIFY(!volume->hasFocus());

    // The 1 key goes to the window, not to the field, and mutes the first output.
    QTest::keyClick(m_window.get(), Qt::Key_1);
    QVERIFY(waitIdle());
    QVERIFY(output1->mute->isChecked());
    QCOMPARE(writesOf(*m_processor, output1->mute->addressPath()), 1);
    QCOMPARE(m_processor->value(output1->mute->addressPath()), output1->mute->valueBytes());
    // The field still shows -6 with its suffix, so the 1 was not typed into it.
    QCOMPARE(volume->text(), volume->textFromValue(-6.0) + volume->suffix());

    // Tab after the click must not send the volume again: the two writes in all are the earlier
    // volume and the mute.
    QTest::keyClick(m_window.get(), Qt::Key_Tab);
    QVERIFY(waitIdle());
    QCOMPARE(writesOf(*m_processor, volumePath), 1);
    QCOMPARE(m_processor->value(volumePath), sixBelow);
    QCOMPARE(allWrites(*m_processor), 2);
}

void TestMainWindowInput::windowKeysInANumberField_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    // Key events carry this text explicitly, because the field reacts to the typed character and
    // Shift changes it.
    QTest::addColumn<QString>("text"); // what the keyboard types

    QTest::newRow("1") << int(Qt::Key_1) << false << "1";
    QTest::newRow("8") << int(Qt::Key_8) << false << "8";
    QTest::newRow("Shift+1") << int(Qt::Key_1) << true << "!";
    QTest::newRow("Shift+8") << int(Qt::Key_8) << true << "*";
}

// While a number field has the focus the digits are its own: no output is
// muted, and what the field makes of the key stays in the field.
void TestMainWindowInput::windowKeysInANumberField()
{
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(QString, text);

    // Sixteen outputs, so the Shift+1 and Shift+8 rows are also mute keys (outputs 9 and 16, as
    // the tool-tip test shows), and the check loops over all 16.
    startWindow(16);
    CustomDoubleSpinBox *delay = m_window->outputStrips().at(2)->delaySpinBox();
    delay->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(delay->hasFocus());
    delay->selectAll();
    const QString before = delay->text();
    // sendKeyEvent delivers the key code, the text and the modifier together, as a real keyboard
    // would.
    QTest::sendKeyEvent(QTest::Click, delay, Qt::Key(key), text,
                        shift ? Qt::ShiftModifier : Qt::NoModifier);
    QVERIFY(waitIdle());
    // If the window had taken the key, one of these outputs would be muted.
    for (int i = 0; i < 16; ++i)
        QVERIFY2(!m_window->paramTree()->output(i)->mute->isChecked(),
                 qPrintable(QString::number(i + 1)));
    QCOMPARE(allWrites(*m_processor), 0);
    // A digit replaced the number; Shift with a digit is no part of one.
    if (shift)
        QCOMPARE(delay->text(), before);
    else
        QVERIFY2(delay->text().startsWith(text), qPrintable(delay->text()));
}

void TestMainWindowInput::escapePutsBackTheFieldsValue()
{
    startWindow(8);
    CustomDoubleSpinBox *delay = m_window->outputStrips().at(1)->delaySpinBox();
    OutputNode *output = m_window->paramTree()->output(1);
    // The shown text and the device value are saved so the test can show that Escape and the Tab
    // after it leave both unchanged.
    const QString before = delay->text();
    const QByteArray deviceBefore = m_processor->value(output->delay->addressPath());

    delay->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(delay->hasFocus());
    delay->selectAll();
    QTest::keyClicks(delay, QStringLiteral("3.5"));
    QVERIFY(delay->text() != before);
    // Escape puts back the text the field had before typing began.
    QTest::keyClick(delay, Qt::Key_Escape);
    QCOMPARE(delay->text(), before);
    // Escape was used by the field and did not close the window.
    QVERIFY(m_window->isVisible());
    // Leaving the field after Escape must not write the discarded 3.5.
    QTest::keyClick(delay, Qt::Key_Tab);
    QVERIFY(!delay->hasFocus());
    QVERIFY(waitIdle());
    QCOMPARE(allWrites(*m_processor), 0);
    QCOMPARE(m_processor->value(output->delay->addressPath()), deviceBefore);
}

void TestMainWindowInput::confirmedValueIsWrittenOnce_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");

    // The field column is an object name for the two editor rows; the typed text is what goes into
    // the field.
    QTest::newRow("output volume") << "volume"
                                   << "-6";
    QTest::newRow("output delay") << "delay"
                                  << "1.25";
    QTest::newRow("crossover frequency") << "highpassFrequency"
                                         << "80";
    QTest::newRow("equaliser frequency") << "frequency"
                                         << "2500";
    QTest::newRow("equaliser gain") << "gain"
                                    << "-4.5";
}

// Return, then leaving the field with Tab: one write.
void TestMainWindowInput::confirmedValueIsWrittenOnce()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);

    startWindow(8);
    OutputNode *output = m_window->paramTree()->output(1);
    ChannelControl *strip = m_window->outputStrips().at(1);
    CustomDoubleSpinBox *box = nullptr;
    Node *node = nullptr;
    // The main window by default; for the crossover and equaliser rows the editor dialog becomes
    // the window to activate.
    QWidget *window = m_window.get();
    if (field == QLatin1String("volume")) {
        box = strip->volumeSpinBox();
        node = output->volume;
    } else if (field == QLatin1String("delay")) {
        box = strip->delaySpinBox();
        node = output->delay;
    } else if (field == QLatin1String("highpassFrequency")) {
        strip->xoverButton()->click();
        auto *dialog = m_window->findChild<CrossoverDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        // The high-pass spin box is looked up by object name inside control 1 of the crossover
        // dialog.
        box = dialog->controls().at(1)->findChild<CustomDoubleSpinBox *>(field);
        node = output->xover->highpass;
        window = dialog;
    } else {
        strip->peqButton()->click();
        auto *dialog = m_window->findChild<EqualizerDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        // Equaliser control 2 and band 2 are used together, so the box and the node are the same
        // band.
        box = dialog->controls().at(2)->findChild<CustomDoubleSpinBox *>(field);
        node = output->peq->band(2);
        window = dialog;
    }
    QVERIFY(box && node);
    // Opening an editor sends its filters again: counted from here.
    QVERIFY(waitIdle());
    // Clearing here drops the writes the editor sent when it opened, so only the typed value is
    // counted.
    m_processor->clearRequestLog();
    window->activateWindow();
    // The window that holds the box must be active, or the key clicks would not reach the field.
    QVERIFY(QTest::qWaitForWindowActive(window));
    box->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(box->hasFocus());
    box->selectAll();
    QTest::keyClicks(box, typed);
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(waitIdle());
    // Return has already written the value; leaving with Tab must not send it again.
    QTest::keyClick(box, Qt::Key_Tab);
    QVERIFY(!box->hasFocus());
    QVERIFY(waitIdle());
    QCOMPARE(writesOf(*m_processor, node->addressPath()), 1);
    // Exactly one write in all, and it is to the node's own path.
    QCOMPARE(allWrites(*m_processor), 1);
    QCOMPARE(m_processor->value(node->addressPath()), node->valueBytes());
    // For example, "1.25" typed into the delay leaves the box at 1.25.
    QCOMPARE(box->value(), typed.toDouble());
}

void TestMainWindowInput::muteToolTipNamesItsKey_data()
{
    QTest::addColumn<int>("output");
    QTest::addColumn<QString>("toolTip");

    // The first column is a 0-based output index. Outputs 9–16 use Shift with a digit: output 11
    // is Shift+3, that is 11 − 8.
    QTest::newRow("output 1") << 0 << "Mute (key 1)";
    QTest::newRow("output 8") << 7 << "Mute (key 8)";
    QTest::newRow("output 11") << 10 << "Mute (key Shift+3)";
    QTest::newRow("output 16") << 15 << "Mute (key Shift+8)";
}

void TestMainWindowInput::muteToolTipNamesItsKey()
{
    QFETCH(int, output);
    QFETCH(QString, toolTip);

    // Set before the window is built, so this stand-alone window has 16 strips; it uses no virtual
    // processor and is not m_window.
    channelCount = 16;
    MainWindow window;
    CustomPushButton *mute = window.outputStrips().at(output)->muteButton();
    QCOMPARE(mute->toolTip(), toolTip);
    // And the key named there is the one that mutes it.
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // "Mute (key " is 10 characters long, so mid(10, size − 11) keeps what lies between it and the
    // closing bracket. For "Mute (key Shift+3)", which has 18 characters, that gives "Shift+3",
    // and the split gives ["Shift", "3"].
    const QStringList parts = toolTip.mid(10, toolTip.size() - 11).split('+');
    // Qt::Key_0 to Key_9 are consecutive, so adding the digit gives its key. A second part means
    // Shift is held.
    QTest::keyClick(&window, Qt::Key(Qt::Key_0 + parts.last().toInt()),
                    parts.size() > 1 ? Qt::ShiftModifier : Qt::NoModifier);
    QVERIFY(mute->isChecked());
}

QTEST_MAIN(TestMainWindowInput)
#include "tst_mainwindowinput.moc"

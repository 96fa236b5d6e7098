/*
 * Qt Test cases for CustomDoubleSpinBox's finished-edit signals. Each accepted user edit, whether
 * by arrow key, page key, arrow click, typed text with Return or a wheel turn on a focused box, is
 * recorded by EditRecorder in three steps: a delta check that a listener may refuse through a bool
 * pointer, then the new value, then the same delta with no pointer. A refused check puts the old
 * value back with no further signals. Other tests cover the silent and notifying setters,
 * lastValue, focus changes and Escape that must add no edit, and the rule that moves a cursor
 * sitting after the suffix to the start.
 */
#include "support/testsettings.h"
#include "support/wheelturn.h"
#include "widgets/customdoublespinbox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionSpinBox>
#include <QtTest>

namespace {

// Gives the test the style option the spin box paints with, to find its arrows.
class ProbeSpinBox : public CustomDoubleSpinBox
{
public:
    using CustomDoubleSpinBox::initStyleOption;
    using CustomDoubleSpinBox::lineEdit;

    // Fills the option the same way the box does before painting, so subControlRect returns the
    // arrow area where it is drawn, in the box's coordinates.
    QRect arrowRect(QStyle::SubControl arrow)
    {
        QStyleOptionSpinBox option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, this);
    }
};

// One recorded signal: CheckDelta and ApplyDelta both come from the delta signal, told apart by
// whether the bool pointer was given, and Value comes from the value signal.
struct Emission
{
    enum Kind { Value, CheckDelta, ApplyDelta } kind;
    double amount;
};

// Records the finished-edit signals in order; may refuse the check step the
// way a grouped peer at the end of its range does.
class EditRecorder
{
public:
    explicit EditRecorder(CustomDoubleSpinBox &box)
    {
        QObject::connect(&box, &CustomDoubleSpinBox::editingFinishedWithValue,
                         [this](double value) {
                             emissions.append({Emission::Value, value});
                         });
        // A non-null changePossible marks the check step and a null one marks the apply step.
        QObject::connect(
            &box, &CustomDoubleSpinBox::editingFinishedWithDelta,
            [this](double delta, bool *changePossible) {
                emissions.append(
                    {changePossible ? Emission::CheckDelta : Emission::ApplyDelta, delta});
                // Only the check step can be refused, by writing false through the pointer.
                if (changePossible && refuse)
                    *changePossible = false;
            });
    }

    // The three signals of one accepted edit.
    bool acceptedEdit(int first, double delta, double value) const
    {
        // Looks for check, value and apply at first, first + 1 and first + 2, with the two deltas
        // equal. Adding 1 to both sides lets qFuzzyCompare handle values near zero, which it
        // cannot compare directly; for an Up step the expected entries are 0.1, -9.9 and 0.1.
        return emissions.size() >= first + 3 && emissions[first].kind == Emission::CheckDelta
            && qFuzzyCompare(1 + emissions[first].amount, 1 + delta)
            && emissions[first + 1].kind == Emission::Value
            && qFuzzyCompare(1 + emissions[first + 1].amount, 1 + value)
            && emissions[first + 2].kind == Emission::ApplyDelta
            && qFuzzyCompare(1 + emissions[first + 2].amount, 1 + delta);
    }

    // Entries are kept in arrival order; refuse starts false, so every check is allowed unless a
    // test sets it.
    QVector<Emission> emissions;
    bool refuse = false;
};

// Sending the event directly makes the box act as if it gained or lost focus, without showing a
// window.
void sendFocus(QWidget *widget, QEvent::Type type)
{
    QFocusEvent event(type, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(widget, &event);
}

// Range -70 to 0, step 0.1, one decimal and " dB", starting at -10; the tests' numbers follow from
// this, so one step up gives -9.9.
void configureVolume(CustomDoubleSpinBox &box)
{
    box.setRange(-70.0, 0.0);
    box.setSingleStep(0.1);
    box.setDecimals(1);
    box.setSuffix(" dB");
    box.setValue(-10.0);
}

} // namespace

class TestCustomDoubleSpinBox : public QObject
{
    Q_OBJECT

private slots:
    void steps_data();
    void steps();
    void clickOnUpArrowIsOneStep();
    void refusedStepRestoresSilently();
    void typedEditAndRefusal_data();
    void typedEditAndRefusal();
    void returnThenLeaveSendsOnce();
    void silentSetThenLeavingSendsNothing_data();
    void silentSetThenLeavingSendsNothing();
    void escapePutsBackTheValueBeforeTyping_data();
    void escapePutsBackTheValueBeforeTyping();
    void wheelTurnsOnlyAFocusedBox_data();
    void wheelTurnsOnlyAFocusedBox();
    void silentSetKeepsBlockingState_data();
    void silentSetKeepsBlockingState();
    void setValueAndNotify_data();
    void setValueAndNotify();
    void suffixCursorRule_data();
    void suffixCursorRule();
    void typingAfterTheSuffixGoesToTheStart();

private:
    TestSettings settings;
};

void TestCustomDoubleSpinBox::steps_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("delta");

    // A page key moves ten single steps, which is 1.0 here.
    QTest::newRow("up") << int(Qt::Key_Up) << 0.1;
    QTest::newRow("down") << int(Qt::Key_Down) << -0.1;
    QTest::newRow("page up") << int(Qt::Key_PageUp) << 1.0;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << -1.0;
}

void TestCustomDoubleSpinBox::steps()
{
    QFETCH(int, key);
    QFETCH(double, delta);

    CustomDoubleSpinBox box;
    configureVolume(box);
    EditRecorder recorder(box);
    QTest::keyClick(&box, Qt::Key(key));
    // One key press makes one edit, and so exactly three entries.
    QCOMPARE(recorder.emissions.size(), 3);
    QVERIFY(recorder.acceptedEdit(0, delta, -10.0 + delta));
    // An accepted edit moves lastValue to the new value, here -10 + 0.1 = -9.9 for Up.
    QCOMPARE(box.lastValue(), -10.0 + delta);

    // The next step is measured from where the last one ended.
    QTest::keyClick(&box, Qt::Key(key));
    QCOMPARE(recorder.emissions.size(), 6);
    // The second edit starts at entry 3 and from the first one's result, so Up gives a delta of
    // 0.1 and a value of -9.8.
    QVERIFY(recorder.acceptedEdit(3, delta, -10.0 + 2 * delta));
}

void TestCustomDoubleSpinBox::clickOnUpArrowIsOneStep()
{
    ProbeSpinBox box;
    configureVolume(box);
    // The box is sized and shown so that the arrow areas are real and the click lands on the up
    // arrow.
    box.resize(120, 30);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    EditRecorder recorder(box);
    QSignalSpy values(&box, &CustomDoubleSpinBox::editingFinishedWithValue);
    QTest::mouseClick(&box, Qt::LeftButton, {}, box.arrowRect(QStyle::SC_SpinBoxUp).center());
    QCOMPARE(values.count(), 1);
    QCOMPARE(values.at(0).at(0).toDouble(), -9.9);
    QCOMPARE(recorder.emissions.size(), 3);
    QVERIFY(recorder.acceptedEdit(0, 0.1, -9.9));
}

void TestCustomDoubleSpinBox::refusedStepRestoresSilently()
{
    CustomDoubleSpinBox box;
    configureVolume(box);
    EditRecorder recorder(box);
    recorder.refuse = true;
    QTest::keyClick(&box, Qt::Key_Up);
    QSignalSpy changes(&box, QOverload<double>::of(&QDoubleSpinBox::valueChanged));
    // After the refusal the box is back at -10, only the check entry exists, and lastValue has not
    // moved.
    QCOMPARE(box.value(), -10.0);
    QCOMPARE(recorder.emissions.size(), 1);
    QCOMPARE(recorder.emissions[0].kind, Emission::CheckDelta);
    QCOMPARE(box.lastValue(), -10.0);
    QCOMPARE(changes.count(), 0);
}

void TestCustomDoubleSpinBox::typedEditAndRefusal_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<double>("expected");

    // Deltas are measured from -10: typing -20 gives -10, and -3.14 is rounded to one decimal,
    // -3.1, which gives 6.9.
    QTest::newRow("accepted") << "-20" << false << -20.0;
    QTest::newRow("refused") << "-20" << true << -10.0;
    QTest::newRow("rounded to the decimals") << "-3.14" << false << -3.1;
}

void TestCustomDoubleSpinBox::typedEditAndRefusal()
{
    QFETCH(QString, typed);
    QFETCH(bool, refuse);
    QFETCH(double, expected);

    CustomDoubleSpinBox box;
    configureVolume(box);
    sendFocus(&box, QEvent::FocusIn);
    EditRecorder recorder(box);
    recorder.refuse = refuse;
    // selectAll selects the number without the suffix, so the typed text replaces the number.
    box.selectAll();
    QTest::keyClicks(&box, typed);
    QTest::keyClick(&box, Qt::Key_Return);

    QCOMPARE(box.value(), expected);
    if (refuse) {
        QCOMPARE(recorder.emissions.size(), 1);
        QCOMPARE(recorder.emissions[0].kind, Emission::CheckDelta);
        QCOMPARE(box.lastValue(), -10.0);
    } else {
        QCOMPARE(recorder.emissions.size(), 3);
        QVERIFY(recorder.acceptedEdit(0, expected + 10.0, expected));
        QCOMPARE(box.lastValue(), expected);
    }
}

void TestCustomDoubleSpinBox::returnThenLeaveSendsOnce()
{
    CustomDoubleSpinBox box;
    configureVolume(box);
    sendFocus(&box, QEvent::FocusIn);
    EditRecorder recorder(box);
    box.selectAll();
    QTest::keyClicks(&box, "-5");
    QTest::keyClick(&box, Qt::Key_Return);
    // Leaving the box after Return must not report the same edit a second time.
    sendFocus(&box, QEvent::FocusOut);
    QCOMPARE(recorder.emissions.size(), 3);
    // -5 - (-10) gives a delta of 5.
    QVERIFY(recorder.acceptedEdit(0, 5.0, -5.0));
    // A second Return without typing is no edit either.
    sendFocus(&box, QEvent::FocusIn);
    // Return on text that has not changed makes no edit.
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(recorder.emissions.size(), 3);
}

void TestCustomDoubleSpinBox::silentSetThenLeavingSendsNothing_data()
{
    // focusedBefore means focus arrives before the value is set; notified means setValueAndNotify
    // is used instead of the silent setter.
    QTest::addColumn<bool>("focusedBefore");
    QTest::addColumn<bool>("notified");

    QTest::newRow("set, enter, leave") << false << false;
    // A value from the device, or from a grouped peer, while the field has
    // focus must not be passed on as the user's edit when it is left.
    QTest::newRow("enter, set, leave") << true << false;
    QTest::newRow("enter, grouped set, leave") << true << true;
}

void TestCustomDoubleSpinBox::silentSetThenLeavingSendsNothing()
{
    QFETCH(bool, focusedBefore);
    QFETCH(bool, notified);

    CustomDoubleSpinBox box;
    configureVolume(box);
    if (focusedBefore)
        sendFocus(&box, QEvent::FocusIn);
    QSignalSpy changes(&box, QOverload<double>::of(&QDoubleSpinBox::valueChanged));
    EditRecorder recorder(box);
    if (notified) {
        // setValueAndNotify sends its own value signal, so the entries are cleared to leave only
        // what leaving the box would add.
        box.setValueAndNotify(-42.0);
        recorder.emissions.clear();
    } else {
        box.setValueSilently(-42.0);
        QCOMPARE(changes.count(), 0);
    }
    QVERIFY(recorder.emissions.isEmpty());

    // In the first row focus comes only after the set, which is the other order of the two steps.
    if (!focusedBefore)
        sendFocus(&box, QEvent::FocusIn);
    sendFocus(&box, QEvent::FocusOut);
    QVERIFY(recorder.emissions.isEmpty());
    QCOMPARE(box.value(), -42.0);
    // Both setters move lastValue, so on leaving there is no difference to report.
    QCOMPARE(box.lastValue(), -42.0);
}

void TestCustomDoubleSpinBox::escapePutsBackTheValueBeforeTyping_data()
{
    QTest::addColumn<QString>("confirmed"); // typed and confirmed with Return first
    QTest::addColumn<QString>("typed"); // then typed and taken back
    QTest::addColumn<double>("restored");
    QTest::addColumn<bool>("escapeUsed");

    // The minus-sign row leaves text that is not a number, and Escape must still put back -10.
    // After a confirmed edit, Escape goes back to -5, not -10. In the last row nothing is typed,
    // so Escape has nothing to take back and is left unaccepted.
    QTest::newRow("a number") << QString() << "-25" << -10.0 << true;
    QTest::newRow("only a minus sign") << QString() << "-" << -10.0 << true;
    QTest::newRow("after a confirmed edit") << "-5"
                                            << "-60" << -5.0 << true;
    // Nothing to take back: Escape is the window's (a dialog closes).
    QTest::newRow("nothing typed") << QString() << QString() << -10.0 << false;
}

void TestCustomDoubleSpinBox::escapePutsBackTheValueBeforeTyping()
{
    QFETCH(QString, confirmed);
    QFETCH(QString, typed);
    QFETCH(double, restored);
    QFETCH(bool, escapeUsed);

    CustomDoubleSpinBox box;
    configureVolume(box);
    sendFocus(&box, QEvent::FocusIn);
    EditRecorder recorder(box);
    if (!confirmed.isEmpty()) {
        box.selectAll();
        QTest::keyClicks(&box, confirmed);
        QTest::keyClick(&box, Qt::Key_Return);
        QCOMPARE(recorder.emissions.size(), 3);
        recorder.emissions.clear();
    }
    if (!typed.isEmpty()) {
        box.selectAll();
        QTest::keyClicks(&box, typed);
        // The typed text must differ from the text to be restored, so that the later equality
        // proves a restore happened.
        QVERIFY(box.text() != box.textFromValue(restored) + box.suffix());
    }

    // A raw event is sent instead of a key click so that its accepted flag can be read.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &escape);
    QCOMPARE(escape.isAccepted(), escapeUsed);
    QCOMPARE(box.value(), restored);
    // The text is rebuilt from the value plus the suffix, for example "-10.0 dB".
    QCOMPARE(box.text(), box.textFromValue(restored) + box.suffix());
    // Taking it back is no edit, and neither is leaving afterwards.
    sendFocus(&box, QEvent::FocusOut);
    // Entries from the confirmed edit were cleared earlier, so this checks that Escape and leaving
    // added none.
    QVERIFY(recorder.emissions.isEmpty());
}

void TestCustomDoubleSpinBox::wheelTurnsOnlyAFocusedBox_data()
{
    QTest::addColumn<bool>("focused");
    QTest::newRow("without focus: the page scrolls") << false;
    QTest::newRow("with focus: one step") << true;
}

void TestCustomDoubleSpinBox::wheelTurnsOnlyAFocusedBox()
{
    QFETCH(bool, focused);

    WheelPage page;
    page.resize(200, 100);
    // The page also holds a button, so that focus can be put somewhere other than the box.
    auto *box = new CustomDoubleSpinBox(&page);
    configureVolume(*box);
    box->setGeometry(10, 10, 120, 30);
    auto *other = new QPushButton(QStringLiteral("elsewhere"), &page);
    other->setGeometry(10, 50, 120, 30);
    page.show();
    page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    // A wheel turn never takes the focus on its own.
    QVERIFY((box->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus);
    // A click can still give the box focus.
    QVERIFY(box->focusPolicy() & Qt::ClickFocus);
    (focused ? static_cast<QWidget *>(box) : other)->setFocus();
    QTRY_COMPARE(box->hasFocus(), focused);
    EditRecorder recorder(*box);

    QWidget *taker = turnWheel(box);
    if (focused) {
        QCOMPARE(taker, box);
        QCOMPARE(page.turns, 0);
        // On a focused box one turn is one step up, -9.9, reported as a full three-step edit.
        QCOMPARE(box->value(), -9.9);
        QVERIFY(recorder.acceptedEdit(0, 0.1, -9.9));
    } else {
        QCOMPARE(taker, &page);
        QCOMPARE(page.turns, 1);
        QCOMPARE(box->value(), -10.0);
        QVERIFY(recorder.emissions.isEmpty());
        // The turn did not give the box focus.
        QVERIFY(!box->hasFocus());
    }
}

void TestCustomDoubleSpinBox::silentSetKeepsBlockingState_data()
{
    QTest::addColumn<bool>("blockedBefore");
    QTest::newRow("not blocked") << false;
    QTest::newRow("blocked") << true;
}

void TestCustomDoubleSpinBox::silentSetKeepsBlockingState()
{
    QFETCH(bool, blockedBefore);
    CustomDoubleSpinBox box;
    configureVolume(box);
    // setValueSilently must leave the blocking state as it found it, and must still move
    // lastValue.
    box.blockSignals(blockedBefore);
    box.setValueSilently(-1.0);
    QCOMPARE(box.signalsBlocked(), blockedBefore);
    QCOMPARE(box.value(), -1.0);
    QCOMPARE(box.lastValue(), -1.0);
}

void TestCustomDoubleSpinBox::setValueAndNotify_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("held");

    // The value is rounded to one decimal and clamped to -70..0: -12.54 gives -12.5, 4 gives 0 and
    // -80 gives -70.
    QTest::newRow("in range") << -12.5 << -12.5;
    QTest::newRow("rounded") << -12.54 << -12.5;
    QTest::newRow("above the maximum") << 4.0 << 0.0;
    QTest::newRow("below the minimum") << -80.0 << -70.0;
}

void TestCustomDoubleSpinBox::setValueAndNotify()
{
    QFETCH(double, value);
    QFETCH(double, held);

    CustomDoubleSpinBox box;
    configureVolume(box);
    EditRecorder recorder(box);
    box.setValueAndNotify(value);
    QCOMPARE(box.value(), held);
    // Notifying sends only the value, with no delta check or apply, so it cannot be refused.
    QCOMPARE(recorder.emissions.size(), 1);
    QCOMPARE(recorder.emissions[0].kind, Emission::Value);
    QCOMPARE(recorder.emissions[0].amount, held);
    QCOMPARE(box.lastValue(), held);
}

void TestCustomDoubleSpinBox::suffixCursorRule_data()
{
    QTest::addColumn<QString>("suffix");
    // cursorFromEnd counts characters back from the end of "-10.0 dB": 0 is after the suffix, 3 is
    // just before it and 5 is inside the number.
    QTest::addColumn<int>("cursorFromEnd");
    QTest::addColumn<bool>("movedToStart");

    QTest::newRow("after the suffix") << " dB" << 0 << true;
    QTest::newRow("before the suffix") << " dB" << 3 << false;
    QTest::newRow("inside the number") << " dB" << 5 << false;
    QTest::newRow("no suffix, at the end") << "" << 0 << false;
}

void TestCustomDoubleSpinBox::suffixCursorRule()
{
    QFETCH(QString, suffix);
    QFETCH(int, cursorFromEnd);
    QFETCH(bool, movedToStart);

    ProbeSpinBox box;
    configureVolume(box);
    box.setSuffix(suffix);
    QLineEdit *edit = box.lineEdit();
    // For example, 8 characters minus 3 puts the cursor at 5, right before " dB".
    const int cursor = edit->text().length() - cursorFromEnd;
    edit->setCursorPosition(cursor);
    // A key that only shows where the cursor went.
    QTest::keyClick(&box, Qt::Key_Shift);
    // Only a cursor sitting after a suffix is moved to 0; with no suffix, the cursor at the end
    // stays there.
    QCOMPARE(edit->cursorPosition(), movedToStart ? 0 : cursor);
}

void TestCustomDoubleSpinBox::typingAfterTheSuffixGoesToTheStart()
{
    ProbeSpinBox box;
    // The range runs both ways so that -10 can be reached from +10.
    box.setRange(-70.0, 70.0);
    box.setDecimals(1);
    box.setSuffix(" dB");
    box.setValue(10.0);
    sendFocus(&box, QEvent::FocusIn);
    // Puts the cursor after " dB" without selecting.
    box.lineEdit()->end(false);
    // The minus lands at the start, turning "10.0 dB" into "-10.0 dB", which Return then accepts.
    QTest::keyClick(&box, Qt::Key_Minus);
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.value(), -10.0);
}

QTEST_MAIN(TestCustomDoubleSpinBox)
#include "tst_customdoublespinbox.moc"

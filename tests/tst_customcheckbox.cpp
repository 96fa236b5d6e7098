/*
 * Checks that setCheckedSilently on both CustomCheckBox and CustomPushButton changes the checked
 * state with no toggled or clicked signal, and leaves the widget's signal-blocking flag as it
 * found it. The data function builds four rows per widget kind, the test slot picks the widget
 * type from each row, and a template helper runs the same checks on either type.
 */
#include "support/testsettings.h"
#include "widgets/customcheckbox.h"
#include "widgets/custompushbutton.h"

#include <QtTest>

// The check box and the checkable button share the silent setter: a state from
// the device must reach the widget without toggled or clicked.
class TestCustomCheckBox : public QObject
{
    Q_OBJECT

private slots:
    void setCheckedSilently_data();
    void setCheckedSilently();

private:
    template<typename Widget> void checkSilentSetter(bool initial, bool target, bool blockedBefore);

    TestSettings settings;
};

void TestCustomCheckBox::setCheckedSilently_data()
{
    QTest::addColumn<bool>("pushButton");
    QTest::addColumn<bool>("initial");
    QTest::addColumn<bool>("target");
    QTest::addColumn<bool>("blockedBefore");

    for (bool pushButton : {false, true}) {
        const char *kind = pushButton ? "button" : "check box";
        QTest::addRow("%s: check", kind) << pushButton << false << true << false;
        QTest::addRow("%s: uncheck", kind) << pushButton << true << false << false;
        QTest::addRow("%s: unchanged", kind) << pushButton << true << true << false;
        // Signals are blocked before the call, so the setter must leave them blocked and not
        // unblock them on return.
        QTest::addRow("%s: already blocked", kind) << pushButton << false << true << true;
    }
}

void TestCustomCheckBox::setCheckedSilently()
{
    QFETCH(bool, pushButton);
    QFETCH(bool, initial);
    QFETCH(bool, target);
    QFETCH(bool, blockedBefore);
    if (pushButton)
        checkSilentSetter<CustomPushButton>(initial, target, blockedBefore);
    else
        checkSilentSetter<CustomCheckBox>(initial, target, blockedBefore);
}

template<typename Widget>
void TestCustomCheckBox::checkSilentSetter(bool initial, bool target, bool blockedBefore)
{
    Widget widget;
    widget.setCheckable(true);
    widget.setChecked(initial);
    // The spies are attached after the initial setChecked, so only signals from the silent setter
    // and the later toggle are counted.
    QSignalSpy toggled(&widget, &QAbstractButton::toggled);
    QSignalSpy clicked(&widget, &QAbstractButton::clicked);
    widget.blockSignals(blockedBefore);
    widget.setCheckedSilently(target);
    QCOMPARE(widget.isChecked(), target);
    QCOMPARE(widget.signalsBlocked(), blockedBefore);
    QCOMPARE(toggled.count(), 0);
    QCOMPARE(clicked.count(), 0);

    // A user toggle afterwards is reported as usual.
    widget.blockSignals(false);
    // The toggle flips the target state, so exactly one toggled signal must be recorded.
    widget.toggle();
    QCOMPARE(toggled.count(), 1);
}

QTEST_MAIN(TestCustomCheckBox)
#include "tst_customcheckbox.moc"

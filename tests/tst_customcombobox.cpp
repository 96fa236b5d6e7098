/*
 * Qt Test cases for CustomComboBox's silent index setter and its optional custom pop-up: a frame
 * of checkable buttons, one per item, built on the first showPopup and reused after that.
 * PresetWindow builds a shown window holding a four-item box with the custom pop-up on, and
 * checkedIndexes reads back which buttons are checked. Each test builds its own fixture, opens and
 * closes the pop-up through showPopup and hidePopup or by mouse, keys and wheel, then checks the
 * current index, the count of currentIndexChanged signals and whether the frame is visible.
 * Choosing an entry has to close the frame and signal only a real change.
 */
#include "support/testsettings.h"
#include "support/wheelturn.h"
#include "widgets/customcombobox.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// A window with one preset list, as the main window has.
struct PresetWindow
{
    // The box sits at 20,20 with a height of 30 inside a 300 by 200 window, and the pop-up tests
    // measure from that corner; the window is shown last, after the box is set up.
    PresetWindow()
    {
        window.resize(300, 200);
        combo = new CustomComboBox(&window);
        combo->addItems({"Preset 1", "Preset 2", "Preset 3", "Preset 4"});
        combo->setGeometry(20, 20, 120, 30);
        combo->setCustomPopup(true);
        combo->setPopupClassPrefix("preset-popup-");
        window.show();
    }

    // The window is the box's parent and deletes it, unless a test deletes the box first, as
    // frameGoesWithTheComboBox does.
    QWidget window;
    CustomComboBox *combo;
};

// Returns the itemIndex property of each checked button, in button order, so one checked button 2
// gives {2}; it gives an empty list while no pop-up has been built.
QList<int> checkedIndexes(const CustomComboBox &combo)
{
    QList<int> indexes;
    for (QPushButton *button : combo.popupButtons()) {
        if (button->isChecked())
            indexes.append(button->property("itemIndex").toInt());
    }
    return indexes;
}

} // namespace

class TestCustomComboBox : public QObject
{
    Q_OBJECT

private slots:
    void setCurrentIndexSilently_data();
    void setCurrentIndexSilently();
    void popupIsBuiltOnce();
    void popupChecksOnlyTheCurrentEntry_data();
    void popupChecksOnlyTheCurrentEntry();
    void clickingAnEntry_data();
    void clickingAnEntry();
    void badItemIndexOnlyCloses_data();
    void badItemIndexOnlyCloses();
    void laterItemsDoNotShow();
    void standardPopupWithoutCustom();
    void frameGoesWithTheComboBox();
    void popupStaysOnTheScreen();
    void closedBoxIgnoresKeysAndWheel_data();
    void closedBoxIgnoresKeysAndWheel();
    void openedBoxChoosesByKeys_data();
    void openedBoxChoosesByKeys();

private:
    // Constructed with the test object, so it exists before the first slot runs and lasts through
    // all of them.
    TestSettings settings;
};

void TestCustomComboBox::setCurrentIndexSilently_data()
{
    QTest::addColumn<bool>("blockedBefore");
    QTest::newRow("not blocked") << false;
    QTest::newRow("blocked") << true;
}

void TestCustomComboBox::setCurrentIndexSilently()
{
    QFETCH(bool, blockedBefore);
    CustomComboBox combo;
    combo.addItems({"a", "b", "c"});
    QSignalSpy changes(&combo, QOverload<int>::of(&QComboBox::currentIndexChanged));
    // Blocking is set before the call so the last check can show that setCurrentIndexSilently puts
    // the earlier blocking state back instead of always unblocking.
    combo.blockSignals(blockedBefore);
    combo.setCurrentIndexSilently(2);
    QCOMPARE(combo.currentIndex(), 2);
    // In the "not blocked" row a count of zero shows that the setter suppresses the signal itself.
    QCOMPARE(changes.count(), 0);
    QCOMPARE(combo.signalsBlocked(), blockedBefore);
}

void TestCustomComboBox::popupIsBuiltOnce()
{
    PresetWindow w;
    CustomComboBox *combo = w.combo;
    // No frame exists until the first showPopup, because the pop-up is built lazily.
    QVERIFY(!combo->popupFrame());
    combo->showPopup();
    QFrame *frame = combo->popupFrame();
    QVERIFY(frame);
    QVERIFY(frame->isVisible());
    // The frame's parent is the window, not the box, and it carries Qt::Popup; its className
    // property is the prefix followed by "frame".
    QCOMPARE(frame->parentWidget(), &w.window);
    QVERIFY(frame->windowFlags().testFlag(Qt::Popup));
    QCOMPARE(frame->property("className").toString(), QString("preset-popup-frame"));
    QVERIFY(frame->minimumWidth() >= combo->width());
    // At the box's corner; the offscreen platform may add its 2 px window margin.
    QVERIFY((frame->pos() - combo->mapToGlobal(QPoint(0, 0))).manhattanLength() <= 4);

    // One button per item, carrying its text, its index in itemIndex and the className prefix
    // followed by "button".
    const QList<QPushButton *> buttons = combo->popupButtons();
    QCOMPARE(buttons.size(), 4);
    for (int i = 0; i < buttons.size(); ++i) {
        QCOMPARE(buttons[i]->text(), combo->itemText(i));
        QCOMPARE(buttons[i]->property("itemIndex").toInt(), i);
        QCOMPARE(buttons[i]->property("className").toString(), QString("preset-popup-button"));
        QVERIFY(buttons[i]->isCheckable());
    }
    // Zero spacing and zero margins stack the buttons edge to edge, and indexOf(buttons[3]) == 3
    // shows they are laid out in item order.
    auto *layout = qobject_cast<QVBoxLayout *>(frame->layout());
    QVERIFY(layout);
    QCOMPARE(layout->spacing(), 0);
    QCOMPARE(layout->contentsMargins(), QMargins());
    QCOMPARE(layout->indexOf(buttons[3]), 3);

    // Reopening has to reuse the same frame and the same button pointers, and the child count of 4
    // shows no second set of buttons was added.
    combo->hidePopup();
    QVERIFY(!frame->isVisible());
    combo->showPopup();
    QCOMPARE(combo->popupFrame(), frame);
    QCOMPARE(combo->popupButtons(), buttons);
    QCOMPARE(frame->findChildren<QPushButton *>().size(), 4);
    combo->hidePopup();
}

void TestCustomComboBox::popupChecksOnlyTheCurrentEntry_data()
{
    // Each row is a series of current indexes, set silently before each opening in turn.
    QTest::addColumn<QList<int>>("currentIndexes");
    QTest::newRow("first") << QList<int> {0};
    QTest::newRow("changes between openings") << QList<int> {1, 3, 0};
    QTest::newRow("same twice") << QList<int> {2, 2};
}

void TestCustomComboBox::popupChecksOnlyTheCurrentEntry()
{
    QFETCH(QList<int>, currentIndexes);
    PresetWindow w;
    for (int current : currentIndexes) {
        // The silent setter sends no signal, so each opening must set the check marks from the
        // current index itself; the row {2, 2} checks that opening a second time leaves entry 2
        // checked.
        w.combo->setCurrentIndexSilently(current);
        w.combo->showPopup();
        QCOMPARE(checkedIndexes(*w.combo), QList<int> {current});
        w.combo->hidePopup();
    }
}

void TestCustomComboBox::clickingAnEntry_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("clicked");

    // The columns are the current index and then the clicked one; in the last row entry 1 is
    // clicked while already current, which must not count as a change.
    QTest::newRow("another entry") << 0 << 2;
    QTest::newRow("the last entry") << 1 << 3;
    QTest::newRow("the current entry") << 1 << 1;
}

void TestCustomComboBox::clickingAnEntry()
{
    QFETCH(int, current);
    QFETCH(int, clicked);

    PresetWindow w;
    w.combo->setCurrentIndexSilently(current);
    // The spy is made after the silent setter so that it counts only what the click causes.
    QSignalSpy changes(w.combo, QOverload<int>::of(&QComboBox::currentIndexChanged));
    w.combo->showPopup();
    // The click is sent only once the frame has been exposed.
    QVERIFY(QTest::qWaitForWindowExposed(w.combo->popupFrame()));
    QPushButton *button = w.combo->popupButtons().at(clicked);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());

    QVERIFY(!w.combo->popupFrame()->isVisible());
    QCOMPARE(w.combo->currentIndex(), clicked);
    // Clicking the current entry still closes the frame but sends no signal; any other entry sends
    // exactly one signal, carrying the new index.
    if (clicked == current) {
        QCOMPARE(changes.count(), 0);
    } else {
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toInt(), clicked);
    }
    // The next opening shows the new current entry alone.
    w.combo->showPopup();
    QCOMPARE(checkedIndexes(*w.combo), QList<int> {clicked});
    w.combo->hidePopup();
}

void TestCustomComboBox::badItemIndexOnlyCloses_data()
{
    // Unusable itemIndex values: none at all, text, -1 and 4, which is one past the last of four
    // items.
    QTest::addColumn<QVariant>("itemIndex");
    QTest::newRow("missing") << QVariant();
    QTest::newRow("not a number") << QVariant("two");
    QTest::newRow("negative") << QVariant(-1);
    QTest::newRow("past the end") << QVariant(4);
}

void TestCustomComboBox::badItemIndexOnlyCloses()
{
    QFETCH(QVariant, itemIndex);

    PresetWindow w;
    w.combo->setCurrentIndexSilently(1);
    w.combo->showPopup();
    QPushButton *button = w.combo->popupButtons().at(2);
    // The property is overwritten after the buttons are built, so the click has to be decided by
    // this value and not by the button's place in the list.
    button->setProperty("itemIndex", itemIndex);
    QSignalSpy changes(w.combo, QOverload<int>::of(&QComboBox::currentIndexChanged));
    button->click();
    QVERIFY(!w.combo->popupFrame()->isVisible());
    // A bad index only closes the frame: the box stays at 1 and no signal is sent.
    QCOMPARE(w.combo->currentIndex(), 1);
    QCOMPARE(changes.count(), 0);
}

void TestCustomComboBox::laterItemsDoNotShow()
{
    PresetWindow w;
    w.combo->showPopup();
    w.combo->hidePopup();
    w.combo->addItem("Preset 5");
    w.combo->setItemText(0, "Renamed");
    w.combo->showPopup();
    // Items added or renamed after the first opening do not reach the buttons, which keep the
    // count of 4 and the old text "Preset 1".
    QCOMPARE(w.combo->popupButtons().size(), 4);
    QCOMPARE(w.combo->popupButtons().at(0)->text(), QString("Preset 1"));
    w.combo->hidePopup();
}

void TestCustomComboBox::standardPopupWithoutCustom()
{
    PresetWindow w;
    // With the custom pop-up off, showPopup and hidePopup use the standard list and never build a
    // frame or buttons.
    w.combo->setCustomPopup(false);
    w.combo->showPopup();
    w.combo->hidePopup();
    QVERIFY(!w.combo->popupFrame());
    QVERIFY(w.combo->popupButtons().isEmpty());
}

// The frame hangs off the window, which outlives a deleted combo box; the
// frame and its buttons must not stay behind.
void TestCustomComboBox::frameGoesWithTheComboBox()
{
    PresetWindow w;
    w.combo->showPopup();
    // QPointer turns null when its object is destroyed, which lets the checks see whether the
    // frame and button went away with the box.
    QPointer<QFrame> frame = w.combo->popupFrame();
    QPointer<QPushButton> button = w.combo->popupButtons().first();
    w.combo->hidePopup();
    delete w.combo;
    QVERIFY(frame.isNull());
    QVERIFY(button.isNull());
}

void TestCustomComboBox::popupStaysOnTheScreen()
{
    PresetWindow w;
    // availableGeometry is the screen area without the desktop's reserved panels.
    const QRect available = w.window.screen()->availableGeometry();
    // The window's top-left is put 150 px from the right edge and 60 px from the bottom, so the
    // box ends about 10 px above the bottom with little room below or beside it.
    w.window.move(available.right() - 150, available.bottom() - 60);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    w.combo->showPopup();
    const QRect popup = w.combo->popupFrame()->frameGeometry();
    // Allowing for the offscreen platform's 2 px window margin.
    QVERIFY2(available.adjusted(-4, -4, 4, 4).contains(popup),
             qPrintable(QString("%1,%2 %3x%4")
                            .arg(popup.x())
                            .arg(popup.y())
                            .arg(popup.width())
                            .arg(popup.height())));
    w.combo->hidePopup();
}

void TestCustomComboBox::closedBoxIgnoresKeysAndWheel_data()
{
    // The text column is empty except for the letter row, which sends the key's text as a real key
    // press would.
    QTest::addColumn<bool>("customPopup");
    QTest::addColumn<int>("key"); // 0: a wheel turn
    QTest::addColumn<QString>("text");

    // Every input is tried with the custom pop-up and with the standard list, which makes fourteen
    // rows.
    for (const bool custom : {true, false}) {
        const char *kind = custom ? "custom pop-up" : "list pop-up";
        const auto row = [&](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(kind, what)));
        };
        row("Down") << custom << int(Qt::Key_Down) << QString();
        row("Up") << custom << int(Qt::Key_Up) << QString();
        row("Page Down") << custom << int(Qt::Key_PageDown) << QString();
        row("End") << custom << int(Qt::Key_End) << QString();
        row("Home") << custom << int(Qt::Key_Home) << QString();
        // Every item starts with P, so a box that searched by letter would find a match and change
        // the item.
        row("a letter") << custom << int(Qt::Key_P) << QStringLiteral("p");
        row("wheel") << custom << 0 << QString();
    }
}

// A closed box keeps its item: the pointer passing over it, or an arrow key
// meant for the page, must not switch a device setting.
void TestCustomComboBox::closedBoxIgnoresKeysAndWheel()
{
    QFETCH(bool, customPopup);
    QFETCH(int, key);
    QFETCH(QString, text);

    WheelPage page;
    page.resize(300, 200);
    auto *combo = new CustomComboBox(&page);
    combo->addItems({"Preset 1", "Preset 2", "Preset 3", "Preset 4"});
    combo->setGeometry(20, 20, 120, 30);
    combo->setCustomPopup(customPopup);
    // Starting from index 1, Up, Down, Home and End would each move to another item, so any move
    // would show in the index.
    combo->setCurrentIndexSilently(1);
    page.show();
    page.activateWindow();
    // Focus is given only within an active window, so the test waits for activation before
    // setFocus.
    QVERIFY(QTest::qWaitForWindowActive(&page));
    combo->setFocus();
    // QTRY_VERIFY polls, because the focus change can arrive through the event loop.
    QTRY_VERIFY(combo->hasFocus());
    QSignalSpy changes(combo, QOverload<int>::of(&QComboBox::currentIndexChanged));

    // The checks expect turnWheel to return the widget that ended up with the event; both turns,
    // one each way, must end on the page and be counted there.
    if (key == 0) {
        QCOMPARE(turnWheel(combo), &page);
        QCOMPARE(turnWheel(combo, -1), &page);
        QCOMPARE(page.turns, 2);
    } else {
        // Sending the event directly leaves its accepted flag readable afterwards.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(combo, &press);
        QVERIFY(!press.isAccepted()); // left to the page
    }
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(changes.count(), 0);
    // Neither the standard list view nor a custom frame may have opened; the frame may not exist
    // at all, hence the null check.
    QVERIFY(!combo->view()->isVisible());
    QVERIFY(!combo->popupFrame() || !combo->popupFrame()->isVisible());
}

void TestCustomComboBox::openedBoxChoosesByKeys_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("chosen"); // -1: none, the box stays at 1

    // Traces from index 1: Down goes to 2 and Return chooses it; Down, Down goes to 3 and Space
    // chooses it; Up goes to 0 and Enter chooses it; End goes to 3, Down stays at the end and
    // Return chooses 3. Escape and arrows alone choose nothing.
    QTest::newRow("Down, Return") << QList<int> {Qt::Key_Down, Qt::Key_Return} << 2;
    QTest::newRow("Down, Down, Space")
        << QList<int> {Qt::Key_Down, Qt::Key_Down, Qt::Key_Space} << 3;
    QTest::newRow("Up, Enter") << QList<int> {Qt::Key_Up, Qt::Key_Enter} << 0;
    QTest::newRow("past the end") << QList<int> {Qt::Key_End, Qt::Key_Down, Qt::Key_Return} << 3;
    QTest::newRow("Down, Escape") << QList<int> {Qt::Key_Down, Qt::Key_Escape} << -1;
    QTest::newRow("arrows alone") << QList<int> {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << -1;
}

// Opened with Space, the custom pop-up takes arrow keys as a list does: they
// move the mark, and only Return, Enter or Space choose.
void TestCustomComboBox::openedBoxChoosesByKeys()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, chosen);

    PresetWindow w;
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.combo->setCurrentIndexSilently(1);
    w.combo->setFocus();
    QTRY_VERIFY(w.combo->hasFocus());
    QSignalSpy changes(w.combo, QOverload<int>::of(&QComboBox::currentIndexChanged));
    // Space on the focused box is what opens the custom pop-up here.
    QTest::keyClick(w.combo, Qt::Key_Space);
    QFrame *frame = w.combo->popupFrame();
    QVERIFY(frame && frame->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    for (const int key : keys) {
        // Each key goes to whichever widget holds focus now, because the open pop-up can move the
        // focus away from the box.
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, Qt::Key(key));
        if (frame->isVisible())
            QCOMPARE(changes.count(), 0); // nothing chosen while it is open
    }
    if (chosen < 0) {
        QCOMPARE(changes.count(), 0);
        QCOMPARE(w.combo->currentIndex(), 1);
        // In rows that choose nothing the frame can still be open, so it is closed by hand.
        w.combo->hidePopup();
    } else {
        // A choice closes the frame and sends exactly one signal, carrying the chosen index.
        QVERIFY(!frame->isVisible());
        QCOMPARE(changes.count(), 1);
        QCOMPARE(w.combo->currentIndex(), chosen);
    }
}

QTEST_MAIN(TestCustomComboBox)
#include "tst_customcombobox.moc"

/*
 * Qt Test cases for CustomSlider: a silent setter that clamps and sends nothing,
 * editingFinishedWithValue for key and setValue changes, the entered signal, groove and handle
 * rectangles that follow resizes and values, wheel turns that move only a focused slider, and an
 * optional fill drawn from 0 to the handle. The fill tests read centreFillRect, handleRect and
 * fillColour, and compare pixels of a grabbed image under a light and a dark theme.
 */
#include "support/testsettings.h"
#include "support/wheelturn.h"
#include "widgets/customslider.h"

#include <QPushButton>
#include "app/stylesheet.h"

#include <QtTest>

class TestCustomSlider : public QObject
{
    Q_OBJECT

private slots:
    void setValueSilently_data();
    void setValueSilently();
    void userChangeIsAFinishedEdit();
    void enteringIsReported();
    void rectsFollowTheLayout_data();
    void rectsFollowTheLayout();
    void wheelMovesOnlyAFocusedSlider_data();
    void wheelMovesOnlyAFocusedSlider();
    void fillFromCentre_data();
    void fillFromCentre();
    void centreFillIsPainted_data();
    void centreFillIsPainted();

private:
    TestSettings settings;
};

void TestCustomSlider::setValueSilently_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("blockedBefore");
    QTest::addColumn<int>("held");

    QTest::newRow("inside") << 40 << false << 40;
    QTest::newRow("already blocked") << 40 << true << 40;
    // 500 is clamped to the range maximum, 100.
    QTest::newRow("clamped") << 500 << false << 100;
}

void TestCustomSlider::setValueSilently()
{
    QFETCH(int, value);
    QFETCH(bool, blockedBefore);
    QFETCH(int, held);

    CustomSlider slider;
    slider.setRange(0, 100);
    QSignalSpy changed(&slider, &QSlider::valueChanged);
    QSignalSpy finished(&slider, &CustomSlider::editingFinishedWithValue);
    slider.blockSignals(blockedBefore);
    slider.setValueSilently(value);
    QCOMPARE(slider.value(), held);
    QCOMPARE(slider.signalsBlocked(), blockedBefore);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(finished.count(), 0);
}

void TestCustomSlider::userChangeIsAFinishedEdit()
{
    CustomSlider slider;
    slider.setRange(0, 100);
    QSignalSpy finished(&slider, &CustomSlider::editingFinishedWithValue);
    // Up moves the slider from 0 by one single step, to 1; the signal carries the value as a
    // double.
    QTest::keyClick(&slider, Qt::Key_Up);
    // A programmatic setValue is reported as well, as the second entry, 70.
    slider.setValue(70);
    QCOMPARE(finished.count(), 2);
    QCOMPARE(finished.at(0).at(0).toDouble(), 1.0);
    QCOMPARE(finished.at(1).at(0).toDouble(), 70.0);
}

void TestCustomSlider::enteringIsReported()
{
    CustomSlider slider;
    QSignalSpy entered(&slider, &CustomSlider::entered);
    // A plain Enter event is enough to emit entered.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&slider, &enter);
    QCOMPARE(entered.count(), 1);
}

void TestCustomSlider::rectsFollowTheLayout_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::newRow("vertical") << Qt::Vertical;
    QTest::newRow("horizontal") << Qt::Horizontal;
}

void TestCustomSlider::rectsFollowTheLayout()
{
    QFETCH(Qt::Orientation, orientation);
    const bool vertical = orientation == Qt::Vertical;
    auto length = [vertical](const QRect &r) {
        return vertical ? r.height() : r.width();
    };

    CustomSlider slider;
    slider.setOrientation(orientation);
    slider.setRange(0, 100);
    // Before the slider is laid out and shown, both rectangles are null.
    QVERIFY(slider.grooveRect().isNull());
    QVERIFY(slider.handleRect().isNull());
    slider.resize(vertical ? QSize(30, 200) : QSize(200, 30));
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    QVERIFY(slider.rect().contains(slider.grooveRect()));
    QVERIFY(!slider.handleRect().isEmpty());
    const int grooveLength = length(slider.grooveRect());

    // A resize alone, before any repaint, already updates the rectangles.
    slider.resize(vertical ? QSize(30, 300) : QSize(300, 30));
    // Making the slider 100 px longer makes the groove 100 px longer at once.
    QCOMPARE(length(slider.grooveRect()), grooveLength + 100);

    // The handle follows the value once the slider has painted.
    slider.setValue(0);
    // grab paints the slider, which brings the handle rectangle up to date with the value.
    slider.grab();
    const QRect atMinimum = slider.handleRect();
    slider.setValue(100);
    slider.grab();
    const QRect atMaximum = slider.handleRect();
    // A vertical slider has its maximum at the top, a horizontal one at the right.
    if (vertical)
        QVERIFY(atMaximum.top() < atMinimum.top());
    else
        QVERIFY(atMaximum.left() > atMinimum.left());
}

void TestCustomSlider::wheelMovesOnlyAFocusedSlider_data()
{
    QTest::addColumn<bool>("focused");
    QTest::newRow("without focus: the page scrolls") << false;
    QTest::newRow("with focus: it moves") << true;
}

void TestCustomSlider::wheelMovesOnlyAFocusedSlider()
{
    QFETCH(bool, focused);

    WheelPage page;
    page.resize(200, 260);
    auto *slider = new CustomSlider(&page);
    slider->setRange(0, 100);
    slider->setValue(50);
    slider->setGeometry(10, 10, 30, 200);
    auto *other = new QPushButton(QStringLiteral("elsewhere"), &page);
    other->setGeometry(60, 10, 120, 30);
    page.show();
    page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    // As with the spin box, a wheel turn cannot give focus, but a click can.
    QVERIFY((slider->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus);
    QVERIFY(slider->focusPolicy() & Qt::ClickFocus);
    (focused ? static_cast<QWidget *>(slider) : other)->setFocus();
    QTRY_COMPARE(slider->hasFocus(), focused);
    QSignalSpy finished(slider, &CustomSlider::editingFinishedWithValue);

    QWidget *taker = turnWheel(slider);
    QCOMPARE(taker, focused ? static_cast<QWidget *>(slider) : &page);
    QCOMPARE(page.turns, focused ? 0 : 1);
    // Only a focused slider moves off 50 and reports an edit.
    QCOMPARE(slider->value() != 50, focused);
    QCOMPARE(finished.count() > 0, focused);
}

void TestCustomSlider::fillFromCentre_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("mirror"); // the same distance the other way; 0: none

    // Each value is paired with its mirror image, and 0 with 0, which is the row that expects no
    // fill.
    QTest::newRow("+25") << 25 << -25;
    QTest::newRow("-40") << -40 << 40;
    QTest::newRow("+100") << 100 << -100;
    QTest::newRow("0") << 0 << 0;
}

// The fill runs from 0 to the handle: its width grows with the distance from
// 0 either way, so +25 shows less than -40 and as much as -25.
void TestCustomSlider::fillFromCentre()
{
    QFETCH(int, value);
    QFETCH(int, mirror);

    CustomSlider slider;
    slider.setOrientation(Qt::Horizontal);
    slider.setRange(-100, 100);
    slider.resize(300, 30);
    slider.setValue(0);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    // With the option off the rectangle is empty, and the style draws its own fill.
    QVERIFY(slider.centreFillRect().isEmpty()); // off: the style fills as it likes
    slider.setFillFromCentre(true);
    // The className property is set so a style sheet can address centre sliders.
    QCOMPARE(slider.property("className").toString(), QStringLiteral("centre-slider"));
    QVERIFY(slider.centreFillRect().isEmpty());

    slider.setValue(value);
    const QRect fill = slider.centreFillRect();
    if (value == 0) {
        QVERIFY(fill.isEmpty());
        return;
    }
    // With a range of -100 to 100, 0 sits at the middle of the widget, allowed to be 2 px off; the
    // fill starts there and ends at the handle's centre.
    const int centreX = slider.width() / 2;
    QVERIFY2(qAbs((value > 0 ? fill.left() : fill.right()) - centreX) <= 2,
             qPrintable(QString("%1..%2").arg(fill.left()).arg(fill.right())));
    QCOMPARE(value > 0 ? fill.right() : fill.left(), slider.handleRect().center().x());

    slider.setValue(mirror);
    // The mirror value, the same distance the other way, gives a fill within 1 px of the same
    // width.
    QVERIFY(qAbs(slider.centreFillRect().width() - fill.width()) <= 1);
    // Further from 0 is always more fill.
    slider.setValue(value / 2);
    // Half the distance gives a narrower fill: 25 becomes 12, -40 becomes -20 and 100 becomes 50.
    QVERIFY(slider.centreFillRect().width() < fill.width());
}

void TestCustomSlider::centreFillIsPainted_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Under either theme: the fill colour between 0 and the handle, none of it
// beyond the handle or on the other side of 0.
void TestCustomSlider::centreFillIsPainted()
{
    QFETCH(bool, dark);
    // Each row applies its own theme; the style sheet is cleared at the end.
    QVERIFY(applyApplicationTheme(dark));
    CustomSlider slider;
    slider.setOrientation(Qt::Horizontal);
    slider.setRange(-100, 100);
    slider.setFillFromCentre(true);
    slider.resize(300, 30);
    slider.setValue(25);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    // The colour is read from the slider, so the same check works under either theme.
    const QColor fill = slider.fillColour();
    const QImage image = slider.grab().toImage();
    const int y = slider.centreFillRect().center().y();
    const int handleLeft = slider.handleRect().left();
    // Zero is x 150. The fill is sampled from 3 px right of 0 up to 2 px before the handle, away
    // from both ends; the groove is sampled 4 px inside each end, 20 px left of 0 and 4 px past
    // the handle, where no fill may appear.
    const int zero = slider.width() / 2;
    // Between 0 and the handle.
    for (int x = zero + 3; x < handleLeft - 1; ++x)
        QCOMPARE(image.pixelColor(x, y), fill);
    // Left of 0 and right of the handle: the empty groove.
    for (int x : {slider.grooveRect().left() + 4, zero - 20, slider.handleRect().right() + 4,
                  slider.grooveRect().right() - 4})
        QVERIFY2(image.pixelColor(x, y) != fill, qPrintable(QString::number(x)));
    // The style sheet is cleared so that later tests start without it.
    qApp->setStyleSheet(QString());
}

QTEST_MAIN(TestCustomSlider)
#include "tst_customslider.moc"

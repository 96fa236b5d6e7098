#include "support/testsettings.h"
#include "widgets/lazytabpages.h"

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Two tabs; the second is filled with a label (and a hidden one) when due.
struct Tabs
{
    Tabs()
    {
        tabs.addTab(new QWidget, QStringLiteral("first"));
        second = new QWidget;
        new QVBoxLayout(second);
        tabs.addTab(second, QStringLiteral("second"));
        lazy = new LazyTabPages(&tabs);
    }

    void fillSecondOnShow()
    {
        lazy->fillOnShow(second, [this] {
            ++fills;
            label = new QLabel(QStringLiteral("made late"), second);
            second->layout()->addWidget(label);
            hiddenLabel = new QLabel(QStringLiteral("kept hidden"), second);
            hiddenLabel->hide();
        });
    }

    QTabWidget tabs;
    QWidget *second = nullptr;
    LazyTabPages *lazy = nullptr;
    QLabel *label = nullptr;
    QLabel *hiddenLabel = nullptr;
    int fills = 0;
};

} // namespace

class TestLazyTabPages : public QObject
{
    Q_OBJECT

private slots:
    // Opening the tab fills it once, and what it made shows with the page,
    // not a frame later; a widget the filler hid stays hidden.
    void firstShowFillsOnce()
    {
        Tabs t;
        t.fillSecondOnShow();
        t.tabs.show();
        QCOMPARE(t.fills, 0);
        t.tabs.setCurrentIndex(1);
        QCOMPARE(t.fills, 1);
        QVERIFY(t.label->isVisible());
        QVERIFY(!t.hiddenLabel->isVisible());
        t.tabs.setCurrentIndex(0);
        t.tabs.setCurrentIndex(1);
        QCOMPARE(t.fills, 1);
    }

    // A tab chosen while the window is hidden gets no show event.
    void choosingTheTabInAHiddenWindowFillsIt()
    {
        Tabs t;
        t.fillSecondOnShow();
        t.tabs.setCurrentIndex(1);
        QCOMPARE(t.fills, 1);
        t.tabs.show();
        QVERIFY(t.label->isVisible());
        QCOMPARE(t.fills, 1);
    }

    void pageShowingAlreadyIsFilledAtOnce()
    {
        Tabs t;
        t.tabs.setCurrentIndex(1);
        t.tabs.show();
        t.fillSecondOnShow();
        QCOMPARE(t.fills, 1);
        QVERIFY(t.label->isVisible());
    }

    void fillNowFillsOnceAndOnlyThatPage()
    {
        Tabs t;
        t.fillSecondOnShow();
        QVERIFY(t.lazy->isPending(t.second));
        t.lazy->fillNow(t.tabs.widget(0));
        QCOMPARE(t.fills, 0);
        t.lazy->fillNow(t.second);
        t.lazy->fillNow(t.second);
        QCOMPARE(t.fills, 1);
        QVERIFY(!t.lazy->isPending(t.second));
        t.tabs.show();
        t.tabs.setCurrentIndex(1);
        QCOMPARE(t.fills, 1);
        QVERIFY(t.label->isVisible());
    }

private:
    TestSettings m_settings;
};

QTEST_MAIN(TestLazyTabPages)
#include "tst_lazytabpages.moc"

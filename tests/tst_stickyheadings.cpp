#include "support/testsettings.h"
#include "widgets/stickyheadings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

// A 12 x 12 grid of boxes with a heading row and column, in an area too
// small for it.
struct Grid
{
    Grid()
    {
        auto *contents = new QWidget;
        grid = new QGridLayout(contents);
        for (int r = 0; r <= 12; ++r) {
            for (int c = 0; c <= 12; ++c) {
                QWidget *cell = (r == 0 || c == 0)
                    ? static_cast<QWidget *>(new QLabel(QStringLiteral("Heading %1").arg(r + c)))
                    : new QCheckBox;
                grid->addWidget(cell, r, c);
            }
        }
        area.setWidget(contents);
        area.resize(300, 200);
        new StickyHeadings(&area, grid);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
    }

    QWidget *at(int row, int column) const { return grid->itemAtPosition(row, column)->widget(); }
    static QString stuck(QWidget *heading) { return heading->property("stuck").toString(); }

    QScrollArea area;
    QGridLayout *grid = nullptr;
};

} // namespace

class TestStickyHeadings : public QObject
{
    Q_OBJECT

private slots:
    // Scrolled, the headings stay at the visible edge, above the cells, and
    // say which edge the cells pass under; scrolled back, they say none.
    void headingsStayInViewAndMarkTheEdge_data()
    {
        QTest::addColumn<bool>("across");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QString>("rowHeading");
        QTest::addColumn<QString>("columnHeading");
        QTest::addColumn<QString>("corner");

        QTest::newRow("not scrolled") << false << false << ""
                                      << ""
                                      << "";
        QTest::newRow("across") << true << false << "left"
                                << ""
                                << "left";
        QTest::newRow("down") << false << true << ""
                              << "top"
                              << "top";
        QTest::newRow("both") << true << true << "left"
                              << "top"
                              << "both";
    }

    void headingsStayInViewAndMarkTheEdge()
    {
        QFETCH(bool, across);
        QFETCH(bool, down);
        QFETCH(QString, rowHeading);
        QFETCH(QString, columnHeading);
        QFETCH(QString, corner);

        Grid g;
        QScrollBar *h = g.area.horizontalScrollBar();
        QScrollBar *v = g.area.verticalScrollBar();
        QVERIFY(h->maximum() > 0 && v->maximum() > 0);
        h->setValue(across ? h->maximum() : 0);
        v->setValue(down ? v->maximum() : 0);

        QWidget *row = g.at(5, 0);
        QWidget *column = g.at(0, 5);
        QCOMPARE(row->x(), h->value() + g.grid->cellRect(5, 0).x());
        QCOMPARE(column->y(), v->value() + g.grid->cellRect(0, 5).y());
        QCOMPARE(Grid::stuck(row), rowHeading);
        QCOMPARE(Grid::stuck(column), columnHeading);
        QCOMPARE(Grid::stuck(g.at(0, 0)), corner);

        h->setValue(0);
        v->setValue(0);
        QCOMPARE(Grid::stuck(row), QString());
        QCOMPARE(Grid::stuck(g.at(0, 0)), QString());
    }

private:
    TestSettings m_settings;
};

QTEST_MAIN(TestStickyHeadings)
#include "tst_stickyheadings.moc"

#include "widgets/stickyheadings.h"

#include <QEvent>
#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVariant>

StickyHeadings::StickyHeadings(QScrollArea *area, QGridLayout *grid)
    : QObject(area)
    , m_area(area)
    , m_grid(grid)
{
    connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, &StickyHeadings::place);
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &StickyHeadings::place);
    // A new layout puts every heading back into its cell.
    if (area->widget())
        area->widget()->installEventFilter(this);
}

namespace {

// Which edges of a heading have cells scrolled beneath them: the style sheet
// draws a line there, so that a half-covered cell reads as passing under the
// headings, not as cut.
QString stuckEdges(bool rowHeading, bool columnHeading, int dx, int dy)
{
    const bool left = rowHeading && dx > 0;
    const bool top = columnHeading && dy > 0;
    if (left && top)
        return QStringLiteral("both");
    if (left)
        return QStringLiteral("left");
    return top ? QStringLiteral("top") : QString();
}

void markStuck(QWidget *heading, const QString &edges)
{
    if (heading->property("stuck").toString() == edges)
        return;
    heading->setProperty("stuck", edges);
    // A changed property takes effect in the style sheet only when polished again.
    heading->style()->unpolish(heading);
    heading->style()->polish(heading);
}

} // namespace

void StickyHeadings::place()
{
    const int dx = m_area->horizontalScrollBar()->value();
    const int dy = m_area->verticalScrollBar()->value();
    QList<QWidget *> corner;
    for (int i = 0; i < m_grid->count(); ++i) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        m_grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        QWidget *heading = m_grid->itemAt(i)->widget();
        if (!heading || (row != 0 && column != 0))
            continue;
        const QRect cell = m_grid->cellRect(row, column);
        if (!cell.isValid())
            continue;
        heading->setGeometry(cell.translated(column == 0 ? dx : 0, row == 0 ? dy : 0));
        markStuck(heading, stuckEdges(column == 0, row == 0, dx, dy));
        heading->raise();
        if (row == 0 && column == 0)
            corner << heading;
    }
    // The corner covers both the row and the column headings.
    for (QWidget *widget : qAsConst(corner))
        widget->raise();
}

bool StickyHeadings::eventFilter(QObject *watched, QEvent *event)
{
    // The layout runs on the resize and on its own request; place after it.
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, &StickyHeadings::place);
    return QObject::eventFilter(watched, event);
}

/*
 * Helpers that give the pages a shared build: scroll areas whose viewport and contents paint no
 * background and take no focus, and layouts without side margins, all named from a prefix.
 * addStripRow builds on addScrollArea, which in turn calls makeTransparent once the contents
 * widget is in place.
 */
#include "editors/pagesupport.h"

#include "widgets/customcombobox.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace PageSupport {

void useCustomPopup(CustomComboBox *list)
{
    list->setCustomPopup(true);
    list->setPopupClassPrefix(QStringLiteral("preset-popup-"));
}

void makeTransparent(QScrollArea *area)
{
    area->viewport()->setAutoFillBackground(false);
    // Needs the area's widget already set; addScrollArea calls this only after setWidget.
    area->widget()->setAutoFillBackground(false);
    area->setFocusPolicy(Qt::NoFocus);
}

QBoxLayout *addFormColumn(QWidget *page, const QString &prefix)
{
    page->setObjectName(prefix + QStringLiteral("Tab"));
    auto *column = new QVBoxLayout(page);
    column->setObjectName(prefix + QStringLiteral("PageLayout"));
    column->setContentsMargins(0, 0, 0, 0);
    return column;
}

QScrollArea *addScrollArea(QWidget *page, const QString &prefix)
{
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setObjectName(prefix + QStringLiteral("TabLayout"));
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea(page);
    area->setObjectName(prefix + QStringLiteral("ScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    // The contents widget follows the area's size, so the scroll bars appear only when the strips
    // or the form need more room than the page has.
    area->setWidgetResizable(true);
    auto *contents = new QWidget();
    contents->setObjectName(prefix + QStringLiteral("Contents"));
    area->setWidget(contents);
    pageLayout->addWidget(area);
    makeTransparent(area);
    return area;
}

QBoxLayout *addStripRow(QWidget *page, const QString &prefix, const QString &rowName)
{
    // The row is installed on the contents widget, which makes that widget the row's parentWidget,
    // the parent the pages give their strips.
    auto *row = new QHBoxLayout(addScrollArea(page, prefix)->widget());
    row->setObjectName(rowName);
    row->setSpacing(0);
    // Top and bottom keep the style's margins.
    row->setContentsMargins(0, -1, 0, -1);
    return row;
}

} // namespace PageSupport

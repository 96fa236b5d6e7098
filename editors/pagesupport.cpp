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
    area->widget()->setAutoFillBackground(false);
    area->setFocusPolicy(Qt::NoFocus);
}

QBoxLayout *addStripRow(QWidget *page, const QString &prefix, const QString &rowName)
{
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setObjectName(prefix + QStringLiteral("TabLayout"));
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea(page);
    area->setObjectName(prefix + QStringLiteral("ScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    auto *contents = new QWidget();
    contents->setObjectName(prefix + QStringLiteral("Contents"));
    auto *row = new QHBoxLayout(contents);
    row->setObjectName(rowName);
    row->setSpacing(0);
    // Top and bottom keep the style's margins.
    row->setContentsMargins(0, -1, 0, -1);
    area->setWidget(contents);
    pageLayout->addWidget(area);
    makeTransparent(area);
    return row;
}

} // namespace PageSupport

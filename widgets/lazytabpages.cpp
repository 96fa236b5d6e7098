#include "widgets/lazytabpages.h"

#include <QEvent>
#include <QTabWidget>

namespace {

// Widgets made inside a page that shows already stay hidden until told
// otherwise; these are shown now, not one frame later.
void showNewChildren(QWidget *page)
{
    for (QWidget *child : page->findChildren<QWidget *>()) {
        if (!child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide)
            && child->parentWidget()->isVisible())
            child->show();
    }
}

} // namespace

LazyTabPages::LazyTabPages(QTabWidget *tabs)
    : QObject(tabs)
{
    // A tab chosen while the window is hidden gets no show event.
    connect(tabs, &QTabWidget::currentChanged, this,
            [this, tabs](int index) { fillNow(tabs->widget(index)); });
}

void LazyTabPages::fillOnShow(QWidget *page, std::function<void()> fill)
{
    m_pending.insert(page, std::move(fill));
    if (page->isVisible())
        fillNow(page);
    else
        page->installEventFilter(this);
}

void LazyTabPages::fillNow(QWidget *page)
{
    const auto found = m_pending.find(page);
    if (found == m_pending.end())
        return;
    // Taken out first: filling may show the page, which must not fill it again.
    const std::function<void()> fill = found.value();
    m_pending.erase(found);
    page->removeEventFilter(this);
    fill();
    if (page->isVisible())
        showNewChildren(page);
}

bool LazyTabPages::eventFilter(QObject *watched, QEvent *event)
{
    // Show comes before the page's first paint, so it never shows empty.
    if (event->type() == QEvent::Show && watched->isWidgetType())
        fillNow(static_cast<QWidget *>(watched));
    return false;
}

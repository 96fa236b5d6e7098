#pragma once

#include <QHash>
#include <QObject>

#include <functional>

class QTabWidget;
class QWidget;

// Fills tab pages the first time they are shown instead of with the window:
// a page of many strips or a large grid costs the start as much to style as
// to make, and most sessions never open some of them.
class LazyTabPages : public QObject
{
    Q_OBJECT

public:
    // Owned by `tabs`, whose pages it fills.
    explicit LazyTabPages(QTabWidget *tabs);

    // `fill` runs once: when `page` is first shown or made the current tab,
    // or earlier through fillNow(). A page that is showing already is filled
    // at once.
    void fillOnShow(QWidget *page, std::function<void()> fill);
    // For what needs a page's contents before anyone looked at it.
    void fillNow(QWidget *page);
    bool isPending(QWidget *page) const { return m_pending.contains(page); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHash<QWidget *, std::function<void()>> m_pending;
};

#include "editors/comparebar.h"

#include "editors/abcomparison.h"
#include "editors/editmenu.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>

namespace {
QPushButton *topButton(const QString &text, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Styled as the other buttons of the top bar.
    button->setProperty("className", QStringLiteral("top-button"));
    button->setAutoDefault(false);
    return button;
}
} // namespace

CompareBar::CompareBar(EditMenu *menu, AbComparison *comparison, QWidget *parent)
    : QWidget(parent)
    , m_comparison(comparison)
    , m_edit(topButton(QStringLiteral("Edit"), "editButton", this))
    , m_ab(topButton(QString(), "abButton", this))
    , m_differences(topButton(QString(), "abDifferencesButton", this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // No wider than their text: the top bar has to fit a window of 1100
    // pixels. "Copy A to B" is the A/B button's longest text, so the row
    // does not jump when a comparison starts.
    layout->addWidget(m_edit);
    layout->addWidget(m_ab);
    layout->addWidget(m_differences);
    m_edit->setMenu(menu);
    m_edit->setToolTip(QStringLiteral("Undo, redo and A/B comparison"));
    connect(m_ab, &QPushButton::clicked, this, [this, menu] {
        // The menu's switch: it waits while the device is read or written whole.
        if (m_comparison->isComparing())
            menu->switchSlot();
        else
            m_comparison->copyAToB();
    });
    connect(m_differences, &QPushButton::clicked, this, &CompareBar::differencesRequested);
    connect(comparison, &AbComparison::changed, this, &CompareBar::refresh);
    refresh();
}

void CompareBar::refresh()
{
    const bool comparing = m_comparison->isComparing();
    const QString key = QKeySequence(EditMenu::abSwitchKey).toString(QKeySequence::NativeText);
    if (comparing) {
        const QString active = AbComparison::slotName(m_comparison->activeSlot());
        m_ab->setText(QStringLiteral("%1 on device").arg(active));
        m_ab->setToolTip(
            QStringLiteral("Switch to %1 (%2)")
                .arg(AbComparison::slotName(m_comparison->activeSlot() == AbComparison::A
                                                ? AbComparison::B
                                                : AbComparison::A),
                     key));
        m_ab->setAccessibleName(QStringLiteral("A/B: %1 on the device").arg(active));
        // Underlined as the connection button is: a comparison is running.
        m_ab->setStyleSheet(QStringLiteral("border-bottom:2px solid #e0a000;"));
        const int count = m_comparison->differenceCount();
        m_differences->setText(QStringLiteral("%1 differ").arg(count));
        m_differences->setToolTip(QStringLiteral("The parameters in which A and B differ"));
        m_differences->setAccessibleName(
            QStringLiteral("%1 %2 between A and B")
                .arg(count)
                .arg(count == 1 ? QStringLiteral("difference") : QStringLiteral("differences")));
    } else {
        m_ab->setText(QStringLiteral("Copy A to B"));
        m_ab->setToolTip(QStringLiteral("Start an A/B comparison from the device's setting"));
        m_ab->setAccessibleName(QStringLiteral("Copy A to B"));
        m_ab->setStyleSheet(QString());
    }
    m_differences->setVisible(comparing);
}

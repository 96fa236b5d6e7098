#include "editors/editmenu.h"

#include "editors/abcomparison.h"
#include "editors/undorecorder.h"
#include "widgets/textfieldfocus.h"

#include <QAction>
#include <QShortcut>
#include <QUndoStack>

EditMenu::EditMenu(UndoRecorder *undo, AbComparison *ab, QWidget *parent)
    : QMenu(QStringLiteral("&Edit"), parent)
    , m_recorder(undo)
    , m_ab(ab)
{
    const auto entry = [this](const QString &text, auto *receiver, auto slot) {
        QAction *action = addAction(text);
        connect(action, &QAction::triggered, receiver, slot);
        return action;
    };
    m_undo = entry(QStringLiteral("Undo"), this, &EditMenu::undoStep);
    m_undo->setObjectName(QStringLiteral("actionUndo"));
    m_redo = entry(QStringLiteral("Redo"), this, &EditMenu::redoStep);
    m_redo->setObjectName(QStringLiteral("actionRedo"));
    addSeparator();
    m_copyAToB = entry(QStringLiteral("&Copy A to B"), ab, &AbComparison::copyAToB);
    m_copyAToB->setObjectName(QStringLiteral("actionCopyAToB"));
    m_switch = entry(QStringLiteral("&Switch A/B"), this, &EditMenu::switchSlot);
    m_switch->setObjectName(QStringLiteral("actionSwitchAB"));
    m_differences =
        entry(QStringLiteral("A/B &Differences\u2026"), this, &EditMenu::differencesRequested);
    m_differences->setObjectName(QStringLiteral("actionABDifferences"));
    addSeparator();
    m_compareWithFile = entry(QStringLiteral("Compare with &File\u2026"), this,
                              &EditMenu::compareWithFileRequested);
    m_compareWithFile->setObjectName(QStringLiteral("actionCompareWithFile"));

    connect(this, &QMenu::aboutToShow, this, &EditMenu::updateEntries);
    connect(undo, &UndoRecorder::textsChanged, this, &EditMenu::updateEntries);
    connect(ab, &AbComparison::changed, this, &EditMenu::updateEntries);
    updateEntries();
}

QString EditMenu::label(const QAction *action)
{
    const QString text = action->text().section(QLatin1Char('\t'), 0, 0);
    // The text as shown: a single '&' marks the key, "&&" shows one.
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}

void EditMenu::addShortcuts(QWidget *window)
{
    const auto add = [window](const QKeySequence &keys, EditMenu *menu, void (EditMenu::*slot)()) {
        auto *shortcut = new QShortcut(keys, window);
        connect(shortcut, &QShortcut::activated, menu, slot);
    };
    add(undoKeys(), this, &EditMenu::undoStep);
    add(redoKeys(), this, &EditMenu::redoStep);
    add(QKeySequence(Qt::CTRL | Qt::Key_Y), this, &EditMenu::redoStep);
    add(QKeySequence(abSwitchKey), this, &EditMenu::switchSlot);
}

void EditMenu::updateEntries()
{
    // An entry's text is shown as typed: a lone '&' in a label stays one.
    // The keys are the window's shortcuts; the menu only names them, after
    // a tab, where menus show keys.
    const auto escaped = [](QString text) {
        return text.replace(QLatin1Char('&'), "&&");
    };
    const auto key = [](const QKeySequence &keys) {
        return QLatin1Char('\t') + keys.toString(QKeySequence::NativeText);
    };
    // "Undo …" and "Redo …" take their first letter for the open menu's key.
    const auto marked = [&escaped](const QString &text, const QString &verb) {
        return text.startsWith(verb) ? QLatin1Char('&') + escaped(text) : escaped(text);
    };
    m_undo->setText(marked(m_recorder->undoMenuText(), QStringLiteral("Undo ")) + key(undoKeys()));
    const bool blocked = m_recorder->isBlocked();
    m_undo->setEnabled(m_recorder->stack()->canUndo() && !blocked);
    m_redo->setText(marked(m_recorder->redoMenuText(), QStringLiteral("Redo ")) + key(redoKeys()));
    m_redo->setEnabled(m_recorder->stack()->canRedo() && !blocked);
    m_copyAToB->setText(m_ab->isComparing() ? QStringLiteral("&Copy A to B (start again)")
                                            : QStringLiteral("&Copy A to B"));
    m_switch->setEnabled(m_ab->isComparing() && !blocked);
    m_switch->setText(m_ab->isComparing()
                          ? QStringLiteral("&Switch to %1")
                                .arg(AbComparison::slotName(m_ab->activeSlot() == AbComparison::A
                                                                ? AbComparison::B
                                                                : AbComparison::A))
                          : QStringLiteral("&Switch A/B"));
    m_switch->setText(m_switch->text() + key(QKeySequence(abSwitchKey)));
    m_differences->setEnabled(m_ab->isComparing());
}

void EditMenu::undoStep()
{
    if (!textFieldHasFocus() || isVisible())
        m_recorder->undo();
}

void EditMenu::redoStep()
{
    if (!textFieldHasFocus() || isVisible())
        m_recorder->redo();
}

void EditMenu::switchSlot()
{
    if ((!textFieldHasFocus() || isVisible()) && !m_recorder->isBlocked())
        m_ab->switchSlot();
}

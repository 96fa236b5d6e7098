/*
 * Builds the undo recorder and the A/B comparison around the tree and hub, then the Edit menu over
 * both and the compare bar over the menu and the comparison, and sends their requests for
 * differences to one lazily made list. The comparison records into the same undo history. Asking
 * and telling default to message boxes over the window. There is no default file chooser, so the
 * argument-free compareWithFile() does nothing until setFileChoice() has been called.
 */
#include "editors/edittools.h"

#include "editors/abcomparison.h"
#include "editors/comparebar.h"
#include "editors/differencelistdialog.h"
#include "editors/editmenu.h"
#include "editors/undorecorder.h"
#include "params/settingscomparison.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

EditTools::EditTools(ParamTree *tree, ParamHub *hub, DeviceLink *link, QWidget *window)
    : QObject(window)
    , m_tree(tree)
    , m_window(window)
    , m_undo(new UndoRecorder(tree, hub, this))
    , m_comparison(new AbComparison(tree, hub, this))
    , m_menu(new EditMenu(m_undo, m_comparison, window))
    , m_bar(new CompareBar(m_menu, m_comparison, window))
{
    if (link)
        m_undo->setLink(link);
    m_comparison->setUndoRecorder(m_undo);
    m_menu->addShortcuts(window);
    connect(m_menu, &EditMenu::differencesRequested, this, &EditTools::showDifferences);
    // compareWithFile is overloaded; this picks the no-argument slot, which asks for the file
    // first.
    connect(m_menu, &EditMenu::compareWithFileRequested, this,
            qOverload<>(&EditTools::compareWithFile));
    connect(m_bar, &CompareBar::differencesRequested, this, &EditTools::showDifferences);
    connect(m_undo, &UndoRecorder::notice, this, &EditTools::notice);
    setQuestion([window](const QString &text) {
        return QMessageBox::question(window, QStringLiteral(" "), text,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    });
    m_tell = [window](const QString &text) {
        QMessageBox::information(window, QStringLiteral(" "), text);
    };
}

void EditTools::setQuestion(Question ask)
{
    // The question is not kept here; the undo recorder holds it.
    m_undo->setStaleQuestion(std::move(ask));
}

DifferenceListDialog *EditTools::differenceList()
{
    if (!m_differences)
        m_differences = new DifferenceListDialog(m_window);
    return m_differences;
}

void EditTools::showDifferences()
{
    differenceList()->showComparison(m_comparison);
}

void EditTools::compareWithFile()
{
    // Without a chooser, or when the choice is cancelled, the path is empty and nothing happens.
    const QString path = m_chooseFile ? m_chooseFile() : QString();
    if (!path.isEmpty())
        compareWithFile(path);
}

bool EditTools::compareWithFile(const QString &path)
{
    SettingsSnapshot file;
    const PresetLoadReport report = SettingsComparison::fileSnapshot(*m_tree, path, &file);
    const QString name = QFileInfo(path).fileName();
    if (!report.ok()) {
        if (m_tell)
            m_tell(QStringLiteral("%1 cannot be compared. %2").arg(name, report.summary()));
        return false;
    }
    differenceList()->showFileComparison(
        SettingsComparison::differences(*m_tree, SettingsComparison::take(*m_tree), file), name);
    return true;
}

#pragma once

#include <QKeySequence>
#include <QMenu>

class AbComparison;
class QAction;
class UndoRecorder;

// The Edit menu: Undo and Redo, named after the step they take back or
// again ("Undo Output 3 volume −6.0 dB"), or saying why there is none, and
// the A/B comparison. Its keys (Ctrl+Z, Ctrl+Shift+Z, Ctrl+Y, F8) are window
// shortcuts that stand back while a text field has the focus: there they are
// the field's own.
class EditMenu : public QMenu
{
    Q_OBJECT

public:
    static constexpr Qt::Key abSwitchKey = Qt::Key_F8;
    static QKeySequence undoKeys() { return QKeySequence(Qt::CTRL | Qt::Key_Z); }
    // Ctrl+Y works as well.
    static QKeySequence redoKeys() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z); }
    // An entry's text as the menu shows it, without the key it names.
    static QString label(const QAction *action);

    EditMenu(UndoRecorder *undo, AbComparison *ab, QWidget *parent = nullptr);

    QAction *undoAction() const { return m_undo; }
    QAction *redoAction() const { return m_redo; }
    QAction *copyAToBAction() const { return m_copyAToB; }
    QAction *switchAction() const { return m_switch; }
    QAction *differencesAction() const { return m_differences; }
    QAction *compareWithFileAction() const { return m_compareWithFile; }

    // The window shortcuts, on `window`.
    void addShortcuts(QWidget *window);

public slots:
    void updateEntries();
    // What the keys do, unless a text field has the focus.
    void undoStep();
    void redoStep();
    void switchSlot();

signals:
    void differencesRequested();
    void compareWithFileRequested();

private:
    UndoRecorder *m_recorder;
    AbComparison *m_ab;
    QAction *m_undo;
    QAction *m_redo;
    QAction *m_copyAToB;
    QAction *m_switch;
    QAction *m_differences;
    QAction *m_compareWithFile;
};

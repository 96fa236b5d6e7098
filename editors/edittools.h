#pragma once

#include <QObject>
#include <QString>

#include <functional>

class AbComparison;
class CompareBar;
class DeviceLink;
class DifferenceListDialog;
class EditMenu;
class ParamHub;
class ParamTree;
class QWidget;
class UndoRecorder;

// What a window needs for going back and comparing, made and wired in one
// place: the device's undo history, the A/B comparison, the Edit menu with
// its window keys, the top bar's buttons and the difference list.
class EditTools : public QObject
{
    Q_OBJECT

public:
    // Asks a question; true for Yes.
    using Question = std::function<bool(const QString &text)>;
    // Tells something; returns when it has been seen.
    using Message = std::function<void(const QString &text)>;
    // The preset file to compare with; empty when none was chosen.
    using FileChoice = std::function<QString()>;

    // The menu, the keys, the bar and the list belong to `window`.
    EditTools(ParamTree *tree, ParamHub *hub, DeviceLink *link, QWidget *window);

    UndoRecorder *undo() const { return m_undo; }
    AbComparison *comparison() const { return m_comparison; }
    EditMenu *menu() const { return m_menu; }
    // For the window's top bar.
    CompareBar *bar() const { return m_bar; }
    // Made on first use.
    DifferenceListDialog *differenceList();

    // By default a message box over the window asks and tells.
    void setQuestion(Question ask);
    void setMessage(Message tell) { m_tell = std::move(tell); }
    void setFileChoice(FileChoice choose) { m_chooseFile = std::move(choose); }

public slots:
    void showDifferences();
    // Asks for a preset file and lists how it differs from the device.
    void compareWithFile();
    // The same for a given file; false (and a message) when it cannot be read
    // as a preset of this tree.
    bool compareWithFile(const QString &path);

signals:
    // A line for the status bar: a refused undo, a cleared history.
    void notice(const QString &text);

private:
    ParamTree *m_tree;
    QWidget *m_window;
    UndoRecorder *m_undo;
    AbComparison *m_comparison;
    EditMenu *m_menu;
    CompareBar *m_bar;
    DifferenceListDialog *m_differences = nullptr;
    Message m_tell;
    FileChoice m_chooseFile;
};

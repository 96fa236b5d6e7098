#pragma once

#include "editors/parameditcommand.h"
#include "params/settingscomparison.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>

class DeviceLink;
class Node;
class ParamHub;
class ParamTree;
class QUndoStack;

// The undo history of one device: every user edit of a parameter becomes a
// step on its QUndoStack, and undo and redo write through the normal write
// queue, as edits. Values that did not come from the user (reads, another
// client's changes, the writes of undo itself) are no steps.
//
// A gesture (a fader drag, a wheel turn, a held arrow key, a group of linked
// strips following one) is one step: the edits of one event and every later
// edit of the same parameters join it until the gesture ends, that is a
// mouse button or key is released, the focus moves, or a pause of
// GesturePauseMs passes on the clock.
class UndoRecorder : public QObject
{
    Q_OBJECT

public:
    enum Side { Before, After };
    // Milliseconds on a monotonic clock.
    using Clock = std::function<qint64()>;
    // Asked before an undo or redo that would write over values changed since
    // (by the device, another client); true writes anyway.
    using StaleQuestion = std::function<bool(const QString &text)>;

    static constexpr int GesturePauseMs = 700;
    static constexpr int MaxSteps = 1000;

    UndoRecorder(ParamTree *tree, ParamHub *hub, QObject *parent = nullptr);
    ~UndoRecorder() override;

    QUndoStack *stack() const { return m_stack; }
    // Refusals of the writes of undo and redo are told through notice().
    void setLink(DeviceLink *link);
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setStaleQuestion(StaleQuestion ask) { m_askStale = std::move(ask); }

    // While on (counted), edits are no steps: an A/B switch, for one.
    void ignoreEdits(bool ignore) { m_applying += ignore ? 1 : -1; }
    // The gesture in progress is over; the next edit starts a new step.
    void endGesture();
    // Everything changed from now to endStep() is one step named `text`:
    // user edits and values set silently alike (a preset file load, an import).
    void beginStep(const QString &text);
    // A `text` given here names the step instead (a file chosen meanwhile).
    void endStep(const QString &text = QString());
    // Runs `change` as one step named `text`.
    void recordStep(const QString &text, const std::function<void()> &change);

    // While the device is read or written whole, the views take no edits,
    // and undo and redo wait as well.
    bool isBlocked() const;

    // Undoes or redoes the next step after asking, when it would write over
    // values changed since; false when there is none, the user said no, or
    // the device is being read or written whole.
    bool undo();
    bool redo();
    // "Undo Output 3 volume −6.0 dB", with a warning when the step would write
    // over a value changed since; "Nothing to undo" (or why the history was
    // cleared) when there is no step.
    QString undoMenuText() const;
    QString redoMenuText() const;
    // Why the history is empty, when something emptied it; else empty.
    QString clearedReason() const { return m_clearedReason; }
    // Empties the history, saying why in the menu.
    void clear(const QString &reason);

    // Sets the values of one side of the changes as edits, in the order that
    // keeps the speakers safe; a refusal of one of the writes is told as a
    // refusal of `what` ("Undo Output 3 volume"). Used by the steps.
    void apply(const QVector<ParamEditCommand::Change> &changes, Side side, const QString &what);
    // The text of a step made of `changes`.
    QString describe(const QVector<ParamEditCommand::Change> &changes) const;
    // The menu form of a value: a true minus sign.
    static QString menuText(const QString &text);

signals:
    // Something the user should know: a refused undo, a cleared history.
    void notice(const QString &text);
    // The menu texts may read differently (a step was added, merged, undone,
    // or went stale).
    void textsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onEdited(Node *node);
    void onValueChanged(Node *node);
    void onWriteFailed(int paramIndex, int status);
    qint64 now() const;
    // The parameters of the step that now hold other values than it expects.
    QStringList staleNames(const ParamEditCommand *command, Side expected) const;
    bool step(bool forward);
    const ParamEditCommand *commandAt(int index) const;

    ParamTree *m_tree;
    DeviceLink *m_link = nullptr;
    QUndoStack *m_stack;
    Clock m_clock;
    StaleQuestion m_askStale;
    // Every parameter's value as last seen, for the before of an edit (an
    // edit is told after the node changed) and to see the preset switch.
    QVector<QByteArray> m_shadow;
    int m_applying = 0;
    // The gesture in progress.
    quint64 m_gesture = 0;
    bool m_gestureOpen = false;
    bool m_sameEvent = false;
    qint64 m_lastEditMs = 0;
    QSet<int> m_gestureParams;
    // A step being gathered by beginStep().
    int m_stepDepth = 0;
    QString m_stepText;
    SettingsSnapshot m_stepStart;
    QVector<ParamEditCommand::Change> m_stepEdits;
    // Written by the last undo or redo, with what was undone, for a refusal.
    QMap<int, QString> m_undoWrites;
    QString m_clearedReason;
};

#pragma once

#include <QByteArray>
#include <QUndoCommand>
#include <QVector>

class UndoRecorder;

// One step of the undo history: the parameters a user gesture (or a preset
// load, an import) changed, each with its value before and after. The first
// redo() is the gesture itself, already done; later ones write through the
// recorder.
class ParamEditCommand : public QUndoCommand
{
public:
    struct Change
    {
        int paramIndex = -1;
        QByteArray before;
        QByteArray after;
    };

    // Commands of one gesture (the same `gesture`) merge into one step.
    ParamEditCommand(UndoRecorder *recorder, quint64 gesture, const QVector<Change> &changes,
                     const QString &text);

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;

    const QVector<Change> &changes() const { return m_changes; }
    quint64 gesture() const { return m_gesture; }
    // Adds the change to `changes`, or updates the after value of the
    // parameter's change there: the before stays the first one.
    static void merge(QVector<Change> *changes, const Change &change);

private:
    // Drops parameters that came back to where they were; a step with none
    // left is obsolete and leaves the history.
    void dropUnchanged();

    UndoRecorder *m_recorder;
    quint64 m_gesture;
    QVector<Change> m_changes;
    bool m_done = true; // the first redo() finds the values set already
};

/*
 * An undo step holding per-parameter before and after values, written back through the recorder.
 * All steps share one id, so the undo stack offers each new step to the one on top; the merge is
 * taken only within one gesture, keeping each parameter's first before and latest after.
 * Parameters that end where they began are dropped, and an empty step becomes obsolete.
 */
#include "editors/parameditcommand.h"

#include "editors/undorecorder.h"

#include <algorithm>

namespace {
constexpr int ParamEditId = 0x5057; // any id shared by all parameter steps
} // namespace

ParamEditCommand::ParamEditCommand(UndoRecorder *recorder, quint64 gesture,
                                   const QVector<Change> &changes, const QString &text)
    : QUndoCommand(text)
    , m_recorder(recorder)
    , m_gesture(gesture)
    , m_changes(changes)
{
    dropUnchanged();
}

void ParamEditCommand::undo()
{
    m_recorder->apply(m_changes, UndoRecorder::Before,
                      QStringLiteral("the undo of %1").arg(text()));
    m_done = false;
}

void ParamEditCommand::redo()
{
    // The step is pushed after the gesture already set the values; only a redo following an undo
    // writes them.
    if (m_done)
        return;
    m_recorder->apply(m_changes, UndoRecorder::After, QStringLiteral("the redo of %1").arg(text()));
    m_done = true;
}

int ParamEditCommand::id() const
{
    return ParamEditId;
}

bool ParamEditCommand::mergeWith(const QUndoCommand *other)
{
    // The cast holds because the stack only merges steps sharing this id.
    const auto *next = static_cast<const ParamEditCommand *>(other);
    if (next->m_gesture != m_gesture)
        return false;
    for (const Change &change : next->m_changes)
        merge(&m_changes, change);
    // A merge can return a parameter to its start, say a gain 0 to 3 then 3 to 0, leaving 0 to 0;
    // it is dropped, and the text is rebuilt from what remains.
    dropUnchanged();
    setText(m_recorder->describe(m_changes));
    return true;
}

void ParamEditCommand::merge(QVector<Change> *changes, const Change &change)
{
    for (Change &own : *changes) {
        if (own.paramIndex == change.paramIndex) {
            own.after = change.after;
            return;
        }
    }
    changes->append(change);
}

void ParamEditCommand::dropUnchanged()
{
    m_changes.erase(std::remove_if(m_changes.begin(), m_changes.end(),
                                   [](const Change &c) { return c.before == c.after; }),
                    m_changes.end());
    setObsolete(m_changes.isEmpty());
}

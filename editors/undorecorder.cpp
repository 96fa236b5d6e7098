#include "editors/undorecorder.h"

#include "device/devicelink.h"
#include "params/choicenode.h"
#include "params/node.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "params/screennames.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QStringList>
#include <QTimer>
#include <QUndoStack>

#include <memory>

UndoRecorder::UndoRecorder(ParamTree *tree, ParamHub *hub, QObject *parent)
    : QObject(parent)
    , m_tree(tree)
    , m_stack(new QUndoStack(this))
{
    // A day of tuning fits; the oldest steps go first.
    m_stack->setUndoLimit(MaxSteps);
    m_shadow.resize(tree->params.size());
    for (const Node *node : qAsConst(tree->params))
        m_shadow[node->paramIndex] = node->valueBytes();
    connect(hub, &ParamHub::edited, this, &UndoRecorder::onEdited);
    connect(hub, &ParamHub::valueChanged, this, &UndoRecorder::onValueChanged);
    connect(m_stack, &QUndoStack::indexChanged, this, &UndoRecorder::textsChanged);
    // The ends of a gesture are seen wherever they happen.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    m_clock = [started] {
        return started->elapsed();
    };
}

UndoRecorder::~UndoRecorder()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

void UndoRecorder::setLink(DeviceLink *link)
{
    m_link = link;
    connect(link, &DeviceLink::editingBlockedChanged, this, &UndoRecorder::textsChanged);
    connect(link, &DeviceLink::writeFailed, this, &UndoRecorder::onWriteFailed);
    connect(link, &DeviceLink::writeConfirmed, this,
            [this](int paramIndex) { m_undoWrites.remove(paramIndex); });
}

qint64 UndoRecorder::now() const
{
    return m_clock();
}

void UndoRecorder::endGesture()
{
    m_gestureOpen = false;
}

bool UndoRecorder::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::FocusIn:
        endGesture();
        break;
    case QEvent::KeyRelease:
        // A held key repeats its release too; only the real one ends the gesture.
        if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
            endGesture();
        break;
    default:
        break;
    }
    return false;
}

void UndoRecorder::onEdited(Node *node)
{
    if (m_applying > 0 || !node || node->paramIndex < 0 || node->paramIndex >= m_shadow.size()
        || node == m_tree->presetParam())
        return;
    const int index = node->paramIndex;
    const ParamEditCommand::Change change {index, m_shadow.at(index), node->valueBytes()};
    if (m_stepDepth > 0) {
        ParamEditCommand::merge(&m_stepEdits, change);
        return;
    }

    const qint64 time = now();
    const ParamEditCommand *top = commandAt(m_stack->index() - 1);
    const bool joins = m_gestureOpen && time - m_lastEditMs <= GesturePauseMs
        && (m_sameEvent || m_gestureParams.contains(index)) && top
        && m_stack->index() == m_stack->count() && top->gesture() == m_gesture;
    if (!joins) {
        ++m_gesture;
        m_gestureParams.clear();
        m_gestureOpen = true;
    }
    m_gestureParams.insert(index);
    m_lastEditMs = time;
    if (!m_sameEvent) {
        // Edits made while one event is handled (linked strips following the
        // one the user moves) belong together.
        m_sameEvent = true;
        QTimer::singleShot(0, this, [this] { m_sameEvent = false; });
    }
    auto *command = new ParamEditCommand(this, m_gesture, {change}, describe({change}));
    // A new gesture that changed nothing (a value set to what it was) is no
    // step, and must not cost the steps that could be redone.
    if (command->isObsolete() && !joins) {
        delete command;
        return;
    }
    m_clearedReason.clear();
    m_stack->push(command);
    emit textsChanged();
}

void UndoRecorder::onValueChanged(Node *node)
{
    if (!node || node->paramIndex < 0 || node->paramIndex >= m_shadow.size())
        return;
    const QByteArray bytes = node->valueBytes();
    const bool presetSwitched =
        node == m_tree->presetParam() && bytes != m_shadow.at(node->paramIndex);
    m_shadow[node->paramIndex] = bytes;
    if (!presetSwitched)
        return;
    // The steps were made on another preset's values: undoing them now would
    // write them into this one.
    if (m_stack->count() > 0) {
        const auto *list = dynamic_cast<const ChoiceNode *>(node);
        clear(QStringLiteral("History cleared: the device switched to %1")
                  .arg(list ? list->currentText() : QStringLiteral("another preset")));
    }
}

void UndoRecorder::clear(const QString &reason)
{
    endGesture();
    m_stack->clear();
    m_undoWrites.clear();
    m_clearedReason = reason;
    if (!reason.isEmpty())
        emit notice(reason);
    emit textsChanged();
}

void UndoRecorder::onWriteFailed(int paramIndex, int)
{
    if (!m_undoWrites.contains(paramIndex))
        return;
    const QString what = m_undoWrites.take(paramIndex);
    const Node *node = m_tree->nodeAt(ParamTree::AllParams, paramIndex);
    emit notice(QStringLiteral("The device refused %1: %2 keeps its value.")
                    .arg(menuText(what), node ? ScreenNames::path(*m_tree, node) : QString()));
}

void UndoRecorder::beginStep(const QString &text)
{
    if (m_stepDepth++ > 0)
        return;
    endGesture();
    m_stepText = text;
    m_stepStart = SettingsComparison::take(*m_tree);
    m_stepEdits.clear();
}

void UndoRecorder::endStep(const QString &text)
{
    if (m_stepDepth == 0 || --m_stepDepth > 0)
        return;
    if (!text.isEmpty())
        m_stepText = text;
    QVector<ParamEditCommand::Change> changes = m_stepEdits;
    QSet<int> edited;
    for (const ParamEditCommand::Change &change : qAsConst(changes))
        edited.insert(change.paramIndex);
    const SettingsSnapshot end = SettingsComparison::take(*m_tree);
    for (int index : SettingsComparison::differingIndices(m_stepStart, end)) {
        if (!edited.contains(index))
            changes.append({index, m_stepStart.value(index), end.value(index)});
    }
    m_stepEdits.clear();
    m_stepStart.clear();
    // Each step a gesture of its own: nothing merges into it.
    ++m_gesture;
    auto *command = new ParamEditCommand(this, m_gesture, changes, m_stepText);
    ++m_gesture;
    m_gestureOpen = false;
    if (command->isObsolete()) {
        // Nothing changed (a cancelled file dialog): no step, and the steps
        // that could be redone stay.
        delete command;
        return;
    }
    m_clearedReason.clear();
    m_stack->push(command);
    emit textsChanged();
}

void UndoRecorder::recordStep(const QString &text, const std::function<void()> &change)
{
    beginStep(text);
    change();
    endStep();
}

const ParamEditCommand *UndoRecorder::commandAt(int index) const
{
    if (index < 0 || index >= m_stack->count())
        return nullptr;
    return static_cast<const ParamEditCommand *>(m_stack->command(index));
}

QStringList UndoRecorder::staleNames(const ParamEditCommand *command, Side expected) const
{
    QStringList names;
    if (!command)
        return names;
    for (const ParamEditCommand::Change &change : command->changes()) {
        const Node *node = m_tree->nodeAt(ParamTree::AllParams, change.paramIndex);
        const QByteArray wanted = expected == Before ? change.before : change.after;
        if (node && node->valueBytes() != wanted)
            names << QStringLiteral("%1 is %2 now")
                         .arg(ScreenNames::path(*m_tree, node),
                              SettingsComparison::valueText(node, node->valueBytes()));
    }
    return names;
}

bool UndoRecorder::isBlocked() const
{
    return m_link && m_link->isEditingBlocked();
}

bool UndoRecorder::step(bool forward)
{
    endGesture();
    if (isBlocked() || (forward ? !m_stack->canRedo() : !m_stack->canUndo()))
        return false;
    const ParamEditCommand *command = commandAt(forward ? m_stack->index() : m_stack->index() - 1);
    const QStringList stale = staleNames(command, forward ? Before : After);
    if (!stale.isEmpty()) {
        const QString what = (forward ? QStringLiteral("Redo ") : QStringLiteral("Undo "))
            + menuText(command->text());
        const QString question =
            QStringLiteral("%1 would write over values changed since by the device:\n%2\n\n"
                           "Write anyway?")
                .arg(what, menuText(stale.join(QLatin1Char('\n'))));
        if (!m_askStale || !m_askStale(question))
            return false;
    }
    if (forward)
        m_stack->redo();
    else
        m_stack->undo();
    emit textsChanged();
    return true;
}

bool UndoRecorder::undo()
{
    return step(false);
}

bool UndoRecorder::redo()
{
    return step(true);
}

QString UndoRecorder::undoMenuText() const
{
    if (!m_stack->canUndo())
        return m_clearedReason.isEmpty() ? QStringLiteral("Nothing to undo") : m_clearedReason;
    const bool stale = !staleNames(commandAt(m_stack->index() - 1), After).isEmpty();
    return QStringLiteral("Undo ") + menuText(m_stack->undoText())
        + (stale ? QStringLiteral(" (changed on the device since)") : QString());
}

QString UndoRecorder::redoMenuText() const
{
    if (!m_stack->canRedo())
        return QStringLiteral("Nothing to redo");
    const bool stale = !staleNames(commandAt(m_stack->index()), Before).isEmpty();
    return QStringLiteral("Redo ") + menuText(m_stack->redoText())
        + (stale ? QStringLiteral(" (changed on the device since)") : QString());
}

void UndoRecorder::apply(const QVector<ParamEditCommand::Change> &changes, Side side,
                         const QString &what)
{
    endGesture();
    ++m_applying;
    SettingsSnapshot from;
    SettingsSnapshot to;
    QList<int> indices;
    for (const ParamEditCommand::Change &change : changes) {
        const Node *node = m_tree->nodeAt(ParamTree::AllParams, change.paramIndex);
        if (!node)
            continue;
        from.insert(change.paramIndex, node->valueBytes());
        to.insert(change.paramIndex, side == Before ? change.before : change.after);
        indices.append(change.paramIndex);
    }
    for (int index : SettingsComparison::safeOrder(*m_tree, indices, from, to)) {
        Node *node = m_tree->nodeAt(ParamTree::AllParams, index);
        m_undoWrites.insert(index, what);
        node->applyEdit(to.value(index));
    }
    --m_applying;
}

QString UndoRecorder::describe(const QVector<ParamEditCommand::Change> &changes) const
{
    if (changes.isEmpty())
        return QString();
    const ParamEditCommand::Change &first = changes.first();
    const Node *node = m_tree->nodeAt(ParamTree::AllParams, first.paramIndex);
    if (!node)
        return QString();
    QString name = node->name;
    // "Volume" reads "volume" after the channel; "EQ1" stays as it is.
    if (name.size() > 1 && name.at(1).isLower())
        name[0] = name.at(0).toLower();
    QStringList words;
    words << ScreenNames::channelName(*m_tree, node) << name
          << SettingsComparison::valueText(node, first.after);
    words.removeAll(QString());
    QString text = words.join(QLatin1Char(' '));
    if (changes.size() > 1)
        text += QStringLiteral(" and %1 more").arg(changes.size() - 1);
    return text;
}

QString UndoRecorder::menuText(const QString &text)
{
    QString result = text;
    // A minus before a number reads as one, not as a hyphen.
    for (int i = 0; i + 1 < result.size(); ++i) {
        if (result.at(i) == QLatin1Char('-') && result.at(i + 1).isDigit()
            && (i == 0 || result.at(i - 1).isSpace()))
            result[i] = QChar(0x2212);
    }
    return result;
}

/*
 * Keeps two snapshots of the stored parameters and switches the device between them. copyAToB
 * takes one snapshot into both slots. From then on, onValueChanged writes each device change into
 * the active slot. A switch compares the active slot with the target and writes only the differing
 * indices, in the order SettingsComparison::safeOrder gives, while the undo recorder ignores those
 * edits. The preset parameter's bytes are tracked from construction on, and a change of them stops
 * the comparison.
 */
#include "editors/abcomparison.h"

#include "editors/undorecorder.h"
#include "params/node.h"
#include "params/paramhub.h"
#include "params/paramtree.h"

AbComparison::AbComparison(ParamTree *tree, ParamHub *hub, QObject *parent)
    : QObject(parent)
    , m_tree(tree)
{
    // Recorded outside a comparison as well, so a rewrite of the same preset bytes can be told
    // apart from a new preset.
    if (const Node *preset = tree->presetParam())
        m_presetBytes = preset->valueBytes();
    connect(hub, &ParamHub::valueChanged, this, &AbComparison::onValueChanged);
}

QList<SettingDifference> AbComparison::differences() const
{
    return m_comparing ? SettingsComparison::differences(*m_tree, m_a, m_b)
                       : QList<SettingDifference>();
}

int AbComparison::differenceCount() const
{
    return m_comparing ? SettingsComparison::differingIndices(m_a, m_b).size() : 0;
}

QString AbComparison::statusText() const
{
    if (!m_comparing)
        return QString();
    const int count = differenceCount();
    return QStringLiteral("%1 on the device, %2 %3")
        .arg(slotName(m_active))
        .arg(count)
        .arg(count == 1 ? QStringLiteral("difference") : QStringLiteral("differences"));
}

void AbComparison::copyAToB()
{
    m_a = SettingsComparison::take(*m_tree);
    m_b = m_a;
    m_active = B;
    m_comparing = true;
    emit changed();
}

void AbComparison::switchSlot()
{
    if (m_comparing)
        put(m_active == A ? B : A);
}

void AbComparison::makeFinal(Slot slot)
{
    if (!m_comparing)
        return;
    if (slot != m_active)
        put(slot);
    m_comparing = false;
    m_a.clear();
    m_b.clear();
    emit changed();
}

void AbComparison::stop()
{
    if (!m_comparing)
        return;
    m_comparing = false;
    m_a.clear();
    m_b.clear();
    emit changed();
}

void AbComparison::put(Slot slot)
{
    // m_active moves to the new slot before the edits are applied, so each edit that reaches
    // onValueChanged lands in the target snapshot, whose value already matches, and not in the
    // slot being left.
    const SettingsSnapshot &target = slot == A ? m_a : m_b;
    // What the device has now is the active slot, kept up to date by every change.
    const SettingsSnapshot &current = m_active == A ? m_a : m_b;
    const QList<int> order = SettingsComparison::safeOrder(
        *m_tree, SettingsComparison::differingIndices(current, target), current, target);
    m_active = slot;
    if (m_undo)
        m_undo->ignoreEdits(true);
    for (int index : order) {
        // An index with no node in the tree is skipped.
        if (Node *node = m_tree->nodeAt(ParamTree::AllParams, index))
            node->applyEdit(target.value(index));
    }
    if (m_undo)
        m_undo->ignoreEdits(false);
    emit changed();
}

void AbComparison::onValueChanged(Node *node)
{
    if (!node)
        return;
    if (node == m_tree->presetParam()) {
        const QByteArray preset = node->valueBytes();
        if (preset != m_presetBytes) {
            m_presetBytes = preset;
            stop();
        }
        return;
    }
    if (!m_comparing)
        return;
    SettingsSnapshot &active = m_active == A ? m_a : m_b;
    const auto found = active.find(node->paramIndex);
    // Only parameters taken into the snapshot are followed; any other change leaves the comparison
    // alone.
    if (found == active.end())
        return;
    const QByteArray bytes = node->valueBytes();
    if (found.value() == bytes)
        return;
    found.value() = bytes;
    emit changed();
}

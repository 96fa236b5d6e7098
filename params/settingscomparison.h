#pragma once

#include "params/presetloadreport.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

class Node;
class ParamTree;

// The stored parameters' values in device encoding, by parameter index: a
// whole setting to compare with another or to go back to.
using SettingsSnapshot = QMap<int, QByteArray>;

// One parameter whose value differs between two settings.
struct SettingDifference
{
    int paramIndex = -1;
    QString path; // as the window names it ("Output 3/Volume")
    QByteArray a;
    QByteArray b;
    QString aText; // the values as the window shows them
    QString bText;
};

// What A/B listening, undo and "Compare with file…" share: snapshots of the
// stored parameters, the list of their differences and the order in which
// to write a change so that the speakers never get louder on the way.
namespace SettingsComparison {

// The current values of every stored parameter of the tree.
SettingsSnapshot take(const ParamTree &tree);

// The setting a preset file would make of the tree's current one, in
// *snapshot, without touching the tree or writing anything: values the file
// leaves out stay as the tree has them. A failed report leaves *snapshot alone.
PresetLoadReport fileSnapshot(const ParamTree &tree, const QString &path,
                              SettingsSnapshot *snapshot);

// The indices present in both snapshots with different values, in
// parameter order.
QList<int> differingIndices(const SettingsSnapshot &a, const SettingsSnapshot &b);

// The parameters present in both snapshots with different values, in
// parameter order; indices outside the tree are left out.
QList<SettingDifference> differences(const ParamTree &tree, const SettingsSnapshot &a,
                                     const SettingsSnapshot &b);

// How a parameter bears on loudness.
enum class Loudness { Other, Volume, Mute };
Loudness loudnessOf(const Node *node);

// Where a change of one parameter goes in a safe write order: mutes first,
// then volume decreases, then everything else, then volume increases, and
// unmutes last. `from` and `to` are the volume in dB, or 1 and 0 for a mute
// switched on and off.
int safeRank(Loudness loudness, double from, double to);

// The parameters to write, to go from `from` to `to`, in safe order; ties
// keep the parameter order. An index missing from either snapshot is left out.
QList<int> safeOrder(const ParamTree &tree, const QList<int> &indices, const SettingsSnapshot &from,
                     const SettingsSnapshot &to);

// The value as the window shows it ("-6.0 dB", "On", "Peak 1000 Hz Q 0.71
// +3.0 dB"), read from `bytes` without touching the node.
QString valueText(const Node *node, const QByteArray &bytes);

} // namespace SettingsComparison

#include "params/settingscomparison.h"

#include "dsp/filtertexts.h"
#include "dsp/peqdesign.h"
#include "dsp/xoverdesign.h"
#include "params/channelnodes.h"
#include "params/choicenode.h"
#include "params/filters/peqnode.h"
#include "params/filters/xoverfilternode.h"
#include "params/labelnode.h"
#include "params/numbernode.h"
#include "params/paramtree.h"
#include "params/presetfile.h"
#include "params/screennames.h"
#include "params/settingnodes.h"
#include "params/switchnode.h"
#include "protocol/filterrecords.h"
#include "protocol/wirevalue.h"

#include <algorithm>

namespace SettingsComparison {

namespace {

// The volume in dB, or for a mute 1 when on and 0 when off.
double loudnessValue(Loudness loudness, const QByteArray &bytes)
{
    if (loudness == Loudness::Mute)
        return bytes.size() == 1 && bytes.at(0) != 0 ? 1.0 : 0.0;
    if (loudness == Loudness::Volume && bytes.size() == 4)
        return double(floatFromBytes(bytes));
    return 0.0;
}

enum Rank { MuteOn, VolumeDown, Neutral, VolumeUp, MuteOff };

} // namespace

SettingsSnapshot take(const ParamTree &tree)
{
    SettingsSnapshot snapshot;
    for (const Node *node : tree.storedParams)
        snapshot.insert(node->paramIndex, node->valueBytes());
    return snapshot;
}

PresetLoadReport fileSnapshot(const ParamTree &tree, const QString &path,
                              SettingsSnapshot *snapshot)
{
    // A tree of its own, without a hub: nothing set here can reach the device.
    ParamTree scratch(nullptr, tree.frequencyGrid(), tree.analogOutputCount());
    for (const Node *node : tree.storedParams) {
        if (Node *copy = scratch.nodeAt(ParamTree::AllParams, node->paramIndex))
            copy->setFromBytes(node->valueBytes());
    }
    const PresetLoadReport report = loadPresetFile(scratch, path);
    if (report && snapshot)
        *snapshot = take(scratch);
    return report;
}

QList<int> differingIndices(const SettingsSnapshot &a, const SettingsSnapshot &b)
{
    QList<int> indices;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const auto other = b.constFind(it.key());
        if (other != b.cend() && other.value() != it.value())
            indices.append(it.key());
    }
    return indices;
}

QList<SettingDifference> differences(const ParamTree &tree, const SettingsSnapshot &a,
                                     const SettingsSnapshot &b)
{
    QList<SettingDifference> result;
    for (int index : differingIndices(a, b)) {
        const Node *node = tree.nodeAt(ParamTree::AllParams, index);
        if (!node)
            continue;
        SettingDifference difference;
        difference.paramIndex = index;
        difference.path = ScreenNames::path(tree, node);
        difference.a = a.value(index);
        difference.b = b.value(index);
        difference.aText = valueText(node, difference.a);
        difference.bText = valueText(node, difference.b);
        result.append(difference);
    }
    return result;
}

Loudness loudnessOf(const Node *node)
{
    if (dynamic_cast<const MuteNode *>(node))
        return Loudness::Mute;
    if (dynamic_cast<const VolumeNode *>(node) || dynamic_cast<const MasterVolumeNode *>(node)
        || dynamic_cast<const SubwooferVolumeNode *>(node))
        return Loudness::Volume;
    return Loudness::Other;
}

int safeRank(Loudness loudness, double from, double to)
{
    switch (loudness) {
    case Loudness::Mute:
        if (to > from)
            return MuteOn;
        return to < from ? MuteOff : Neutral;
    case Loudness::Volume:
        if (to < from)
            return VolumeDown;
        return to > from ? VolumeUp : Neutral;
    case Loudness::Other:
        break;
    }
    return Neutral;
}

QList<int> safeOrder(const ParamTree &tree, const QList<int> &indices, const SettingsSnapshot &from,
                     const SettingsSnapshot &to)
{
    struct Entry
    {
        int rank;
        int index;
    };
    QVector<Entry> entries;
    for (int index : indices) {
        const Node *node = tree.nodeAt(ParamTree::AllParams, index);
        if (!node || !from.contains(index) || !to.contains(index))
            continue;
        const Loudness loudness = loudnessOf(node);
        entries.append({safeRank(loudness, loudnessValue(loudness, from.value(index)),
                                 loudnessValue(loudness, to.value(index))),
                        index});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &l, const Entry &r) { return l.rank < r.rank; });
    QList<int> order;
    for (const Entry &entry : qAsConst(entries))
        order.append(entry.index);
    return order;
}

QString valueText(const Node *node, const QByteArray &bytes)
{
    switch (node->kind()) {
    case Node::Kind::Number: {
        if (bytes.size() != 4)
            return QString();
        const SpinBoxParameters &p = static_cast<const NumberNode *>(node)->parameters();
        return QString::number(widenSingle(floatFromBytes(bytes)), 'f', p.decimals) + p.suffix;
    }
    case Node::Kind::Switch:
        return bytes.size() == 1 && bytes.at(0) != 0 ? QStringLiteral("On") : QStringLiteral("Off");
    case Node::Kind::Choice:
        return bytes.size() == 1
            ? static_cast<const ChoiceNode *>(node)->items().value(quint8(bytes.at(0)))
            : QString();
    case Node::Kind::Label: {
        QString text;
        return labelFromBytes(bytes, text) ? QStringLiteral("\"%1\"").arg(text) : QString();
    }
    case Node::Kind::EqualizerBand: {
        PEQSettings settings;
        BiquadSection section;
        if (!decodePEQRecord(bytes, &settings, &section))
            return QString();
        return QStringLiteral("%1 %2 Hz Q %3 %4 dB")
            .arg(peqTreeLabel(settings.type))
            .arg(settings.frequency, 0, 'f', 0)
            .arg(settings.q, 0, 'f', 2)
            .arg(settings.gain, 0, 'f', 1);
    }
    case Node::Kind::CrossoverFilter: {
        XoverFilterSettings settings;
        XoverCoefficients coefficients;
        if (!decodeXoverRecord(bytes, &settings, &coefficients))
            return QString();
        return QStringLiteral("%1 %2 Hz")
            .arg(xoverShortLabel(settings.type))
            .arg(settings.frequency, 0, 'f', 0);
    }
    case Node::Kind::Group:
    case Node::Kind::Version:
    case Node::Kind::Level:
    case Node::Kind::Coefficients:
        break;
    }
    return QString::fromLatin1(bytes.toHex(' '));
}

} // namespace SettingsComparison

#include "params/presetloadreport.h"

#include "params/choicenode.h"
#include "params/filters/filterpreset.h"
#include "params/filters/peqnode.h"
#include "params/filters/xoverfilternode.h"
#include "params/numbernode.h"
#include "params/paramtree.h"
#include "params/switchnode.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// One step of the device's 8.24 fixed-point coefficients.
constexpr double CoefficientStep = 1.0 / 16777216.0;
// The largest processor has 16 outputs.
constexpr int MaxPresetOutputs = 16;
// Names listed per kind in the summary; the struct keeps them all.
constexpr int NamesInSummary = 5;

const QStringList sectionKeys {"A1", "A2", "B0", "B1", "B2"};

QString joinPath(const QString &path, const QString &key)
{
    return path.isEmpty() ? key : path + QLatin1Char('/') + key;
}

double sectionValue(const BiquadSection &section, int i)
{
    const double values[] = {section.a1, section.a2, section.b0, section.b1, section.b2};
    return values[i];
}

// The stored child of `container` named `key`, the one the tree's reader
// would hand the value to; null when there is none.
const Node *storedChild(const Node &container, const QString &key, bool *notStored)
{
    *notStored = false;
    for (const Node *child : container.children) {
        if (child->name != key)
            continue;
        if (child->savable && !child->readOnly)
            return child;
        *notStored = true;
    }
    return nullptr;
}

// The number of an output the file has beyond this tree's, from a file made
// for a larger processor; 0 for any other key.
int leftOutOutput(const QString &key, int outputs)
{
    static const QRegularExpression outputKey(QStringLiteral("^Analog Output (\\d+)$"));
    const QRegularExpressionMatch match = outputKey.match(key);
    const int number = match.hasMatch() ? match.captured(1).toInt() : 0;
    return number > outputs && number <= MaxPresetOutputs ? number : 0;
}

// Hands each entry to the node that reads it and notes what the node makes
// of it; the nodes' own checks decide, so the report says what a load does.
class DocumentWalk
{
public:
    explicit DocumentWalk(PresetLoadReport &report)
        : m_report(report)
    { }

    // The document's top level: outputs beyond the tree's are left out, not
    // unknown.
    void document(const QJsonObject &object, const ParamTree &tree)
    {
        const int outputs = tree.outputs().size();
        QJsonObject known;
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (const int number = leftOutOutput(it.key(), outputs))
                m_report.leftOutOutputs << number;
            else
                known.insert(it.key(), it.value());
        }
        std::sort(m_report.leftOutOutputs.begin(), m_report.leftOutOutputs.end());
        container(known, tree, QString());
    }

    void container(const QJsonObject &object, const Node &node, const QString &path)
    {
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString childPath = joinPath(path, it.key());
            bool notStored = false;
            const Node *child = storedChild(node, it.key(), &notStored);
            if (child)
                value(it.value(), *child, childPath);
            else
                skip(childPath, notStored ? "not stored in presets" : "unknown key");
        }
    }

private:
    void value(const QJsonValue &json, const Node &node, const QString &path)
    {
        switch (node.kind()) {
        case Node::Kind::EqualizerBand:
            peq(json, static_cast<const PEQNode &>(node), path);
            return;
        case Node::Kind::CrossoverFilter:
            xover(json, static_cast<const XoverFilterNode &>(node), path);
            return;
        case Node::Kind::Switch:
            note(static_cast<const SwitchNode &>(node).checkJson(json), path);
            return;
        case Node::Kind::Number:
            note(static_cast<const NumberNode &>(node).checkJson(json), path);
            return;
        case Node::Kind::Choice:
            note(static_cast<const ChoiceNode &>(node).checkJson(json), path);
            return;
        case Node::Kind::Group:
        case Node::Kind::Label:
        case Node::Kind::Version:
        case Node::Kind::Level:
        case Node::Kind::Coefficients:
            break;
        }
        if (!node.children.isEmpty())
            nested(json, node, path);
        else
            skip(path, "not stored in presets");
    }

    void nested(const QJsonValue &json, const Node &node, const QString &path)
    {
        if (json.isObject())
            container(json.toObject(), node, path);
        else
            note(JsonRead::wrongType(json, "an object"), path);
    }

    // A band as its node takes it; the stored section is compared with the
    // one a load designs from the settings taken.
    void peq(const QJsonValue &json, const PEQNode &node, const QString &path)
    {
        skipUnknownKeys(json, path, {"Type", "Freq", "Q", "Gain", "Coeffs"});
        PEQSettings settings;
        if (!note(node.checkJson(json, &settings), path))
            return;
        double largest = 0.0;
        compareSection(json.toObject().value("Coeffs"), designPEQ(settings),
                       joinPath(path, "Coeffs"), &largest);
        noteDifference(path, largest);
    }

    void xover(const QJsonValue &json, const XoverFilterNode &node, const QString &path)
    {
        QStringList keys {"Type", "Freq"};
        for (int k = 1; k <= 4; ++k)
            keys << QStringLiteral("Block%1").arg(k);
        skipUnknownKeys(json, path, keys);
        XoverFilterSettings settings;
        if (!note(node.checkJson(json, &settings), path))
            return;
        const XoverCoefficients designed = designXoverFilter(settings);
        double largest = 0.0;
        for (int k = 0; k < int(designed.size()); ++k) {
            const QString key = QStringLiteral("Block%1").arg(k + 1);
            compareSection(json.toObject().value(key), designed[std::size_t(k)],
                           joinPath(path, key), &largest);
        }
        noteDifference(path, largest);
    }

    // Members of a filter entry that no node reads.
    void skipUnknownKeys(const QJsonValue &json, const QString &path, const QStringList &keys)
    {
        const QJsonObject object = json.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!keys.contains(it.key()))
                skip(joinPath(path, it.key()), "unknown key");
        }
    }

    // Counts what a node took, clamped or skipped; true when it took it.
    bool note(const JsonRead &read, const QString &path)
    {
        const QString where = read.key.isEmpty() ? path : joinPath(path, read.key);
        switch (read.outcome) {
        case JsonRead::Outcome::Skipped:
            skip(where, read.why);
            return false;
        case JsonRead::Outcome::Clamped:
            m_report.clamped.append({where, read.given, read.used});
            break;
        case JsonRead::Outcome::Taken:
            break;
        }
        ++m_report.loaded;
        return true;
    }

    // Stored coefficients are never loaded: they only show whether the file
    // came from a device whose filters differ from what their settings give.
    void compareSection(const QJsonValue &json, const BiquadSection &designed, const QString &path,
                        double *largest)
    {
        if (json.isUndefined())
            return;
        if (!json.isObject()) {
            note(JsonRead::wrongType(json, "an object"), path);
            return;
        }
        const QJsonObject object = json.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const int i = sectionKeys.indexOf(it.key());
            const QString keyPath = joinPath(path, it.key());
            if (i < 0)
                skip(keyPath, "unknown key");
            else if (!it.value().isDouble())
                note(JsonRead::wrongType(it.value(), "a number"), keyPath);
            else
                *largest =
                    qMax(*largest, std::abs(it.value().toDouble() - sectionValue(designed, i)));
        }
    }

    void noteDifference(const QString &path, double largest)
    {
        if (largest > CoefficientStep)
            m_report.coefficientDifferences.append({path, largest / CoefficientStep});
    }

    void skip(const QString &path, const QString &why) { m_report.skipped << path + ": " + why; }

    PresetLoadReport &m_report;
};

QString listed(const QStringList &names)
{
    QString text = names.mid(0, NamesInSummary).join(QStringLiteral("; "));
    if (names.size() > NamesInSummary)
        text += QStringLiteral("; and %1 more").arg(names.size() - NamesInSummary);
    return text;
}

QString countText(int count, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// "Analog Output 9 to 16", or a list when the numbers have gaps.
QString outputsText(const QList<int> &numbers)
{
    bool run = true;
    for (int i = 1; i < numbers.size(); ++i)
        run &= numbers.at(i) == numbers.at(i - 1) + 1;
    if (numbers.size() == 1)
        return QStringLiteral("Analog Output %1").arg(numbers.first());
    if (run)
        return QStringLiteral("Analog Output %1 to %2").arg(numbers.first()).arg(numbers.last());
    QStringList names;
    for (int n : numbers)
        names << QString::number(n);
    return QStringLiteral("Analog Outputs %1").arg(names.join(QStringLiteral(", ")));
}

QString leftOutText(const QList<int> &numbers)
{
    return QStringLiteral("The file holds more outputs than this processor has: %1 %2 left out.")
        .arg(outputsText(numbers), QLatin1String(numbers.size() == 1 ? "was" : "were"));
}

QString refusalText(const PresetLoadReport &report)
{
    switch (report.result) {
    case PresetLoadReport::Result::Unreadable:
        return QStringLiteral("The file could not be read: %1.").arg(report.reason);
    case PresetLoadReport::Result::TooLarge:
        return QStringLiteral("The file was not loaded: %1, far more than any preset.")
            .arg(report.reason);
    case PresetLoadReport::Result::NotJson:
        return QStringLiteral("The file is not a preset: it is not valid JSON (%1).")
            .arg(report.reason);
    case PresetLoadReport::Result::NotAPreset:
        return QStringLiteral("The file is not a preset: %1.").arg(report.reason);
    case PresetLoadReport::Result::NothingToLoad:
        return QStringLiteral("The file was not loaded: %1.").arg(report.reason);
    case PresetLoadReport::Result::Loaded:
        break;
    }
    return QString();
}

} // namespace

bool PresetLoadReport::clean() const
{
    return ok() && skipped.isEmpty() && leftOutOutputs.isEmpty() && clamped.isEmpty()
        && coefficientDifferences.isEmpty();
}

QString PresetLoadReport::statusText(const QString &fileName) const
{
    QString text =
        QStringLiteral("Loaded %1: %2").arg(fileName, countText(loaded, "value", "values"));
    if (!skipped.isEmpty())
        text += QStringLiteral(", %1 skipped").arg(skipped.size());
    if (!leftOutOutputs.isEmpty())
        text += QStringLiteral(", %1 left out")
                    .arg(countText(leftOutOutputs.size(), "output", "outputs"));
    return text;
}

QString PresetLoadReport::summary() const
{
    QStringList parts;
    if (ok())
        parts
            << QStringLiteral("Loaded %1 from the file.").arg(countText(loaded, "value", "values"));
    else
        parts << refusalText(*this) + QStringLiteral(" Nothing was changed or sent to the device.");
    if (!leftOutOutputs.isEmpty())
        parts << leftOutText(leftOutOutputs);
    if (!skipped.isEmpty())
        parts << QStringLiteral("Skipped %1: %2.")
                     .arg(countText(skipped.size(), "value", "values"), listed(skipped));
    if (!clamped.isEmpty()) {
        QStringList names;
        for (const Adjustment &a : clamped)
            names << QStringLiteral("%1 %2 taken as %3").arg(a.path, a.given, a.used);
        parts << QStringLiteral("Clamped %1: %2.")
                     .arg(countText(clamped.size(), "value", "values"), listed(names));
    }
    if (!coefficientDifferences.isEmpty()) {
        QStringList names;
        double largest = 0.0;
        for (const CoefficientDifference &d : coefficientDifferences) {
            names << d.path;
            largest = qMax(largest, d.steps);
        }
        parts << QStringLiteral("The coefficients stored for %1 differ from the ones recomputed "
                                "from type, frequency, gain and Q by up to %2 steps of 2^-24; "
                                "the recomputed ones are used: %3.")
                     .arg(countText(names.size(), "filter", "filters"))
                     .arg(largest, 0, 'g', 6)
                     .arg(listed(names));
    }
    return parts.join(QLatin1Char(' '));
}

PresetLoadReport PresetLoadReport::refused(Result result, const QString &reason)
{
    PresetLoadReport report;
    report.result = result;
    report.reason = reason;
    return report;
}

PresetLoadReport analysePresetDocument(const QJsonDocument &document, const ParamTree &tree)
{
    if (!document.isObject())
        return PresetLoadReport::refused(
            PresetLoadReport::Result::NotAPreset,
            document.isArray() ? QStringLiteral("its top level is a list, not an object")
                               : QStringLiteral("its top level is not an object"));
    const QJsonObject object = document.object();
    int known = 0;
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool notStored = false;
        known += storedChild(tree, it.key(), &notStored) != nullptr;
    }
    if (known == 0)
        return PresetLoadReport::refused(
            PresetLoadReport::Result::NotAPreset,
            object.isEmpty() ? QStringLiteral("it is empty")
                             : QStringLiteral("none of its members names a channel or DAC "
                                              "setting of this device"));

    PresetLoadReport report;
    DocumentWalk(report).document(object, tree);
    if (report.loaded == 0) {
        report.result = PresetLoadReport::Result::NothingToLoad;
        report.reason = QStringLiteral("it holds no value this device can use");
    }
    return report;
}

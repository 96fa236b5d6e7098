#include "params/presetloadreport.h"

#include "params/checkboxnode.h"
#include "params/comboboxnode.h"
#include "params/doublespinboxnode.h"
#include "params/filters/filterpreset.h"
#include "params/filters/peqnode.h"
#include "params/filters/xoverfilternode.h"
#include "params/paramtree.h"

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

QString jsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 12);
    case QJsonValue::String:
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

QString kindText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("true or false");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a text");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    default:
        return QStringLiteral("missing");
    }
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

class DocumentWalk
{
public:
    explicit DocumentWalk(PresetLoadReport &report)
        : m_report(report)
    { }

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
        if (auto *band = dynamic_cast<const PEQNode *>(&node))
            peq(json, *band, path);
        else if (auto *filter = dynamic_cast<const XoverFilterNode *>(&node))
            xover(json, *filter, path);
        else if (dynamic_cast<const CheckBoxNode *>(&node))
            checkBox(json, path);
        else if (auto *number = dynamic_cast<const DoubleSpinBoxNode *>(&node))
            spinBox(json, *number, path);
        else if (auto *choice = dynamic_cast<const ComboBoxNode *>(&node))
            comboBox(json, *choice, path);
        else if (!node.children.isEmpty())
            nested(json, node, path);
        else
            skip(path, "not stored in presets");
    }

    void nested(const QJsonValue &json, const Node &node, const QString &path)
    {
        if (json.isObject())
            container(json.toObject(), node, path);
        else
            wrongType(path, json, "an object");
    }

    void checkBox(const QJsonValue &json, const QString &path)
    {
        if (json.isBool())
            ++m_report.loaded;
        else
            wrongType(path, json, "true or false");
    }

    void spinBox(const QJsonValue &json, const DoubleSpinBoxNode &node, const QString &path)
    {
        if (!json.isDouble()) {
            wrongType(path, json, "a number");
            return;
        }
        ++m_report.loaded;
        const double given = json.toDouble();
        const SpinBoxParameters &range = node.parameters();
        const double used = qBound(range.minimum, given, range.maximum);
        if (used != given)
            m_report.clamped.append({path, jsonText(json), QString::number(used, 'g', 12)});
    }

    void comboBox(const QJsonValue &json, const ComboBoxNode &node, const QString &path)
    {
        if (!json.isString())
            wrongType(path, json, "a text");
        else if (!node.items().contains(json.toString()))
            skip(path, QStringLiteral("%1 is not one of its choices").arg(jsonText(json)));
        else
            ++m_report.loaded;
    }

    // Type, frequency, q and gain of a band; the stored section is compared
    // with the one a load designs from them.
    void peq(const QJsonValue &json, const PEQNode &node, const QString &path)
    {
        QJsonObject object;
        QString type;
        if (!filterEntry(json, path, {"Type", "Freq", "Q", "Gain", "Coeffs"}, &object, &type))
            return;
        PEQSettings settings = node.settings();
        if (!bounded(object, path, "Freq", PresetFilterFrequencyMin, PresetFilterFrequencyMax,
                     &settings.frequency)
            || !bounded(object, path, "Q", PresetBandQMin, PresetBandQMax, &settings.q)
            || !bounded(object, path, "Gain", PresetBandGainMin, PresetBandGainMax, &settings.gain))
            return;
        settings.type = peqTypeFromPresetToken(type);
        takeFilter(path, type, peqPresetToken(settings.type));

        double largest = 0.0;
        compareSection(object.value("Coeffs"), designPEQ(settings), joinPath(path, "Coeffs"),
                       &largest);
        noteDifference(path, largest);
    }

    void xover(const QJsonValue &json, const XoverFilterNode &node, const QString &path)
    {
        QJsonObject object;
        QString type;
        QStringList keys {"Type", "Freq"};
        for (int k = 1; k <= 4; ++k)
            keys << QStringLiteral("Block%1").arg(k);
        if (!filterEntry(json, path, keys, &object, &type))
            return;
        XoverFilterSettings settings = node.settings(); // the direction stays
        if (!bounded(object, path, "Freq", PresetFilterFrequencyMin, PresetFilterFrequencyMax,
                     &settings.frequency))
            return;
        settings.type = xoverTypeFromPresetToken(type);
        takeFilter(path, type, xoverPresetToken(settings.type));

        const XoverCoefficients designed = designXoverFilter(settings);
        double largest = 0.0;
        for (int k = 0; k < int(designed.size()); ++k) {
            const QString key = QStringLiteral("Block%1").arg(k + 1);
            compareSection(object.value(key), designed[std::size_t(k)], joinPath(path, key),
                           &largest);
        }
        noteDifference(path, largest);
    }

    // The object of a filter entry with its "Type" text; false (and the entry
    // counted as skipped) when the node would ignore it.
    bool filterEntry(const QJsonValue &json, const QString &path, const QStringList &keys,
                     QJsonObject *object, QString *type)
    {
        if (!json.isObject()) {
            wrongType(path, json, "an object");
            return false;
        }
        *object = json.toObject();
        for (auto it = object->begin(); it != object->end(); ++it) {
            if (!keys.contains(it.key()))
                skip(joinPath(path, it.key()), "unknown key");
        }
        const QJsonValue token = object->value("Type");
        if (!token.isString()) {
            wrongType(joinPath(path, "Type"), token, "a text");
            return false;
        }
        *type = token.toString();
        return true;
    }

    // Out of range numbers of a filter entry are not clamped: the whole entry
    // is left alone, as the node does.
    bool bounded(const QJsonObject &object, const QString &path, const char *key, double min,
                 double max, double *value)
    {
        if (readBoundedNumber(object, key, min, max, value))
            return true;
        const QJsonValue json = object.value(key);
        const QString keyPath = joinPath(path, key);
        if (!json.isDouble())
            wrongType(keyPath, json, "a number");
        else
            skip(keyPath,
                 QStringLiteral("%1 is outside %2 to %3")
                     .arg(jsonText(json))
                     .arg(min, 0, 'g', 12)
                     .arg(max, 0, 'g', 12));
        return false;
    }

    void takeFilter(const QString &path, const QString &given, const QString &used)
    {
        ++m_report.loaded;
        // An unknown type token reads as no filter.
        if (given != used)
            m_report.clamped.append({joinPath(path, "Type"), QLatin1Char('"') + given + '"',
                                     QLatin1Char('"') + used + '"'});
    }

    // Stored coefficients are never loaded: they only show whether the file
    // came from a device whose filters differ from what their settings give.
    void compareSection(const QJsonValue &json, const BiquadSection &designed, const QString &path,
                        double *largest)
    {
        if (json.isUndefined())
            return;
        if (!json.isObject()) {
            wrongType(path, json, "an object");
            return;
        }
        const QJsonObject object = json.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const int i = sectionKeys.indexOf(it.key());
            const QString keyPath = joinPath(path, it.key());
            if (i < 0)
                skip(keyPath, "unknown key");
            else if (!it.value().isDouble())
                wrongType(keyPath, it.value(), "a number");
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

    void wrongType(const QString &path, const QJsonValue &json, const char *expected)
    {
        skip(path, QStringLiteral("%1 instead of %2").arg(kindText(json), expected));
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
    DocumentWalk(report).container(object, tree, QString());
    // Outputs beyond this tree's, from a file made for a larger processor,
    // are named as such rather than as unknown keys.
    static const QRegularExpression outputKey(QStringLiteral("^Analog Output (\\d+)$"));
    const int outputs = tree.outputs().size();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QRegularExpressionMatch match = outputKey.match(it.key());
        const int number = match.hasMatch() ? match.captured(1).toInt() : 0;
        if (number > outputs && number <= MaxPresetOutputs) {
            report.leftOutOutputs << number;
            report.skipped.removeAll(it.key() + QStringLiteral(": unknown key"));
        }
    }
    std::sort(report.leftOutOutputs.begin(), report.leftOutOutputs.end());
    if (report.loaded == 0) {
        report.result = PresetLoadReport::Result::NothingToLoad;
        report.reason = QStringLiteral("it holds no value this device can use");
    }
    return report;
}

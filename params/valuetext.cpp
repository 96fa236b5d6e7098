#include "params/valuetext.h"

#include "dsp/peqdesign.h"
#include "dsp/xoverdesign.h"
#include "params/choicenode.h"
#include "params/filters/filterpreset.h"
#include "params/filters/peqnode.h"
#include "params/filters/xoverfilternode.h"
#include "params/labelnode.h"
#include "params/levelnode.h"
#include "params/numbernode.h"
#include "params/settingnodes.h"
#include "params/switchnode.h"
#include "params/versionnode.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

constexpr int LevelFloorDb = -150;
constexpr int LabelLength = 16;
// How far from a whole number of steps a typed number may lie and still be on
// one: far below any step, far above the error of decimal text in binary.
constexpr double StepTolerance = 1e-6;

QString number(double value)
{
    return ValueText::toText(QJsonValue(value));
}

double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// An item text as a match sees it: no case, single spaces, no spaces at the ends.
QString looseText(const QString &text)
{
    return text.simplified().toCaseFolded();
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QStringList quotedAll(const QStringList &texts)
{
    QStringList result;
    for (const QString &text : texts)
        result << quoted(text);
    return result;
}

QStringList peqTokens()
{
    QStringList tokens;
    for (quint32 type = 0; type < peqTypeCount; ++type)
        tokens << peqPresetToken(type);
    return tokens;
}

QStringList xoverTokens()
{
    QStringList tokens;
    for (quint32 type = 0; type < xoverTypeCount; ++type)
        tokens << xoverPresetToken(type);
    return tokens;
}

// A bounded number of a filter object, as the preset reader wants it.
struct FilterNumber
{
    const char *key;
    double minimum;
    double maximum;
    const char *unit;
};

QList<FilterNumber> filterNumbers(ValueText::Kind kind)
{
    QList<FilterNumber> numbers {
        {"Freq", PresetFilterFrequencyMin, PresetFilterFrequencyMax, "Hz"}};
    if (kind == ValueText::Kind::Band)
        numbers << FilterNumber {"Q", PresetBandQMin, PresetBandQMax, ""}
                << FilterNumber {"Gain", PresetBandGainMin, PresetBandGainMax, "dB"};
    return numbers;
}

// Keys a filter object may carry besides the ones read: what a preset file
// (and `get`) shows of the coefficients, which the reader ignores.
bool isIgnoredFilterKey(ValueText::Kind kind, const QString &key)
{
    if (kind == ValueText::Kind::Band)
        return key == QLatin1String("Coeffs");
    return key == QLatin1String("Block1") || key == QLatin1String("Block2")
        || key == QLatin1String("Block3") || key == QLatin1String("Block4");
}

QString rangeOf(double minimum, double maximum, const QString &unit)
{
    QString text = number(minimum) + QStringLiteral("..") + number(maximum);
    if (!unit.isEmpty())
        text += QLatin1Char(' ') + unit;
    return text;
}

QString unitOf(const NumberNode *node)
{
    return node->parameters().suffix.trimmed();
}

QString filterRangeText(ValueText::Kind kind)
{
    const QStringList tokens = kind == ValueText::Kind::Band ? peqTokens() : xoverTokens();
    QStringList parts {QStringLiteral("Type ") + tokens.join(QLatin1Char('|'))};
    for (const FilterNumber &n : filterNumbers(kind)) {
        parts << QString::fromLatin1(n.key) + QLatin1Char(' ')
                + rangeOf(n.minimum, n.maximum, QString::fromLatin1(n.unit));
    }
    return parts.join(QStringLiteral("; "));
}

} // namespace

ValueText::Kind ValueText::kindOf(const Node *node)
{
    if (!node)
        return Kind::Container;
    switch (node->kind()) {
    case Node::Kind::Switch:
        return Kind::Switch;
    case Node::Kind::Number:
        return Kind::Number;
    case Node::Kind::Choice:
        return Kind::Item;
    case Node::Kind::EqualizerBand:
        return Kind::Band;
    case Node::Kind::CrossoverFilter:
        return Kind::Crossover;
    case Node::Kind::Level:
        return Kind::Level;
    case Node::Kind::Version:
    case Node::Kind::Label:
        return Kind::Text;
    case Node::Kind::Group:
    case Node::Kind::Coefficients:
        break;
    }
    return Kind::Container;
}

QString ValueText::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Switch:
        return QStringLiteral("bool");
    case Kind::Number:
        return QStringLiteral("number");
    case Kind::Item:
        return QStringLiteral("item");
    case Kind::Band:
        return QStringLiteral("band");
    case Kind::Crossover:
        return QStringLiteral("crossover");
    case Kind::Level:
        return QStringLiteral("level");
    case Kind::Text:
        return QStringLiteral("text");
    case Kind::Container:
        break;
    }
    return QStringLiteral("group");
}

bool ValueText::isSettable(const Node *node, QString *reason)
{
    const Kind kind = kindOf(node);
    if (kind == Kind::Container || node->paramIndex < 0) {
        *reason = QStringLiteral("a group of parameters, not a single value");
        return false;
    }
    if (node->readOnly || kind == Kind::Level) {
        *reason = QStringLiteral("read-only");
        return false;
    }
    // The preset switch changes every other value: it has its own command,
    // which reads the device again afterwards.
    if (dynamic_cast<const PresetNode *>(node)) {
        *reason = QStringLiteral("switch presets with the preset command");
        return false;
    }
    if (kind == Kind::Text) {
        *reason = QStringLiteral("channel labels are set in the window");
        return false;
    }
    return true;
}

QJsonValue ValueText::parse(const Node *node, const QString &text, QString *error)
{
    if (!isSettable(node, error))
        return QJsonValue::Undefined;
    const Kind kind = kindOf(node);
    switch (kind) {
    case Kind::Switch:
        return parseSwitch(text, error);
    case Kind::Number:
        return parseNumber(node, text, error);
    case Kind::Item:
        return parseItem(node, text, error);
    case Kind::Band:
    case Kind::Crossover:
        return parseFilter(kind, text, error);
    default:
        break;
    }
    return QJsonValue::Undefined;
}

QJsonValue ValueText::parseSwitch(const QString &text, QString *error)
{
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    *error = QStringLiteral("not true or false");
    return QJsonValue::Undefined;
}

QJsonValue ValueText::parseNumber(const Node *node, const QString &text, QString *error)
{
    const SpinBoxParameters &limits = static_cast<const NumberNode *>(node)->parameters();
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        *error = QStringLiteral("not a number");
        return QJsonValue::Undefined;
    }
    const QString unit = unitOf(static_cast<const NumberNode *>(node));
    if (value < limits.minimum || value > limits.maximum) {
        *error = QStringLiteral("outside ") + rangeOf(limits.minimum, limits.maximum, unit);
        return QJsonValue::Undefined;
    }
    // The device would get a rounded value: a script must know which. The
    // tolerance takes in what decimal text cannot say exactly in binary.
    const double steps = (value - limits.minimum) / limits.step;
    if (std::abs(steps - std::round(steps)) > StepTolerance) {
        const double below = limits.minimum + std::floor(steps) * limits.step;
        const double above = std::min(limits.maximum, below + limits.step);
        *error = QStringLiteral("finer than the step of %1%2; %3 or %4 would do")
                     .arg(number(limits.step), unit.isEmpty() ? QString() : QLatin1Char(' ') + unit,
                          number(roundTo(below, limits.decimals)),
                          number(roundTo(above, limits.decimals)));
        return QJsonValue::Undefined;
    }
    return roundTo(value, limits.decimals);
}

QJsonValue ValueText::parseItem(const Node *node, const QString &text, QString *error)
{
    const QStringList items = static_cast<const ChoiceNode *>(node)->items();
    QString item = text;
    // The quoted form a preset file shows is taken as well.
    if (text.startsWith(QLatin1Char('"'))) {
        const QJsonDocument document = QJsonDocument::fromJson('[' + text.toUtf8() + ']');
        if (document.isArray() && document.array().size() == 1 && document.array().at(0).isString())
            item = document.array().at(0).toString();
    }
    if (items.contains(item))
        return item;
    // Item texts carry stray spaces and capitals that nobody types.
    QStringList matches;
    for (const QString &candidate : items) {
        if (looseText(candidate) == looseText(item))
            matches << candidate;
    }
    if (matches.size() == 1)
        return matches.first();
    if (matches.size() > 1) {
        *error = QStringLiteral("matches ") + quotedAll(matches).join(QStringLiteral(", "))
            + QStringLiteral("; give one exactly");
        return QJsonValue::Undefined;
    }
    *error = QStringLiteral("not one of ") + quotedAll(items).join(QStringLiteral(", "));
    return QJsonValue::Undefined;
}

QJsonValue ValueText::parseFilter(Kind kind, const QString &text, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *error = QStringLiteral("not a JSON object like {\"Type\":...,\"Freq\":...}");
        return QJsonValue::Undefined;
    }
    const QJsonObject object = document.object();
    const QList<FilterNumber> numbers = filterNumbers(kind);
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        const bool known = key == QLatin1String("Type") || isIgnoredFilterKey(kind, key)
            || std::any_of(numbers.begin(), numbers.end(),
                           [&key](const FilterNumber &n) { return key == QLatin1String(n.key); });
        if (!known) {
            *error = QStringLiteral("unknown key ") + quoted(key);
            return QJsonValue::Undefined;
        }
    }
    const QStringList tokens = kind == Kind::Band ? peqTokens() : xoverTokens();
    const QJsonValue type = object.value(QLatin1String("Type"));
    if (!type.isString() || !tokens.contains(type.toString())) {
        *error = QStringLiteral("\"Type\" is not one of ") + tokens.join(QStringLiteral(", "));
        return QJsonValue::Undefined;
    }
    for (const FilterNumber &n : numbers) {
        const QJsonValue value = object.value(QLatin1String(n.key));
        if (!value.isDouble()) {
            *error = QStringLiteral("\"%1\" is missing or not a number").arg(QLatin1String(n.key));
            return QJsonValue::Undefined;
        }
        if (value.toDouble() < n.minimum || value.toDouble() > n.maximum) {
            *error = QStringLiteral("\"%1\" is outside %2")
                         .arg(QLatin1String(n.key),
                              rangeOf(n.minimum, n.maximum, QString::fromLatin1(n.unit)));
            return QJsonValue::Undefined;
        }
    }
    return object;
}

void ValueText::apply(Node *node, const QJsonValue &value)
{
    QJsonObject parentObject;
    parentObject.insert(node->name, value);
    node->readJson(parentObject);
}

QJsonValue ValueText::current(const Node *node)
{
    switch (node->kind()) {
    case Node::Kind::Level:
        return static_cast<const LevelNode *>(node)->level();
    case Node::Kind::Version:
        return static_cast<const VersionNode *>(node)->text();
    case Node::Kind::Label:
        return static_cast<const LabelNode *>(node)->text();
    default:
        break;
    }
    QJsonObject parentObject;
    node->writeJson(parentObject);
    return parentObject.value(node->name);
}

QString ValueText::toText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // Through the JSON writer, so numbers read exactly as in a preset file.
    const QByteArray json = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

QString ValueText::rangeText(const Node *node)
{
    const Kind kind = kindOf(node);
    switch (kind) {
    case Kind::Switch:
        return QStringLiteral("true|false");
    case Kind::Number: {
        const auto *spinBox = static_cast<const NumberNode *>(node);
        const SpinBoxParameters &limits = spinBox->parameters();
        return rangeOf(limits.minimum, limits.maximum, unitOf(spinBox)) + QStringLiteral(", step ")
            + number(limits.step);
    }
    case Kind::Item:
        return quotedAll(static_cast<const ChoiceNode *>(node)->items()).join(QLatin1Char('|'));
    case Kind::Band:
    case Kind::Crossover:
        return filterRangeText(kind);
    case Kind::Level:
        return rangeOf(LevelFloorDb, 0, QStringLiteral("dB"));
    case Kind::Text:
        if (node->kind() == Node::Kind::Label)
            return QStringLiteral("up to %1 characters").arg(LabelLength);
        return QStringLiteral("text");
    case Kind::Container:
        break;
    }
    return QString();
}

QString ValueText::accessText(const Node *node)
{
    QString reason;
    if (node->readOnly || kindOf(node) == Kind::Level)
        return QStringLiteral("read-only");
    if (!isSettable(node, &reason))
        return QStringLiteral("not settable");
    // Settable either way; "not stored" says a preset file does not keep it.
    return node->savable ? QStringLiteral("stored") : QStringLiteral("not stored");
}

QJsonObject ValueText::describe(const Node *node)
{
    const Kind kind = kindOf(node);
    QJsonObject object {{QStringLiteral("kind"), kindName(kind)},
                        {QStringLiteral("access"), accessText(node)}};
    switch (kind) {
    case Kind::Number: {
        const auto *spinBox = static_cast<const NumberNode *>(node);
        const SpinBoxParameters &limits = spinBox->parameters();
        object.insert(QStringLiteral("minimum"), limits.minimum);
        object.insert(QStringLiteral("maximum"), limits.maximum);
        object.insert(QStringLiteral("step"), limits.step);
        object.insert(QStringLiteral("decimals"), limits.decimals);
        object.insert(QStringLiteral("unit"), unitOf(spinBox));
        break;
    }
    case Kind::Item:
        object.insert(QStringLiteral("items"),
                      QJsonArray::fromStringList(static_cast<const ChoiceNode *>(node)->items()));
        break;
    case Kind::Band:
    case Kind::Crossover: {
        object.insert(QStringLiteral("types"),
                      QJsonArray::fromStringList(kind == Kind::Band ? peqTokens() : xoverTokens()));
        for (const FilterNumber &n : filterNumbers(kind)) {
            object.insert(QString::fromLatin1(n.key),
                          QJsonObject {{QStringLiteral("minimum"), n.minimum},
                                       {QStringLiteral("maximum"), n.maximum},
                                       {QStringLiteral("unit"), QString::fromLatin1(n.unit)}});
        }
        break;
    }
    case Kind::Level:
        object.insert(QStringLiteral("minimum"), LevelFloorDb);
        object.insert(QStringLiteral("maximum"), 0);
        object.insert(QStringLiteral("unit"), QStringLiteral("dB"));
        break;
    default:
        break;
    }
    return object;
}

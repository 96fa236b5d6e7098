#include "params/channelnodes.h"
#include "params/choicenode.h"
#include "params/dacnodes.h"
#include "params/filters/peqnode.h"
#include "params/filters/peqsnode.h"
#include "params/filters/xoverfilternode.h"
#include "params/filters/xovernode.h"
#include "params/jsonread.h"
#include "params/numbernode.h"
#include "params/outputnode.h"
#include "params/paramtree.h"
#include "params/switchnode.h"
#include "support/builttree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// The node a row names, in a tree of 8 outputs.
Node *nodeNamed(ParamTree &tree, const QString &which)
{
    OutputNode *output = tree.output(0);
    if (which == QLatin1String("volume"))
        return output->volume;
    if (which == QLatin1String("mute"))
        return output->mute;
    if (which == QLatin1String("sabre filter"))
        return tree.dacSabre->filter().get();
    if (which == QLatin1String("band"))
        return output->peq->band(0);
    if (which == QLatin1String("high pass"))
        return output->xover->highpass;
    return nullptr;
}

// What the node says of `json`, whichever value class it is.
JsonRead check(const Node &node, const QJsonValue &json)
{
    switch (node.kind()) {
    case Node::Kind::Number:
        return static_cast<const NumberNode &>(node).checkJson(json);
    case Node::Kind::Switch:
        return static_cast<const SwitchNode &>(node).checkJson(json);
    case Node::Kind::Choice:
        return static_cast<const ChoiceNode &>(node).checkJson(json);
    case Node::Kind::EqualizerBand: {
        PEQSettings settings;
        return static_cast<const PEQNode &>(node).checkJson(json, &settings);
    }
    case Node::Kind::CrossoverFilter: {
        XoverFilterSettings settings;
        return static_cast<const XoverFilterNode &>(node).checkJson(json, &settings);
    }
    default:
        return JsonRead::skipped(QStringLiteral("no value node"));
    }
}

QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

} // namespace

Q_DECLARE_METATYPE(JsonRead::Outcome)

class TestJsonRead : public QObject
{
    Q_OBJECT

private slots:
    // Each value node's verdict on a preset entry, and its reader following
    // it: the device value changes exactly when the entry is used. Every
    // entry differs from the node's starting value.
    void readFollowsTheCheck_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<JsonRead::Outcome>("outcome");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("used");

        using O = JsonRead::Outcome;
        QTest::newRow("number") << "volume"
                                << "-6.5" << O::Taken << ""
                                << ""
                                << ""
                                << "";
        QTest::newRow("number above") << "volume"
                                      << "10" << O::Clamped << ""
                                      << ""
                                      << "10"
                                      << "3";
        QTest::newRow("number below") << "volume"
                                      << "-200.25" << O::Clamped << ""
                                      << ""
                                      << "-200.25"
                                      << "-120";
        QTest::newRow("number as text") << "volume"
                                        << "\"-6\"" << O::Skipped << ""
                                        << "a text instead of a number"
                                        << ""
                                        << "";
        QTest::newRow("number as null") << "volume"
                                        << "null" << O::Skipped << ""
                                        << "null instead of a number"
                                        << ""
                                        << "";
        QTest::newRow("switch") << "mute"
                                << "true" << O::Taken << ""
                                << ""
                                << ""
                                << "";
        QTest::newRow("switch as number") << "mute"
                                          << "1" << O::Skipped << ""
                                          << "a number instead of true or false"
                                          << ""
                                          << "";
        QTest::newRow("choice") << "sabre filter"
                                << "\"Brick  wall \"" << O::Taken << ""
                                << ""
                                << ""
                                << "";
        QTest::newRow("choice not listed") << "sabre filter"
                                           << "\"Brick wall\"" << O::Skipped << ""
                                           << "\"Brick wall\" is not one of its choices"
                                           << ""
                                           << "";
        QTest::newRow("choice as list") << "sabre filter"
                                        << "[]" << O::Skipped << ""
                                        << "a list instead of a text"
                                        << ""
                                        << "";
        QTest::newRow("band") << "band"
                              << R"({"Type": "PEAK", "Freq": 1000, "Q": 2, "Gain": 3})" << O::Taken
                              << ""
                              << ""
                              << ""
                              << "";
        QTest::newRow("band of unknown type")
            << "band"
            << R"({"Type": "WOBBLE", "Freq": 1000, "Q": 2, "Gain": 3})" << O::Clamped << "Type"
            << ""
            << "\"WOBBLE\""
            << "\"NONE\"";
        QTest::newRow("band without type")
            << "band"
            << R"({"Freq": 1000, "Q": 2, "Gain": 3})" << O::Skipped << "Type"
            << "missing instead of a text"
            << ""
            << "";
        QTest::newRow("band frequency too low")
            << "band"
            << R"({"Type": "PEAK", "Freq": 5, "Q": 2, "Gain": 3})" << O::Skipped << "Freq"
            << "5 is outside 10 to 25000"
            << ""
            << "";
        // The first number that fails is the one named.
        QTest::newRow("band gain as text after a bad q")
            << "band"
            << R"({"Type": "PEAK", "Freq": 1000, "Q": 99, "Gain": "3"})" << O::Skipped << "Q"
            << "99 is outside 0.5 to 50"
            << ""
            << "";
        QTest::newRow("band as number") << "band"
                                        << "3" << O::Skipped << ""
                                        << "a number instead of an object"
                                        << ""
                                        << "";
        QTest::newRow("crossover") << "high pass"
                                   << R"({"Type": "LR_24", "Freq": 80})" << O::Taken << ""
                                   << ""
                                   << ""
                                   << "";
        QTest::newRow("crossover frequency as text")
            << "high pass"
            << R"({"Type": "LR_24", "Freq": "80"})" << O::Skipped << "Freq"
            << "a text instead of a number"
            << ""
            << "";
    }

    void readFollowsTheCheck()
    {
        QFETCH(QString, node);
        QFETCH(QString, entry);
        QFETCH(JsonRead::Outcome, outcome);
        QFETCH(QString, key);
        QFETCH(QString, why);
        QFETCH(QString, given);
        QFETCH(QString, used);

        BuiltTree b(8);
        Node *target = nodeNamed(*b.tree, node);
        QVERIFY(target);
        const QJsonValue value = json(entry.toUtf8().constData());
        QVERIFY2(!value.isUndefined() || entry.isEmpty(), qPrintable(entry));

        const JsonRead read = check(*target, value);
        QCOMPARE(read.outcome, outcome);
        QCOMPARE(read.key, key);
        QCOMPARE(read.why, why);
        QCOMPARE(read.given, given);
        QCOMPARE(read.used, used);
        QCOMPARE(read.isUsed(), outcome != JsonRead::Outcome::Skipped);

        const QByteArray before = target->valueBytes();
        target->readJson(QJsonObject {{target->name, value}});
        QCOMPARE(target->valueBytes() != before, read.isUsed());
        // Loading from a file queues nothing for the device.
        QVERIFY(b.queue()->isEmpty());
    }

    // A clamped number is taken at the bound it was clamped to.
    void clampedNumberIsTakenAtTheBound()
    {
        BuiltTree b(8);
        NumberNode *volume = b.tree->output(0)->volume;
        const JsonRead read = volume->checkJson(QJsonValue(40.0));
        QCOMPARE(read.outcome, JsonRead::Outcome::Clamped);
        volume->readJson(QJsonObject {{volume->name, 40.0}});
        QCOMPARE(volume->value(), read.used.toDouble());
    }
};

QTEST_MAIN(TestJsonRead)
#include "tst_jsonread.moc"

#include "params/channelnodes.h"
#include "params/labelnode.h"
#include "params/outputnode.h"
#include "params/paramtree.h"
#include "params/settingnodes.h"
#include "params/settingscomparison.h"
#include "protocol/wirevalue.h"
#include "support/builttree.h"

#include <QtTest>

using namespace SettingsComparison;

// The pure parts of A/B listening and undo: snapshots, their differences and
// the order that never makes the speakers louder on the way.
class TestSettingsComparison : public QObject
{
    Q_OBJECT

private slots:
    void safeRank_data();
    void safeRank();
    void safeOrder_data();
    void safeOrder();
    void differencesListOnlyChangedStoredParams();
    void loudness();
    void valueText_data();
    void valueText();
};

void TestSettingsComparison::safeRank_data()
{
    QTest::addColumn<int>("loudness");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("rank");

    QTest::newRow("mute on first") << int(Loudness::Mute) << 0.0 << 1.0 << 0;
    QTest::newRow("volume down") << int(Loudness::Volume) << -6.0 << -12.0 << 1;
    QTest::newRow("other") << int(Loudness::Other) << 1.0 << 2.0 << 2;
    QTest::newRow("volume same") << int(Loudness::Volume) << -6.0 << -6.0 << 2;
    QTest::newRow("mute same") << int(Loudness::Mute) << 1.0 << 1.0 << 2;
    QTest::newRow("volume up") << int(Loudness::Volume) << -12.0 << -6.0 << 3;
    QTest::newRow("unmute last") << int(Loudness::Mute) << 1.0 << 0.0 << 4;
}

void TestSettingsComparison::safeRank()
{
    QFETCH(int, loudness);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, rank);
    QCOMPARE(SettingsComparison::safeRank(Loudness(loudness), from, to), rank);
}

void TestSettingsComparison::safeOrder_data()
{
    // Per output 0..3: volume from, volume to, mute from, mute to, delay changes.
    QTest::addColumn<QList<double>>("volumes"); // pairs: from, to
    QTest::addColumn<QList<int>>("mutes"); // pairs: from, to
    QTest::addColumn<QStringList>("expected"); // "v<n>", "m<n>", "d<n>"

    QTest::newRow("down and mute first, up and unmute last")
        << QList<double> {-10, -20, -20, -10, -5, -5} << QList<int> {0, 1, 1, 0, 0, 0}
        << QStringList {"m0", "v0", "d0", "d1", "d2", "v1", "m1"};
    QTest::newRow("all up keeps parameter order")
        << QList<double> {-30, -10, -30, -20, -30, -25} << QList<int> {0, 0, 0, 0, 0, 0}
        << QStringList {"d0", "d1", "d2", "v0", "v1", "v2"};
    QTest::newRow("all muted at once")
        << QList<double> {0, 0, 0, 0, 0, 0} << QList<int> {0, 1, 0, 1, 0, 1}
        << QStringList {"m0", "m1", "m2", "d0", "d1", "d2"};
}

void TestSettingsComparison::safeOrder()
{
    QFETCH(QList<double>, volumes);
    QFETCH(QList<int>, mutes);
    QFETCH(QStringList, expected);
    BuiltTree built(8);
    ParamTree &tree = *built.tree;
    SettingsSnapshot from = take(tree);
    SettingsSnapshot to = from;
    QList<int> indices;
    QMap<int, QString> names;
    for (int i = 0; i < 3; ++i) {
        OutputNode *output = tree.output(i);
        from[output->volume->paramIndex] = floatToBytes(float(volumes.at(2 * i)));
        to[output->volume->paramIndex] = floatToBytes(float(volumes.at(2 * i + 1)));
        from[output->mute->paramIndex] = QByteArray(1, char(mutes.at(2 * i)));
        to[output->mute->paramIndex] = QByteArray(1, char(mutes.at(2 * i + 1)));
        to[output->delay->paramIndex] = floatToBytes(float(i + 1));
        names.insert(output->volume->paramIndex, QStringLiteral("v%1").arg(i));
        names.insert(output->mute->paramIndex, QStringLiteral("m%1").arg(i));
        names.insert(output->delay->paramIndex, QStringLiteral("d%1").arg(i));
    }
    for (const SettingDifference &d : differences(tree, from, to))
        indices.append(d.paramIndex);
    indices.append(99999); // outside the tree: left out
    QStringList order;
    for (int index : SettingsComparison::safeOrder(tree, indices, from, to))
        order << names.value(index, QStringLiteral("?"));
    QCOMPARE(order, expected);
}

void TestSettingsComparison::differencesListOnlyChangedStoredParams()
{
    BuiltTree built(16);
    ParamTree &tree = *built.tree;
    const SettingsSnapshot a = take(tree);
    QCOMPARE(a.size(), tree.storedParams.size());
    tree.output(15)->volume->setValueSilently(-7.5);
    tree.output(0)->mute->setCheckedSilently(true);
    // Labels are no part of a setting.
    tree.output(0)->label->setLabel(QStringLiteral("Sub"));
    const SettingsSnapshot b = take(tree);

    const QList<SettingDifference> list = differences(tree, a, b);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).paramIndex, tree.output(0)->mute->paramIndex);
    QCOMPARE(list.at(0).aText, QStringLiteral("Off"));
    QCOMPARE(list.at(0).bText, QStringLiteral("On"));
    QCOMPARE(list.at(1).path, QStringLiteral("Output 16/Volume"));
    QCOMPARE(list.at(1).bText, QStringLiteral("-7.5 dB"));
    QCOMPARE(list.at(1).a, a.value(tree.output(15)->volume->paramIndex));
    QVERIFY(differences(tree, a, a).isEmpty());
    // A parameter missing on one side is no difference.
    SettingsSnapshot partial = b;
    partial.remove(tree.output(15)->volume->paramIndex);
    QCOMPARE(differences(tree, a, partial).size(), 1);
}

void TestSettingsComparison::loudness()
{
    BuiltTree built(8);
    ParamTree &tree = *built.tree;
    QCOMPARE(loudnessOf(tree.output(0)->volume), Loudness::Volume);
    QCOMPARE(loudnessOf(tree.masterVolume), Loudness::Volume);
    QCOMPARE(loudnessOf(tree.output(0)->mute), Loudness::Mute);
    QCOMPARE(loudnessOf(tree.output(0)->invert), Loudness::Other);
    QCOMPARE(loudnessOf(tree.output(0)->delay), Loudness::Other);
}

void TestSettingsComparison::valueText_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("volume") << "volume" << floatToBytes(-6.0f) << "-6.0 dB";
    QTest::newRow("single precision") << "delay" << floatToBytes(0.1f) << "0.10 ms";
    QTest::newRow("mute on") << "mute" << QByteArray(1, '\1') << "On";
    QTest::newRow("mute off") << "mute" << QByteArray(1, '\0') << "Off";
    QTest::newRow("label") << "label" << labelToBytes(QStringLiteral("Mid")) << "\"Mid\"";
    QTest::newRow("wrong size") << "volume" << QByteArray(2, '\0') << "";
}

void TestSettingsComparison::valueText()
{
    QFETCH(QString, what);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    BuiltTree built(8);
    OutputNode *output = built.tree->output(0);
    const Node *node = what == "volume" ? static_cast<Node *>(output->volume)
        : what == "delay"               ? static_cast<Node *>(output->delay)
        : what == "mute"                ? static_cast<Node *>(output->mute)
                                        : static_cast<Node *>(output->label);
    const QByteArray before = node->valueBytes();
    QCOMPARE(SettingsComparison::valueText(node, bytes), text);
    QCOMPARE(node->valueBytes(), before); // the node is left alone
}

QTEST_GUILESS_MAIN(TestSettingsComparison)
#include "tst_settingscomparison.moc"

/*
 * Checks that ParamPath::resolve turns a slash-separated name path into a Node of a parameter
 * tree, and that ParamPath::of builds the same path back from that node. When resolve refuses a
 * path it returns null and writes a message to its error out-string. init builds a fresh BuiltTree
 * before each test run and cleanup drops it, so no row sees another's tree. The data rows pair
 * each path either with the node's parameter index and address bytes, or with a fragment the
 * refusal message must contain. A final sweep checks that every parameter's path leads back to
 * that parameter.
 */
#include "params/parampath.h"
#include "params/paramtree.h"
#include "support/builttree.h"
#include "support/testsettings.h"

#include <QtTest>

class TestAdadctlParamPath : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before each data row as well as each test function, so every row resolves
    // against an untouched tree.
    void init() { m_built = std::make_unique<BuiltTree>(8); }
    void cleanup() { m_built.reset(); }

    void resolves_data();
    void resolves();
    void refuses_data();
    void refuses();
    void everyParameterRoundTrips();

private:
    TestSettings m_settings;
    std::unique_ptr<BuiltTree> m_built;
};

void TestAdadctlParamPath::resolves_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("paramIndex"); // -1 for a container
    // The bytes addressPath() must return, compared byte for byte; each literal is given with its
    // length so it is taken at exactly that size.
    QTest::addColumn<QByteArray>("addressPath");

    QTest::newRow("top level") << "Master Volume" << 2 << QByteArray("\x06", 1);
    // Expected indices are written as sums; only the total is compared with node->paramIndex.
    QTest::newRow("output volume")
        << "Analog Output 3/Volume" << 133 + 2 * 28 + 2 << QByteArray("\x82\x03\x07", 3);
    QTest::newRow("equaliser band")
        << "Analog Output 1/PEQ/EQ2" << 133 + 6 + 2 + 1 << QByteArray("\x82\x01\x0b\x8c\x02", 5);
    QTest::newRow("routing switch") << "Analog Output 1/Sources/Analog Input 5" << 133 + 14 + 2 + 4
                                    << QByteArray("\x82\x01\x10\x81\x05", 5);
    QTest::newRow("DAC filter") << "DAC SABRE/Filter" << 17 << QByteArray("\x1c\x1d", 2);
    QTest::newRow("input") << "Analog Input 1/Volume" << 38 << QByteArray("\x81\x01\x07", 3);
    // A container has no parameter index but still has an address path, and its path round-trips
    // like a value's.
    QTest::newRow("container") << "Analog Output 8" << -1 << QByteArray("\x82\x08", 2);
}

void TestAdadctlParamPath::resolves()
{
    QFETCH(QString, path);
    QString error;
    const Node *node = ParamPath::resolve(*m_built->tree, path, &error);
    // On failure QVERIFY2 prints resolve's own message, which names the part of the path that did
    // not match.
    QVERIFY2(node, qPrintable(error));
    QTEST(node->paramIndex, "paramIndex");
    QTEST(node->addressPath(), "addressPath");
    // The round trip must reproduce the input exactly, so the rows use the names' exact case and
    // spacing.
    QCOMPARE(ParamPath::of(node), path);
}

void TestAdadctlParamPath::refuses_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("named"); // the part the message names

    // An empty path is named as "empty" rather than quoted; refuses skips the path check for it.
    QTest::newRow("empty") << ""
                           << "empty";
    QTest::newRow("output beyond the variant") << "Analog Output 9/Volume"
                                               << "\"Analog Output 9\"";
    // Names are matched case-sensitively, so lower-case text finds no output.
    QTest::newRow("other case") << "analog output 1/Volume"
                                << "\"analog output 1\"";
    // A trailing or doubled separator leaves an empty name, and the message names the node it was
    // looked for under.
    QTest::newRow("trailing separator") << "Analog Output 1/"
                                        << "under \"Analog Output 1\"";
    QTest::newRow("leading separator") << "/Preset"
                                       << "at the top";
    QTest::newRow("doubled separator") << "Analog Output 1//Volume"
                                       << "under \"Analog Output 1\"";
    // A value node has no children, so anything below it is refused by its own name.
    QTest::newRow("below a value") << "Analog Output 1/Volume/x"
                                   << "\"x\"";
    QTest::newRow("no such band") << "Analog Output 1/PEQ/EQ6"
                                  << "\"EQ6\"";
    QTest::newRow("digital output") << "Digital Output 1/Mute"
                                    << "\"Digital Output 1\"";
}

void TestAdadctlParamPath::refuses()
{
    QFETCH(QString, path);
    QFETCH(QString, named);
    QString error;
    QVERIFY(!ParamPath::resolve(*m_built->tree, path, &error));
    QVERIFY2(error.contains(named), qPrintable(error));
    // An empty path is contained in any message, so checking it would prove nothing.
    if (!path.isEmpty())
        QVERIFY2(error.contains(path), qPrintable(error));
}

// The path of every parameter leads back to it, so no name clashes with the
// separator and list's paths are all usable.
void TestAdadctlParamPath::everyParameterRoundTrips()
{
    const ParamTree &tree = *m_built->tree;
    // The sweep expects exactly this many parameters in the tree built by init; the count must
    // follow any change to the tree's layout.
    QCOMPARE(tree.params.size(), 357);
    for (const Node *node : tree.params) {
        QString error;
        const QString path = ParamPath::of(node);
        // The comparison is of pointers: the path must lead to the same node object, not to one
        // with the same name.
        QCOMPARE(ParamPath::resolve(tree, path, &error), node);
    }
    // The tree root itself has an empty path.
    QCOMPARE(ParamPath::of(&tree), QString());
}

QTEST_MAIN(TestAdadctlParamPath)
#include "tst_adadctlparampath.moc"

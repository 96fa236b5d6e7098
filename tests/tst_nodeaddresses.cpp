/*
 * Tests how NodeAddress packs an id and an optional index into wire bytes, how nodes join their
 * ancestors' addresses into a path, and how a node behaves when built without a hub. Every address
 * without an index with an id from 0 to 127 is one byte, and every address with an index from 0 to
 * 255 is two bytes; every other input in the table encodes as one zero byte, with both value bytes
 * zero. The last test builds the tool's ParamTree and the VirtualParameterMap for 8, 12 and 16
 * outputs. It checks that they match parameter by parameter and in the same order: name, path,
 * value length, kind, range, read-only and preset flags, and default values.
 */
#include "emulator/parametermap.h"
#include "params/choicenode.h"
#include "params/filters/peqnode.h"
#include "params/filters/xoverfilternode.h"
#include "params/labelnode.h"
#include "params/levelnode.h"
#include "params/numbernode.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "params/switchnode.h"
#include "params/versionnode.h"
#include "protocol/nodeaddress.h"
#include "support/testsettings.h"
#include "widgets/customdoublespinbox.h"

#include <QHash>
#include <QtTest>

#include <memory>

// Lets NodeAddress serve as a QTest data column and pass through QFETCH.
Q_DECLARE_METATYPE(NodeAddress)

namespace {
// Collects names from the node up to the top node, stopping before the node that has no parent, so
// the root's own name never appears. For example, it gives "Analog Output 1/Sources/Analog Input
// 5".
QString namePath(const Node *node)
{
    QStringList names;
    for (; node && node->parent; node = node->parent)
        names.prepend(node->name);
    return names.join('/');
}

// The kind the virtual processor should hold for a node of the tool.
bool kindMatches(const Node *node, VirtualParameter::Kind kind)
{
    using K = VirtualParameter::Kind;
    // True only when the node is of the class named for that kind or a subclass of it; the
    // dynamic_cast result is turned into a bool.
    switch (kind) {
    case K::Check:
        return dynamic_cast<const SwitchNode *>(node);
    case K::Choice:
        return dynamic_cast<const ChoiceNode *>(node);
    case K::Number:
        return dynamic_cast<const NumberNode *>(node);
    case K::Label:
        return dynamic_cast<const LabelNode *>(node);
    case K::Level:
        return dynamic_cast<const LevelNode *>(node);
    case K::Version:
        return dynamic_cast<const VersionNode *>(node);
    case K::Crossover:
        return dynamic_cast<const XoverFilterNode *>(node);
    case K::Equaliser:
        return dynamic_cast<const PEQNode *>(node);
    }
    // Reached only for a kind value outside the listed enumerators.
    return false;
}
} // namespace

class TestNodeAddresses : public QObject
{
    Q_OBJECT

private:
    TestSettings m_settings;

private slots:
    void encoding_data()
    {
        QTest::addColumn<NodeAddress>("address");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<bool>("twoByte");
        QTest::newRow("master volume")
            << NodeAddress(6) << 0x06 << 0 << QByteArray("\x06") << false;
        // 127 is the highest id that fits in one byte with bit 7 clear.
        QTest::newRow("largest id") << NodeAddress(127) << 0x7F << 0 << QByteArray("\x7f") << false;
        QTest::newRow("display row id 0")
            << NodeAddress(0) << 0 << 0 << QByteArray(1, '\0') << false;
        // Bit 7 would read as the two-byte form on the wire.
        QTest::newRow("id with bit 7")
            << NodeAddress(128) << 0 << 0 << QByteArray(1, '\0') << false;
        QTest::newRow("negative id") << NodeAddress(-1) << 0 << 0 << QByteArray(1, '\0') << false;
        // With an index the first byte is 0x80 | id, so id 2 becomes 0x82, followed by the index
        // byte 3.
        QTest::newRow("output 3") << NodeAddress(2, 3) << 0x82 << 3 << QByteArray("\x82\x03")
                                  << true;
        QTest::newRow("index 0") << NodeAddress(1, 0) << 0x81 << 0 << QByteArray("\x81\x00", 2)
                                 << true;
        QTest::newRow("index 255")
            << NodeAddress(12, 255) << 0x8C << 0xFF << QByteArray("\x8c\xff") << true;
        // An index of 256 does not fit in the second byte, so the address is null.
        QTest::newRow("index 256")
            << NodeAddress(12, 256) << 0 << 0 << QByteArray(1, '\0') << false;
        QTest::newRow("negative index")
            << NodeAddress(1, -1) << 0 << 0 << QByteArray(1, '\0') << false;
        // An id of 128 would mix into the 0x80 flag of the first byte, so an index does not rescue
        // it.
        QTest::newRow("two-byte id 128")
            << NodeAddress(128, 1) << 0 << 0 << QByteArray(1, '\0') << false;
        QTest::newRow("null") << NodeAddress() << 0 << 0 << QByteArray(1, '\0') << false;
    }
    void encoding()
    {
        QFETCH(NodeAddress, address);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QByteArray, encoded);
        QFETCH(bool, twoByte);
        QCOMPARE(int(address.firstByte()), first);
        QCOMPARE(int(address.secondByte()), second);
        QCOMPARE(address.encoded().toHex(), encoded.toHex());
        QCOMPARE(address.isTwoByte(), twoByte);
        // value() holds the first byte high and the second low; for example, (2, 3) gives 0x8203.
        QCOMPARE(address.value(), quint16((first << 8) | second));
    }

    void equality()
    {
        QVERIFY(NodeAddress(18) == NodeAddress(18));
        QVERIFY(NodeAddress(3, 1) != NodeAddress(1, 3));
        QVERIFY(NodeAddress(2, 1) != NodeAddress(2, 2));
        // One-byte 2 has the value 0x0200 and two-byte (2, 0) has 0x8200, so they differ.
        QVERIFY(NodeAddress(2) != NodeAddress(2, 0));
        // An out-of-range address equals the null one.
        QVERIFY(NodeAddress(12, 256) == NodeAddress());
    }

    void pathOfStandaloneNodes()
    {
        ParamHub hub;
        QList<Node *> params;
        BuildContext top {nullptr, &params, &hub, {}};
        // A root with a null address adds nothing to its children's paths, so its own path is
        // empty.
        Node root(top, QString(), NodeAddress());
        QVERIFY(root.addressPath().isEmpty());
        QVERIFY(root.parentName().isEmpty());
        QCOMPARE(root.parentAddress(), NodeAddress());
        auto output = root.makeChild<Node>(QStringLiteral("Analog Output 1"), NodeAddress(2, 1));
        auto sources = output->makeChild<Node>(QStringLiteral("Sources"), NodeAddress(16));
        auto source =
            sources->makeChild<SwitchNode>(QStringLiteral("Analog Input 5"), NodeAddress(1, 5));
        // The path joins the encoding of each node below the root: 82 01, then 10, then 81 05.
        QCOMPARE(source->addressPath().toHex(' '), QByteArray("82 01 10 81 05"));
        QCOMPARE(source->parentName(), QStringLiteral("Sources"));
        QCOMPARE(source->parentAddress(), NodeAddress(16));
        QCOMPARE(root.children, QList<Node *> {output.get()});
        QCOMPARE(source->parent, sources.get());
        // Only the SwitchNode went into the params list; the plain Nodes used for grouping are not
        // parameters.
        QCOMPARE(params, QList<Node *> {source.get()});
    }

    void nodesWithoutHub()
    {
        // Built without a hub a node still holds and takes values; an edit
        // has no queue to go to.
        QList<Node *> params;
        BuildContext context {nullptr, &params, nullptr, {}};
        auto node = std::make_unique<NumberNode>(
            context, QStringLiteral("Volume"), NodeAddress(7),
            SpinBoxParameters {-120.0, 3.0, 0.1, 0.0, QStringLiteral(" dB"), 1});
        // The first parameter added to an empty list gets index 0.
        QCOMPARE(node->paramIndex, 0);
        QVERIFY(node->setFromBytes(QByteArray::fromHex("0000c0c0"))); // -6.0f
        QCOMPARE(node->value(), -6.0);
        node->setValue(-2.5);
        QCOMPARE(node->value(), -2.5);
        // The confirmed bytes still hold -6.0 after setValue(-2.5), because without a hub the edit
        // is never confirmed.
        QCOMPARE(node->confirmedBytes(), QByteArray::fromHex("0000c0c0"));
    }

    // The tool's tree and the virtual processor's map are written apart; they
    // must name every parameter alike and agree on its value length.
    void agreesWithVirtualProcessor_data()
    {
        QTest::addColumn<int>("outputs");
        QTest::newRow("8") << 8;
        QTest::newRow("12") << 12;
        QTest::newRow("16") << 16;
    }
    void agreesWithVirtualProcessor()
    {
        QFETCH(int, outputs);
        ParamHub hub;
        // The tree is built with a hub but no second argument, and with the output count from the
        // data row.
        ParamTree tree(&hub, nullptr, outputs);
        const QVector<VirtualParameter> map = VirtualParameterMap::build(outputs);

        QHash<QByteArray, const VirtualParameter *> byPath;
        // A path found twice in the map would let two parameters share one address, so duplicates
        // fail the test before the lookups below.
        for (const VirtualParameter &parameter : map) {
            QVERIFY2(!byPath.contains(parameter.path), parameter.path.toHex(' ').constData());
            byPath.insert(parameter.path, &parameter);
        }
        QHash<QByteArray, const Node *> nodesByPath;
        for (const Node *node : qAsConst(tree.params)) {
            const QByteArray path = node->addressPath();
            QVERIFY2(!nodesByPath.contains(path), qPrintable(namePath(node)));
            nodesByPath.insert(path, node);
        }

        // Tool -> processor.
        for (const Node *node : qAsConst(tree.params)) {
            const QByteArray path = node->addressPath();
            const VirtualParameter *parameter = byPath.value(path);
            QVERIFY2(parameter, qPrintable(namePath(node) + " " + path.toHex(' ')));
            QCOMPARE(parameter->name, namePath(node));
            QCOMPARE(node->valueBytes().size(), parameter->length);
            QVERIFY2(kindMatches(node, parameter->kind), qPrintable(namePath(node)));
            QCOMPARE(node->readOnly, parameter->readOnly);
            // A parameter belongs in a preset exactly when it can be saved and written.
            QCOMPARE(node->savable && !node->readOnly, parameter->inPreset());
            if (auto *combo = dynamic_cast<const ChoiceNode *>(node))
                QCOMPARE(combo->items().size(), parameter->itemCount);
            if (auto *spin = dynamic_cast<const NumberNode *>(node)) {
                QCOMPARE(float(spin->parameters().minimum), parameter->minimum);
                QCOMPARE(float(spin->parameters().maximum), parameter->maximum);
            }
            // What the tool sends for a fresh node, the processor accepts.
            if (!node->readOnly)
                QCOMPARE(int(VirtualParameterMap::validate(*parameter, node->valueBytes())), 0);
        }
        // Processor -> tool, and the same order.
        QCOMPARE(map.size(), tree.params.size());
        for (int i = 0; i < map.size(); ++i) {
            QVERIFY2(nodesByPath.contains(map.at(i).path), qPrintable(map.at(i).name));
            QCOMPARE(tree.params.at(i)->addressPath(), map.at(i).path);
        }
        // A default value of the processor is taken by the node it belongs to.
        for (const VirtualParameter &parameter : map)
            QVERIFY2(const_cast<Node *>(nodesByPath.value(parameter.path))
                         ->setFromBytes(parameter.defaultValue),
                     qPrintable(parameter.name));
    }
};

QTEST_MAIN(TestNodeAddresses)
#include "tst_nodeaddresses.moc"

/*
 * Tests the parameter tree that a `BuiltTree` fixture builds for 8, 12 or 16 analog outputs. The
 * checks cover parameter counts, flat index layout, device address paths, channel subtrees and the
 * derived level and stored lists. They also cover JSON preset writing and reading, and the widget
 * bindings that turn edits into queued writes. Read-only checks share one lazily built tree per
 * output count through `shared()`; tests that change values or bind widgets build their own, so
 * edits never leak between test functions. The last test resets tree, hub and held node handles in
 * different orders.
 */
#include "dsp/response.h"
#include "editors/dacbinding.h"
#include "params/channelnodes.h"
#include "params/dacnodes.h"
#include "params/filters/peqsnode.h"
#include "params/filters/xovernode.h"
#include "params/inputnode.h"
#include "params/labelnode.h"
#include "params/levelnode.h"
#include "params/outputnode.h"
#include "params/paramhub.h"
#include "params/paramitemmodel.h"
#include "params/paramtree.h"
#include "params/settingnodes.h"
#include "params/sourcesnode.h"
#include "protocol/addressids.h"
#include "support/builttree.h"
#include "support/testsettings.h"
#include "widgets/customcheckbox.h"
#include "widgets/customcombobox.h"
#include "widgets/customdoublespinbox.h"
#include "widgets/custompushbutton.h"
#include "widgets/customslider.h"
#include "widgets/parameterbinding.h"
#include "widgets/volumeslider.h"

#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <map>
#include <memory>

namespace {
// Builds a slash-joined path from the node up to, but not including, the root (the node without a
// parent), so a top-level child yields just its own name and a null node yields an empty string.
QString pathOf(const Node *node)
{
    QStringList names;
    for (; node && node->parent; node = node->parent)
        names.prepend(node->name);
    return names.join('/');
}

// Names of the direct children in tree order, used to check that subtrees are laid out in a fixed
// sequence.
QStringList childNames(const Node *node)
{
    QStringList names;
    for (const Node *child : node->children)
        names << child->name;
    return names;
}
} // namespace

class TestParamTree : public QObject
{
    Q_OBJECT

private:
    // Kept alive for the whole test object, so every tree built here sees the same test settings.
    TestSettings m_settings;
    // Read-only checks share one tree per variant.
    std::map<int, std::unique_ptr<BuiltTree>> m_shared;

    // Looks up the tree for this output count and builds it on first use; the map keeps ownership
    // until `cleanupTestCase()`. Only tests that never change values may use it.
    BuiltTree &shared(int outputs)
    {
        std::unique_ptr<BuiltTree> &built = m_shared[outputs];
        if (!built)
            built = std::make_unique<BuiltTree>(outputs);
        return *built;
    }

private slots:
    void cleanupTestCase() { m_shared.clear(); }

    // Expected sizes grow by 28 parameters and 1 level per output. For example, 8 outputs give 133
    // + 28 × 8 = 357 parameters, and 14 input levels + 8 output levels = 22 levels.
    void counts_data()
    {
        QTest::addColumn<int>("outputs");
        QTest::addColumn<int>("params");
        QTest::addColumn<int>("levels");
        QTest::addColumn<int>("stored");
        QTest::newRow("8") << 8 << 357 << 22 << 306;
        QTest::newRow("12") << 12 << 469 << 26 << 406;
        QTest::newRow("16") << 16 << 581 << 30 << 506;
    }
    void counts()
    {
        QFETCH(int, outputs);
        QFETCH(int, params);
        QFETCH(int, levels);
        QFETCH(int, stored);
        BuiltTree b(outputs);
        ParamTree &tree = *b.tree;
        QCOMPARE(tree.params.size(), params);
        QCOMPARE(tree.levelParams.size(), levels);
        QCOMPARE(tree.storedParams.size(), stored);
        // Input count stays at 14 in every variant: 2 digital and 12 analog.
        QCOMPARE(tree.inputs().size(), 14);
        QCOMPARE(tree.outputs().size(), outputs);
        QCOMPARE(tree.outputXovers().size(), outputs);
        QCOMPARE(tree.outputPeqs().size(), outputs);
        QCOMPARE(tree.analogOutputCount(), outputs);
        // No digital outputs exist in these variants, which is why the channel count checks above
        // match the analog count.
        QCOMPARE(tree.digitalOutputCount(), 0);
        // 10 settings, 3 versions, 2 DACs, 14 inputs, the outputs; the root has no row.
        QCOMPARE(tree.children.size(), 29 + outputs);
        // The item model must expose exactly the root's children as top-level rows, in the same
        // order, so a row number maps straight to `tree.children`.
        const ParamItemModel model(&tree);
        QCOMPARE(model.rowCount(), 29 + outputs);
        for (int i = 0; i < tree.children.size(); ++i)
            QCOMPARE(model.nodeAt(model.index(i, 0)), tree.children.at(i));
    }

    void listsFollowParams_data()
    {
        QTest::addColumn<int>("outputs");
        QTest::newRow("8") << 8;
        QTest::newRow("16") << 16;
    }
    // Rebuilds the level and stored lists independently from the flat parameter list and checks
    // that the tree's own lists match, element by element and in order.
    void listsFollowParams()
    {
        QFETCH(int, outputs);
        BuiltTree b(outputs);
        ParamTree &tree = *b.tree;
        QList<Node *> levels;
        QList<Node *> stored;
        for (int i = 0; i < tree.params.size(); ++i) {
            Node *node = tree.params.at(i);
            // Each node must know its own position in `params`, and `nodeAt(AllParams, i)` must
            // return that node.
            QCOMPARE(node->paramIndex, i);
            QCOMPARE(tree.nodeAt(ParamTree::AllParams, i), node);
            // Levels are recognised by their address alone. The else-if keeps them out of the
            // stored list, and the loop at the end confirms they are read-only anyway.
            if (node->address == NodeAddress(AddressId::Level))
                levels << node;
            else if (node->savable && !node->readOnly)
                stored << node;
        }
        QCOMPARE(tree.levelParams, levels);
        QCOMPARE(tree.storedParams, stored);
        // Inputs' levels first, then the outputs'.
        QCOMPARE(tree.levelParams.first()->parentName(), QStringLiteral("Digital Input 1"));
        // Entry 14 is the first output's level because all 14 input levels come first.
        QCOMPARE(tree.levelParams.at(14)->parentName(), QStringLiteral("Analog Output 1"));
        QCOMPARE(tree.levelParams.last()->parentName(), channelName(false, true, outputs));
        for (Node *level : qAsConst(tree.levelParams))
            QVERIFY(level->readOnly);
    }

    void nodeLookup()
    {
        BuiltTree b(8);
        ParamTree &tree = *b.tree;
        // Indices just outside each list return null rather than asserting. With 8 outputs,
        // `params` runs from 0 to 356, levels from 0 to 21, and stored from 0 to 305.
        QCOMPARE(tree.nodeAt(ParamTree::AllParams, -1), nullptr);
        QCOMPARE(tree.nodeAt(ParamTree::AllParams, 357), nullptr);
        QCOMPARE(tree.nodeAt(ParamTree::LevelParams, 22), nullptr);
        QCOMPARE(tree.nodeAt(ParamTree::StoredParams, 305), tree.storedParams.last());
        // A list selector value cast from 3 also yields null.
        QCOMPARE(tree.nodeAt(ParamTree::ParamList(3), 0), nullptr);
        QCOMPARE(tree.presetParam(), tree.params.first());
        QCOMPARE(tree.presetParam()->name, QStringLiteral("Preset"));
        QCOMPARE(tree.input(-1), nullptr);
        QCOMPARE(tree.input(14), nullptr);
        // Index 2 is the first analog input because the two digital inputs take indices 0 and 1.
        QCOMPARE(tree.input(2)->name, QStringLiteral("Analog Input 1"));
        QCOMPARE(tree.output(8), nullptr);
        QCOMPARE(tree.output(7)->name, QStringLiteral("Analog Output 8"));
        // The per-output xover and PEQ lists hold the same node objects that the outputs point to,
        // not copies.
        QCOMPARE(tree.outputXovers().at(3), tree.output(3)->xover);
        QCOMPARE(tree.outputPeqs().at(3), tree.output(3)->peq);
    }

    // Spot rows pin the flat index, the node path and the device address bytes. They are repeated
    // for every variant to show that indices before the outputs do not depend on the output count.
    void indexLayout_data()
    {
        QTest::addColumn<int>("outputs");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("address");

        const QList<int> variants {8, 12, 16};
        for (int n : variants) {
            // The row name carries the variant, index and path, so rows stay unique across the
            // three variants.
            auto row = [n](int index, const char *path, const char *address) {
                QTest::addRow("%d: %d %s", n, index, path)
                    << n << index << QString(path) << QByteArray::fromHex(address);
            };
            row(0, "Preset", "11");
            row(1, "Preset Source", "14");
            row(2, "Master Volume", "06");
            row(3, "Volume Source", "13");
            row(4, "Subwoofer Volume", "25");
            row(5, "Subwoofer Mode", "26");
            row(6, "SPDIF Cable", "15");
            row(7, "Input Source", "28");
            row(8, "Auto Input", "16");
            row(9, "RC Screen", "27");
            row(10, "Firmware Version", "21");
            row(11, "Plugin Version", "22");
            row(12, "DAC Model", "23");
            row(13, "DAC AK449X/Ch 1-2 Filter", "1718");
            row(16, "DAC AK449X/Ch 7-8 Filter", "171b");
            row(17, "DAC SABRE/Filter", "1c1d");
            row(18, "DAC SABRE/2nd Harmonic", "1c1e");
            row(19, "DAC SABRE/3rd Harmonic", "1c1f");
            row(20, "DAC SABRE/ADD Filter", "1c20");
            // Each input block spans 8 indices, which is why Digital Input 2 starts at 29 = 21 +
            // 8.
            row(21, "Digital Input 1/Level", "830112");
            row(24, "Digital Input 1/PEQ/EQ1", "83010b8c01");
            row(28, "Digital Input 1/PEQ/EQ5", "83010b8c05");
            row(29, "Digital Input 2/Level", "830212");
            row(38, "Analog Input 1/Volume", "810107");
            row(39, "Analog Input 1/Mute", "810109");
            row(125, "Analog Input 12/Level", "810c12");
            row(132, "Analog Input 12/PEQ/EQ5", "810c0b8c05");
            // Output blocks start at 133 and span 28 indices, for example Output 2's label at 161
            // = 133 + 28.
            row(133, "Analog Output 1/Label", "820129");
            row(134, "Analog Output 1/Level", "820112");
            row(135, "Analog Output 1/Volume", "820107");
            row(136, "Analog Output 1/Mute", "820109");
            row(137, "Analog Output 1/Invert", "82010a");
            row(138, "Analog Output 1/Subwoofer Channel", "820124");
            row(139, "Analog Output 1/Xover/HP", "82010d0f");
            row(140, "Analog Output 1/Xover/LP", "82010d0e");
            row(141, "Analog Output 1/PEQ/EQ1", "82010b8c01");
            row(145, "Analog Output 1/PEQ/EQ5", "82010b8c05");
            row(146, "Analog Output 1/Delay", "820108");
            row(147, "Analog Output 1/Sources/Digital Input 1", "8201108301");
            row(148, "Analog Output 1/Sources/Digital Input 2", "8201108302");
            row(153, "Analog Output 1/Sources/Analog Input 5", "8201108105");
            row(160, "Analog Output 1/Sources/Analog Input 12", "820110810c");
            row(161, "Analog Output 2/Label", "820229");
            row(191, "Analog Output 3/Volume", "820307");
            // The last parameter is the final source switch of the last output. For n = 8 that is
            // 133 + 224 − 1 = 356, which matches the 357 count checked in `counts()`.
            const int last = 133 + 28 * n - 1;
            // The output count n is spliced in as the second address byte, so the expected address
            // follows the variant.
            const QByteArray lastPath =
                QByteArray::fromHex("82") + char(n) + QByteArray::fromHex("10810c");
            QTest::addRow("%d: last", n)
                << n << last << QStringLiteral("Analog Output %1/Sources/Analog Input 12").arg(n)
                << lastPath;
            // 444 = 133 + 28 × 11 + 3 is the mute of Output 12, which exists only in the 12- and
            // 16-output trees.
            if (n >= 12)
                row(444, "Analog Output 12/Mute", "820c09");
        }
    }
    void indexLayout()
    {
        QFETCH(int, outputs);
        QFETCH(int, index);
        QFETCH(QString, path);
        QFETCH(QByteArray, address);
        // Uses the shared tree because this test only reads.
        BuiltTree &b = shared(outputs);
        Node *node = b.tree->nodeAt(ParamTree::AllParams, index);
        QVERIFY(node);
        QCOMPARE(pathOf(node), path);
        // Compares spaced hex text so that a mismatch prints readable bytes on both sides.
        QCOMPARE(node->addressPath().toHex(' '), address.toHex(' '));
    }

    void channelSubtrees()
    {
        BuiltTree b(8);
        ParamTree &tree = *b.tree;
        QCOMPARE(childNames(tree.input(0)), (QStringList {"Level", "Volume", "Mute", "PEQ"}));
        QCOMPARE(childNames(tree.output(0)),
                 (QStringList {"Label", "Level", "Volume", "Mute", "Invert", "Subwoofer Channel",
                               "Xover", "PEQ", "Delay", "Sources"}));
        QStringList sources {"Digital Input 1", "Digital Input 2"};
        for (int n = 1; n <= 12; ++n)
            sources << QStringLiteral("Analog Input %1").arg(n);
        // Every output has the same 14 source switches in input order, a delay node, and the
        // analog kind.
        for (OutputNode *output : tree.outputs()) {
            QCOMPARE(childNames(output->sources), sources);
            QCOMPARE(output->sources->sources.size(), 14);
            QVERIFY(output->delay);
            QCOMPARE(output->kind, OutputNode::Analog);
        }
        QCOMPARE(tree.input(0)->kind, InputNode::Digital);
        QCOMPARE(tree.input(2)->kind, InputNode::Analog);
        // Consistent with `digitalOutputCount() == 0`: no top-level child is a digital output.
        for (const Node *child : tree.children)
            QVERIFY(!child->name.startsWith(QLatin1String("Digital Output")));
        QCOMPARE(
            childNames(tree.dacAk449x.get()),
            (QStringList {"Ch 1-2 Filter", "Ch 3-4 Filter", "Ch 5-6 Filter", "Ch 7-8 Filter"}));
        QCOMPARE(childNames(tree.dacSabre.get()),
                 (QStringList {"Filter", "2nd Harmonic", "3rd Harmonic", "ADD Filter"}));
        // The labels know their zero-based output number.
        QCOMPARE(tree.output(5)->label->paramIndex, 133 + 28 * 5);
    }

    // The absent rows cover settings, versions, read-only levels, labels and subwoofer channels.
    // The present rows cover DAC filters, channel controls, xover, PEQ and source switches.
    void storedMembership_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("stored");
        const char *absent[] = {"Preset",
                                "Preset Source",
                                "Master Volume",
                                "Volume Source",
                                "Subwoofer Volume",
                                "Subwoofer Mode",
                                "SPDIF Cable",
                                "Input Source",
                                "Auto Input",
                                "RC Screen",
                                "Firmware Version",
                                "Plugin Version",
                                "DAC Model",
                                "Analog Output 4/Subwoofer Channel",
                                "Analog Output 4/Label",
                                "Analog Output 4/Level",
                                "Analog Input 3/Level"};
        for (const char *path : absent)
            QTest::addRow("%s", path) << QString(path) << false;
        const char *present[] = {"DAC AK449X/Ch 3-4 Filter",
                                 "DAC SABRE/ADD Filter",
                                 "Analog Input 3/Volume",
                                 "Analog Input 3/Mute",
                                 "Analog Input 3/PEQ/EQ2",
                                 "Analog Output 4/Volume",
                                 "Analog Output 4/Mute",
                                 "Analog Output 4/Invert",
                                 "Analog Output 4/Delay",
                                 "Analog Output 4/Xover/HP",
                                 "Analog Output 4/Xover/LP",
                                 "Analog Output 4/PEQ/EQ5",
                                 "Analog Output 4/Sources/Digital Input 2",
                                 "Analog Output 4/Sources/Analog Input 9"};
        for (const char *path : present)
            QTest::addRow("%s", path) << QString(path) << true;
    }
    void storedMembership()
    {
        QFETCH(QString, path);
        QFETCH(bool, stored);
        BuiltTree &b = shared(8);
        Node *found = nullptr;
        // Finds the node by full path over all parameters. `QVERIFY2` names the missing path if
        // the layout changed.
        for (Node *node : qAsConst(b.tree->params)) {
            if (pathOf(node) == path)
                found = node;
        }
        QVERIFY2(found, qPrintable(path));
        QCOMPARE(b.tree->storedParams.contains(found), stored);
    }

    // Only channels and DACs appear as document keys, and within them only the stored parameters,
    // so Level, Label and Subwoofer Channel are left out.
    void documentShape()
    {
        BuiltTree b(8);
        const QJsonObject doc = b.tree->writeDocument().object();
        QStringList keys {"DAC AK449X", "DAC SABRE", "Digital Input 1", "Digital Input 2"};
        for (int n = 1; n <= 12; ++n)
            keys << QStringLiteral("Analog Input %1").arg(n);
        for (int n = 1; n <= 8; ++n)
            keys << QStringLiteral("Analog Output %1").arg(n);
        QStringList actual = doc.keys();
        actual.sort();
        keys.sort();
        QCOMPARE(actual, keys);

        const QJsonObject input = doc.value("Analog Input 4").toObject();
        QStringList inputKeys = input.keys();
        inputKeys.sort();
        QCOMPARE(inputKeys, (QStringList {"Mute", "PEQ", "Volume"}));
        const QJsonObject output = doc.value("Analog Output 2").toObject();
        QStringList outputKeys = output.keys();
        outputKeys.sort();
        QCOMPARE(outputKeys,
                 (QStringList {"Delay", "Invert", "Mute", "PEQ", "Sources", "Volume", "Xover"}));
        // The Sources object holds all 14 switches as JSON booleans, keyed by input name.
        QCOMPARE(output.value("Sources").toObject().size(), 14);
        QVERIFY(output.value("Sources").toObject().value("Analog Input 12").isBool());
        QVERIFY(output.value("Volume").isDouble());
        const QJsonObject ak = doc.value("DAC AK449X").toObject();
        // A fresh tree writes choice parameters as their item text, not as an index.
        QCOMPARE(ak.value("Ch 5-6 Filter").toString(),
                 QStringLiteral("Short delay sharp roll-off"));
        const QJsonObject sabre = doc.value("DAC SABRE").toObject();
        QCOMPARE(sabre.value("Filter").toString(), QStringLiteral("Fast roll-off minimum phase"));
        QVERIFY(sabre.value("2nd Harmonic").isDouble());
    }

    // Writes a document from a 16-output tree and loads it into an 8-output one, so entries for
    // channels the small tree lacks must be ignored.
    void documentRoundTripAcrossVariants()
    {
        BuiltTree big(16);
        big.tree->output(1)->volume->setValueSilently(-6.0);
        // Source 6 is Analog Input 5, following the two digital inputs.
        big.tree->output(1)->sources->sources.at(6)->setCheckedSilently(true);
        // Output 12 (zero-based) exists only in the big tree; the loop below confirms that no
        // output of the small tree picked up its mute.
        big.tree->output(12)->mute->setCheckedSilently(true);
        big.tree->input(3)->mute->setCheckedSilently(true);
        big.tree->dacSabre->filter()->setCurrentIndexSilently(4);
        big.tree->masterVolume->setValueSilently(-20.0); // not savable
        const QJsonDocument doc = big.tree->writeDocument();

        BuiltTree small(8);
        QSignalSpy queued(small.queue(), &WriteQueue::enqueued);
        small.tree->readDocument(doc);
        QCOMPARE(small.tree->output(1)->volume->value(), -6.0);
        QVERIFY(small.tree->output(1)->sources->sources.at(6)->isChecked());
        QVERIFY(small.tree->input(3)->mute->isChecked());
        // The Sabre filter is restored from its item text, so index 4 on the big tree comes back
        // as the same text on the small one.
        QCOMPARE(small.tree->dacSabre->filter()->currentText(), QStringLiteral("Brick  wall "));
        // Master volume was never written because it is not savable, so the small tree keeps its
        // default of 0.
        QCOMPARE(small.tree->masterVolume->value(), 0.0);
        for (OutputNode *output : small.tree->outputs())
            QVERIFY(!output->mute->isChecked());
        // Loading is silent: only the write run that follows sends anything.
        QCOMPARE(queued.count(), 0);
    }

    // Entries of the wrong JSON type are skipped one by one, while the well-typed entries next to
    // them still apply.
    void documentWithWrongTypes()
    {
        BuiltTree b(8);
        b.tree->output(1)->mute->setCheckedSilently(false);
        // "Mute" holds a string rather than a bool, so it is ignored. The integer −6 is accepted
        // as the double −6.0.
        QJsonObject output2 {{"Mute", "true"}, {"Volume", -6}};
        b.tree->readDocument(QJsonDocument(QJsonObject {{"Analog Output 2", output2}}));
        QVERIFY(!b.tree->output(1)->mute->isChecked());
        QCOMPARE(b.tree->output(1)->volume->value(), -6.0);

        // A document that is not an object changes nothing.
        b.tree->readDocument(
            QJsonDocument(QJsonArray {QJsonObject {{"Analog Output 2", output2}}}));
        b.tree->readDocument(QJsonDocument());
        QCOMPARE(b.tree->output(1)->volume->value(), -6.0);

        // A channel entry that is not an object is skipped.
        b.tree->readDocument(QJsonDocument(QJsonObject {{"Analog Output 2", true}}));
        QCOMPARE(b.tree->output(1)->volume->value(), -6.0);
    }

    // Calls each binding helper once and then checks which parameter indices a single edit in each
    // widget queues.
    void bindingEntryPoints()
    {
        BuiltTree b(8);
        ParamTree &tree = *b.tree;
        CustomDoubleSpinBox masterSpin;
        VolumeSlider masterSlider;
        CustomComboBox volumeSource;
        CustomComboBox spdif;
        ParameterBinding::bindMasterVolume(tree, &masterSpin, &masterSlider, &volumeSource, &spdif);
        CustomComboBox preset;
        CustomComboBox inputSource;
        ParameterBinding::bindPresetAndInputSource(tree, &preset, &inputSource);
        CustomComboBox volumeSource2, presetSource, screen, mode;
        CustomDoubleSpinBox subVolume;
        ParameterBinding::bindSettings(tree, &volumeSource2, &presetSource, &screen, &mode,
                                       &subVolume);
        CustomCheckBox subChannel;
        ParameterBinding::bindSubwooferChannel(tree, 2, &subChannel);
        CustomCheckBox outOfRange;
        // Output 8 does not exist in an 8-output tree, and −1 is negative. Both binds must do
        // nothing.
        ParameterBinding::bindSubwooferChannel(tree, 8, &outOfRange);
        ParameterBinding::bindSubwooferChannel(tree, -1, &outOfRange);
        CustomComboBox ak[4];
        DacBinding::bindAk449xFilters(tree, &ak[0], &ak[1], &ak[2], &ak[3]);
        CustomComboBox sabre;
        CustomDoubleSpinBox h2, h3;
        CustomSlider s2, s3;
        // The slider ranges are set before binding, so negative harmonic values are not clamped by
        // `QSlider`'s default 0–99 range.
        s2.setRange(-100, 100);
        s3.setRange(-100, 100);
        DacBinding::bindSabre(tree, &sabre, &h2, &s2, &h3, &s3);
        QLabel firmware, plugin, dac;
        ParameterBinding::bindVersionLabels(tree, &firmware, &plugin, &dac);
        CustomCheckBox route;
        ParameterBinding::bindRoutingSwitch(tree.output(0)->sources, 5, &route);
        // Source index 14 is one past the last of the 14 switches.
        ParameterBinding::bindRoutingSwitch(tree.output(0)->sources, 14, &outOfRange);

        QSignalSpy queued(b.queue(), &WriteQueue::enqueued);
        masterSpin.setValueAndNotify(-10.0);
        // Editing the second volume-source combo also moves the first one, and the write is queued
        // once.
        volumeSource2.setCurrentIndex(2);
        QCOMPARE(volumeSource.currentIndex(), 2);
        subChannel.click();
        ak[3].setCurrentIndex(0);
        h3.setValueAndNotify(7.0);
        route.click();
        // Expected, in order: Master Volume 2, Volume Source 3, Output 3's subwoofer channel 133 +
        // 56 + 5 = 194, Ch 7-8 filter 16, 3rd Harmonic 19, and Output 1's source switch 5 at 133 +
        // 14 + 5 = 152.
        QCOMPARE(b.queue()->queuedIndices(),
                 (QList<int> {2, 3, 133 + 28 * 2 + 5, 16, 19, 133 + 14 + 5}));
        // The slider bound with the 3rd-harmonic spin box follows its value.
        QCOMPARE(s3.value(), 7);
        QCOMPARE(queued.count(), 6);
        // Out-of-range binds were ignored.
        outOfRange.click();
        QCOMPARE(queued.count(), 6);

        // Preset and input source combos got their items; the preset relays.
        QCOMPARE(preset.count(), 4);
        QCOMPARE(inputSource.itemText(3), QStringLiteral("Extender"));
        QCOMPARE(sabre.itemText(4), QStringLiteral("Brick  wall "));
        QSignalSpy presetSpy(b.hub.get(), &ParamHub::presetChanged);
        // Changing the preset combo relays through the hub as a single `presetChanged` signal.
        preset.setCurrentIndex(2);
        QCOMPARE(presetSpy.count(), 1);

        // The model name is padded with NULs to 6 + 26 = 32 bytes; the label shows only the text
        // before the padding.
        QVERIFY(tree.dacModel->setFromBytes(QByteArray("AK4493") + QByteArray(26, '\0')));
        QCOMPARE(dac.text(), QStringLiteral("AK4493"));
    }

    // Bound widgets follow every change of the model that is no edit of
    // theirs (a preset file, the device) without queueing a write; an edit in
    // one of them reaches the others and is queued once.
    void mirrorsFollowSilentChanges()
    {
        BuiltTree b(8);
        CustomPushButton mute;
        mute.setCheckable(true);
        CustomDoubleSpinBox volume;
        VolumeSlider fader;
        CustomComboBox volumeSource;
        // Null widgets are accepted, so a strip can bind only the controls it has.
        ParameterBinding::bindOutputStrip(b.tree->output(0), &mute, nullptr, &volume, &fader,
                                          nullptr);
        ParameterBinding::bindMasterVolume(*b.tree, nullptr, nullptr, &volumeSource, nullptr);
        QSignalSpy queued(b.queue(), &WriteQueue::enqueued);
        VolumeSlider reference;

        const QJsonObject output {{"Volume", -12.5}, {"Mute", true}};
        b.tree->readDocument(QJsonDocument(QJsonObject {{"Analog Output 1", output}}));
        QCOMPARE(volume.value(), -12.5);
        QVERIFY(mute.isChecked());
        // A second slider set to the same value gives the expected position without depending on
        // the fader's scale.
        reference.setValueSilently(-12.5);
        QCOMPARE(fader.value(), reference.value());

        // Device values go through `setFromBytes`, which updates bound widgets without queueing a
        // write, as the zero count below confirms.
        QVERIFY(b.tree->volumeSource->setFromBytes(QByteArray(1, '\x02')));
        QCOMPARE(volumeSource.currentIndex(), 2);
        QVERIFY(b.tree->output(0)->volume->setFromBytes(QByteArray::fromHex("0000c0c0")));
        QCOMPARE(volume.value(), -6.0);
        QCOMPARE(queued.count(), 0);

        // A user edit in the spin box moves the fader and queues exactly this volume's index.
        volume.setValueAndNotify(-20.0);
        reference.setValueSilently(-20.0);
        QCOMPARE(fader.value(), reference.value());
        QCOMPARE(queued.count(), 1);
        QCOMPARE(b.queue()->queuedIndices(), QList<int> {b.tree->output(0)->volume->paramIndex});
    }

    // Binds one output strip and one input strip. Each user edit queues its own parameter once, in
    // click order.
    void channelStripBinding()
    {
        BuiltTree b(8);
        CustomPushButton mute, invert;
        mute.setCheckable(true);
        invert.setCheckable(true);
        CustomDoubleSpinBox volume, delay;
        VolumeSlider fader;
        ParameterBinding::bindOutputStrip(b.tree->output(3), &mute, &invert, &volume, &fader,
                                          &delay);
        CustomPushButton inputMute;
        inputMute.setCheckable(true);
        CustomDoubleSpinBox inputVolume;
        VolumeSlider inputFader;
        ParameterBinding::bindInputStrip(b.tree->input(0), &inputMute, &inputVolume, &inputFader);

        QSignalSpy queued(b.queue(), &WriteQueue::enqueued);
        mute.click();
        QCOMPARE(b.queue()->queuedIndices(), QList<int> {b.tree->output(3)->mute->paramIndex});
        QCOMPARE(queued.count(), 1);
        delay.setValueAndNotify(2.5);
        QCOMPARE(b.tree->output(3)->delay->value(), 2.5);
        // The delay spin box is given two decimals by the binding.
        QCOMPARE(delay.decimals(), 2);
        inputMute.click();
        // Index 23 is Digital Input 1's mute: its block starts with Level at 21, then Volume at
        // 22.
        QCOMPARE(b.queue()->queuedIndices(),
                 (QList<int> {b.tree->output(3)->mute->paramIndex,
                              b.tree->output(3)->delay->paramIndex, 23}));

        // Values read from the device reach the strip silently.
        QVERIFY(b.tree->output(3)->invert->setFromBytes(QByteArray(1, '\x01')));
        QVERIFY(invert.isChecked());
        // The invert value read from the device queued nothing, so the count stays at the three
        // user edits.
        QCOMPARE(queued.count(), 3);
    }

    void teardownOrders()
    {
        // The main window drops the tree before the hub; the other order must
        // not touch a freed hub either (checked under the sanitizer).
        {
            BuiltTree b(16);
            // Tree before hub, the usual order.
            b.tree.reset();
            b.hub.reset();
        }
        {
            BuiltTree b(8);
            // Hub before tree, the reverse order.
            b.hub.reset();
            b.tree.reset();
        }
        {
            // Shared handles taken by a binder may outlive the tree.
            std::shared_ptr<DacSabreNode> sabre;
            {
                BuiltTree b(12);
                // The shared handle keeps the Sabre node and its children usable after the tree
                // that built it is gone.
                sabre = b.tree->dacSabre;
                b.tree.reset();
            }
            QCOMPARE(sabre->name, QStringLiteral("DAC SABRE"));
            QCOMPARE(sabre->harmonic(2)->name, QStringLiteral("2nd Harmonic"));
        }
        // Records a passing check; the test fails only if one of the teardowns above crashes.
        QVERIFY(true);
    }
};

QTEST_MAIN(TestParamTree)
#include "tst_paramtree.moc"

/*
 * Tests TreeWidget's update queue, its relay slots and the dialog that hosts it. The queue hands
 * parameter indices back in first-in order and drops an index that is already waiting, yet
 * paramEnqueuedForUpdate is emitted on every enqueue call, duplicates included. The slots read a
 * dynamic property of their sender, paramIndex, channelIndex or peqsNode, and either queue the
 * index or re-emit it. Emitter lets each property be set, left out or given a wrong type. A slot
 * called with no sender must do nothing.
 */
#include "params/paramtreedialog.h"
#include "params/treewidget.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QtTest>

// Stands in for the editors: a sender with dynamic properties whose signals
// reach the tree widget's slots as a real editor's would.
class Emitter : public QObject
{
    Q_OBJECT
signals:
    // Feeds the slots that take no value: widget, PEQ, crossover and both buttons.
    void fired();
    void firedBool(bool value);
    void firedInt(int value);
    void firedDouble(double value);
    // Feeds the channel label slot.
    void firedText(const QString &text);
};

// Which slot a row of the slot table exercises.
enum class SlotKind { Widget, Checkbox, DoubleSpinBox, ComboBox, PEQ, Xover };
// Lets SlotKind be used as a QTest data column.
Q_DECLARE_METATYPE(SlotKind)

class TestTreeWidget : public QObject
{
    Q_OBJECT

private:
    // Connects only the one signal whose argument type matches the slot under test.
    static void connectSlot(Emitter &emitter, TreeWidget &tree, SlotKind kind)
    {
        switch (kind) {
        case SlotKind::Widget:
            QObject::connect(&emitter, &Emitter::fired, &tree, &TreeWidget::onWidgetChanged);
            break;
        case SlotKind::Checkbox:
            QObject::connect(&emitter, &Emitter::firedBool, &tree, &TreeWidget::onCheckboxToggled);
            break;
        case SlotKind::DoubleSpinBox:
            QObject::connect(&emitter, &Emitter::firedDouble, &tree,
                             &TreeWidget::onDoubleSpinBoxValueChanged);
            break;
        case SlotKind::ComboBox:
            QObject::connect(&emitter, &Emitter::firedInt, &tree, &TreeWidget::onComboBoxChanged);
            break;
        case SlotKind::PEQ:
            QObject::connect(&emitter, &Emitter::fired, &tree, &TreeWidget::onPEQChanged);
            break;
        case SlotKind::Xover:
            QObject::connect(&emitter, &Emitter::fired, &tree, &TreeWidget::onXoverChanged);
            break;
        }
    }
    // Emits all five signals; only the connected one reaches the tree, so each row sees at most
    // one enqueue.
    static void fire(Emitter &emitter)
    {
        emit emitter.fired();
        emit emitter.firedBool(true);
        emit emitter.firedInt(1);
        emit emitter.firedDouble(-3.5);
        emit emitter.firedText(QString());
    }

private slots:
    void queueKeepsEachIndexOnceAndSignalsEveryTime()
    {
        TreeWidget tree;
        QSignalSpy spy(&tree, &TreeWidget::paramEnqueuedForUpdate);
        tree.enqueue(5);
        tree.enqueue(7);
        // The duplicate 5 is dropped from the queue but still announced, which is why there are
        // three signals for two indices.
        tree.enqueue(5);
        QCOMPARE(tree.queuedIndices(), (QList<int> {5, 7}));
        QCOMPARE(spy.count(), 3);

        int index = -1;
        // Dequeue returns the oldest index first.
        QVERIFY(tree.dequeue(index));
        QCOMPARE(index, 5);
        // Once taken, the index may be queued again behind the others.
        tree.enqueue(5);
        QCOMPARE(tree.queuedIndices(), (QList<int> {7, 5}));
        QVERIFY(tree.dequeue(index));
        QCOMPARE(index, 7);
        QVERIFY(tree.dequeue(index));
        QCOMPARE(index, 5);
        QVERIFY(tree.queuedIndices().isEmpty());
    }

    void dequeueOnEmptyLeavesOutputAlone()
    {
        TreeWidget tree;
        // A sentinel value that shows a failed dequeue leaves the output untouched.
        int index = 1234;
        QVERIFY(!tree.dequeue(index));
        QCOMPARE(index, 1234);
    }

    void clearQueueEmptiesBoth()
    {
        TreeWidget tree;
        tree.enqueue(3);
        tree.enqueue(9);
        tree.clearQueue();
        int index = -7;
        QVERIFY(!tree.dequeue(index));
        QCOMPARE(index, -7);
        // The duplicate set was cleared too: 3 is accepted again.
        tree.enqueue(3);
        QCOMPARE(tree.queuedIndices(), QList<int> {3});
    }

    void removeFromQueueDropsOneIndex()
    {
        TreeWidget tree;
        tree.enqueue(4);
        tree.enqueue(8);
        tree.enqueue(6);
        tree.removeFromQueue(8);
        tree.removeFromQueue(99); // not queued: nothing happens
        QCOMPARE(tree.queuedIndices(), (QList<int> {4, 6}));
        // Removed from the duplicate set too: it queues again, at the end.
        tree.enqueue(8);
        QCOMPARE(tree.queuedIndices(), (QList<int> {4, 6, 8}));
    }

    void slotsEnqueueSenderParamIndex_data()
    {
        QTest::addColumn<SlotKind>("kind");
        QTest::addColumn<QVariant>("property");
        QTest::addColumn<QList<int>>("expected");

        // Each of the six slot kinds is crossed with four property values, giving 24 rows.
        const QList<QPair<const char *, SlotKind>> kinds = {{"widget", SlotKind::Widget},
                                                            {"checkbox", SlotKind::Checkbox},
                                                            {"spinbox", SlotKind::DoubleSpinBox},
                                                            {"combo", SlotKind::ComboBox},
                                                            {"peq", SlotKind::PEQ},
                                                            {"xover", SlotKind::Xover}};
        for (const auto &kind : kinds) {
            QTest::addRow("%s int", kind.first) << kind.second << QVariant(42) << QList<int> {42};
            // Numeric text converts, "17" to 17; text that is not a number and an absent property
            // queue nothing.
            QTest::addRow("%s numeric text", kind.first)
                << kind.second << QVariant(QStringLiteral("17")) << QList<int> {17};
            QTest::addRow("%s text", kind.first)
                << kind.second << QVariant(QStringLiteral("abc")) << QList<int> {};
            QTest::addRow("%s missing", kind.first) << kind.second << QVariant() << QList<int> {};
        }
    }
    void slotsEnqueueSenderParamIndex()
    {
        QFETCH(SlotKind, kind);
        QFETCH(QVariant, property);
        QFETCH(QList<int>, expected);

        TreeWidget tree;
        Emitter emitter;
        // For the "missing" row no property is set at all.
        if (property.isValid())
            emitter.setProperty("paramIndex", property);
        connectSlot(emitter, tree, kind);
        QSignalSpy spy(&tree, &TreeWidget::paramEnqueuedForUpdate);
        fire(emitter);
        QCOMPARE(tree.queuedIndices(), expected);
        // One signal per queued index, so rows that queue nothing emit nothing.
        QCOMPARE(spy.count(), expected.size());
    }

    void slotsWithoutSenderDoNothing()
    {
        TreeWidget tree;
        QSignalSpy enqueued(&tree, &TreeWidget::paramEnqueuedForUpdate);
        QSignalSpy xover(&tree, &TreeWidget::xoverButtonClicked);
        QSignalSpy peq(&tree, &TreeWidget::peqButtonClicked);
        QSignalSpy label(&tree, &TreeWidget::channelLabelChanged);
        // Called as plain functions, so QObject::sender() inside each slot is null.
        tree.onWidgetChanged();
        tree.onCheckboxToggled(true);
        tree.onDoubleSpinBoxValueChanged(1.0);
        tree.onComboBoxChanged(2);
        tree.onPEQChanged();
        tree.onXoverChanged();
        tree.onXoverButtonClicked();
        tree.onPEQButtonClicked();
        tree.onChannelLabelChanged(QStringLiteral("x"));
        QCOMPARE(enqueued.count(), 0);
        QCOMPARE(xover.count(), 0);
        QCOMPARE(peq.count(), 0);
        QCOMPARE(label.count(), 0);
        QVERIFY(tree.queuedIndices().isEmpty());
    }

    void presetChangeIsRelayedWithoutQueueing()
    {
        TreeWidget tree;
        Emitter emitter;
        emitter.setProperty("paramIndex", 0);
        // onPresetChanged re-emits presetChanged and queues nothing, even though the sender
        // carries paramIndex 0.
        connect(&emitter, &Emitter::firedInt, &tree, &TreeWidget::onPresetChanged);
        QSignalSpy preset(&tree, &TreeWidget::presetChanged);
        emit emitter.firedInt(3);
        QCOMPARE(preset.count(), 1);
        QVERIFY(tree.queuedIndices().isEmpty());
    }

    void xoverButtonRelaysChannelIndex_data()
    {
        QTest::addColumn<QVariant>("property");
        QTest::addColumn<int>("expected"); // -1: no signal
        QTest::newRow("int") << QVariant(4) << 4;
        // Zero is a real channel and must be relayed, not taken as absent.
        QTest::newRow("zero") << QVariant(0) << 0;
        // A non-numeric string produces no signal at all.
        QTest::newRow("text") << QVariant(QStringLiteral("x")) << -1;
        QTest::newRow("missing") << QVariant() << -1;
    }
    void xoverButtonRelaysChannelIndex()
    {
        QFETCH(QVariant, property);
        QFETCH(int, expected);
        TreeWidget tree;
        Emitter emitter;
        if (property.isValid())
            emitter.setProperty("channelIndex", property);
        connect(&emitter, &Emitter::fired, &tree, &TreeWidget::onXoverButtonClicked);
        QSignalSpy spy(&tree, &TreeWidget::xoverButtonClicked);
        emit emitter.fired();
        if (expected < 0) {
            QCOMPARE(spy.count(), 0);
        } else {
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.at(0).at(0).toInt(), expected);
        }
    }

    void peqButtonRelaysNodePointer()
    {
        TreeWidget tree;
        Emitter withNode;
        Emitter withOther;
        Emitter without;
        // Any address will do: the tree widget only passes the pointer on.
        int storage = 0;
        auto *node = reinterpret_cast<PEQSNode *>(&storage);
        withNode.setProperty("peqsNode", QVariant::fromValue(node));
        // A property of the wrong type still produces a signal, carrying a null pointer, just as a
        // missing property does.
        withOther.setProperty("peqsNode", 12);
        for (Emitter *emitter : {&withNode, &withOther, &without})
            connect(emitter, &Emitter::fired, &tree, &TreeWidget::onPEQButtonClicked);
        QSignalSpy spy(&tree, &TreeWidget::peqButtonClicked);
        QVERIFY(spy.isValid());

        emit withNode.fired();
        emit withOther.fired();
        emit without.fired();
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(0).at(0).value<PEQSNode *>(), node);
        QCOMPARE(spy.at(1).at(0).value<PEQSNode *>(), static_cast<PEQSNode *>(nullptr));
        QCOMPARE(spy.at(2).at(0).value<PEQSNode *>(), static_cast<PEQSNode *>(nullptr));
    }

    void channelLabelRelay_data()
    {
        QTest::addColumn<QVariant>("channelIndex");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("emitted");
        QTest::addColumn<QString>("expectedText");
        // An empty label becomes "Output N" with N = channelIndex + 1: index 2 gives "Output 3"
        // and 15 gives "Output 16".
        QTest::newRow("cleared label of output 3")
            << QVariant(2) << QString() << true << "Output 3";
        QTest::newRow("cleared label of output 16")
            << QVariant(15) << QString() << true << "Output 16";
        QTest::newRow("text kept") << QVariant(0) << "Left" << true << "Left";
        // Only an empty label is replaced; a single space is passed on as it is.
        QTest::newRow("blank is not empty") << QVariant(1) << " " << true << " ";
        // Without a channelIndex, no signal is emitted.
        QTest::newRow("no channel") << QVariant() << "Left" << false << QString();
    }
    void channelLabelRelay()
    {
        QFETCH(QVariant, channelIndex);
        QFETCH(QString, text);
        QFETCH(bool, emitted);
        QFETCH(QString, expectedText);
        TreeWidget tree;
        Emitter emitter;
        if (channelIndex.isValid())
            emitter.setProperty("channelIndex", channelIndex);
        connect(&emitter, &Emitter::firedText, &tree, &TreeWidget::onChannelLabelChanged);
        QSignalSpy spy(&tree, &TreeWidget::channelLabelChanged);
        emit emitter.firedText(text);
        QCOMPARE(spy.count(), emitted ? 1 : 0);
        if (emitted) {
            // The first argument is the channel index as stored, without the + 1 used in the
            // default label.
            QCOMPARE(spy.at(0).at(0).toInt(), channelIndex.toInt());
            QCOMPARE(spy.at(0).at(1).toString(), expectedText);
        }
        QVERIFY(tree.queuedIndices().isEmpty());
    }

    void dialogForm()
    {
        ParamTreeDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Parameter Tree"));
        QCOMPARE(dialog.objectName(), QStringLiteral("ParamTreeDialog"));
        TreeWidget *tree = dialog.treeWidget();
        QVERIFY(tree);
        QCOMPARE(tree->objectName(), QStringLiteral("paramTree"));
        QCOMPARE(dialog.findChild<TreeWidget *>(QStringLiteral("paramTree")), tree);
        QCOMPARE(tree->columnCount(), 2);
        QCOMPARE(tree->headerItem()->text(0), QStringLiteral("Parameter"));
        QCOMPARE(tree->headerItem()->text(1), QStringLiteral("Value"));
        QVERIFY(tree->alternatingRowColors());
        // Sections of the header default to 170 pixels wide.
        QCOMPARE(tree->header()->defaultSectionSize(), 170);
        // Building the dialog does not show it.
        QVERIFY(dialog.isHidden());
    }
};

// A full QApplication is used because the dialog and tree widgets are created.
QTEST_MAIN(TestTreeWidget)
#include "tst_treewidget.moc"

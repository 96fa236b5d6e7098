#include "dsp/xoverdesign.h"
#include "editors/paramtreedialog.h"
#include "params/channelnodes.h"
#include "params/filters/xoverfilternode.h"
#include "params/filters/xovernode.h"
#include "params/labelnode.h"
#include "params/levelnode.h"
#include "params/outputnode.h"
#include "params/paramhub.h"
#include "params/paramitemmodel.h"
#include "params/paramtree.h"
#include "params/settingnodes.h"
#include "support/builttree.h"
#include "support/testsettings.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

namespace {

// Every row of the model under `parent` against the node tree, recursively:
// detail rows first, then one row per child, names in column 0.
void compareWithTree(const ParamItemModel &model, const QModelIndex &parent, const Node *node,
                     int &rows)
{
    const QList<Node::Detail> details = node->details();
    QCOMPARE(model.rowCount(parent), details.size() + node->children.size());
    for (int i = 0; i < details.size(); ++i) {
        const QModelIndex name = model.index(i, ParamItemModel::NameColumn, parent);
        QCOMPARE(name.data().toString(), details.at(i).first);
        QCOMPARE(model.index(i, ParamItemModel::ValueColumn, parent).data().toString(),
                 details.at(i).second);
        QVERIFY(!model.nodeAt(name));
        QCOMPARE(model.rowCount(name), 0);
        QCOMPARE(model.parent(name), parent);
        ++rows;
    }
    for (int i = 0; i < node->children.size(); ++i) {
        const Node *child = node->children.at(i);
        const QModelIndex index = model.index(details.size() + i, 0, parent);
        QCOMPARE(model.nodeAt(index), child);
        QCOMPARE(model.indexOf(child), index);
        QCOMPARE(model.parent(index), parent);
        QCOMPARE(index.data().toString(), child->name);
        QCOMPARE(model.index(index.row(), 1, parent).data().toString(), child->displayText());
        ++rows;
        compareWithTree(model, index, child, rows);
        if (QTest::currentTestFailed())
            return;
    }
}

} // namespace

// The hidden parameter tree view: a Qt item model over the parameter model,
// shown by the "Parameter Tree" dialog.
class TestParamTreeView : public QObject
{
    Q_OBJECT

private:
    TestSettings m_settings;

private slots:
    void modelAgreesWithTree_data()
    {
        QTest::addColumn<int>("outputs");
        QTest::newRow("8") << 8;
        QTest::newRow("16") << 16;
    }

    void modelAgreesWithTree()
    {
        QFETCH(int, outputs);
        BuiltTree b(outputs);
        ParamItemModel model(b.tree.get());
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        int rows = 0;
        compareWithTree(model, {}, b.tree.get(), rows);
        QVERIFY(rows > b.tree->params.size());
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Parameter"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
    }

    void deviceValuesUpdateTheViewWithoutWrites()
    {
        BuiltTree b(8);
        ParamItemModel model(b.tree.get());
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy queued(b.queue(), &WriteQueue::enqueued);
        OutputNode *output = b.tree->output(2);
        QVERIFY(output->volume->setFromBytes(QByteArray::fromHex("0000c0c0"))); // -6 dB
        QCOMPARE(changed.count(), 1);
        const QModelIndex value = model.indexOf(output->volume, ParamItemModel::ValueColumn);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), value);
        QCOMPARE(value.data().toString(), QStringLiteral("-6.0 dB"));
        // A filter's settings rows follow as well.
        output->xover->setFilter(true, {1, true, 80.0}, designXoverFilter({1, true, 80.0}));
        const QModelIndex highpass = model.indexOf(output->xover->highpass);
        QCOMPARE(model.index(1, 1, highpass).data().toString(), QStringLiteral("80 Hz"));
        QCOMPARE(queued.count(), 0);
    }

    void editsInTheViewAreUserEdits()
    {
        BuiltTree b(8);
        ParamItemModel model(b.tree.get());
        QSignalSpy queued(b.queue(), &WriteQueue::enqueued);
        QSignalSpy preset(b.hub.get(), &ParamHub::presetChanged);
        OutputNode *output = b.tree->output(0);

        const QModelIndex volume = model.indexOf(output->volume, ParamItemModel::ValueColumn);
        QVERIFY(model.flags(volume) & Qt::ItemIsEditable);
        QCOMPARE(volume.data(Qt::EditRole).userType(), int(QMetaType::Double));
        QVERIFY(model.setData(volume, -12.34));
        QCOMPARE(output->volume->value(), -12.3); // rounded as the spin box does
        const QModelIndex mute = model.indexOf(output->mute, ParamItemModel::ValueColumn);
        QVERIFY(model.setData(mute, true));
        QVERIFY(output->mute->isChecked());
        QCOMPARE(b.queue()->queuedIndices(),
                 (QList<int> {output->volume->paramIndex, output->mute->paramIndex}));
        QCOMPARE(queued.count(), 2);

        // The preset is switched, not written; an unknown item is refused.
        const QModelIndex presetValue = model.indexOf(b.tree->preset, ParamItemModel::ValueColumn);
        QVERIFY(!model.setData(presetValue, QStringLiteral("7")));
        QVERIFY(model.setData(presetValue, QStringLiteral("3")));
        QCOMPARE(preset.count(), 1);
        QCOMPARE(queued.count(), 2);

        // What only the device reports takes no edits.
        const QModelIndex level = model.indexOf(output->level, ParamItemModel::ValueColumn);
        QVERIFY(!(model.flags(level) & Qt::ItemIsEditable));
        QVERIFY(!model.setData(level, 3.0));
        QVERIFY(!(model.flags(model.indexOf(output->volume)) & Qt::ItemIsEditable));
    }

    void clearedLabelNamesTheOutput()
    {
        BuiltTree b(8);
        ParamItemModel model(b.tree.get());
        QSignalSpy titles(b.hub.get(), &ParamHub::channelLabelChanged);
        LabelNode *label = b.tree->output(2)->label;
        QVERIFY(model.setData(model.indexOf(label, ParamItemModel::ValueColumn), QString()));
        QCOMPARE(titles.count(), 1);
        QCOMPARE(titles.at(0).at(0).toInt(), 2);
        QCOMPARE(titles.at(0).at(1).toString(), QStringLiteral("Output 3"));
        QCOMPARE(b.queue()->queuedIndices(), QList<int> {label->paramIndex});
    }

    void dialogForm()
    {
        ParamTreeDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Parameter Tree"));
        QCOMPARE(dialog.objectName(), QStringLiteral("ParamTreeDialog"));
        QTreeView *view = dialog.view();
        QVERIFY(view);
        QCOMPARE(dialog.findChild<QTreeView *>(QStringLiteral("paramTree")), view);
        QVERIFY(view->alternatingRowColors());
        QCOMPARE(view->header()->defaultSectionSize(), 170);
        QVERIFY(!view->model() || view->model()->rowCount() == 0);

        BuiltTree b(8);
        dialog.setTree(b.tree.get());
        QCOMPARE(view->model(), dialog.model());
        QCOMPARE(view->model()->columnCount(), 2);
        QCOMPARE(view->model()->rowCount(), 29 + 8);
        QCOMPARE(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
        QVERIFY(dialog.isHidden());
    }
};

QTEST_MAIN(TestParamTreeView)
#include "tst_paramtreeview.moc"

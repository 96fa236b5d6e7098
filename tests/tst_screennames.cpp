#include "params/channelnodes.h"
#include "params/filters/peqnode.h"
#include "params/filters/peqsnode.h"
#include "params/inputnode.h"
#include "params/labelnode.h"
#include "params/outputnode.h"
#include "params/screennames.h"
#include "params/settingnodes.h"
#include "support/builttree.h"

#include <QtTest>

#include <functional>

Q_DECLARE_METATYPE(std::function<const Node *(const ParamTree &)>)

// The names the window gives channels and parameters: the strips' names, a
// label first where an output has one.
class TestScreenNames : public QObject
{
    Q_OBJECT

private slots:
    void inputNames()
    {
        BuiltTree built(8);
        const QStringList names = ScreenNames::inputNames(*built.tree);
        QCOMPARE(names.size(), built.tree->inputs().size());
        QCOMPARE(names.mid(0, 3), (QStringList {"D-Input 1", "D-Input 2", "A-Input 1"}));
        QCOMPARE(names.last(), QStringLiteral("A-Input 12"));
    }

    void path_data()
    {
        using Pick = std::function<const Node *(const ParamTree &)>;
        QTest::addColumn<Pick>("pick");
        QTest::addColumn<QString>("label"); // of output 3
        QTest::addColumn<QString>("path");

        QTest::newRow("output volume")
            << Pick([](const ParamTree &t) { return t.output(2)->volume; }) << QString()
            << "Output 3/Volume";
        QTest::newRow("labelled output volume")
            << Pick([](const ParamTree &t) { return t.output(2)->volume; })
            << QStringLiteral("Out 3 label") << "Out 3 label (Output 3)/Volume";
        QTest::newRow("another output keeps its name")
            << Pick([](const ParamTree &t) { return t.output(3)->mute; })
            << QStringLiteral("Out 3 label") << "Output 4/Mute";
        QTest::newRow("equaliser band")
            << Pick([](const ParamTree &t) { return t.output(2)->peq->band(1); })
            << QStringLiteral("Sub") << "Sub (Output 3)/PEQ/%1"; // %1: the band's own name
        QTest::newRow("the channel itself") << Pick([](const ParamTree &t) { return t.output(2); })
                                            << QStringLiteral("Sub") << "Sub (Output 3)";
        QTest::newRow("digital input") << Pick([](const ParamTree &t) { return t.input(1)->mute; })
                                       << QString() << "D-Input 2/Mute";
        QTest::newRow("analogue input")
            << Pick([](const ParamTree &t) { return t.input(5)->volume; }) << QString()
            << "A-Input 4/Volume";
        QTest::newRow("outside the channels")
            << Pick([](const ParamTree &t) { return t.masterVolume; }) << QStringLiteral("Sub")
            << QString();
    }
    void path()
    {
        QFETCH(std::function<const Node *(const ParamTree &)>, pick);
        QFETCH(QString, label);
        QFETCH(QString, path);
        BuiltTree built(8);
        if (!label.isEmpty())
            built.tree->output(2)->label->setLabel(label);
        const Node *node = pick(*built.tree);
        QVERIFY(node);
        QString expected = path.contains(QLatin1String("%1")) ? path.arg(node->name) : path;
        if (expected.isEmpty())
            expected = node->path(); // the node's own path
        QCOMPARE(ScreenNames::path(*built.tree, node), expected);
        QCOMPARE(ScreenNames::path(*built.tree, nullptr), QString());
    }
};

QTEST_GUILESS_MAIN(TestScreenNames)
#include "tst_screennames.moc"

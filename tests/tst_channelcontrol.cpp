/*
 * Widget tests for ChannelControl, a strip holding a channel's fader and volume spin box, mute and
 * polarity buttons, delay, and crossover and equalizer buttons, bound to nodes of a ParamTree
 * whose writes go to the ParamHub's write queue. Strips builds four output strips, the first three
 * grouped, and connects each strip's changed signal to the on_change slot of every other strip. A
 * relative edit in one grouped strip then moves all grouped strips by the same amount or none of
 * them, and only user edits spread or queue writes, never values set silently. Other tests cover
 * the form of output, input and master strips, title presses, label titles and tool tips, the
 * level readout and filter buttons lit under both themes.
 */
#include "app/startup.h"
#include "app/stylesheet.h"
#include "dsp/response.h"
#include "editors/channelcontrol.h"
#include "params/channelnodes.h"
#include "params/filters/peqsnode.h"
#include "params/filters/xovernode.h"
#include "params/inputnode.h"
#include "params/labelnode.h"
#include "params/levelnode.h"
#include "params/outputnode.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "params/settingnodes.h"
#include "support/testsettings.h"
#include "widgets/customcheckbox.h"
#include "widgets/customcombobox.h"
#include "widgets/customdoublespinbox.h"
#include "widgets/custompushbutton.h"
#include "widgets/customslider.h"
#include "widgets/volumemeter.h"
#include "widgets/volumeslider.h"

#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

// Three grouped output strips and a fourth one outside the group, wired as
// the main window wires them: every output strip to every other one.
struct Strips
{
    // The loops over strips and nodes use this count; the grouping is set by i < 3, so strips 0 to
    // 2 are grouped and strip 3 is not.
    static constexpr int count = 4;

    // Members are built in declaration order, so the hub exists when the tree takes its pointer;
    // strips are destroyed first, before the tree and hub their nodes point into.
    Strips()
        : hub(std::make_unique<ParamHub>())
        , tree(std::make_unique<ParamTree>(
              hub.get(), std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 20000.0, 0.5)), 8))
    {
        for (int i = 0; i < count; ++i) {
            auto strip =
                std::make_unique<ChannelControl>(QStringLiteral("  Output %0  ").arg(i + 1), false);
            strip->setOutputNode(tree->output(i));
            // setChecked only sets the group state; it needs no click here.
            strip->groupCheckBox()->setChecked(i < 3);
            strips.push_back(std::move(strip));
        }
        // Every pair of distinct strips is connected both ways; a strip never receives its own
        // change.
        for (auto &from : strips)
            for (auto &to : strips)
                if (from != to)
                    QObject::connect(from.get(), &ChannelControl::changed, to.get(),
                                     &ChannelControl::on_change, Qt::DirectConnection);
    }

    ChannelControl *at(int i) const { return strips.at(i).get(); }
    OutputNode *output(int i) const { return tree->output(i); }

    std::unique_ptr<ParamHub> hub;
    std::unique_ptr<ParamTree> tree;
    std::vector<std::unique_ptr<ChannelControl>> strips;
};

// Reads the node values, not the widgets, in strip order.
QList<double> volumes(const Strips &s)
{
    QList<double> values;
    for (int i = 0; i < Strips::count; ++i)
        values << s.output(i)->volume->value();
    return values;
}

QList<double> delays(const Strips &s)
{
    QList<double> values;
    for (int i = 0; i < Strips::count; ++i)
        values << s.output(i)->delay->value();
    return values;
}

// A user edit of a spin box: type the value, then leave the field.
void typeInto(CustomDoubleSpinBox *spinBox, double value)
{
    spinBox->setValue(value);
    // The grouped edit is made by onEditingFinished, so it is called directly, since no focus
    // change happens in the test.
    spinBox->onEditingFinished();
}

QString describe(const QList<double> &values)
{
    QStringList texts;
    for (double value : values)
        texts << QString::number(value);
    return texts.join(' ');
}

// Sums such as -3.1 - 0.1 are not exact in binary, so values are compared within a tolerance;
// lists of different sizes never match.
bool fuzzyEqual(const QList<double> &a, const QList<double> &b, double tolerance)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

// A group box title as it is drawn: "&&" shows one ampersand, "&x" shows x.
QString shownTitle(const QString &title)
{
    QString shown;
    for (int i = 0; i < title.size(); ++i) {
        // An ampersand followed by a character drops, so "R&&B" shows as "R&B" and "&File" as
        // "File"; a lone trailing ampersand stays.
        if (title.at(i) == QLatin1Char('&') && i + 1 < title.size())
            ++i;
        shown += title.at(i);
    }
    return shown;
}

// A tool tip as it is drawn: rich text when Qt takes it for rich text.
QString shownToolTip(const QString &tip)
{
    // Plain text is returned as it is; text Qt treats as rich is rendered through QTextDocument to
    // the text a user would see.
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

} // namespace

class TestChannelControl : public QObject
{
    Q_OBJECT

private slots:
    // The program's font, as it starts: the strips take it, they set none of
    // their own.
    void initTestCase() { useResourceFont(); }

    void formOfEachKind_data()
    {
        QTest::addColumn<int>("kind"); // 0 output, 1 input, 2 master
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("absent");

        // The master's lists are not created at all on channel strips, so they are checked as
        // absent rather than hidden.
        const QStringList masterLists {"volumeSource", "spdifCable"};
        QTest::newRow("output") << 0 << "  Output 3  "
                                << QStringList {"group",  "volumeSlider", "volume", "mute",
                                                "invert", "delay",        "xover",  "peq"}
                                << QStringList {} << masterLists;
        QTest::newRow("input") << 1 << "  Input 2  "
                               << QStringList {"volumeSlider", "volume", "mute", "peq"}
                               << QStringList {"group", "delay", "xover", "invert"} << masterLists;
        QTest::newRow("master") << 2 << "  Master  "
                                << QStringList {"volumeSlider", "volume", "spdifCable"}
                                << QStringList {"group", "delay", "mute",        "invert",
                                                "peq",   "xover", "volumeSource"}
                                << QStringList {};
    }

    void formOfEachKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, absent);

        std::unique_ptr<ChannelControl> strip;
        // The second constructor argument is false for the output row and true for the input row;
        // the master is default-built and then switched with setMasterMode.
        if (kind == 0)
            strip = std::make_unique<ChannelControl>(QStringLiteral("  Output %0  ").arg(3), false);
        else if (kind == 1)
            strip = std::make_unique<ChannelControl>(QStringLiteral("  Input %0  ").arg(2), true);
        else {
            strip = std::make_unique<ChannelControl>();
            strip->setMasterMode();
        }
        QCOMPARE(strip->title(), title);
        QCOMPARE(strip->objectName(), QStringLiteral("ChannelControl"));
        for (const QString &name : shown) {
            auto *child = strip->findChild<QWidget *>(name);
            QVERIFY2(child, qPrintable(name));
            // isVisibleTo is checked against the strip, so visibility is tested without showing a
            // window.
            QVERIFY2(child->isVisibleTo(strip.get()), qPrintable(name));
        }
        for (const QString &name : hidden) {
            auto *child = strip->findChild<QWidget *>(name);
            QVERIFY2(child, qPrintable(name));
            QVERIFY2(!child->isVisibleTo(strip.get()), qPrintable(name));
        }
        for (const QString &name : absent)
            QVERIFY2(!strip->findChild<QWidget *>(name), qPrintable(name));
        // The master fader shows no level.
        QCOMPARE(strip->volumeSlider()->meter()->isVisibleTo(strip.get()), kind != 2);
        // initTestCase installs the resource font, so this checks that the strip takes the
        // application font.
        QCOMPARE(strip->font().family(), QStringLiteral("Roboto"));
        QCOMPARE(strip->muteButton()->property("className").toString(),
                 QStringLiteral("mute-button"));
    }

    void bareFormHidesNothing()
    {
        // A default-built strip is in no mode yet, so every direct child is visible.
        ChannelControl strip;
        for (QWidget *child : strip.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            QVERIFY2(child->isVisibleTo(&strip), qPrintable(child->objectName()));
        QCOMPARE(strip.windowTitle(), QStringLiteral("GroupBox"));
    }

    // A relative edit moves every grouped strip by the same amount, or none.
    void groupedVolumeEdit_data()
    {
        QTest::addColumn<QList<double>>("start");
        QTest::addColumn<int>("edited");
        QTest::addColumn<double>("delta");
        QTest::addColumn<bool>("moves");

        // Strip 2 starts at -119.5, so a cut of 1 would take it to -120.5 below the minimum and
        // the whole group refuses, while a cut of 0.5 lands exactly on -120; strip 3 is ungrouped
        // and never checked.
        const QList<double> nearMinimum {-10.0, -40.0, -119.5, -5.0};
        QTest::newRow("cut refused by the one near its minimum")
            << nearMinimum << 0 << -1.0 << false;
        // The refusal does not depend on which grouped strip the value was typed into.
        QTest::newRow("cut refused when typed into another grouped strip")
            << nearMinimum << 1 << -1.0 << false;
        QTest::newRow("cut down to the minimum exactly") << nearMinimum << 1 << -0.5 << true;
        QTest::newRow("raise within range") << nearMinimum << 1 << 2.5 << true;
        // Strip 1 at 2.5 raised by 1 would reach 3.5, above the 3 dB maximum.
        QTest::newRow("raise refused by the one near its maximum")
            << QList<double> {-10.0, 2.5, -3.0, 0.0} << 0 << 1.0 << false;
        // Strip 1 at -119.9 cut by 0.1 must land on -120 despite binary rounding and be accepted.
        QTest::newRow("tenth steps")
            << QList<double> {-3.1, -119.9, -0.2, 0.0} << 0 << -0.1 << true;
    }

    void groupedVolumeEdit()
    {
        QFETCH(QList<double>, start);
        QFETCH(int, edited);
        QFETCH(double, delta);
        QFETCH(bool, moves);

        Strips s;
        for (int i = 0; i < Strips::count; ++i)
            s.output(i)->volume->setValueSilently(start[i]);
        // Clearing the queue makes the write check below count only writes caused by the typed
        // value.
        s.hub->writeQueue()->clear();

        typeInto(s.at(edited)->volumeSpinBox(), start[edited] + delta);

        QList<double> expected = start;
        if (moves)
            for (int i = 0; i < 3; ++i)
                expected[i] += delta;
        QVERIFY2(fuzzyEqual(volumes(s), expected, 1e-6), qPrintable(describe(volumes(s))));
        // Spin boxes and faders of all four strips show their node's value.
        for (int i = 0; i < Strips::count; ++i) {
            QCOMPARE(s.at(i)->volumeSpinBox()->value(), s.output(i)->volume->value());
            // Faders are checked within 0.2 dB, looser than the nodes.
            QVERIFY(std::abs(s.at(i)->volumeSlider()->value() - expected[i]) < 0.2);
        }
        // Only what moved goes to the device, each node once.
        QList<int> written = s.hub->writeQueue()->queuedIndices();
        // The queue order is not part of the check, so indices are sorted; a moved node must
        // appear once and a refused edit queues nothing.
        std::sort(written.begin(), written.end());
        QList<int> expectedWrites;
        if (moves)
            for (int i = 0; i < 3; ++i)
                expectedWrites << s.output(i)->volume->paramIndex;
        QCOMPARE(written, expectedWrites);
    }

    void groupedDelayEdit_data()
    {
        QTest::addColumn<int>("edited");
        QTest::addColumn<double>("delta");
        QTest::addColumn<bool>("moves");

        // Starts: 1.00, 0.50, 3.00 ms (grouped), 2.00 ms (alone).
        QTest::newRow("cut below zero refused") << 0 << -1.0 << false;
        // Strip 2 cut by 0.5 takes strip 1 from 0.5 to exactly 0, which is allowed.
        QTest::newRow("cut to zero") << 2 << -0.5 << true;
        QTest::newRow("raise") << 1 << 0.25 << true;
    }

    void groupedDelayEdit()
    {
        QFETCH(int, edited);
        QFETCH(double, delta);
        QFETCH(bool, moves);

        const QList<double> start {1.0, 0.5, 3.0, 2.0};
        Strips s;
        for (int i = 0; i < Strips::count; ++i)
            s.output(i)->delay->setValueSilently(start[i]);
        typeInto(s.at(edited)->delaySpinBox(), start[edited] + delta);

        QList<double> expected = start;
        if (moves)
            for (int i = 0; i < 3; ++i)
                expected[i] += delta;
        QVERIFY(fuzzyEqual(delays(s), expected, 1e-6));
    }

    // The fader reports every position it takes; each is a grouped edit.
    void groupedFaderEdit_data()
    {
        QTest::addColumn<QList<double>>("start");
        QTest::addColumn<int>("position"); // new position of strip 0's fader
        QTest::addColumn<bool>("moves");

        QTest::newRow("down within range") << QList<double> {0.0, -6.0, -12.0, 0.0} << 700 << true;
        // The move that works in the first row is refused here because strip 2 starts at -119 and
        // would pass the minimum.
        QTest::newRow("a peer would leave the bottom")
            << QList<double> {0.0, -6.0, -119.0, 0.0} << 700 << false;
        QTest::newRow("a peer would leave the top")
            << QList<double> {-12.0, 2.0, -12.0, 0.0} << 1200 << false;
    }

    void groupedFaderEdit()
    {
        QFETCH(QList<double>, start);
        QFETCH(int, position);
        QFETCH(bool, moves);

        Strips s;
        for (int i = 0; i < Strips::count; ++i)
            s.output(i)->volume->setValueSilently(start[i]);
        VolumeSlider *fader = s.at(0)->volumeSlider();
        const double before = fader->value();
        // The change is taken from the fader's own position-to-dB mapping, so the test needs no
        // knowledge of the position scale.
        const double delta = fader->positionToDb(position) - before;
        // The faders are read before the move; each expected fader value is its start plus the
        // same change.
        const QList<double> faders {fader->value(), s.at(1)->volumeSlider()->value(),
                                    s.at(2)->volumeSlider()->value(),
                                    s.at(3)->volumeSlider()->value()};

        // Setting the inner slider's value is taken as a position the fader reports, so it is a
        // grouped edit.
        fader->slider()->setValue(position);

        for (int i = 0; i < Strips::count; ++i) {
            const double expected = (moves && i < 3) ? faders[i] + delta : faders[i];
            QVERIFY2(std::abs(s.at(i)->volumeSlider()->value() - expected) < 0.15,
                     qPrintable(QString::number(i)));
            // The node follows to its one decimal.
            QVERIFY(std::abs(s.output(i)->volume->value() - (moves && i < 3 ? expected : start[i]))
                    < 0.15);
        }
        if (!moves)
            QVERIFY(s.hub->writeQueue()->queuedIndices().isEmpty());
    }

    void groupedSwitches_data()
    {
        QTest::addColumn<bool>("mute"); // else polarity
        QTest::addColumn<int>("pressed");

        QTest::newRow("mute from the first") << true << 0;
        QTest::newRow("mute from the last grouped") << true << 2;
        QTest::newRow("polarity") << false << 1;
    }

    // Each grouped output switches once, the ungrouped one not at all.
    void groupedSwitches()
    {
        QFETCH(bool, mute);
        QFETCH(int, pressed);

        Strips s;
        // The spy counts every write the queue takes, so a node queued twice would show up as a
        // fourth signal.
        QSignalSpy enqueued(s.hub->writeQueue(), &WriteQueue::enqueued);
        auto button = [&](int i) {
            return mute ? s.at(i)->muteButton() : s.at(i)->invertButton();
        };
        auto nodeChecked = [&](int i) {
            return mute ? s.output(i)->mute->isChecked() : s.output(i)->invert->isChecked();
        };
        // One click on any grouped button switches all three grouped outputs; the second click
        // below switches them all back.
        button(pressed)->click();

        for (int i = 0; i < Strips::count; ++i) {
            QCOMPARE(button(i)->isChecked(), i < 3);
            QCOMPARE(nodeChecked(i), i < 3);
        }
        QCOMPARE(enqueued.count(), 3);
        QCOMPARE(s.hub->writeQueue()->queuedIndices().size(), 3);

        button(pressed)->click();
        for (int i = 0; i < Strips::count; ++i)
            QVERIFY(!nodeChecked(i));
    }

    void ungroupingTakesEffectBothWays()
    {
        Strips s;
        // Clicking the checked group box unchecks it, taking strip 1 out of the group.
        s.at(1)->groupCheckBox()->click(); // out of the group

        s.at(0)->muteButton()->click();
        QVERIFY(s.output(0)->mute->isChecked());
        QVERIFY(!s.output(1)->mute->isChecked());
        // Strip 2 is still grouped with strip 0 and follows it.
        QVERIFY(s.output(2)->mute->isChecked());

        // Strip 1 now switches on its own and takes no grouped strip with it.
        s.at(1)->invertButton()->click();
        QVERIFY(s.output(1)->invert->isChecked());
        QVERIFY(!s.output(0)->invert->isChecked());
        QVERIFY(!s.output(2)->invert->isChecked());

        // A refused edit does not depend on a strip that left the group.
        s.output(1)->volume->setValueSilently(-119.5);
        // Strip 1 at -119.5 would refuse a 1 dB cut, but it is out of the group, so strips 0 and 2
        // move from 0 to -1.
        typeInto(s.at(0)->volumeSpinBox(), -1.0);
        QCOMPARE(s.output(0)->volume->value(), -1.0);
        QCOMPARE(s.output(2)->volume->value(), -1.0);
        QCOMPARE(s.output(1)->volume->value(), -119.5);
    }

    // A value from the device is not a user edit: nothing spreads.
    void silentValuesStayPut()
    {
        Strips s;
        s.output(0)->mute->setCheckedSilently(true);
        s.output(0)->volume->setValueSilently(-30.0);
        QVERIFY(!s.output(1)->mute->isChecked());
        // Volumes start at 0 in a new tree, so an unchanged neighbour still reads 0.
        QCOMPARE(s.output(1)->volume->value(), 0.0);
        QVERIFY(s.hub->writeQueue()->queuedIndices().isEmpty());
    }

    void changeOfUnknownTypeDoesNothing()
    {
        Strips s;
        Change change;
        // A change type on_change does not know must leave the flag as it was and the nodes
        // untouched.
        change.type = 9;
        change.checked = true;
        change.delta = 5.0;
        bool possible = true;
        s.at(0)->on_change(change, &possible);
        // A null flag pointer must be accepted too.
        s.at(0)->on_change(change, nullptr);
        QVERIFY(possible);
        QVERIFY(s.hub->writeQueue()->queuedIndices().isEmpty());
        QCOMPARE(s.output(0)->volume->value(), 0.0);
    }

    void toggleMuteActsAsAClick()
    {
        Strips s;
        // toggleMute must toggle the button once per call, as a click does.
        QSignalSpy toggled(s.at(3)->muteButton(), &QPushButton::toggled);
        s.at(3)->toggleMute();
        QCOMPARE(toggled.count(), 1);
        QVERIFY(s.output(3)->mute->isChecked());
        // Strip 3 is ungrouped, so its mute alone is queued.
        QCOMPARE(s.hub->writeQueue()->queuedIndices(), QList<int> {s.output(3)->mute->paramIndex});
        s.at(3)->toggleMute();
        QVERIFY(!s.output(3)->mute->isChecked());
    }

    void titlePress_data()
    {
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("opens");

        // At this strip size a press at y 0 to 40 counts as the title; a fractional y is rounded
        // to the nearest pixel, so 40.4 opens and 40.6 does not.
        QTest::newRow("top edge") << 0.0 << true;
        QTest::newRow("inside the title") << 20.0 << true;
        QTest::newRow("last pixel") << 40.0 << true;
        QTest::newRow("rounds down to 40") << 40.4 << true;
        QTest::newRow("rounds up to 41") << 40.6 << false;
        QTest::newRow("below") << 41.0 << false;
        QTest::newRow("fader") << 200.0 << false;
    }

    void titlePress()
    {
        QFETCH(double, y);
        QFETCH(bool, opens);

        ChannelControl strip(QStringLiteral("  Output 1  "), false);
        strip.resize(169, 500);
        QSignalSpy pressed(&strip, &ChannelControl::titlePressed);
        const QPointF at(80.0, y);
        // sendEvent delivers the press at once, so the spy count can be checked straight after.
        QMouseEvent press(QEvent::MouseButtonPress, at, strip.mapToGlobal(at.toPoint()),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&strip, &press);
        QCOMPARE(pressed.count(), opens ? 1 : 0);
    }

    // The buttons ask for the editor of the strip's own channel; asking is
    // no edit.
    void filterButtonsAskForTheirChannelsEditor()
    {
        Strips s;
        ChannelControl input(QStringLiteral("  Input 1  "), true);
        input.setInputNode(s.tree->input(3));
        QSignalSpy inputPeq(&input, &ChannelControl::equalizerEditRequested);
        QSignalSpy peq(s.at(2), &ChannelControl::equalizerEditRequested);
        QSignalSpy xover(s.at(2), &ChannelControl::crossoverEditRequested);

        input.peqButton()->click();
        QCOMPARE(inputPeq.count(), 1);
        // The request carries the bound node's equalizer, so the editor opens on that channel.
        QCOMPARE(inputPeq.last().at(0).value<PEQSNode *>(), s.tree->input(3)->peq);

        s.at(2)->peqButton()->click();
        QCOMPARE(peq.count(), 1);
        QCOMPARE(peq.last().at(0).value<PEQSNode *>(), s.output(2)->peq);

        s.at(2)->xoverButton()->click();
        QCOMPARE(xover.count(), 1);
        // A crossover request carries the output's index, 2 for the third strip.
        QCOMPARE(xover.last().at(0).toInt(), 2);
        // Asking for an editor queues no write.
        QVERIFY(s.hub->writeQueue()->isEmpty());

        // A strip bound to nothing opens nothing.
        ChannelControl unbound(QStringLiteral("  Output 9  "), false);
        QSignalSpy unboundPeq(&unbound, &ChannelControl::equalizerEditRequested);
        QSignalSpy unboundXover(&unbound, &ChannelControl::crossoverEditRequested);
        unbound.peqButton()->click();
        unbound.xoverButton()->click();
        QCOMPARE(unboundPeq.count(), 0);
        QCOMPARE(unboundXover.count(), 0);
    }

    void labelGoesThroughTheOutputNode()
    {
        Strips s;
        // The hub reports a label change with the output's index and the new text.
        QSignalSpy labelChanged(s.hub.get(), &ParamHub::channelLabelChanged);
        QCOMPARE(s.at(1)->label(), QString());
        s.at(1)->setLabel(QStringLiteral("Left tweeter"));
        QCOMPARE(s.at(1)->label(), QStringLiteral("Left tweeter"));
        QVERIFY(!labelChanged.isEmpty());
        QCOMPARE(labelChanged.last().at(0).toInt(), 1);
        QCOMPARE(labelChanged.last().at(1).toString(), QStringLiteral("Left tweeter"));
        // The label goes to the output node and its write is queued like any other value.
        QVERIFY(s.hub->writeQueue()->queuedIndices().contains(s.output(1)->label->paramIndex));

        ChannelControl input(QStringLiteral("  Input 1  "), true);
        input.setInputNode(s.tree->input(0));
        // An input strip has no label node, so setLabel leaves its label empty.
        input.setLabel(QStringLiteral("ignored"));
        QCOMPARE(input.label(), QString());
    }

    // Labels come from the device: whatever they hold shows as typed, with no
    // markup and no keyboard shortcut taken from an ampersand.
    void labelTitleKeepsTheStripWidth_data()
    {
        QTest::addColumn<QString>("label");
        // A label that fits shows whole between two spaces on each side with no tool tip; a label
        // too wide is cut with an ellipsis and shown in full in the tool tip.
        QTest::addColumn<bool>("whole");

        QTest::newRow("short") << "Sub" << true;
        QTest::newRow("sixteen wide characters") << "WWWWWWWWWWWWWWWW" << false;
        QTest::newRow("empty") << "" << true;
        // Markup is shown as typed, not rendered.
        QTest::newRow("markup") << "<br>" << true;
        QTest::newRow("wide markup") << "<u>WWWWWW</u><br>W" << false;
        // The ampersand is shown as itself, so the title must double it; QKeySequence::mnemonic
        // below finds no shortcut.
        QTest::newRow("ampersand") << "R&B" << true;
        QTest::newRow("wide ampersand") << "W&WWWWWWWWWWWWWW" << false;
    }

    void labelTitleKeepsTheStripWidth()
    {
        QFETCH(QString, label);
        QFETCH(bool, whole);

        ChannelControl strip(QStringLiteral("  Output 1  "), false);
        const int width = strip.sizeHint().width();
        strip.setLabelTitle(label);
        // The width is the same before and after, whatever the label.
        QCOMPARE(strip.sizeHint().width(), width);
        QCOMPARE(strip.minimumSizeHint().width() <= width, true);
        QVERIFY(QKeySequence::mnemonic(strip.title()).isEmpty());
        if (whole) {
            QCOMPARE(shownTitle(strip.title()), QStringLiteral("  %1  ").arg(label));
            QCOMPARE(strip.toolTip(), QString());
        } else {
            QVERIFY(strip.title().endsWith(QStringLiteral("\u2026  ")));
            QVERIFY(strip.title().startsWith(QStringLiteral("  ")));
            QCOMPARE(shownToolTip(strip.toolTip()), label);
        }
    }

    void masterStripBindsTheMasterNodes()
    {
        Strips s;
        ChannelControl master;
        master.setMasterMode();
        master.setMasterNode(s.tree.get());
        // The master's lists take their items from the tree's master nodes: two S/PDIF cables and
        // three volume sources.
        QCOMPARE(master.spdifCableComboBox()->count(), 2);
        QCOMPARE(master.spdifCableComboBox()->itemText(1), QStringLiteral("Coaxial"));
        QCOMPARE(master.volumeSourceComboBox()->count(), 3);
        QCOMPARE(master.volumeSpinBox()->minimum(), -120.0);
        // The S/PDIF list has its label right above it; channel strips have none.
        QLabel *spdif = master.spdifCableLabel();
        QVERIFY(spdif);
        QCOMPARE(spdif->text(), QStringLiteral("S/PDIF input"));
        QCOMPARE(spdif->buddy(), master.spdifCableComboBox());
        QVERIFY(!spdif->isHidden());
        QLayout *rows = master.layout();
        // The label sits in the layout directly before its list.
        QCOMPARE(rows->indexOf(spdif) + 1, rows->indexOf(master.spdifCableComboBox()));
        // Channel strips return no S/PDIF label.
        QVERIFY(!s.at(0)->spdifCableLabel());

        s.tree->masterVolume->setValueSilently(-20.0);
        // A value set silently still updates the spin box.
        QCOMPARE(master.volumeSpinBox()->value(), -20.0);
        typeInto(master.volumeSpinBox(), -25.0);
        // Typing into the master's spin box sets the master volume node, and the fader follows.
        QCOMPARE(s.tree->masterVolume->value(), -25.0);
        QVERIFY(std::abs(master.volumeSlider()->value() + 25.0) < 0.2);
    }

    // The level in dB under the meter follows the level readings; with
    // levels switched off it says so, and while none came it is a dash,
    // never an old value.
    void levelReadoutUnderTheMeter()
    {
        Strips s;
        ChannelControl *strip = s.at(1);
        const QString dash = QStringLiteral("\u2014");
        const QString off = QStringLiteral("levels off");
        // A new strip starts with levels switched off.
        QCOMPARE(strip->levelReadout()->text(), off);
        QVERIFY(!strip->levelReadout()->isHidden());
        // Once levels are live the readout is a dash until a reading arrives.
        strip->setLevelsLive(true);
        QCOMPARE(strip->levelReadout()->text(), dash);

        QVERIFY(s.output(1)->level->setFromBytes(QByteArray::fromHex("00004cc1"))); // -12.75
        // The fraction is dropped upward, so -12.75 shows as −12, written with a minus sign
        // character, not −13.
        QCOMPARE(strip->levelReadout()->text(), QStringLiteral("\u221212 dB"));
        QVERIFY(strip->volumeSlider()->meter()->isLive());

        strip->setLevelsLive(false);
        QCOMPARE(strip->levelReadout()->text(), off);
        QVERIFY(!strip->volumeSlider()->meter()->isLive());

        ChannelControl master;
        master.setMasterMode();
        // The master strip shows no level readout.
        QVERIFY(master.levelReadout()->isHidden());
    }

    // The Xover and PEQ buttons are lit while the channel's crossover or an
    // equalizer band does something, however it was set, and only then.
    void filterMarks_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void filterMarks()
    {
        QFETCH(bool, dark);
        // Each row applies its theme; the style sheet is reset at the end so later tests do not
        // inherit it.
        QVERIFY(applyApplicationTheme(dark));
        Strips s;
        ChannelControl *strip = s.at(2);
        XoverNode *xover = s.output(2)->xover;
        PEQSNode *peqs = s.output(2)->peq;
        QVERIFY(!strip->xoverMarked());
        QVERIFY(!strip->peqMarked());
        QCOMPARE(strip->xoverButton()->toolTip(), QStringLiteral("Crossover: off"));
        strip->show();
        // The strip is shown and exposed so grab renders the button with its style colours.
        QVERIFY(QTest::qWaitForWindowExposed(strip));
        const auto middle = [](QPushButton *button) {
            // Samples one pixel near the left edge, at mid-height, of the button as drawn.
            return button->grab().toImage().pixelColor(4, button->height() / 2);
        };
        const QColor unlit = middle(strip->xoverButton());

        // As read from the device.
        const XoverFilterSettings high {6, true, 80.0};
        // setFilter sets the filter as a device read would, and editFilter below as a user edit
        // would; both must mark the button.
        xover->setFilter(true, high, designXoverFilter(high));
        QVERIFY(strip->xoverMarked());
        QCOMPARE(strip->xoverButton()->toolTip(), QStringLiteral("Crossover: high-pass at 80 Hz"));
        QVERIFY(middle(strip->xoverButton()) != unlit);
        // As the user edits it.
        const XoverFilterSettings low {2, false, 2500.0};
        xover->editFilter(false, low, designXoverFilter(low));
        QCOMPARE(strip->xoverButton()->toolTip(),
                 QStringLiteral("Crossover: high-pass at 80 Hz, low-pass at 2.5 kHz"));
        const XoverFilterSettings none {0, true, 80.0};
        xover->setFilter(true, none, designXoverFilter(none));
        // The high-pass side is off but the low-pass side is still on, so the button stays lit.
        QVERIFY(strip->xoverMarked());
        const XoverFilterSettings lowNone {0, false, 2500.0};
        xover->editFilter(false, lowNone, designXoverFilter(lowNone));
        // With both sides off the button is no longer marked and draws its unlit colour again.
        QVERIFY(!strip->xoverMarked());
        QCOMPARE(middle(strip->xoverButton()), unlit);

        const PEQSettings peak {3, 1000.0, 4.0, 2.0};
        peqs->setBand(3, peak, designPEQ(peak));
        QVERIFY(strip->peqMarked());
        // The tool tip counts the bands that are on out of the five.
        QCOMPARE(strip->peqButton()->toolTip(), QStringLiteral("Equalizer: 1 of 5 bands on"));
        peqs->editBand(0, peak, designPEQ(peak));
        QCOMPARE(strip->peqButton()->toolTip(), QStringLiteral("Equalizer: 2 of 5 bands on"));
        const PEQSettings off {0, 1000.0, 4.0, 2.0};
        peqs->editBand(0, off, designPEQ(off));
        // Both bands that were on are turned off, one by edit and one as if read, so the button is
        // no longer marked.
        peqs->setBand(3, off, designPEQ(off));
        QVERIFY(!strip->peqMarked());
        // Other strips are not touched.
        QVERIFY(!s.at(1)->xoverMarked() && !s.at(1)->peqMarked());
        qApp->setStyleSheet(QString());
    }

    // An input strip lights its PEQ button the same way.
    void inputStripMarksItsEqualizer()
    {
        Strips s;
        ChannelControl strip(QStringLiteral("  A-Input 1  "), true);
        strip.setInputNode(s.tree->input(2));
        QVERIFY(!strip.peqMarked());
        const PEQSettings shelf {1, 80.0, 6.0, 0.7};
        // An edited input band marks only the equalizer; an input strip has no crossover to mark.
        s.tree->input(2)->peq->editBand(4, shelf, designPEQ(shelf));
        QVERIFY(strip.peqMarked());
        QVERIFY(!strip.xoverMarked());
    }

private:
    // Held for the whole test object, alongside every test function.
    TestSettings m_settings;
};

QTEST_MAIN(TestChannelControl)
#include "tst_channelcontrol.moc"

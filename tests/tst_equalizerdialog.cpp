/*
 * Exercises the equalizer dialog and its per-band controls through their widgets: layout and
 * limits, settings that load without emitting anything, and edits that emit their band index. It
 * also checks that an edit stores the band into the opened PEQS node and queues only that band's
 * parameter on the hub. Most tests build a Fixture, open a channel's PEQS node found by its name,
 * and drive the combo and spin boxes with simulated keys. The hub's write queue is the evidence
 * that opening sends nothing and an edit sends one band. Curves, summary text, window titles and
 * export are checked after the same steps.
 */
#include "dsp/response.h"
#include "editors/curvesegmentsitem.h"
#include "editors/equalizercontrol.h"
#include "editors/equalizerdialog.h"
#include "editors/frequencyresponsegraph.h"
#include "params/filters/peqnode.h"
#include "params/filters/peqsnode.h"
#include "params/inputnode.h"
#include "params/outputnode.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "support/testsettings.h"
#include "widgets/customdoublespinbox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Each call builds a new logarithmic grid from 10 to 30000; the Fixture keeps one and hands the
// same pointer to both the tree and the dialog, so curves and node responses share their points.
FrequencyGrid grid()
{
    return std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 30000.0, 0.05));
}

struct Fixture
{
    // Members initialise in declaration order (frequencies, hub, tree, dialog), which the list
    // follows; the tree needs hub.get() and the grid, so neither may move below it. The default of
    // 16 outputs is what makes names up to "Analog Output 16" exist.
    explicit Fixture(int outputs = 16)
        : frequencies(grid())
        , hub(std::make_unique<ParamHub>())
        , tree(std::make_unique<ParamTree>(hub.get(), frequencies, outputs))
        , dialog(std::make_unique<EqualizerDialog>())
    {
        dialog->setFrequencyGrid(frequencies);
    }
    // Members are destroyed in reverse order, so the dialog, which holds a node pointer from the
    // tree, goes before the tree and the hub.
    ~Fixture() { dialog->hide(); }

    // Channels by the name the tree gives them.
    PEQSNode *peqOf(const QString &channel) const
    {
        // Inputs are searched before outputs and the first name that matches wins; an unknown name
        // gives nullptr, which callers pass straight to open().
        for (InputNode *input : tree->inputs()) {
            if (input->name == channel)
                return input->peq;
        }
        for (OutputNode *output : tree->outputs()) {
            if (output->name == channel)
                return output->peq;
        }
        return nullptr;
    }
    // The dialog has five controls, so i must be 0 to 4.
    EqualizerControl *band(int i) const { return dialog->controls().at(i); }
    // Widgets are looked up by object name, so renaming "type", "frequency", "q" or "gain" in the
    // control breaks these helpers.
    QComboBox *typeBox(int i) const { return band(i)->findChild<QComboBox *>("type"); }
    CustomDoubleSpinBox *box(int i, const char *name) const
    {
        return band(i)->findChild<CustomDoubleSpinBox *>(QString::fromLatin1(name));
    }
    // Indices 0 to 4 are the bands and 5 is the sum curve.
    const CurveSegmentsItem *curve(int i) const { return dialog->graph()->magnitudeSegments(i); }

    FrequencyGrid frequencies;
    std::unique_ptr<ParamHub> hub;
    std::unique_ptr<ParamTree> tree;
    std::unique_ptr<EqualizerDialog> dialog;
};

// Type numbers follow the combo's item data in bandWidgets: 1 is Low Shelf, 3 Peak, 6 Low pass 12
// dB, 8 Subwoofer.
PEQSettings peq(quint32 type, double frequency, double gain, double q)
{
    PEQSettings s;
    s.type = type;
    s.frequency = frequency;
    s.gain = gain;
    s.q = q;
    return s;
}

void store(PEQSNode *node, int band, const PEQSettings &s)
{
    // Writes settings and their designed coefficients straight into the node, past the dialog, so
    // a later open() has to read them back.
    node->setBand(band, s, designPEQ(s));
}

// selectAll first so the typed digits replace the whole text, prefix included; Return commits the
// value, for example typing 440 into frequency.
void typeValue(CustomDoubleSpinBox *box, double value)
{
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
    QTest::keyClick(box, Qt::Key_Return);
}

// The text, icon and title of the next message box, which it then closes.
struct BoxWatch
{
    // The timer runs from construction, so a watch must exist before the click that shows a modal
    // box; its timeouts still fire inside the box's own event loop. Accepting closes the box so
    // the test goes on. If no box appears, text stays empty.
    BoxWatch()
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                poll.stop();
                title = box->windowTitle();
                text = box->text();
                icon = box->icon();
                box->accept();
            }
        });
        poll.start(10);
    }
    QTimer poll;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// findText gives -1 when no item has that text.
bool subwooferOffered(const QComboBox *combo)
{
    return combo->findText(QStringLiteral("Subwoofer")) >= 0;
}

} // namespace

class TestEqualizerDialog : public QObject
{
    Q_OBJECT

private:
    TestSettings m_settings;

private slots:
    // A freshly built dialog has no node, five bands named EQ1 to EQ5 and six curves, the sixth
    // being the sum.
    void form()
    {
        EqualizerDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("EqualizerDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Equalizer"));
        QVERIFY(dialog.isModal());
        QCOMPARE(dialog.node(), nullptr);
        QCOMPARE(dialog.controls().size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(dialog.controls().at(i)->title(), QStringLiteral("EQ%1").arg(i + 1));
            QCOMPARE(dialog.controls().at(i)->index(), i);
            QCOMPARE(dialog.controls().at(i)->objectName(), QStringLiteral("EqualizerControl"));
        }
        QCOMPARE(dialog.graph()->curveCount(), 6);
        // The graph's floor matches the gain box's lowest value of -20 dB.
        QCOMPARE(dialog.graph()->bottom(), -20.0);
        const QColor colours[] = {
            {209, 78, 75}, {27, 61, 119}, {57, 158, 164}, {246, 219, 101}, {0, 145, 31}};
        for (int i = 0; i < 5; ++i) {
            const QPen pen = dialog.graph()->curvePen(i);
            QCOMPARE(pen.color().rgb(), colours[i].rgb());
            // The bands are opaque, dashed and thinner than the sum drawn over them.
            QCOMPARE(pen.color().alpha(), 255);
            QCOMPARE(pen.width(), 2);
            QCOMPARE(pen.style(), Qt::DashLine);
            QVERIFY(pen.isCosmetic());
            QCOMPARE(dialog.graph()->curveLabel(i), QStringLiteral("EQ%1").arg(i + 1));
            // Every band must sit below the sum in z order so the sum is drawn on top.
            QVERIFY(dialog.graph()->magnitudeSegments(5)->zValue()
                    > dialog.graph()->magnitudeSegments(i)->zValue());
        }
        QCOMPARE(dialog.graph()->curveLabel(5), QStringLiteral("Sum"));
        const QPen sum = dialog.graph()->curvePen(5);
        QCOMPARE(sum.color(), QColor(Qt::blue));
        QCOMPARE(sum.width(), 3);
        QVERIFY(sum.isCosmetic());
    }

    void bandWidgets()
    {
        EqualizerControl control;
        auto *type = control.findChild<QComboBox *>("type");
        QVERIFY(type);
        const QStringList texts {"None",           "Low Shelf",      "High Shelf",
                                 "Peak",           "All Pass 180",   "All Pass 360",
                                 "Low pass 12 dB", "High pass 12 dB"};
        // Item data equals the row, so a stored type number and a combo row are the same number.
        QCOMPARE(type->count(), texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            QCOMPARE(type->itemText(i), texts.at(i));
            QCOMPARE(type->itemData(i).toInt(), i);
        }
        QCOMPARE(type->toolTip(), QStringLiteral("Filter Type"));

        // Every field says what it holds: a unit, or for the Q its name.
        struct Expected
        {
            const char *name;
            const char *prefix;
            const char *suffix;
            int decimals;
            double minimum, maximum, step;
            const char *tip;
        };
        const Expected boxes[] = {{"frequency", "", " Hz", 0, 10, 25000, 1, "Frequency"},
                                  {"q", "Q ", "", 2, 0.5, 50, 0.1, "Q Factor"},
                                  {"gain", "", " dB", 1, -20, 12, 0.1, "Gain"}};
        for (const Expected &e : boxes) {
            auto *box = control.findChild<CustomDoubleSpinBox *>(QString::fromLatin1(e.name));
            QVERIFY2(box, e.name);
            QCOMPARE(box->prefix(), QString::fromLatin1(e.prefix));
            QCOMPARE(box->suffix(), QString::fromLatin1(e.suffix));
            QCOMPARE(box->decimals(), e.decimals);
            QCOMPARE(box->minimum(), e.minimum);
            QCOMPARE(box->maximum(), e.maximum);
            QCOMPARE(box->singleStep(), e.step);
            QCOMPARE(box->toolTip(), QString::fromLatin1(e.tip));
        }

        // A Q typed with or without its name is the same Q.
        auto *q = control.findChild<CustomDoubleSpinBox *>(QStringLiteral("q"));
        QSignalSpy changed(&control, &EqualizerControl::changed);
        // The first commit types a bare 2.5, the second "Q 3.25" with its prefix; both must parse,
        // and the last one, 3.25, must be what settings() returns.
        for (const QString &typed : {QStringLiteral("2.5"), QStringLiteral("Q 3.25")}) {
            // The line edit's text is selected so the typed string replaces prefix and value
            // together.
            q->findChild<QLineEdit *>()->selectAll();
            QTest::keyClicks(q, typed);
            QTest::keyClick(q, Qt::Key_Return);
        }
        QCOMPARE(control.settings().q, 3.25);
        QCOMPARE(q->text(), QStringLiteral("Q 3.25"));
        // Each Return commits once, so at least two changes.
        QVERIFY(changed.count() >= 2);
    }

    void subwooferItem()
    {
        EqualizerControl control;
        auto *type = control.findChild<QComboBox *>("type");
        QSignalSpy changed(&control, &EqualizerControl::changed);
        // Called twice to show it is idempotent: nine items, not ten.
        control.setSubwooferAllowed(true);
        control.setSubwooferAllowed(true);
        QCOMPARE(type->count(), 9);
        QCOMPARE(type->itemText(8), QStringLiteral("Subwoofer"));
        QCOMPARE(type->itemData(8).toInt(), 8);
        QVERIFY(control.subwooferAllowed());

        // Withdrawing the type that is shown moves the box without announcing
        // a change nobody made.
        control.setSettings(peq(8, 80, 0, 0.7));
        QCOMPARE(control.settings().type, 8u);
        // Withdrawing the item repeatedly still leaves eight items and emits no change.
        control.setSubwooferAllowed(false);
        control.setSubwooferAllowed(false);
        QCOMPARE(type->count(), 8);
        QVERIFY(!control.subwooferAllowed());
        QCOMPARE(changed.count(), 0);
    }

    void settingsLoadSilentlyAndReadBack()
    {
        EqualizerControl control;
        control.setIndex(2);
        QSignalSpy changed(&control, &EqualizerControl::changed);
        // setSettings loads silently: the spy stays at zero.
        control.setSettings(peq(3, 1250, -4.5, 2.25));
        QCOMPARE(changed.count(), 0);
        PEQSettings s = control.settings();
        QCOMPARE(s.type, 3u);
        QCOMPARE(s.frequency, 1250.0);
        QCOMPARE(s.gain, -4.5);
        QCOMPARE(s.q, 2.25);

        // No "Subwoofer" item: the type stays; the numbers are limited and
        // rounded to what the boxes show.
        control.setSettings(peq(8, 99999, -50, 3.14159));
        s = control.settings();
        QCOMPARE(s.type, 3u);
        QCOMPARE(s.frequency, 25000.0);
        QCOMPARE(s.gain, -20.0);
        QCOMPARE(s.q, 3.14);
        QCOMPARE(changed.count(), 0);
    }

    void editsAnnounceTheBand_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::newRow("type") << "type";
        QTest::newRow("frequency") << "frequency";
        QTest::newRow("q") << "q";
        QTest::newRow("gain") << "gain";
    }
    // A programmatic index change on the combo counts as one edit; a spin box gets one change from
    // the typed commit and one from Key_Up, which steps by the box's single step. Every emitted
    // argument must be the index 4 set by setIndex.
    void editsAnnounceTheBand()
    {
        QFETCH(QString, widget);
        EqualizerControl control;
        control.setIndex(4);
        QSignalSpy changed(&control, &EqualizerControl::changed);
        if (widget == "type") {
            control.findChild<QComboBox *>("type")->setCurrentIndex(3);
            QCOMPARE(changed.count(), 1);
        } else {
            auto *box = control.findChild<CustomDoubleSpinBox *>(widget);
            typeValue(box, 5);
            QTest::keyClick(box, Qt::Key_Up);
            QCOMPARE(changed.count(), 2);
        }
        for (const QList<QVariant> &args : changed)
            QCOMPARE(args.at(0).toInt(), 4);
    }

    void subwooferOnlyInTheFirstBandOfInputs_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("offered");
        QTest::newRow("digital input") << "Digital Input 1" << true;
        QTest::newRow("analog input") << "Analog Input 12" << true;
        QTest::newRow("analog output") << "Analog Output 1" << false;
        QTest::newRow("last output") << "Analog Output 16" << false;
    }
    // Only band 0 of an input offers Subwoofer; bands 1 to 4 never do. Each channel is opened
    // after another one, once after an input and once after an output, so the result must not
    // depend on what was shown before.
    void subwooferOnlyInTheFirstBandOfInputs()
    {
        QFETCH(QString, channel);
        QFETCH(bool, offered);
        Fixture f;
        // Whatever was open before must not matter.
        for (const QString &before :
             {QStringLiteral("Analog Input 1"), QStringLiteral("Analog Output 2")}) {
            f.dialog->open(f.peqOf(before));
            f.dialog->open(f.peqOf(channel));
            QCOMPARE(subwooferOffered(f.typeBox(0)), offered);
            for (int i = 1; i < 5; ++i)
                QVERIFY(!subwooferOffered(f.typeBox(i)));
        }
    }

    // Two bands are stored directly; opening must show them, leave band 4 at type 0, emit nothing
    // and queue nothing.
    void openLoadsAndDrawsWithoutSending()
    {
        Fixture f;
        PEQSNode *node = f.peqOf("Analog Output 3");
        store(node, 0, peq(1, 100, 6, 0.7));
        store(node, 3, peq(3, 2000, -8, 4));
        QSignalSpy changed(f.dialog.get(), &EqualizerDialog::changed);
        f.dialog->open(node);
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(f.dialog->node(), node);
        QCOMPARE(changed.count(), 0);
        QVERIFY(f.hub->writeQueue()->queuedIndices().isEmpty());
        QCOMPARE(f.band(0)->settings().type, 1u);
        QCOMPARE(f.band(0)->settings().gain, 6.0);
        QCOMPARE(f.band(3)->settings().frequency, 2000.0);
        QCOMPARE(f.band(3)->settings().q, 4.0);
        QCOMPARE(f.band(4)->settings().type, 0u);

        const QVector<FreqPair> &g = *f.frequencies;
        // Curves 0 to 4 must equal the node's band responses and curve 5 its sum. There is one
        // segment per pair of neighbouring grid points, and segment k starts at x = g[k].second
        // with y the response's first value.
        for (int curve = 0; curve <= 5; ++curve) {
            const QVector<FreqPair> expected = curve < 5 ? node->bandResponse(curve) : node->sum();
            const QVector<QLineF> segments = f.curve(curve)->segments();
            QCOMPARE(segments.size(), g.size() - 1);
            for (int k = 0; k < segments.size(); ++k) {
                QCOMPARE(segments[k].x1(), g[k].second);
                QCOMPARE(segments[k].y1(), expected[k].first);
            }
            // Only magnitude is drawn; the phase items stay empty.
            QVERIFY(f.dialog->graph()->phaseSegments(curve)->segments().isEmpty());
        }
    }

    // What a screen reader gets instead of the picture: each band's type,
    // frequency and where it crosses -3 dB.
    void graphSumsUpTheBands()
    {
        // Band 0 is a low pass at 1000 and band 3 a -8 dB peak at 2000.
        Fixture f;
        PEQSNode *node = f.peqOf("Analog Output 3");
        store(node, 0, peq(6, 1000, 0, 0.7071));
        store(node, 3, peq(3, 2000, -8, 4));
        f.dialog->open(node);
        FrequencyResponseGraph *graph = f.dialog->graph();

        const QList<double> lowPass = graph->crossingsAt3Db(0);
        QCOMPARE(lowPass.size(), 1);
        // The low pass crosses -3 dB once, within 5% of 1000, so between 950 and 1050.
        QVERIFY2(std::abs(lowPass.first() / 1000.0 - 1.0) < 0.05,
                 qPrintable(QString::number(lowPass.first())));
        const QList<double> peak = graph->crossingsAt3Db(3);
        // A dip deeper than 3 dB crosses twice, once on each side of its centre.
        QCOMPARE(peak.size(), 2);
        QVERIFY(peak.at(0) < 2000.0 && 2000.0 < peak.at(1));

        // The summary writes negative numbers with the Unicode minus sign U+2212, not a hyphen.
        const QString summary = graph->summaryText();
        for (const QString &part :
             {QStringLiteral(
                  "EQ1: Low pass 12 dB at 1.00 kHz, gain +0.0 dB, Q 0.71; \u22123 dB at "),
              QStringLiteral("EQ2: off; does not cross \u22123 dB."),
              QStringLiteral("EQ4: Peak at 2.00 kHz, gain \u22128.0 dB, Q 4.00; \u22123 dB at "),
              QStringLiteral("Sum: all bands together; \u22123 dB at ")})
            QVERIFY2(summary.contains(part), qPrintable(summary));

        // An edit changes the summary with the curve.
        f.typeBox(0)->setCurrentIndex(0);
        // Switching band 0 to None must update the summary as well as the curve.
        QVERIFY2(graph->summaryText().contains(QStringLiteral("EQ1: off; does not cross")),
                 qPrintable(graph->summaryText()));
    }

    // Four edits on band 2 of one input give four change signals, yet the queue holds that band's
    // parameter index once. The stored coefficients must equal designPEQ of the stored settings,
    // and the same band of the next input keeps its bytes.
    void editStoresAndSendsThatBand()
    {
        Fixture f;
        PEQSNode *node = f.peqOf("Analog Input 4");
        PEQSNode *other = f.peqOf("Analog Input 5");
        const QByteArray otherBefore = other->band(2)->valueBytes();
        f.dialog->open(node);
        QSignalSpy changed(f.dialog.get(), &EqualizerDialog::changed);

        f.typeBox(2)->setCurrentIndex(3);
        typeValue(f.box(2, "frequency"), 440);
        typeValue(f.box(2, "gain"), 7.5);
        typeValue(f.box(2, "q"), 3);

        QCOMPARE(changed.count(), 4);
        QCOMPARE(f.hub->writeQueue()->queuedIndices(), QList<int> {node->bandParamIndex(2)});
        const PEQSettings stored = node->bandSettings(2);
        QCOMPARE(stored.type, 3u);
        QCOMPARE(stored.frequency, 440.0);
        QCOMPARE(stored.gain, 7.5);
        QCOMPARE(stored.q, 3.0);
        QVERIFY(node->band(2)->coefficients() == designPEQ(stored));
        QCOMPARE(other->band(2)->valueBytes(), otherBefore);

        // The band's curve and the sum follow the edit.
        int at440 = 0;
        // at440 becomes the first grid index whose first value reaches 440.
        while ((*f.frequencies)[at440].first < 440.0)
            ++at440;
        // A +7.5 dB peak centred at 440 lifts that band's curve above 6 dB there.
        QVERIFY(f.curve(2)->segments().at(at440).y1() > 6.0);
        QCOMPARE(f.curve(5)->segments().at(at440).y1(), node->sum().at(at440).first);
    }

    void subwooferBandOfAnInputAfterAnOutput()
    {
        Fixture f;
        PEQSNode *input = f.peqOf("Digital Input 2");
        store(input, 0, peq(8, 60, 0, 0.7));
        PEQSNode *output = f.peqOf("Analog Output 1");
        store(output, 0, peq(3, 500, 3, 1));
        // The output is opened first so its Peak band is on screen before the input's Subwoofer
        // band replaces it.
        f.dialog->open(output);
        f.dialog->open(input);
        QCOMPARE(f.typeBox(0)->currentText(), QStringLiteral("Subwoofer"));
        QCOMPARE(f.band(0)->settings().type, 8u);

        // And back: the output's band shows its own type, and nothing is sent.
        f.dialog->open(output);
        QCOMPARE(f.typeBox(0)->currentText(), QStringLiteral("Peak"));
        QVERIFY(f.hub->writeQueue()->queuedIndices().isEmpty());
        QCOMPARE(input->bandSettings(0).type, 8u);
    }

    // Export suggests a file from the channel's name on screen, adds ".txt"
    // to a name without one, and says in words when the file cannot be made.
    void exportFromTheButton_data()
    {
        QTest::addColumn<QString>("answer"); // relative to a temporary directory; "" cancels
        QTest::addColumn<QString>("written"); // the file made, "" for none
        QTest::addColumn<bool>("failureSaid");
        QTest::newRow("no suffix") << "sub"
                                   << "sub.txt" << false;
        QTest::newRow("own suffix") << "sub.eq"
                                    << "sub.eq" << false;
        QTest::newRow("no such directory") << "missing/sub.txt"
                                           << "" << true;
        QTest::newRow("cancelled") << ""
                                   << "" << false;
    }
    // The channel namer supplies the on-screen name, and the question is replaced by a lambda that
    // records the suggested file name. It returns a path in the temporary directory, or an empty
    // string to cancel.
    void exportFromTheButton()
    {
        QFETCH(QString, answer);
        QFETCH(QString, written);
        QFETCH(bool, failureSaid);
        Fixture f;
        QTemporaryDir dir;
        PEQSNode *node = f.peqOf("Analog Output 3");
        store(node, 0, peq(3, 1000.0, 4.0, 2.0));
        f.dialog->setChannelNamer(
            [node](const PEQSNode *n) { return n == node ? "Sub L (Output 3)" : "?"; });
        QString suggested;
        f.dialog->setExportQuestion(
            [&](QWidget *, const QString &, const QString &where, const QString &, QString *) {
                suggested = where;
                return answer.isEmpty() ? QString() : dir.filePath(answer);
            });
        f.dialog->open(node);
        BoxWatch watch;
        f.dialog->findChild<QPushButton *>(QStringLiteral("exportButton"))->click();
        // Built from the namer's text plus " PEQ.txt", whatever the answer later is.
        QCOMPARE(suggested, QStringLiteral("Sub L (Output 3) PEQ.txt"));
        if (!written.isEmpty()) {
            QFile file(dir.filePath(written));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The stored band's frequency of 1000 must appear in the written text.
            QVERIFY(file.readAll().contains("1000"));
        }
        // Failure and cancel leave the directory empty; success leaves exactly one file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), written.isEmpty() ? 0 : 1);
        // The wait gives the 10 ms poll time to catch and close a failure box if one was shown.
        QTest::qWait(50);
        QCOMPARE(!watch.text.isEmpty(), failureSaid);
        if (failureSaid) {
            // The path is quoted with native separators, and since no file existed the text ends
            // with "No file was made."
            QVERIFY2(watch.text.startsWith(
                         QStringLiteral("The equalizer settings were not exported to %1: ")
                             .arg(QDir::toNativeSeparators(dir.filePath(answer)))),
                     qPrintable(watch.text));
            QVERIFY(watch.text.endsWith(QStringLiteral("No file was made.")));
            QCOMPARE(watch.title, QStringLiteral("ROR Adad"));
            QCOMPARE(watch.icon, QMessageBox::Critical);
        }
    }

    void titles_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("labelIndex");
        QTest::addColumn<QString>("title");
        QTest::newRow("labelled output") << "Analog Output 3" << 2 << "Equalizer of Sub L";
        QTest::newRow("output 8") << "Analog Output 8" << 7 << "Equalizer of Sub L";
        QTest::newRow("output 9") << "Analog Output 9" << 8 << "Equalizer of Analog Output 9";
        QTest::newRow("output 16") << "Analog Output 16" << 15 << "Equalizer of Analog Output 16";
        QTest::newRow("other label") << "Analog Output 3" << 4 << "Equalizer of Analog Output 3";
        QTest::newRow("input") << "Analog Input 3" << 2 << "Equalizer of Analog Input 3";
        QTest::newRow("digital input") << "Digital Input 1" << 0 << "Equalizer of Digital Input 1";
    }
    // A label reaches the title only when its index is the opened output's zero-based number and
    // that output is one of the first eight. Outputs 9 and 16 and every input keep their channel
    // names.
    void titles()
    {
        QFETCH(QString, channel);
        QFETCH(int, labelIndex);
        QFETCH(QString, title);
        Fixture f;
        f.dialog->open(f.peqOf(channel));
        f.dialog->onChannelLabelChanged(labelIndex, QStringLiteral("Sub L"));
        QCOMPARE(f.dialog->windowTitle(), title);
        // A later opening keeps the stored label.
        f.dialog->open(f.peqOf("Analog Input 1"));
        f.dialog->open(f.peqOf(channel));
        QCOMPARE(f.dialog->windowTitle(), title);
    }

    void invalidBandIndexIsIgnored()
    {
        Fixture f;
        f.dialog->open(f.peqOf("Analog Output 1"));
        QSignalSpy changed(f.dialog.get(), &EqualizerDialog::changed);
        // Indices 5 and -1 fall outside the five bands, so they must emit nothing and queue
        // nothing.
        f.dialog->onControlChanged(5);
        f.dialog->onControlChanged(-1);
        QCOMPARE(changed.count(), 0);
        QVERIFY(f.hub->writeQueue()->queuedIndices().isEmpty());
    }
};

// Creates the application and runs every private slot; the moc include is needed because the class
// with Q_OBJECT lives in this .cpp file.
QTEST_MAIN(TestEqualizerDialog)
#include "tst_equalizerdialog.moc"

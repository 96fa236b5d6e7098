/*
 * Tests the crossover dialog and its per-output rows. It covers rows, curves and colours for 8, 12
 * or 16 outputs, and how a row loads settings silently but emits changed, with its index and
 * subcontrol, on user edits. It checks how the dialog stores edits in the output xover nodes,
 * queues writes on the hub's write queue and redraws the frequency-response graph. Labels,
 * elision, export and the note shown when the device's response strays from the design are covered
 * too. Most cases build a Fixture that wires a ParamTree's nodes into a dialog, open one row, edit
 * its widgets as a user would, and inspect the nodes, queue and curve segments. Opening the dialog
 * resends every output's lowpass, so cases that count writes clear the queue after open.
 */
#include "app/stylesheet.h"
#include "dsp/response.h"
#include "editors/crossovercontrol.h"
#include "editors/crossoverdialog.h"
#include "editors/curvesegmentsitem.h"
#include "editors/frequencyresponsegraph.h"
#include "params/filters/peqsnode.h"
#include "params/filters/xoverfilternode.h"
#include "params/filters/xovernode.h"
#include "params/outputnode.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "protocol/filterrecords.h"
#include "support/testsettings.h"
#include "widgets/customdoublespinbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsItemGroup>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// makeLogGrid builds the grid from 10 Hz to 30 kHz with a step of 0.05. The result is shared, so
// the tree's responses and the dialog's curves use the same vector and have the same length.
FrequencyGrid grid()
{
    return std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 30000.0, 0.05));
}

// The parameter tree and a dialog wired as the main window wires them.
struct Fixture
{
    // Members initialise in declaration order: grid, hub, tree, dialog. The tree takes hub.get()
    // and the grid, so those must come first, and destruction in reverse removes the dialog before
    // the nodes it holds.
    explicit Fixture(int outputs)
        : frequencies(grid())
        , hub(std::make_unique<ParamHub>())
        , tree(std::make_unique<ParamTree>(hub.get(), frequencies, outputs))
        , dialog(std::make_unique<CrossoverDialog>(outputs))
    {
        dialog->setFrequencyGrid(frequencies);
        // The dialog receives the output xover and PEQ nodes in channel order, as the main window
        // hands them over.
        dialog->setNodes(tree->outputXovers(), tree->outputPeqs());
    }

    // The parameter index of every output's lowpass, in channel order; this is what open() is
    // expected to queue.
    QList<int> lowpassIndices() const
    {
        QList<int> result;
        for (const XoverNode *xover : tree->outputXovers())
            result << xover->filterParamIndex(false);
        return result;
    }
    CrossoverControl *row(int i) const { return dialog->controls().at(i); }
    // The magnitude segments drawn for channel i.
    const CurveSegmentsItem *curve(int i) const { return dialog->graph()->magnitudeSegments(i); }

    FrequencyGrid frequencies;
    std::unique_ptr<ParamHub> hub;
    std::unique_ptr<ParamTree> tree;
    std::unique_ptr<CrossoverDialog> dialog;
};

template<class T> T *child(QObject *parent, const char *name)
{
    // The lookup is by object name. A miss is logged with the name, so a failing case says which
    // widget was absent, and nullptr is still returned.
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning() << "no child" << name;
    return found;
}

// Types a number into a spin box and confirms it, as a user does.
void typeValue(CustomDoubleSpinBox *box, double value)
{
    // Selecting all first makes the typed digits replace the current value instead of being
    // inserted into it.
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
    // Return confirms the edit, which is when a row counts the edit as finished and emits changed.
    QTest::keyClick(box, Qt::Key_Return);
}

// Only type, side and frequency are set; every other field keeps its default.
XoverFilterSettings settings(quint32 type, bool highpass, double frequency)
{
    XoverFilterSettings s;
    s.type = type;
    s.highpass = highpass;
    s.frequency = frequency;
    return s;
}

void store(XoverNode *xover, const XoverFilterSettings &s)
{
    // The node is written directly with freshly designed coefficients, bypassing the dialog, so
    // the dialog only sees the new filter when a row is opened or redrawn.
    xover->setFilter(s.highpass, s, designXoverFilter(s));
}

} // namespace

class TestCrossoverDialog : public QObject
{
    Q_OBJECT

private:
    TestSettings m_settings;

private slots:
    // Registering the enum lets QSignalSpy record the second argument of changed, and lets
    // value<>() read it back.
    void initTestCase() { qRegisterMetaType<CrossoverControl::ChangedSubcontrol>(); }

    void rowsAndCurves_data()
    {
        QTest::addColumn<int>("outputs");
        QTest::newRow("8") << 8;
        QTest::newRow("12") << 12;
        QTest::newRow("16") << 16;
    }
    void rowsAndCurves()
    {
        QFETCH(int, outputs);
        CrossoverDialog dialog(outputs);
        QCOMPARE(dialog.objectName(), QStringLiteral("CrossoverDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Crossover"));
        QVERIFY(dialog.isModal());
        // The dialog is modal and carries the Qt::Window flag.
        QVERIFY(dialog.windowFlags() & Qt::Window);
        QCOMPARE(dialog.controls().size(), outputs);
        QCOMPARE(dialog.graph()->curveCount(), outputs);
        for (int i = 0; i < outputs; ++i) {
            CrossoverControl *row = dialog.controls().at(i);
            QCOMPARE(row->index(), i);
            // A row's default title is "Output n", numbered from 1 and padded with two spaces on
            // each side.
            QCOMPARE(row->title(), QStringLiteral("  Output %1  ").arg(i + 1));
            QCOMPARE(row->styleSheet(),
                     QStringLiteral("QGroupBox{padding-top:15px; margin-top:-15px}"));
            QCOMPARE(row->alignment(), Qt::Alignment(Qt::AlignLeft));
            // No row shows its curve until open ticks one.
            QVERIFY(!row->graphVisible());
        }
        QVERIFY(!child<QCheckBox>(&dialog, "showXoverPlusPEQ")->isChecked());
        QVERIFY(!child<QCheckBox>(&dialog, "showPhase")->isChecked());
        QCOMPARE(dialog.graph()->bottom(), -30.0);
    }

    // Expected colours for outputs 1 to 9 and for output 16; index 15 has a colour of its own.
    void palette_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("1") << 0 << QColor(209, 78, 75);
        QTest::newRow("2") << 1 << QColor(27, 61, 119);
        QTest::newRow("3") << 2 << QColor(57, 158, 164);
        QTest::newRow("4") << 3 << QColor(246, 219, 101);
        QTest::newRow("5") << 4 << QColor(0, 145, 31);
        QTest::newRow("6") << 5 << QColor(123, 83, 75);
        QTest::newRow("7") << 6 << QColor(246, 134, 34);
        QTest::newRow("8") << 7 << QColor(77, 147, 202);
        QTest::newRow("9") << 8 << QColor(148, 103, 189);
        QTest::newRow("16") << 15 << QColor(100, 80, 220);
    }
    void palette()
    {
        QFETCH(int, index);
        QFETCH(QColor, colour);
        CrossoverDialog dialog(16);
        const QPen pen = dialog.graph()->curvePen(index);
        QCOMPARE(pen.color(), colour);
        QCOMPARE(pen.color().alpha(), 255);
        QCOMPARE(pen.width(), 3);
        // A cosmetic pen keeps its 3-pixel width whatever scaling the graph view applies.
        QVERIFY(pen.isCosmetic());
        QCOMPARE(dialog.graph()->curveLabel(index), QStringLiteral("Output %1").arg(index + 1));
    }

    // Sixteen outputs, sixteen colours that can be told apart.
    void sixteenDistinctColours()
    {
        CrossoverDialog dialog(16);
        for (int i = 0; i < 16; ++i) {
            for (int j = i + 1; j < 16; ++j) {
                const QColor a = dialog.graph()->curvePen(i).color();
                const QColor b = dialog.graph()->curvePen(j).color();
                // This is the sum of the channel differences in RGB. For outputs 1 and 2,
                // (209,78,75) against (27,61,119) gives 182+17+44 = 243, well over the 60 required
                // for each of the 120 pairs.
                const int distance = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
                    + std::abs(a.blue() - b.blue());
                QVERIFY2(distance >= 60,
                         qPrintable(QString("outputs %1 and %2").arg(i + 1).arg(j + 1)));
            }
        }
    }

    // The curve is the response the device runs; a row whose response
    // strays more than 0.5 dB from the design within 40 dB of its pass band
    // says by how much, and where. Deeper in the stop band nothing counts.
    void deviceNoteBesideTheChannel_data()
    {
        // The type codes are the combo indices from the row's list: 6 is LR 24 and 7 is CH 12.
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<bool>("noted");
        // 2.3 dB apart at 10 Hz, but 70 dB and more down there.
        QTest::newRow("LR 24 at 80 Hz") << 6 << 80.0 << false;
        QTest::newRow("LR 24 at 40 Hz") << 6 << 40.0 << true;
        QTest::newRow("CH 12 at 20 Hz") << 7 << 20.0 << true;
        QTest::newRow("LR 24 at 1 kHz") << 6 << 1000.0 << false;
    }
    void deviceNoteBesideTheChannel()
    {
        QFETCH(int, type);
        QFETCH(double, frequency);
        QFETCH(bool, noted);
        Fixture f(8);
        XoverNode *xover = f.tree->outputXovers().at(2);
        // A highpass is placed on the third output at the row's frequency; its lowpass stays at
        // the default.
        store(xover, settings(quint32(type), true, frequency));
        f.dialog->open(2);

        // The device curve and the designed curve are each the sum of the highpass and lowpass
        // responses, one from the coefficients the device runs and one from the design.
        const QVector<FreqPair> device =
            addResponses(xover->filterResponse(true), xover->filterResponse(false));
        const QVector<FreqPair> designed =
            addResponses(xover->filterDesignedResponse(true), xover->filterDesignedResponse(false));
        // The graph's first point equals the device response, so what is drawn is what the device
        // runs, not the design.
        QCOMPARE(f.curve(2)->segments().first().y1(), device.first().first);
        // The first output keeps its default filters, which must give no note.
        QVERIFY(f.row(0)->deviceNote().isEmpty());
        const QString note = f.row(2)->deviceNote();
        QCOMPARE(!note.isEmpty(), noted);
        if (!noted)
            return;
        // "1.3 dB off at 14 Hz": a grid point of the pass band, and the
        // difference there.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^(\\d+\\.\\d) dB off at (\\d+) Hz$")).match(note);
        QVERIFY2(match.hasMatch(), qPrintable(note));
        // The highest designed level; the pass band is taken as everything within 40 dB of it.
        double top = -1000.0;
        for (const FreqPair &point : designed)
            top = std::max(top, point.first);
        int at = -1;
        // This finds the grid point whose frequency, rounded to whole hertz, equals the note's
        // frequency. If several points round the same, the last one wins.
        for (int i = 0; i < f.frequencies->size(); ++i)
            if (QString::number(f.frequencies->at(i).first, 'f', 0) == match.captured(2))
                at = i;
        QVERIFY(at >= 0);
        // The reported point must lie inside the 40 dB window.
        QVERIFY(designed[at].first >= top - 40.0);
        // The difference at that point, recomputed and rounded to one decimal, must equal the
        // note's figure.
        QCOMPARE(QString::number(std::abs(device[at].first - designed[at].first), 'f', 1),
                 match.captured(1));
        QVERIFY(child<QLabel>(f.row(2), "deviceNote")
                    ->toolTip()
                    .contains(QStringLiteral("within 40 dB of its pass band")));
    }

    // Moved up to 1 kHz a filter survives the conversion: the note goes.
    void deviceNoteGoesWhenTheFilterMoves()
    {
        Fixture f(8);
        XoverNode *xover = f.tree->outputXovers().at(2);
        store(xover, settings(6, true, 40.0));
        f.dialog->open(2);
        QVERIFY(!f.row(2)->deviceNote().isEmpty());
        // The value is typed through the row's spin box, so it goes through the dialog into the
        // node, which then reassesses the note.
        typeValue(child<CustomDoubleSpinBox>(f.row(2), "highpassFrequency"), 1000.0);
        QCOMPARE(xover->filterSettings(true).frequency, 1000.0);
        QVERIFY(f.row(2)->deviceNote().isEmpty());
    }

    // A label too wide for the room left of the type box is elided, in
    // either theme, and shown whole in the row's tool tip.
    void longLabelsAreElided_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("elided");
        // Sixteen wide glyphs are more than the room left of the type box in either theme.
        QTest::newRow("light, 16 wide") << false << QString(16, QLatin1Char('W')) << true;
        QTest::newRow("dark, 16 wide") << true << QString(16, QLatin1Char('W')) << true;
        QTest::newRow("light, short") << false << QStringLiteral("Sub") << false;
        QTest::newRow("dark, default") << true << QStringLiteral("Output 16") << false;
        // This label is long enough to be elided, and its tool tip keeps the ampersand exactly as
        // given.
        QTest::newRow("ampersand") << false << QStringLiteral("Bass & Mid Left!") << true;
    }
    void longLabelsAreElided()
    {
        QFETCH(bool, dark);
        QFETCH(QString, label);
        QFETCH(bool, elided);
        // The theme is applied as the application style sheet and undone at the end, so later
        // cases run on the default look.
        QVERIFY(applyApplicationTheme(dark));
        Fixture f(8);
        f.dialog->onChannelLabelChanged(2, label);
        f.dialog->open(2);
        QVERIFY(QTest::qWaitForWindowExposed(f.dialog.get()));
        CrossoverControl *row = f.row(2);
        QComboBox *type = child<QComboBox>(row, "highpassType");
        // The layout can settle only after exposure, so the check retries until the title ends
        // left of the highpass type box.
        QTRY_VERIFY(row->titleRect().right() < type->geometry().left());
        if (elided) {
            // An elided title ends with the ellipsis character followed by the two padding spaces.
            QVERIFY2(row->title().endsWith(QStringLiteral("\u2026  ")), qPrintable(row->title()));
            QCOMPARE(row->toolTip(), label);
        } else {
            QCOMPARE(row->title(), QStringLiteral("  %1  ").arg(label));
            QVERIFY(row->toolTip().isEmpty());
        }
        // The first row's heading does not change the room.
        QVERIFY(f.row(0)->titleRect().right()
                < child<QComboBox>(f.row(0), "highpassType")->geometry().left());
        // The default style sheet is restored for the cases that follow.
        qApp->setStyleSheet(QString());
    }

    // Export suggests a file from the channel's label, adds ".txt" to a name
    // without one, and says in words when the file cannot be made.
    void exportFromTheButton_data()
    {
        QTest::addColumn<QString>("answer"); // relative to a temporary directory
        QTest::addColumn<QString>("written"); // "" for none
        QTest::newRow("no suffix") << "sub"
                                   << "sub.txt";
        QTest::newRow("no such directory") << "missing/sub"
                                           << "";
    }
    void exportFromTheButton()
    {
        QFETCH(QString, answer);
        QFETCH(QString, written);
        Fixture f(8);
        QTemporaryDir dir;
        store(f.tree->outputXovers().at(2), settings(6, true, 80.0));
        // The namer supplies each channel's name, and the suggested file name is that name
        // followed by " Xover.txt".
        f.dialog->setChannelNamer([](int channel) {
            return channel == 2 ? QStringLiteral("Sub L (Output 3)") : QStringLiteral("?");
        });
        QString suggested;
        // The question replaces the file dialog. It records the suggested path and answers with a
        // path in the temporary directory; "missing/sub" points into a directory that does not
        // exist.
        f.dialog->setExportQuestion(
            [&](QWidget *, const QString &, const QString &where, const QString &, QString *) {
                suggested = where;
                return dir.filePath(answer);
            });
        f.dialog->open(2);
        QString said;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The message box is modal and blocks inside click(). A 10 ms timer polls for the active
        // modal widget, reads its text and icon and accepts it, so that click() can return.
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                poll.stop();
                said = box->text();
                icon = box->icon();
                box->accept();
            }
        });
        poll.start(10);
        f.dialog->findChild<QPushButton *>(QStringLiteral("exportButton"))->click();
        QCOMPARE(suggested, QStringLiteral("Sub L (Output 3) Xover.txt"));
        if (written.isEmpty()) {
            QVERIFY2(said.startsWith(QStringLiteral("The crossover settings were not exported")),
                     qPrintable(said));
            QCOMPARE(icon, QMessageBox::Critical);
        } else {
            // A successful export shows no box, so nothing was said.
            QVERIFY(said.isEmpty());
            QFile file(dir.filePath(written));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(!file.readAll().isEmpty());
        }
    }

    void rowWidgets()
    {
        CrossoverControl row;
        // A row that has not been given an index reports -1.
        QCOMPARE(row.index(), -1);
        QCOMPARE(child<QLabel>(&row, "label_ch")->text(), QString(18, ' '));
        const QStringList texts {"None",  "BW 6",  "BW 12", "BW 18", "BW 24", "LR 12",
                                 "LR 24", "CH 12", "CH 24", "BS 12", "BS 24"};
        // Both combos list the same eleven types in the same order, with item data equal to the
        // index, so a type code is simply its combo index.
        for (const char *name : {"highpassType", "lowpassType"}) {
            QComboBox *combo = child<QComboBox>(&row, name);
            QCOMPARE(combo->count(), texts.size());
            for (int i = 0; i < texts.size(); ++i) {
                QCOMPARE(combo->itemText(i), texts.at(i));
                QCOMPARE(combo->itemData(i).toInt(), i);
            }
            QCOMPARE(combo->minimumWidth(), 68);
        }
        for (const char *name : {"highpassFrequency", "lowpassFrequency"}) {
            auto *box = child<CustomDoubleSpinBox>(&row, name);
            QCOMPARE(box->decimals(), 0);
            QCOMPARE(box->minimum(), 10.0);
            QCOMPARE(box->maximum(), 25000.0);
            // A frequency box allows 10 to 25000 with no decimals and starts at 25000.
            QCOMPARE(box->value(), 25000.0);
            QCOMPARE(box->suffix(), QString());
        }
        QCOMPARE(child<QComboBox>(&row, "highpassType")->toolTip(),
                 QStringLiteral("Highpass Type"));
        QCOMPARE(child<QCheckBox>(&row, "graphVisible")->text(), QStringLiteral("Show"));
    }

    // setSettings and setGraphVisible emit nothing; changed is meant only for user edits.
    void settingsLoadSilentlyAndReadBack()
    {
        CrossoverControl row;
        row.setIndex(4);
        QSignalSpy changed(&row, &CrossoverControl::changed);
        row.setSettings(settings(6, true, 80.0), settings(4, false, 2500.0));
        row.setGraphVisible(true);
        QCOMPARE(changed.count(), 0);
        XoverFilterSettings high = row.highpassSettings();
        XoverFilterSettings low = row.lowpassSettings();
        QCOMPARE(high.type, 6u);
        QVERIFY(high.highpass);
        QCOMPARE(high.frequency, 80.0);
        QCOMPARE(low.type, 4u);
        QVERIFY(!low.highpass);
        QCOMPARE(low.frequency, 2500.0);
        QVERIFY(row.graphVisible());

        // A type without an item leaves the combo box alone; frequencies are
        // limited and rounded as the box shows them.
        row.setSettings(settings(11, true, 5.0), settings(200, false, 1234.6));
        QCOMPARE(row.highpassSettings().type, 6u);
        QCOMPARE(row.highpassSettings().frequency, 10.0);
        QCOMPARE(row.lowpassSettings().type, 4u);
        QCOMPARE(row.lowpassSettings().frequency, 1235.0);
        QCOMPARE(changed.count(), 0);
    }

    void toolTips_data()
    {
        QTest::addColumn<bool>("highpass");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("tip");
        QTest::newRow("hp none") << true << 0 << "No filter";
        QTest::newRow("lp none") << false << 0 << "No filter";
        QTest::newRow("hp BW 6") << true << 1 << "Highpass Filter, Butterworth, 6 dB/oct";
        QTest::newRow("lp BW 12") << false << 2 << "Lowpass Filter, Butterworth, 12 dB/oct";
        QTest::newRow("hp BW 18") << true << 3 << "Highpass Filter, Butterworth, 18 dB/oct";
        QTest::newRow("lp BW 24") << false << 4 << "Lowpass Filter, Butterworth, 24 dB/oct";
        QTest::newRow("hp LR 12") << true << 5 << "Highpass Filter, Linkwitz-Riley, 12 dB/oct";
        QTest::newRow("lp LR 24") << false << 6 << "Lowpass Filter, Linkwitz-Riley, 24 dB/oct";
        QTest::newRow("hp CH 12") << true << 7 << "Highpass Filter, Chebyshev, 12 dB/oct";
        QTest::newRow("lp CH 24") << false << 8 << "Lowpass Filter, Chebyshev, 24 dB/oct";
        QTest::newRow("hp BS 12") << true << 9 << "Highpass Filter, Bessel, 12 dB/oct";
        QTest::newRow("lp BS 24") << false << 10 << "Lowpass Filter, Bessel, 24 dB/oct";
    }
    void toolTips()
    {
        QFETCH(bool, highpass);
        QFETCH(int, type);
        QFETCH(QString, tip);
        CrossoverControl row;
        row.setIndex(3);
        QSignalSpy changed(&row, &CrossoverControl::changed);
        QComboBox *combo = child<QComboBox>(&row, highpass ? "highpassType" : "lowpassType");
        // Start elsewhere so that every row is a change.
        row.setSettings(settings(type == 1 ? 2 : 1, true, 100),
                        settings(type == 1 ? 2 : 1, false, 100));
        // Picking the type in the combo is a user edit, so exactly one changed is expected.
        combo->setCurrentIndex(type);
        QCOMPARE(combo->toolTip(), tip);
        QCOMPARE(changed.count(), 1);
        // The signal carries the row's index and the side whose type changed.
        QCOMPARE(changed.at(0).at(0).toInt(), 3);
        QCOMPARE(changed.at(0).at(1).value<CrossoverControl::ChangedSubcontrol>(),
                 highpass ? CrossoverControl::HighpassChanged : CrossoverControl::LowpassChanged);
    }

    // The numbers are the enum values of the subcontrol, compared as int: 1 for a highpass edit, 2
    // for a lowpass edit and 3 for the Show box.
    void rowSignals_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<int>("subcontrol");
        QTest::newRow("highpass frequency") << "highpassFrequency" << 1;
        QTest::newRow("lowpass frequency") << "lowpassFrequency" << 2;
        QTest::newRow("show") << "graphVisible" << 3;
    }
    void rowSignals()
    {
        QFETCH(QString, widget);
        QFETCH(int, subcontrol);
        CrossoverControl row;
        row.setIndex(7);
        QSignalSpy changed(&row, &CrossoverControl::changed);
        QWidget *target = row.findChild<QWidget *>(widget);
        QVERIFY(target);
        if (auto *box = qobject_cast<CustomDoubleSpinBox *>(target)) {
            // Typing 1500 and pressing Return gives one signal. The arrow then steps the value by
            // 1 to 1499 and gives a second.
            typeValue(box, 1500);
            QCOMPARE(box->value(), 1500.0);
            // Each arrow step counts as a finished edit of its own.
            QTest::keyClick(box, Qt::Key_Down);
            QCOMPARE(box->value(), 1499.0);
            QCOMPARE(changed.count(), 2);
        } else {
            // Clicking the Show box toggles it and gives one signal.
            QTest::mouseClick(target, Qt::LeftButton);
            QCOMPARE(changed.count(), 1);
        }
        for (const QList<QVariant> &args : changed) {
            QCOMPARE(args.at(0).toInt(), 7);
            QCOMPARE(int(args.at(1).value<CrossoverControl::ChangedSubcontrol>()), subcontrol);
        }
    }

    // Qt warns about style sheet properties it does not know; none may be left.
    void sheetsHaveNoUnknownProperty()
    {
        // The list is static because only a capture-free lambda converts to a QtMessageHandler; it
        // is cleared because the static outlives a single run.
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &,
                                      const QString &message) { warnings << message; });
        {
            Fixture f(16);
            f.dialog->open(0);
            QVERIFY(QTest::qWaitForWindowExposed(f.dialog.get()));
            // repaint() paints at once, so any style sheet warnings raised while painting arrive
            // before the handler is swapped back.
            f.dialog->repaint();
        }
        qInstallMessageHandler(previous);
        for (const QString &warning : qAsConst(warnings))
            QVERIFY2(!warning.contains(QLatin1String("Unknown property")), qPrintable(warning));
    }

    // The first row carries the column headings, in the columns of its fields.
    void headingsAboveTheFirstRow()
    {
        CrossoverDialog dialog(8);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        CrossoverControl *first = dialog.controls().at(0);
        QStringList texts;
        // The headings are expected in creation order: HP type, Hz, LP type, Hz.
        for (const QLabel *label : first->findChildren<QLabel *>(QStringLiteral("heading"))) {
            texts << label->text();
            QVERIFY(label->isVisible());
        }
        QCOMPARE(texts, (QStringList {"HP type", "Hz", "LP type", "Hz"}));
        QVERIFY(
            dialog.controls().at(1)->findChildren<QLabel *>(QStringLiteral("heading")).isEmpty());
        const auto labels = first->findChildren<QLabel *>(QStringLiteral("heading"));
        const char *const fields[] = {"highpassType", "highpassFrequency", "lowpassType",
                                      "lowpassFrequency"};
        for (int i = 0; i < 4; ++i) {
            QWidget *field = first->findChild<QWidget *>(QString::fromLatin1(fields[i]));
            QWidget *below =
                dialog.controls().at(1)->findChild<QWidget *>(QString::fromLatin1(fields[i]));
            // Each heading shares its field's left edge and ends above it.
            QCOMPARE(labels.at(i)->geometry().left(), field->geometry().left());
            QVERIFY(labels.at(i)->geometry().bottom() < field->geometry().top());
            // The rows below keep the same columns.
            QCOMPARE(below->mapTo(&dialog, QPoint()).x(), field->mapTo(&dialog, QPoint()).x());
        }
    }

    // Picking a filter while the frequency sits at the 10 Hz floor starts it
    // where it cannot silence the channel; any other start keeps the frequency.
    void filterStartsAwayFromTheFloor_data()
    {
        QTest::addColumn<bool>("highpass");
        QTest::addColumn<double>("before");
        QTest::addColumn<int>("fromType");
        QTest::addColumn<double>("sent");

        // Leaving None at the 10 Hz floor moves a highpass to 80 Hz and a lowpass to 2000 Hz. A
        // lowpass already at 500 Hz keeps it, and changing from BW 24 (code 4) keeps 10 Hz.
        QTest::newRow("high-pass at the floor") << true << 10.0 << 0 << 80.0;
        QTest::newRow("low-pass at the floor") << false << 10.0 << 0 << 2000.0;
        QTest::newRow("low-pass set before") << false << 500.0 << 0 << 500.0;
        QTest::newRow("type to type keeps 10 Hz") << false << 10.0 << 4 << 10.0;
    }
    void filterStartsAwayFromTheFloor()
    {
        QFETCH(bool, highpass);
        QFETCH(double, before);
        QFETCH(int, fromType);
        QFETCH(double, sent);

        Fixture f(8);
        XoverNode *xover = f.tree->outputXovers().at(2);
        store(xover, settings(quint32(fromType), highpass, before));
        f.dialog->open(2);
        // What the node holds when the dialog announces the edit is what is sent.
        QList<double> announced;
        // This records the node's frequency each time the dialog emits changed, proving the node
        // already holds the new value when the signal fires.
        connect(f.dialog.get(), &CrossoverDialog::changed, this,
                [&] { announced << xover->filterSettings(highpass).frequency; });
        auto *type = f.row(2)->findChild<QComboBox *>(highpass ? "highpassType" : "lowpassType");
        type->setCurrentIndex(6); // LR 24
        // Exactly one announcement, carrying the expected frequency.
        QCOMPARE(announced, QList<double> {sent});
        QCOMPARE(xover->filterSettings(highpass).type, 6u);

        // Only rows that started from None go on to the round trip.
        if (fromType != 0)
            return;
        // Back to None and to a filter again: the frequency the user had stays.
        type->setCurrentIndex(0);
        type->setCurrentIndex(2);
        QCOMPARE(xover->filterSettings(highpass).frequency, sent);
    }

    void openTicksOneRowAndResendsEveryLowpass()
    {
        Fixture f(16);
        store(f.tree->outputXovers().at(2), settings(6, false, 3000.0));
        // Each store sets one side: first the lowpass at 3 kHz, then the highpass at 90 Hz, on the
        // same output.
        store(f.tree->outputXovers().at(2), settings(5, true, 90.0));
        store(f.tree->outputXovers().at(9), settings(2, false, 700.0));
        // The fifth row is left ticked before open, which must untick it.
        f.row(5)->setGraphVisible(true); // left over from an earlier opening
        QSignalSpy changed(f.dialog.get(), &CrossoverDialog::changed);

        f.dialog->open(2);
        QVERIFY(f.dialog->isVisible());
        for (int i = 0; i < 16; ++i)
            QCOMPARE(f.row(i)->graphVisible(), i == 2);
        // Open emits changed once for each of the 16 outputs, and queues every lowpass index in
        // channel order and nothing else.
        QCOMPARE(changed.count(), 16);
        QCOMPARE(f.hub->writeQueue()->queuedIndices(), f.lowpassIndices());

        // The rows show the nodes' settings.
        QCOMPARE(f.row(2)->lowpassSettings().type, 6u);
        QCOMPARE(f.row(2)->lowpassSettings().frequency, 3000.0);
        QCOMPARE(f.row(2)->highpassSettings().type, 5u);
        QCOMPARE(f.row(2)->highpassSettings().frequency, 90.0);
        QCOMPARE(f.row(9)->lowpassSettings().frequency, 700.0);

        // Only the ticked channel has a curve, drawn over the whole grid.
        for (int i = 0; i < 16; ++i)
            QCOMPARE(f.curve(i)->segments().size(), i == 2 ? f.frequencies->size() - 1 : 0);
        f.dialog->hide();
    }

    void highpassEditStoresAndSendsOnlyTheHighpass()
    {
        Fixture f(8);
        f.dialog->open(4);
        // The queue is cleared after open, so only writes caused by the edit are counted.
        f.hub->writeQueue()->clear();
        XoverNode *xover = f.tree->outputXovers().at(4);
        // The lowpass bytes are kept from before the edit to prove they are left untouched.
        const QByteArray lowBefore = xover->lowpass->valueBytes();
        QSignalSpy changed(f.dialog.get(), &CrossoverDialog::changed);

        child<QComboBox>(f.row(4), "highpassType")->setCurrentIndex(6);
        typeValue(child<CustomDoubleSpinBox>(f.row(4), "highpassFrequency"), 120);

        const XoverFilterSettings high = xover->filterSettings(true);
        QCOMPARE(high.type, 6u);
        QVERIFY(high.highpass);
        QCOMPARE(high.frequency, 120.0);
        const XoverCoefficients expected = designXoverFilter(high);
        // The stored coefficients equal a fresh design of the stored settings.
        QVERIFY(xover->highpass->coefficients() == expected);
        QCOMPARE(xover->lowpass->valueBytes(), lowBefore);
        // Two edits, type and frequency, give two changed signals, yet the queue holds the
        // highpass index just once.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(f.hub->writeQueue()->queuedIndices(), QList<int> {xover->filterParamIndex(true)});
        f.dialog->hide();
    }

    void lowpassEditDrawsTheSum()
    {
        Fixture f(8);
        f.dialog->open(1);
        f.hub->writeQueue()->clear();
        child<QComboBox>(f.row(1), "lowpassType")->setCurrentIndex(4);
        typeValue(child<CustomDoubleSpinBox>(f.row(1), "lowpassFrequency"), 1000);
        XoverNode *xover = f.tree->outputXovers().at(1);
        QCOMPARE(f.hub->writeQueue()->queuedIndices(), QList<int> {xover->filterParamIndex(false)});

        const QVector<FreqPair> &g = *f.frequencies;
        // What the device runs: the design after the 8.24 record.
        const QVector<FreqPair> low =
            cascadeResponse(g, deviceCoefficients(designXoverFilter(settings(4, false, 1000))));
        // Segment k runs from grid point k to k+1, so its start must match point k of the expected
        // response.
        const QVector<QLineF> segments = f.curve(1)->segments();
        QCOMPARE(segments.size(), g.size() - 1);
        for (int k = 0; k < segments.size(); ++k) {
            // Each segment's x is the second value of its grid point.
            QCOMPARE(segments[k].x1(), g[k].second);
            // The high-pass is still "None": 0 dB everywhere.
            QVERIFY(qAbs(segments[k].y1() - low[k].first) < 1e-9);
        }
        // Far above the corner a 24 dB/oct low-pass is well below -30 dB.
        QVERIFY(segments.last().y2() < -30.0);
        f.dialog->hide();
    }

    void showToggleResendsLowpassAndDrawsOrEmpties()
    {
        // Opening the first row ticks its curve; that curve must survive the toggles on the fourth
        // row.
        Fixture f(8);
        f.dialog->open(0);
        f.hub->writeQueue()->clear();
        QCheckBox *show = child<QCheckBox>(f.row(3), "graphVisible");
        XoverNode *xover = f.tree->outputXovers().at(3);

        // Ticking Show queues a resend of that output's lowpass and draws its curve over the whole
        // grid.
        show->click();
        QCOMPARE(f.hub->writeQueue()->queuedIndices(), QList<int> {xover->filterParamIndex(false)});
        QCOMPARE(f.curve(3)->segments().size(), f.frequencies->size() - 1);

        f.hub->writeQueue()->clear();
        // Unticking queues the lowpass again and empties the curve.
        show->click();
        QCOMPARE(f.hub->writeQueue()->queuedIndices(), QList<int> {xover->filterParamIndex(false)});
        QCOMPARE(f.curve(3)->segments().size(), 0);
        QCOMPARE(f.curve(0)->segments().size(), f.frequencies->size() - 1);
        f.dialog->hide();
    }

    void phaseAndEqualiserOptions()
    {
        Fixture f(8);
        XoverNode *xover = f.tree->outputXovers().at(1);
        // The second output gets a BW 12 highpass at 200 Hz, plus a PEQ band of type 3 at 1 kHz,
        // +9 dB and Q 1 in slot 2.
        store(xover, settings(2, true, 200.0));
        PEQSettings band;
        band.type = 3;
        band.frequency = 1000.0;
        band.gain = 9.0;
        band.q = 1.0;
        f.tree->outputPeqs().at(1)->setBand(2, band, designPEQ(band));
        f.dialog->open(1);
        FrequencyResponseGraph *graph = f.dialog->graph();
        const QVector<FreqPair> &g = *f.frequencies;
        // at1k is the first grid index at or above 1 kHz; the grid runs to 30 kHz, so the loop
        // stops.
        int at1k = 0;
        while (g[at1k].first < 1000.0)
            ++at1k;

        const double withoutPeq = f.curve(1)->segments().at(at1k).y1();
        // By default no phase is drawn and the phase overlay is hidden.
        QVERIFY(graph->phaseSegments(1)->segments().isEmpty());
        QVERIFY(!graph->phaseOverlay()->isVisible());

        child<QCheckBox>(f.dialog.get(), "showXoverPlusPEQ")->setChecked(true);
        const double withPeq = f.curve(1)->segments().at(at1k).y1();
        const double sumAt1k = f.tree->outputPeqs().at(1)->sum().at(at1k).first;
        QVERIFY(sumAt1k > 8.0);
        // With the equaliser option on, each point is the crossover curve plus the PEQ sum in dB
        // at that point.
        QVERIFY(qAbs(withPeq - (withoutPeq + sumAt1k)) < 1e-9);
        // Hidden curves stay empty on a redraw.
        QCOMPARE(f.curve(0)->segments().size(), 0);

        child<QCheckBox>(f.dialog.get(), "showPhase")->setChecked(true);
        QVERIFY(!graph->phaseSegments(1)->segments().isEmpty());
        // isVisibleTo against the parent item tests the overlay's own visibility, independent of
        // whether the dialog is on screen.
        QVERIFY(graph->phaseOverlay()->isVisibleTo(graph->phaseOverlay()->parentItem()));

        child<QCheckBox>(f.dialog.get(), "showPhase")->setChecked(false);
        QVERIFY(graph->phaseSegments(1)->segments().isEmpty());
        QVERIFY(graph->phaseOverlay()->isVisibleTo(graph->phaseOverlay()->parentItem()) == false);
        // Toggling the options redraws but sends nothing.
        f.hub->writeQueue()->clear();
        child<QCheckBox>(f.dialog.get(), "showXoverPlusPEQ")->setChecked(false);
        QVERIFY(f.hub->writeQueue()->queuedIndices().isEmpty());
        f.dialog->hide();
    }

    void labels_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<bool>("applies");
        QTest::newRow("first") << 0 << true;
        QTest::newRow("last") << 7 << true;
        // Channels outside 0 to 7 must leave every title as it was.
        QTest::newRow("past the end") << 8 << false;
        QTest::newRow("negative") << -1 << false;
    }
    void labels()
    {
        QFETCH(int, channel);
        QFETCH(bool, applies);
        CrossoverDialog dialog(8);
        QStringList before;
        for (CrossoverControl *row : dialog.controls())
            before << row->title();
        dialog.onChannelLabelChanged(channel, QStringLiteral("Sub L"));
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(dialog.controls().at(i)->title(),
                     applies && i == channel ? QStringLiteral("  Sub L  ") : before.at(i));
        }
    }

    // A label from the device shows as typed: an ampersand is no shortcut.
    void labelWithAnAmpersand()
    {
        CrossoverDialog dialog(8);
        dialog.onChannelLabelChanged(2, QStringLiteral("R&B"));
        const QString title = dialog.controls().at(2)->title();
        // No mnemonic means that no letter of the title became a shortcut.
        QVERIFY(QKeySequence::mnemonic(title).isEmpty());
        QCOMPARE(title, QStringLiteral("  R&&B  ")); // "&&" draws one ampersand
    }

    void channelsWithoutNodesAreIgnored()
    {
        Fixture f(8);
        // Only the first three channels have nodes.
        f.dialog->setNodes(f.tree->outputXovers().mid(0, 3), f.tree->outputPeqs().mid(0, 3));
        QSignalSpy changed(f.dialog.get(), &CrossoverDialog::changed);
        f.dialog->open(5);
        // Open emits once for each channel that has a node, which is three here.
        QCOMPARE(changed.count(), 3);
        changed.clear();
        // Edits reported for a channel with no node, or for an index past the end or below zero,
        // emit nothing.
        f.dialog->onControlChanged(5, CrossoverControl::HighpassChanged);
        f.dialog->onControlChanged(8, CrossoverControl::HighpassChanged);
        f.dialog->onControlChanged(-1, CrossoverControl::LowpassChanged);
        QCOMPARE(changed.count(), 0);
        // Ticking Show on a row without a node sends nothing and draws nothing.
        child<QCheckBox>(f.row(6), "graphVisible")->click();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.curve(6)->segments().size(), 0);
        f.dialog->hide();
    }

    void mismatchedResponsesLeaveTheCurveEmpty()
    {
        Fixture f(8);
        // A grid of another length than the nodes' responses.
        f.dialog->setFrequencyGrid(std::make_shared<QVector<FreqPair>>(makeLogGrid(10, 100, 0.5)));
        f.dialog->open(0);
        // The responses have the fixture grid's length while the dialog's grid is shorter, so the
        // curve is left empty.
        QCOMPARE(f.curve(0)->segments().size(), 0);
        // With no grid at all, a redraw triggered by the phase option still draws nothing.
        f.dialog->setFrequencyGrid(nullptr);
        child<QCheckBox>(f.dialog.get(), "showPhase")->setChecked(true);
        QCOMPARE(f.curve(0)->segments().size(), 0);
        f.dialog->hide();
    }
};

// QTEST_MAIN creates the application object needed for widgets and dialogs, and runs each private
// slot as a test.
QTEST_MAIN(TestCrossoverDialog)
#include "tst_crossoverdialog.moc"

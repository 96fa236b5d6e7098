/*
 * Drives MainWindow end to end through Qt Test, for the 8-, 12- and 16-output variants, checking
 * its tabs, strips, menus, editors, status bar and what reaches the device. Each test builds a
 * window with buildWindow(). Tests that need a device attach a VirtualProcessor through
 * VirtualHidBackend. Many of them also give the session a SteppedClock, so a probe runs only on
 * tick(), and then wait until the sequencer is idle. Checks read widgets by object name and read
 * the processor's request log, which the HID thread fills. Modal dialogs are answered from inside
 * their own event loop by timers that poll QApplication::activeModalWidget(). cleanup() detaches
 * the device and clears the settings after every test function.
 */
#include "app/aboutdialog.h"
#include "app/channelcount.h"
#include "app/devicestatuspanel.h"
#include "app/mainwindow.h"
#include "app/themeswitch.h"
#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "editors/channelcontrol.h"
#include "editors/crossovercontrol.h"
#include "editors/crossoverdialog.h"
#include "editors/curvepalette.h"
#include "editors/eqimportdialog.h"
#include "editors/equalizerdialog.h"
#include "editors/filtereditors.h"
#include "editors/pluginchoicedialog.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "emulator/virtualstatus.h"
#include "params/channelnodes.h"
#include "params/dacnodes.h"
#include "params/filters/xoverfilternode.h"
#include "params/filters/xovernode.h"
#include "params/inputnode.h"
#include "params/labelnode.h"
#include "params/levelnode.h"
#include "params/numbernode.h"
#include "params/outputnode.h"
#include "params/paramtree.h"
#include "params/presetfile.h"
#include "params/settingnodes.h"
#include "params/sourcesnode.h"
#include "protocol/filterrecords.h"
#include "protocol/protocol.h"
#include "protocol/wirevalue.h"
#include "rorversion.h"
#include "support/steppedclock.h"
#include "support/testsettings.h"
#include "widgets/customcheckbox.h"
#include "widgets/customcombobox.h"
#include "widgets/customdoublespinbox.h"
#include "widgets/custompushbutton.h"
#include "widgets/customslider.h"
#include "widgets/volumemeter.h"
#include "widgets/volumeslider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>
#include <QtEndian>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Builds the window for a channel count, as the variant choice would.
std::unique_ptr<MainWindow> buildWindow(int channels)
{
    // Set before construction; layoutPerVariant checks that outputChannelCount() of the window
    // built next equals this value.
    channelCount = channels;
    return std::make_unique<MainWindow>();
}

// Opens the tab whose page is `name`, as a user does: some pages are filled
// only when first shown.
void openTab(MainWindow &window, const char *name)
{
    // Shown first, because the page's isVisible() below can only be true inside a shown window.
    window.show();
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabs"));
    QWidget *page = tabs->findChild<QWidget *>(QLatin1String(name));
    // QVERIFY2 returns from this helper only; the calling test goes on, but it is already marked
    // failed.
    QVERIFY2(page, name);
    // A DAC tab shows once the device named its model.
    tabs->setTabVisible(tabs->indexOf(page), true);
    // Making the page current is what fills pages that are built on first show, such as the
    // routing grid and the subwoofer list.
    tabs->setCurrentWidget(page);
    QVERIFY(page->isVisible());
}

// Key clicks on the window and focus changes, as in muteKeys and the value-box test, need the
// window to be the active one, so this waits for activation rather than only exposure.
void showActive(MainWindow &window)
{
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Runs `answer` on the next modal window that opens (message box, input
// dialog), from inside its event loop. The watch ends with `owner`.
void whenModalOpens(QObject *owner, std::function<void(QWidget *)> answer)
{
    // Parented to owner, so the timer and its watch are destroyed with it if no modal ever opens.
    auto *timer = new QTimer(owner);
    // A modal dialog runs its own nested event loop, and the timer keeps firing inside it, so
    // answer runs while the caller is still blocked in the dialog's exec().
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // Stopped before answer runs, so a second modal opened by the answer is not answered
            // again. The timer is deleted later because it is still inside its own timeout.
            timer->stop();
            timer->deleteLater();
            answer(modal);
        }
    });
    // Polls every 10 ms; pressBelowTheTitleOpensNothing waits 100 ms, about ten polls, before
    // concluding that nothing opened.
    timer->start(10);
}

// Titles of the ChannelControl strips in a row, in layout order; stretches and other items are
// skipped because the cast of a null or foreign widget gives null.
QStringList stripTitles(QLayout *row)
{
    QStringList titles;
    for (int i = 0; i < row->count(); ++i)
        if (auto *strip = qobject_cast<ChannelControl *>(row->itemAt(i)->widget()))
            titles << strip->title();
    return titles;
}

// Returns an empty string for an empty cell or for a cell whose widget is not a QLabel, so header
// checks fail by comparison rather than by crashing.
QString cellText(QGridLayout *grid, int row, int column)
{
    QLayoutItem *item = grid->itemAtPosition(row, column);
    auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    return label ? label->text() : QString();
}

// Whether the processor received a write of `path` with these value bytes.
bool wasWritten(const VirtualProcessor &processor, const QByteArray &path, const QByteArray &value)
{
    // A locked copy: the HID thread keeps appending to the log meanwhile.
    const QVector<VirtualRequest> log = processor.requestLog();
    // Any matching write in the log counts, not only the latest one, and the value must match byte
    // for byte.
    for (const VirtualRequest &request : log)
        if (request.command == Protocol::CmdWriteParam && request.path == path
            && request.data == value)
            return true;
    return false;
}

// The first probe is answered and the read-all that follows has ended: from
// here on an edit is not superseded by a value read back from the device.
bool settled(const MainWindow &window)
{
    return window.sequencer()->isConnected()
        && window.sequencer()->state() == DeviceSequencer::State::Idle;
}

// Gives the window's device session a clock that ticks only when stepped.
SteppedClock *stepClock(MainWindow &window)
{
    // The session takes ownership. The raw pointer handed back is used only while the window, and
    // so its session, lives.
    auto clock = std::make_unique<SteppedClock>();
    SteppedClock *stepped = clock.get();
    window.session()->setClock(std::move(clock));
    return stepped;
}

// Every exchange in flight or waiting has ended.
bool waitIdle(MainWindow &window)
{
    // Gives up after 20 seconds and returns false, which the callers turn into a failed QVERIFY.
    return QTest::qWaitFor([&window] { return window.sequencer()->isIdle(); }, 20000);
}

// One tick of the probe, and every exchange it starts, to their end.
bool tick(MainWindow &window, SteppedClock &clock)
{
    // Step first, then wait: the step starts the probe, and any read-all it triggers must also end
    // before the caller checks the window.
    clock.step();
    return waitIdle(window);
}

// Matches on the command alone, whatever the path; the service and load tests use it to see
// whether any request of that kind was sent.
bool hasCommand(const VirtualProcessor &processor, quint8 command)
{
    const QVector<VirtualRequest> log = processor.requestLog();
    for (const VirtualRequest &request : log)
        if (request.command == command)
            return true;
    return false;
}

} // namespace

// Qt Test runs each private slot as a test function. A slot ending in _data supplies the rows for
// the slot of the same name, and cleanup() runs after each test function.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Without the detach, the next test's window would find the previous test's device attached.
    // Without the clear, saved state such as the geometry read in windowGeometryIsRemembered would
    // carry into later tests.
    void cleanup()
    {
        VirtualHidBackend::detach();
        m_settings.clear();
    }

    // The 8-output variant names its single output tab "Outputs" and hides the second tab, whose
    // text stays "Outputs 9-16".
    void layoutPerVariant_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("firstTab");
        QTest::addColumn<bool>("secondTabShown");
        QTest::addColumn<QString>("secondTab");

        QTest::newRow("8") << 8 << "Outputs" << false << "Outputs 9-16";
        QTest::newRow("12") << 12 << "Outputs 1-8" << true << "Outputs 9-12";
        QTest::newRow("16") << 16 << "Outputs 1-8" << true << "Outputs 9-16";
    }

    void layoutPerVariant()
    {
        QFETCH(int, channels);
        QFETCH(QString, firstTab);
        QFETCH(bool, secondTabShown);
        QFETCH(QString, secondTab);

        auto window = buildWindow(channels);
        QCOMPARE(window->outputChannelCount(), channels);
        auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabs"));
        QVERIFY(tabs);
        // The tab order is fixed: index 5 is the Sabre DAC tab, 6 the Ak449x one and 7 Remote.
        // Other tests rely on those indices.
        const QStringList texts {firstTab,  secondTab,   "D-Inputs",   "A-Inputs",
                                 "Routing", "DAC Sabre", "DAC Ak449x", "Remote"};
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(tabs->tabText(i), texts.at(i));
        QCOMPARE(tabs->isTabVisible(1), secondTabShown);
        QVERIFY(tabs->isTabVisible(2) && tabs->isTabVisible(3) && tabs->isTabVisible(4));
        // The timer shows the DAC tab the device reports.
        QVERIFY(!tabs->isTabVisible(5));
        QVERIFY(!tabs->isTabVisible(6));
        // Only the DAC tabs start hidden; Remote is visible from construction.
        QVERIFY(tabs->isTabVisible(7));

        // Strips, in two rows, each bound to its output.
        QCOMPARE(window->outputStrips().size(), channels);
        for (int i = 0; i < channels; ++i) {
            // Each strip holds the very node of its output in the tree, not a copy, so edits on
            // the strip reach that node.
            QCOMPARE(window->outputStrips().at(i)->outputNode(), window->paramTree()->output(i));
            QCOMPARE(window->outputStrips().at(i)->title(),
                     QStringLiteral("  Output %1  ").arg(i + 1));
        }
        auto *first = window->findChild<QHBoxLayout *>(QStringLiteral("outputChannels"));
        auto *second = window->findChild<QHBoxLayout *>(QStringLiteral("outputChannels2"));
        // The first row takes at most eight strips and the second row the rest. With 12 outputs
        // that is 8 and 4; with 8 outputs the second row is empty.
        QCOMPARE(stripTitles(first).size(), qMin(channels, 8));
        QCOMPARE(stripTitles(second).size(), channels - qMin(channels, 8));
        // A stretch before the first strip and after each one.
        QCOMPARE(first->count(), 2 * qMin(channels, 8) + 1);

        // Routing matrix: a row per output, a column per input.
        openTab(*window, "routingTab");
        auto *routing = window->findChild<QGridLayout *>(QStringLiteral("routingTable"));
        // A header row plus a row per output, so 17 rows for 16 outputs. The 15 columns are the
        // label column plus 2 digital and 12 analogue inputs, matching the headings in
        // inputStripsAndHeadings.
        QCOMPARE(routing->rowCount(), channels + 1);
        QCOMPARE(routing->columnCount(), 15);
        QCOMPARE(window->routingLabels().size(), channels);
        // The last output's row is `channels`, not `channels - 1`, because row 0 holds the
        // headings.
        QCOMPARE(cellText(routing, channels, 0), QStringLiteral("Output %1").arg(channels));
        // The subwoofer grid lives on the Remote tab, which is filled only when first opened.
        // Unlike the routing grid, it has no heading row: one row per output.
        openTab(*window, "remoteTab");
        QCOMPARE(window->subwooferLabels().size(), channels);
        auto *subwoofer = window->findChild<QGridLayout *>(QStringLiteral("subwooferChannels"));
        QCOMPARE(subwoofer->rowCount(), channels);
    }

    void inputStripsAndHeadings()
    {
        auto window = buildWindow(16);
        // All three pages are built on first show, so each is opened before its layout is looked
        // up.
        for (const char *tab : {"inputTab", "analogInputTab", "routingTab"})
            openTab(*window, tab);
        auto *digital = window->findChild<QHBoxLayout *>(QStringLiteral("inputChannels"));
        auto *analog = window->findChild<QHBoxLayout *>(QStringLiteral("analogInputChannels"));
        // Each title says which kind of input it is: both tabs count from 1.
        QCOMPARE(stripTitles(digital), (QStringList {"  D-Input 1  ", "  D-Input 2  "}));
        QStringList analogTitles;
        for (int i = 1; i <= 12; ++i)
            analogTitles << QStringLiteral("  A-Input %1  ").arg(i);
        QCOMPARE(stripTitles(analog), analogTitles);
        auto *strip = qobject_cast<ChannelControl *>(analog->itemAt(0)->widget());
        // The first analogue strip is bound to tree input 2, because inputs 0 and 1 are the two
        // digital ones.
        QCOMPARE(strip->inputNode(), window->paramTree()->input(2));
        // isVisibleTo(strip) checks the box's own hidden state, whatever the window's visibility.
        // Input strips carry no group box, unlike output strips.
        QVERIFY(!strip->groupCheckBox()->isVisibleTo(strip));

        auto *routing = window->findChild<QGridLayout *>(QStringLiteral("routingTable"));
        QCOMPARE(cellText(routing, 0, 1), QStringLiteral("D-Input 1"));
        QCOMPARE(cellText(routing, 0, 2), QStringLiteral("D-Input 2"));
        // Analogue headings start at column 3, straight after the two digital ones, and run to
        // column 14 for A-Input 12.
        QCOMPARE(cellText(routing, 0, 3), QStringLiteral("A-Input 1"));
        QCOMPARE(cellText(routing, 0, 14), QStringLiteral("A-Input 12"));
    }

    // Picking a low-pass type in the crossover editor never sends a 10 Hz
    // low-pass (the frequency's floor), which would silence the channel.
    void crossoverTypeNeverSendsAFloorLowpass()
    {
        auto processor = std::make_shared<VirtualProcessor>(8);
        VirtualHidBackend::attach(processor);
        auto window = buildWindow(8);
        SteppedClock *clock = stepClock(*window);
        // One tick answers the probe and runs the read-all, so the editor below starts from the
        // device's values.
        QVERIFY(tick(*window, *clock));
        QVERIFY(settled(*window));
        window->filterEditors()->openCrossover(0);
        auto *dialog = window->findChild<CrossoverDialog *>();
        // The wait is repeated after opening the editor and after the type change, so every
        // exchange those steps start has ended before the log is read.
        QTRY_VERIFY_WITH_TIMEOUT(settled(*window), 5000);
        auto *type =
            dialog->controls().at(0)->findChild<QComboBox *>(QStringLiteral("lowpassType"));
        // Index 6 is a low-pass type picked in the list. The editor decides the frequency that
        // goes with it.
        type->setCurrentIndex(6);
        QTRY_VERIFY_WITH_TIMEOUT(settled(*window), 5000);

        const QByteArray path = window->paramTree()->output(0)->xover->lowpass->addressPath();
        QList<double> sent;
        for (const VirtualRequest &request : processor->requestLog()) {
            XoverFilterSettings settings;
            XoverCoefficients coefficients;
            // Records with type 0 are left out; every decoded low-pass write with another type
            // adds its frequency.
            if (request.command == Protocol::CmdWriteParam && request.path == path
                && decodeXoverRecord(request.data, &settings, &coefficients) && settings.type != 0)
                sent << settings.frequency;
        }
        // Exactly one such write, at 2000 Hz: none at the 10 Hz floor and no repeated write.
        QCOMPARE(sent, QList<double> {2000.0});
    }

    // The window fits a 1280 x 720 screen less a title bar, and there every
    // output strip shows whole, without scrolling; wider rows (twelve
    // analogue inputs, long labels) scroll instead of widening the window.
    void windowFitsA1280By720Screen_data()
    {
        QTest::addColumn<int>("channels");
        QTest::newRow("8") << 8;
        QTest::newRow("12") << 12;
        QTest::newRow("16") << 16;
    }
    void windowFitsA1280By720Screen()
    {
        QFETCH(int, channels);
        auto window = buildWindow(channels);
        // 680 is the 720-pixel screen height less 40 pixels left for the title bar.
        window->resize(1280, 680);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The larger of the size hint and any explicit minimum, per dimension, is what the window
        // cannot shrink below.
        const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
        QVERIFY2(minimum.width() <= 1280 && minimum.height() <= 680,
                 qPrintable(QStringLiteral("%1 x %2").arg(minimum.width()).arg(minimum.height())));
        // Confirms the resize was not overridden by a minimum size larger than the requested one.
        QCOMPARE(window->size(), QSize(1280, 680));

        auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabs"));
        for (const char *name : {"outputScrollArea", "output2ScrollArea"}) {
            auto *area = window->findChild<QScrollArea *>(QString::fromLatin1(name));
            QVERIFY(area);
            // The scroll area's parent is the tab page, so its index selects the tab holding that
            // area.
            tabs->setCurrentWidget(tabs->widget(tabs->indexOf(area->parentWidget())));
            QApplication::processEvents();
            // With 8 outputs the second tab is hidden, so its area is not checked.
            if (!tabs->isTabVisible(tabs->currentIndex()))
                continue;
            // A maximum of 0 on both bars means the area has nothing to scroll: every strip shows
            // whole.
            QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
            QCOMPARE(area->verticalScrollBar()->maximum(), 0);
        }
    }

    // The editors fit the same screen, for every variant: rows that do not
    // fit scroll, and the last one can be reached.
    void editorsFitA1280By720Screen_data()
    {
        QTest::addColumn<int>("channels");
        QTest::newRow("8") << 8;
        QTest::newRow("16") << 16;
    }
    void editorsFitA1280By720Screen()
    {
        QFETCH(int, channels);
        auto window = buildWindow(channels);
        window->show();
        // The last channel's editors are opened, because their rows are the ones that must still
        // be reachable.
        window->filterEditors()->openCrossover(channels - 1);
        window->filterEditors()->openEqualizer(window->paramTree()->outputPeqs().at(channels - 1));
        auto *crossover = window->findChild<CrossoverDialog *>();
        auto *equalizer = window->findChild<EqualizerDialog *>();
        QVERIFY(crossover && equalizer);
        for (QWidget *editor :
             {static_cast<QWidget *>(crossover), static_cast<QWidget *>(equalizer),
              static_cast<QWidget *>(equalizer->importDialog())}) {
            const QSize minimum = editor->minimumSizeHint().expandedTo(editor->minimumSize());
            QVERIFY2(minimum.width() <= 1280 && minimum.height() <= 680,
                     qPrintable(QStringLiteral("%1: %2 x %3")
                                    .arg(editor->metaObject()->className())
                                    .arg(minimum.width())
                                    .arg(minimum.height())));
        }
        // Shrunk to its minimum so that, where rows do not fit, the scroll area has to scroll.
        crossover->resize(crossover->minimumSizeHint());
        QApplication::processEvents();
        CrossoverControl *last = crossover->controls().last();
        auto *area = crossover->findChild<QScrollArea *>();
        // Without a scroll area, the rows must fit as laid out, and the check below still applies.
        if (area) {
            area->ensureWidgetVisible(last);
            QApplication::processEvents();
        }
        // The last row's rectangle, in dialog coordinates, must lie wholly inside the dialog after
        // scrolling to it.
        const QRect shown = QRect(last->mapTo(crossover, QPoint(0, 0)), last->size());
        QVERIFY(crossover->rect().contains(shown));
    }

    // The window opens where and as large as it was closed.
    void windowGeometryIsRemembered()
    {
        {
            auto window = buildWindow(8);
            // Above the window's least width on either Qt (their fonts
            // differ by a few per cent), below a 1280 x 720 screen.
            window->setGeometry(60, 50, 1180, 660);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            // Closing the first window is what stores its geometry. The second window, built
            // within the same test before cleanup() clears the settings, opens with it.
            window->close();
        }
        auto window = buildWindow(8);
        QCOMPARE(window->size(), QSize(1180, 660));
        QCOMPARE(window->geometry().topLeft(), QPoint(60, 50));
    }

    // Each matrix box writes its own parameter.
    void matrixBoxesAreBound()
    {
        auto processor = std::make_shared<VirtualProcessor>(12);
        VirtualHidBackend::attach(processor);
        auto window = buildWindow(12);
        SteppedClock *clock = stepClock(*window);
        QVERIFY(tick(*window, *clock));
        QVERIFY(settled(*window));
        openTab(*window, "routingTab");
        openTab(*window, "remoteTab");
        auto *routing = window->findChild<QGridLayout *>(QStringLiteral("routingTable"));
        // Row 3 is output index 2, because row 0 holds the headings; column 6 is source index 5,
        // because column 0 holds the labels.
        auto *box = dynamic_cast<CustomCheckBox *>(routing->itemAtPosition(3, 6)->widget());
        QVERIFY(box);
        QCOMPARE(box->property("className").toString(), QStringLiteral("routing-checkbox"));
        box->click();
        const Node *source = window->paramTree()->output(2)->sources->children.at(5);
        // A checked box is written as the single byte 1.
        QTRY_VERIFY_WITH_TIMEOUT(wasWritten(*processor, source->addressPath(), QByteArray(1, 1)),
                                 5000);

        auto *subwoofer = window->findChild<QGridLayout *>(QStringLiteral("subwooferChannels"));
        // The subwoofer grid has no heading row, so row 11 is output index 11. Its check box sits
        // in column 1.
        auto *sub = dynamic_cast<CustomCheckBox *>(subwoofer->itemAtPosition(11, 1)->widget());
        QVERIFY(sub);
        sub->click();
        const Node *subNode = window->paramTree()->output(11)->subwooferChannel;
        // The parameter index advances 28 per output from 133, with this field at offset 5: 133 +
        // 308 + 5 = 446 for output 11.
        QCOMPARE(subNode->paramIndex, 133 + 28 * 11 + 5);
        QTRY_VERIFY_WITH_TIMEOUT(wasWritten(*processor, subNode->addressPath(), QByteArray(1, 1)),
                                 5000);
    }

    void theElevenListsUseTheCustomPopup()
    {
        auto window = buildWindow(8);
        // The DAC and Remote tabs hold most of these lists and are built on first show, so they
        // are opened before the lookup.
        for (const char *tab : {"sabreTab", "ak449xTab", "remoteTab"})
            openTab(*window, tab);
        // Eleven object names, matching the slot's name. Each must exist, use the custom pop-up
        // with its class prefix, and hold at least two entries.
        const QStringList names {"presetValue",
                                 "inputSourceValue",
                                 "ak449xCh12FilterValue",
                                 "ak449xCh34FilterValue",
                                 "ak449xCh56FilterValue",
                                 "ak449xCh78FilterValue",
                                 "sabreFilterSettingsValue",
                                 "volumeSourceValue",
                                 "presetSourceValue",
                                 "remoteDisplayValue",
                                 "subwooferModeValue"};
        for (const QString &name : names) {
            auto *list = window->findChild<CustomComboBox *>(name);
            QVERIFY2(list, qPrintable(name));
            QVERIFY2(list->customPopup(), qPrintable(name));
            QCOMPARE(list->popupClassPrefix(), QStringLiteral("preset-popup-"));
            QCOMPARE(list->property("className").toString(), QStringLiteral("preset-combobox"));
            QVERIFY2(list->count() >= 2, qPrintable(name));
        }
        // The master strip's lists keep the plain pop-up.
        auto *master = window->findChild<ChannelControl *>(QStringLiteral("masterVolumeControl"));
        QVERIFY(master);
        QCOMPARE(master->title(), QStringLiteral("  Master  "));
        // The master strip's S/PDIF list is a CustomComboBox too, but with the plain pop-up and
        // two entries.
        QVERIFY(!master->spdifCableComboBox()->customPopup());
        QCOMPARE(master->spdifCableComboBox()->count(), 2);
    }

    void settingsMenu()
    {
        auto window = buildWindow(8);
        QMenu *menu = window->settingsMenu();
        QStringList texts;
        // What the menu shows (nothing remembered to forget).
        for (QAction *action : menu->actions())
            if (action->isVisible())
                texts << action->text();
        QCOMPARE(texts,
                 (QStringList {"   &Read All  (F5)", QStringLiteral("   &Write Plugin\u2026"),
                               QStringLiteral("   Write Plugin from &Catalogue\u2026"),
                               "   Read &Levels", "   &Dark mode", "   &Service",
                               QStringLiteral("   C&onnect to a server\u2026"), "   &About"}));
        // Right-to-left layout on the menu itself.
        QCOMPARE(menu->layoutDirection(), Qt::RightToLeft);
        // The theme keys are named where the theme is chosen.
        QVERIFY(menu->toolTipsVisible());
        QVERIFY2(menu->actions().at(4)->toolTip().contains("F11")
                     && menu->actions().at(4)->toolTip().contains("F12"),
                 qPrintable(menu->actions().at(4)->toolTip()));
        // Service opens a submenu with exactly two entries.
        QMenu *service = menu->actions().at(5)->menu();
        QVERIFY(service);
        QCOMPARE(service->actions().size(), 2);
        QCOMPARE(service->actions().at(0)->text(), QStringLiteral("&Reboot"));
        QCOMPARE(service->actions().at(1)->text(), QStringLiteral("Run &Bootloader"));
        // The key is a window shortcut; the menu only names it.
        QVERIFY(menu->actions().at(0)->shortcut().isEmpty());

        QAction *levels = window->readLevelsAction();
        QVERIFY(levels->isCheckable() && !levels->isChecked());
        // Checking the action switches the sequencer's level reading at once, with no event loop
        // turn in between.
        levels->setChecked(true);
        QVERIFY(window->sequencer()->levelReading());
        levels->setChecked(false);
        QVERIFY(!window->sequencer()->levelReading());
    }

    // The catalogue entry opens the plugin choice only when there is something
    // to choose; otherwise a message says what is missing and where it goes.
    void pluginCatalogueEntry_data()
    {
        // A null array means no file is written at all, unlike the empty list in "lists nothing".
        QTest::addColumn<QByteArray>("catalogue"); // null: none installed
        QTest::addColumn<QString>("message"); // empty: the dialog opens
        // An empty string means no particular log line is required for that row.
        QTest::addColumn<QString>("logged");

        QTest::newRow("none installed") << QByteArray() << "No plugin catalogue is installed."
                                        << "no plugin catalogue found";
        QTest::newRow("broken") << QByteArray("[{\"name\": ") << "cannot be used"
                                << "Bad plugins list (JSON parsing error)";
        QTest::newRow("lists nothing") << QByteArray("[]") << "lists no plugin" << QString();
        QTest::newRow("lists a plugin")
            << QByteArray(R"([{"name": "A", "file": "a.bin", "description": "d"}])") << QString()
            << QString();
    }

    void pluginCatalogueEntry()
    {
        QFETCH(QByteArray, catalogue);
        QFETCH(QString, message);
        QFETCH(QString, logged);

        // The catalogue is looked for in the data folders; point them at a
        // folder of this test's own.
        QTemporaryDir data;
        // The old values are saved so the scope guard can restore them even when a QVERIFY returns
        // early.
        const QByteArray home = qgetenv("XDG_DATA_HOME");
        const QByteArray dirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        // XDG_DATA_DIRS points at a folder that is never created, so no catalogue installed
        // elsewhere on the system can be found.
        qputenv("XDG_DATA_DIRS", data.filePath("none").toUtf8());
        // Restores both variables when the function leaves by any path, including the early return
        // after the dialog opens.
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_DATA_HOME", home);
            qputenv("XDG_DATA_DIRS", dirs);
        });
        if (!catalogue.isNull()) {
            // The catalogue is expected at ror-adad/plugins/plugins.json under a data folder.
            QVERIFY(QDir(data.path()).mkpath("ror-adad/plugins"));
            QFile file(data.filePath("ror-adad/plugins/plugins.json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(catalogue);
        }
        // Static because the handler is a lambda without captures, converted to a plain function
        // pointer, and so it cannot capture a local list.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { lines << text; });
        // Debug output of the ror categories is on only while the window is built, so only what
        // construction logs is gathered. The filter rules and the handler are reset right after.
        QLoggingCategory::setFilterRules(QStringLiteral("ror.*.debug=true"));
        auto window = buildWindow(8);
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous);
        if (!logged.isEmpty())
            QVERIFY2(lines.contains(logged), qPrintable(lines.join('\n')));
        // One line at most about the catalogue, and the right one.
        QVERIFY(!(lines.contains("no plugin catalogue found")
                  && lines.contains("Bad plugins list (JSON parsing error)")));

        QStringList messages;
        // The presenter replaces the message box, so a message is collected without a modal
        // window.
        window->setMessagePresenter([&messages](const QString &text) { messages << text; });
        // Index 2 is "Write Plugin from Catalogue".
        window->settingsMenu()->actions().at(2)->trigger();
        if (message.isEmpty()) {
            QVERIFY(window->pluginChoiceDialog()->isVisible());
            QCOMPARE(messages, QStringList());
            window->pluginChoiceDialog()->hide();
            return;
        }
        QVERIFY(!window->pluginChoiceDialog()->isVisible());
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(message), qPrintable(messages.first()));
        if (catalogue.isNull()) {
            // Where a catalogue goes: the user's data folder is one place.
            QVERIFY2(messages.first().contains(QDir::toNativeSeparators(data.path())),
                     qPrintable(messages.first()));
            QVERIFY(messages.first().contains("plugins.json"));
        }
    }

    // The switch beside the strips is the menu's "Read Levels": either turns
    // the reading on, and the meters show levels only while it is on.
    void readLevelsSwitchBesideTheMeters()
    {
        // The processor is made now but attached only later, so the first checks see a window with
        // no device.
        auto processor = std::make_shared<VirtualProcessor>(8);
        auto window = buildWindow(8);
        window->resize(1280, 680);
        window->show();
        QCheckBox *box = window->readLevelsSwitch();
        QVERIFY(box);
        auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabs"));
        // The switch is the tab widget's top-right corner widget, beside the strips rather than on
        // a page.
        QCOMPARE(tabs->cornerWidget(Qt::TopRightCorner), box);
        QVERIFY(box->isVisible());
        QVERIFY(!box->isChecked());
        ChannelControl *strip = window->outputStrips().at(2);
        QCOMPARE(strip->levelReadout()->text(), QStringLiteral("levels off"));

        VirtualHidBackend::attach(processor);
        // No stepped clock here: the session's own clock probes, so the wait allows 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(settled(*window), 20000);
        const QByteArray levelPath = window->paramTree()->output(2)->level->addressPath();
        // Counts level reads of output 2 only; comparing counts before and after the click shows
        // that the switch started new reads.
        const auto levelReads = [&processor, &levelPath] {
            int count = 0;
            const QVector<VirtualRequest> log = processor->requestLog();
            for (const VirtualRequest &request : log)
                count += request.command == Protocol::CmdReadParam && request.path == levelPath;
            return count;
        };
        // The read-all's own reading of the level goes stale: the meter
        // empties and says why.
        QTRY_VERIFY_WITH_TIMEOUT(!strip->volumeSlider()->meter()->isLive(), 5000);
        QCOMPARE(strip->levelReadout()->text(), QStringLiteral("levels off"));
        const int readsBefore = levelReads();

        // Clicked 8 pixels from the left edge at mid-height, on the indicator rather than on the
        // text.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QVERIFY(box->isChecked());
        QVERIFY(window->readLevelsAction()->isChecked());
        QVERIFY(window->sequencer()->levelReading());
        QTRY_VERIFY_WITH_TIMEOUT(strip->volumeSlider()->meter()->isLive(), 5000);
        // Live meters alone could come from the read-all's value; more reads than before show that
        // polling began.
        QVERIFY(levelReads() > readsBefore);
        QVERIFY(strip->levelReadout()->text().endsWith(QStringLiteral(" dB")));

        // Off from the menu: the switch follows, the meters empty at once.
        window->readLevelsAction()->setChecked(false);
        QVERIFY(!box->isChecked());
        QVERIFY(!window->sequencer()->levelReading());
        QVERIFY(!strip->volumeSlider()->meter()->isLive());
        QCOMPARE(strip->levelReadout()->text(), QStringLiteral("levels off"));
        // The virtual processor saw no request outside its protocol throughout.
        QVERIFY(processor->protocolViolations().isEmpty());
    }

    void firstShowSelectsTheFirstTab()
    {
        auto window = buildWindow(8);
        auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabs"));
        // Set before the window is first shown, and reset by that show.
        tabs->setCurrentIndex(7);
        showActive(*window);
        QCOMPARE(tabs->currentIndex(), 0);
        // After the first show the choice stays: hiding and showing again keeps tab 7.
        tabs->setCurrentIndex(7);
        window->hide();
        window->show();
        QCOMPARE(tabs->currentIndex(), 7);
    }

    void muteKeys_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("output"); // -1: none

        // A digit n mutes output index n - 1 and, with Shift, output index n + 7. So Shift+3 mutes
        // index 10, the eleventh output.
        QTest::newRow("1") << 16 << int(Qt::Key_1) << false << 0;
        QTest::newRow("3") << 16 << int(Qt::Key_3) << false << 2;
        QTest::newRow("8") << 8 << int(Qt::Key_8) << false << 7;
        QTest::newRow("Shift+3") << 16 << int(Qt::Key_3) << true << 10;
        QTest::newRow("Shift+8") << 16 << int(Qt::Key_8) << true << 15;
        QTest::newRow("Shift+3 on 12") << 12 << int(Qt::Key_3) << true << 10;
        // On 12 outputs, Shift+5 would be index 12, beyond the last one, so nothing mutes. The
        // same holds for Shift+1 on 8 outputs and for 9, which would be index 8.
        QTest::newRow("Shift+5 beyond 12") << 12 << int(Qt::Key_5) << true << -1;
        QTest::newRow("Shift+1 on 8") << 8 << int(Qt::Key_1) << true << -1;
        QTest::newRow("9") << 16 << int(Qt::Key_9) << false << -1;
    }

    void muteKeys()
    {
        QFETCH(int, channels);
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(int, output);

        auto window = buildWindow(channels);
        showActive(*window);
        // Sent to the window, which needs to be active for the key to reach it; showActive ensured
        // that.
        QTest::keyClick(window.get(), Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
        for (int i = 0; i < channels; ++i) {
            // The strip's button and the tree's node must agree: only the expected output is
            // muted, and every other output stays unmuted.
            QCOMPARE(window->outputStrips().at(i)->muteButton()->isChecked(), i == output);
            QCOMPARE(window->paramTree()->output(i)->mute->isChecked(), i == output);
        }
        // A second press unmutes.
        QTest::keyClick(window.get(), Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
        for (int i = 0; i < channels; ++i)
            QVERIFY(!window->paramTree()->output(i)->mute->isChecked());
    }

    // A digit typed into a value box is a digit, not a mute key.
    void digitsTypedIntoAValueBoxStayThere()
    {
        auto window = buildWindow(8);
        showActive(*window);
        CustomDoubleSpinBox *delay = window->outputStrips().at(0)->delaySpinBox();
        delay->setFocus();
        QTRY_VERIFY(delay->hasFocus());
        auto *edit = delay->findChild<QLineEdit *>();
        QVERIFY(edit);
        // With the cursor before "0.00 ms", typing 1 gives "10.00 ms": the key goes to the box and
        // not to the mute shortcut.
        edit->setCursorPosition(0);
        QTest::keyClick(delay, Qt::Key_1);
        QCOMPARE(edit->text(), QStringLiteral("10.00 ms"));
        for (int i = 0; i < 8; ++i)
            QVERIFY(!window->paramTree()->output(i)->mute->isChecked());
    }

    // Outputs on both tabs form one group.
    void outputsGroupAcrossTabs()
    {
        auto window = buildWindow(16);
        const QList<ChannelControl *> &strips = window->outputStrips();
        // Output 1 sits on the first tab and output 12 on the second; grouping them joins strips
        // across tabs.
        strips.at(1)->groupCheckBox()->setChecked(true);
        strips.at(12)->groupCheckBox()->setChecked(true);
        // Inverting one member inverts the whole group, and only it: outputs 1 and 12 turn on, all
        // others stay off.
        strips.at(12)->invertButton()->click();
        for (int i = 0; i < 16; ++i)
            QCOMPARE(window->paramTree()->output(i)->invert->isChecked(), i == 1 || i == 12);
    }

    void labelEditor_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accept");
        // The editor itself stops at 16 characters, so the typed text is already cut when the
        // dialog is read.
        QTest::addColumn<QString>("shown"); // in the editor after typing
        QTest::addColumn<QString>("label"); // afterwards

        QTest::newRow("20 characters cut to 16") << "Center left woofe"
                                                    "r 12"
                                                 << true << "Center left woof"
                                                 << "Center left woof";
        QTest::newRow("short") << "Sub" << true << "Sub"
                               << "Sub";
        QTest::newRow("exactly 16") << "ABCDEFGHIJKLMNOP" << true << "ABCDEFGHIJKLMNOP"
                                    << "ABCDEFGHIJKLMNOP";
        // Rejecting the dialog leaves the label empty and the strip keeps its default title.
        QTest::newRow("cancelled") << "Sub" << false << "Sub"
                                   << "";
    }

    void labelEditor()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accept);
        QFETCH(QString, shown);
        QFETCH(QString, label);

        auto processor = std::make_shared<VirtualProcessor>(12);
        VirtualHidBackend::attach(processor);
        auto window = buildWindow(12);
        SteppedClock *clock = stepClock(*window);
        showActive(*window);
        // The device answers and the read-all ends before the edit, so the later write is not
        // superseded by a value read back from it.
        QVERIFY(tick(*window, *clock));
        QVERIFY(settled(*window));
        // The routing grid and the subwoofer list exist before the edit and
        // follow it.
        openTab(*window, "routingTab");
        openTab(*window, "remoteTab");
        openTab(*window, "outputTab");
        ChannelControl *strip = window->outputStrips().at(2);
        QString title;
        QString prompt;
        QString editorText;
        // Any other modal window is closed unanswered. selectAll makes the typed text replace
        // whatever the editor held.
        whenModalOpens(window.get(), [&](QWidget *modal) {
            auto *dialog = qobject_cast<QInputDialog *>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            title = dialog->windowTitle();
            prompt = dialog->labelText();
            auto *edit = dialog->findChild<QLineEdit *>();
            edit->selectAll();
            QTest::keyClicks(edit, typed);
            editorText = dialog->textValue();
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        // Pressed 12 pixels from the top, on the strip's title; pressBelowTheTitleOpensNothing
        // presses at 60 pixels instead.
        QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(strip->width() / 2, 12));

        // The dialog is titled after the output's one-based number, so index 2 gives "Output 3".
        QCOMPARE(title, QStringLiteral("Output 3"));
        QCOMPARE(prompt, QStringLiteral("Label:"));
        QCOMPARE(editorText, shown);
        QCOMPARE(strip->label(), label);
        if (accept) {
            // The title shows the label, elided when wider than the strip.
            QVERIFY2(strip->title() == QStringLiteral("  %1  ").arg(label)
                         || (strip->title().endsWith(QStringLiteral("\u2026  "))
                             && strip->toolTip() == label),
                     qPrintable(strip->title()));
            // The routing grid and the subwoofer list, built before the edit, take the new label
            // too.
            QCOMPARE(window->routingLabels().at(2)->text(), label);
            QCOMPARE(window->subwooferLabels().at(2)->text(), label);
            // 16 code points of four bytes, zero-padded.
            const Node *labelNode = window->paramTree()->output(2)->label;
            QByteArray value;
            for (const uint c : label.toUcs4()) {
                const quint32 codePoint = qToLittleEndian(quint32(c));
                value.append(reinterpret_cast<const char *>(&codePoint), 4);
            }
            // For "Sub": 3 code points make 12 bytes, padded with 52 zero bytes to 64.
            value.append(QByteArray(64 - value.size(), '\0'));
            QTRY_VERIFY_WITH_TIMEOUT(wasWritten(*processor, labelNode->addressPath(), value), 5000);
        } else {
            QCOMPARE(strip->title(), QStringLiteral("  Output 3  "));
        }
    }

    void pressBelowTheTitleOpensNothing()
    {
        auto window = buildWindow(8);
        showActive(*window);
        ChannelControl *strip = window->outputStrips().at(0);
        bool opened = false;
        whenModalOpens(window.get(), [&](QWidget *modal) {
            opened = true;
            modal->close();
        });
        // 60 pixels down is below the title, so no label editor should open.
        QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(strip->width() / 2, 60));
        // Leaves time for about ten polls of the watch timer before concluding that nothing
        // opened.
        QTest::qWait(100);
        QVERIFY(!opened);
        QCOMPARE(strip->title(), QStringLiteral("  Output 1  "));
    }

    void labelCut_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // A character outside the Basic Multilingual Plane, so it takes two UTF-16 code units.
        const QString speaker = QString::fromUcs4(U"\U0001F50A");
        QTest::newRow("short") << "Sub"
                               << "Sub";
        // The cut keeps 16 UTF-16 code units, not 16 characters.
        QTest::newRow("20 characters") << "ABCDEFGHIJKLMNOPQRST"
                                       << "ABCDEFGHIJKLMNOP";
        // 14 + 2 = 16 units, so the whole pair is kept.
        QTest::newRow("pair ends at 16")
            << "ABCDEFGHIJKLMN" + speaker << "ABCDEFGHIJKLMN" + speaker;
        // Cutting at 16 would keep half of the character, sent as U+FFFD.
        QTest::newRow("pair across 16") << "ABCDEFGHIJKLMNO" + speaker << "ABCDEFGHIJKLMNO";
        // Nine pairs are 18 units; eight pairs, 16 units, are kept.
        QTest::newRow("nine pairs") << speaker.repeated(9) << speaker.repeated(8);
    }
    void labelCut()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(ChannelControl::cutLabel(typed), kept);
    }

    void labelChangeOutOfRangeChangesNothing_data()
    {
        QTest::addColumn<int>("index");
        // With 8 outputs, index 8 is one past the last output.
        QTest::newRow("N") << 8;
        QTest::newRow("beyond") << 40;
        QTest::newRow("negative") << -1;
    }

    void labelChangeOutOfRangeChangesNothing()
    {
        QFETCH(int, index);
        auto window = buildWindow(8);
        openTab(*window, "routingTab");
        openTab(*window, "remoteTab");
        // None of the out-of-range indices may change any strip title, routing label or subwoofer
        // label.
        window->onChannelLabelChanged(index, QStringLiteral("Nowhere"));
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(window->outputStrips().at(i)->title(),
                     QStringLiteral("  Output %1  ").arg(i + 1));
            QCOMPARE(window->routingLabels().at(i)->text(), QStringLiteral("Output %1").arg(i + 1));
            QCOMPARE(window->subwooferLabels().at(i)->text(),
                     QStringLiteral("Output %1").arg(i + 1));
        }
    }

    // Only Yes sends the service command; the processor's log shows it.
    void serviceQuestions_data()
    {
        QTest::addColumn<bool>("bootloader");
        QTest::addColumn<bool>("yes");

        QTest::newRow("reboot, No") << false << false;
        QTest::newRow("reboot, Yes") << false << true;
        QTest::newRow("bootloader, No") << true << false;
        QTest::newRow("bootloader, Yes") << true << true;
    }

    void serviceQuestions()
    {
        QFETCH(bool, bootloader);
        QFETCH(bool, yes);

        auto processor = std::make_shared<VirtualProcessor>(8);
        VirtualHidBackend::attach(processor);
        auto window = buildWindow(8);
        SteppedClock *clock = stepClock(*window);
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Records the box's title, text and icon, then clicks Yes or No as the row asks.
        whenModalOpens(window.get(), [&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box) {
                modal->close();
                return;
            }
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        // Service commands go only to a device that answered a read-all.
        QVERIFY(tick(*window, *clock));
        QVERIFY(window->sequencer()->isVerified());
        if (bootloader)
            window->onActionRunBootloaderTriggered(false);
        else
            window->onActionRebootTriggered(false);

        QCOMPARE(title, QStringLiteral("ROR Adad"));
        QCOMPARE(icon, QMessageBox::Question);
        if (bootloader) {
            // What the bootloader does and the way back are said before it starts.
            QVERIFY2(text.startsWith(QStringLiteral("Run bootloader?\n\n"))
                         && text.contains(QStringLiteral("waits for new firmware"))
                         && text.contains(QStringLiteral("switch the processor off and on again")),
                     qPrintable(text));
        } else {
            QCOMPARE(text, QStringLiteral("Reboot device?"));
        }
        // Yes must put the chosen command in the processor's log within 5 seconds.
        const quint8 command = bootloader ? Protocol::CmdRunBootloader : Protocol::CmdReboot;
        if (yes) {
            QTRY_VERIFY_WITH_TIMEOUT(hasCommand(*processor, command), 5000);
        } else {
            // Nothing was started or queued; the next probe is only a probe.
            QVERIFY(window->sequencer()->pendingEvents().isEmpty());
            QCOMPARE(window->sequencer()->state(), DeviceSequencer::State::Idle);
            QVERIFY(tick(*window, *clock));
            // Even after another probe, neither service command appears.
            QVERIFY(!hasCommand(*processor, Protocol::CmdReboot));
            QVERIFY(!hasCommand(*processor, Protocol::CmdRunBootloader));
        }
        QVERIFY(processor->protocolViolations().isEmpty());
    }

    // Before any answer the dialog shows the placeholders; the read-all that
    // follows the first answered probe brings the versions and the DAC tab.
    void deviceFoundFillsAboutAndDacTab()
    {
        auto processor = std::make_shared<VirtualProcessor>(16);
        processor->setFirmwareVersion(QStringLiteral("2.4.1"));
        processor->setPluginVersion(QStringLiteral("1.0.7"));
        processor->setDacModel(QStringLiteral("AK449X"));
        auto window = buildWindow(16);
        AboutDialog *about = window->aboutDialog();
        // Opened before any device is attached, so the version labels still show the "?"
        // placeholder.
        window->onActionAboutTriggered(false);
        QVERIFY(about->isVisible());
        auto text = [about](const char *name) {
            return about->findChild<QLabel *>(QLatin1String(name))->text();
        };
        QCOMPARE(text("toolVersion"), QStringLiteral("Zelt_" ROR_ADAD_VERSION));
        QCOMPARE(text("firmwareVersion"), QStringLiteral("?"));
        QCOMPARE(text("pluginVersion"), QStringLiteral("?"));
        auto *connect = window->findChild<QPushButton *>(QStringLiteral("connectButton"));
        QCOMPARE(connect->text(), QStringLiteral("Connecting"));

        // Spying from before the attach shows that exactly one status change is sent, and that it
        // reports connected.
        QSignalSpy status(window.get(), &MainWindow::connectionStatusChanged);
        VirtualHidBackend::attach(processor);
        // The plugin version arrives with the read-all after the first answered probe. The
        // session's own clock drives it, hence the 15-second wait.
        QTRY_COMPARE_WITH_TIMEOUT(text("pluginVersion"), QStringLiteral("1.0.7"), 15000);
        QCOMPARE(text("firmwareVersion"), QStringLiteral("2.4.1"));
        QCOMPARE(connect->text(), QStringLiteral("Connected"));
        QCOMPARE(connect->styleSheet(), QStringLiteral("border-bottom:2px solid #00ff00;"));
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.first().at(0).toBool(), true);

        auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabs"));
        // A model of "AK449X" shows tab 6 and keeps tab 5 hidden.
        QTRY_VERIFY_WITH_TIMEOUT(tabs->isTabVisible(6), 5000);
        QVERIFY(!tabs->isTabVisible(5));
        QVERIFY(processor->protocolViolations().isEmpty());
    }

    // The DAC tab follows the model the device reports, one tick behind: a
    // lost device hides both tabs at the tick after the loss was found, and
    // the returning device's model shows at the tick after its read-all.
    void dacTabFollowsReconnection_data()
    {
        QTest::addColumn<QString>("firstModel");
        QTest::addColumn<QString>("returningModel");
        QTest::addColumn<QList<int>>("shownAfterTicks"); // visible DAC tab, -1 for none

        const int sabre = 5;
        const int ak449x = 6;
        // Tick 1 shows nothing yet, tick 2 the first model. After the detach, tick 3 still shows
        // it and tick 4 hides both tabs. After the return, tick 5 shows nothing and tick 6 the
        // returning model.
        QTest::newRow("same model back") << "SABRE"
                                         << "SABRE" << QList<int> {-1, sabre, sabre, -1, -1, sabre};
        QTest::newRow("other model back")
            << "SABRE"
            << "AK449X" << QList<int> {-1, sabre, sabre, -1, -1, ak449x};
        QTest::newRow("unknown model back")
            << "AK449X"
            << "ES9038" << QList<int> {-1, ak449x, ak449x, -1, -1, -1};
    }

    void dacTabFollowsReconnection()
    {
        QFETCH(QString, firstModel);
        QFETCH(QString, returningModel);
        QFETCH(QList<int>, shownAfterTicks);

        auto processor = std::make_shared<VirtualProcessor>(8);
        processor->setDacModel(firstModel);
        auto window = buildWindow(8);
        SteppedClock *clock = stepClock(*window);
        auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabs"));
        const auto shownTab = [tabs] {
            const bool sabre = tabs->isTabVisible(5);
            const bool ak449x = tabs->isTabVisible(6);
            // -2 can match no expected entry, so both tabs showing at once fails the comparison.
            if (sabre && ak449x)
                return -2; // never both
            return sabre ? 5 : ak449x ? 6 : -1;
        };
        QList<int> shown;
        VirtualHidBackend::attach(processor);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(tick(*window, *clock));
            shown << shownTab();
        }
        QVERIFY(settled(*window));
        VirtualHidBackend::detach();
        for (int i = 0; i < 2; ++i) {
            QVERIFY(tick(*window, *clock));
            shown << shownTab();
        }
        // Two ticks without the device are enough for the sequencer to report it lost.
        QVERIFY(!window->sequencer()->isConnected());
        processor->setDacModel(returningModel);
        VirtualHidBackend::attach(processor);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(tick(*window, *clock));
            shown << shownTab();
        }
        QVERIFY(settled(*window));
        // The tree holds the reported model even when it matches no tab, as with ES9038.
        QCOMPARE(window->paramTree()->dacModel->text(), returningModel);
        QCOMPARE(shown, shownAfterTicks);
    }

    // The harmonics run both ways from 0: the sliders fill from 0, the
    // fields carry their unit and range, and a typed value reaches the DAC.
    void sabreHarmonicsFromZero()
    {
        auto processor = std::make_shared<VirtualProcessor>(8);
        processor->setDacModel(QStringLiteral("SABRE"));
        auto window = buildWindow(8);
        VirtualHidBackend::attach(processor);
        QTRY_VERIFY_WITH_TIMEOUT(settled(*window), 20000);
        openTab(*window, "sabreTab");
        auto *value =
            window->findChild<CustomDoubleSpinBox *>(QStringLiteral("sabre2ndHarmonicValue"));
        auto *slider = window->findChild<CustomSlider *>(QStringLiteral("sabre2ndHarmonicSlider"));
        auto *range = window->findChild<QLabel *>(QStringLiteral("sabre2ndHarmonicRange"));
        QVERIFY(value && slider && range);
        QCOMPARE(value->suffix(), QStringLiteral(" %"));
        // The range uses the minus sign U+2212, not a hyphen, and the tool tip repeats it.
        QCOMPARE(range->text(), QStringLiteral("\u2212100 % to +100 %"));
        QVERIFY(value->toolTip().contains(range->text()));
        QVERIFY(slider->fillsFromCentre());

        value->setFocus();
        value->selectAll();
        QTest::keyClicks(value, QStringLiteral("-40"));
        // Return commits the typed -40 to the node; the slider follows with its integer value.
        QTest::keyClick(value, Qt::Key_Return);
        auto *node = window->paramTree()->dacSabre->harmonic(2).get();
        QCOMPARE(node->value(), -40.0);
        QCOMPARE(slider->value(), -40);
        // The bytes written are exactly the node's own encoding of the value.
        QTRY_VERIFY_WITH_TIMEOUT(wasWritten(*processor, node->addressPath(), node->valueBytes()),
                                 5000);
        // Filled from 0 leftwards to the handle.
        QVERIFY(slider->centreFillRect().right() > slider->handleRect().center().x());
        // The fill's left edge is at the handle's centre and its right edge lies beyond it, where
        // the zero point is.
        QCOMPARE(slider->centreFillRect().left(), slider->handleRect().center().x());
        QVERIFY(processor->protocolViolations().isEmpty());
    }

    // Tabs first opened after the read-all show what the device holds, and
    // a label that came before them.
    void tabsOpenedLaterShowTheDevice()
    {
        auto processor = std::make_shared<VirtualProcessor>(16);
        auto window = buildWindow(16);
        SteppedClock *clock = stepClock(*window);
        ParamTree *tree = window->paramTree();
        // Values are planted in the processor before it is attached, so they reach the window only
        // through the read-all.
        QVERIFY(processor->setValue(tree->output(11)->volume->addressPath(), floatToBytes(-23.5f)));
        QVERIFY(processor->setValue(tree->output(11)->label->addressPath(),
                                    labelToBytes(QStringLiteral("Sub"))));
        QVERIFY(processor->setValue(tree->input(4)->volume->addressPath(), floatToBytes(-7.5f)));
        const Node *route = tree->output(11)->sources->children.at(3);
        QVERIFY(processor->setValue(route->addressPath(), QByteArray(1, 1)));
        VirtualHidBackend::attach(processor);
        QVERIFY(tick(*window, *clock));
        QVERIFY(settled(*window));

        openTab(*window, "outputTab2");
        ChannelControl *strip = window->outputStrips().at(11);
        QVERIFY(strip->isVisible());
        QCOMPARE(strip->findChild<CustomDoubleSpinBox *>(QStringLiteral("volume"))->value(), -23.5);
        QCOMPARE(strip->title(), QStringLiteral("  Sub  "));

        openTab(*window, "analogInputTab");
        auto *analog = window->findChild<QHBoxLayout *>(QStringLiteral("analogInputChannels"));
        // Analogue strip 2 is tree input 4, because analogue strips start at tree input 2.
        auto *input = qobject_cast<ChannelControl *>(analog->itemAt(2)->widget());
        QCOMPARE(input->inputNode(), tree->input(4));
        QCOMPARE(input->findChild<CustomDoubleSpinBox *>(QStringLiteral("volume"))->value(), -7.5);

        openTab(*window, "routingTab");
        auto *routing = window->findChild<QGridLayout *>(QStringLiteral("routingTable"));
        // Row 12 is output index 11 and column 4 is source index 3, the route planted above.
        auto *box = qobject_cast<QAbstractButton *>(routing->itemAtPosition(12, 4)->widget());
        QVERIFY(box && box->isChecked());
        QCOMPARE(window->routingLabels().at(11)->text(), QStringLiteral("Sub"));
        QVERIFY(processor->protocolViolations().isEmpty());
    }

    // Labels, versions and the DAC model come from the device: markup in them
    // shows as typed, never rendered (an <img> would load a local file).
    void deviceTextsShowAsPlainText()
    {
        const QString label = QStringLiteral("<u>Sub</u><br>L");
        const QString version = QStringLiteral("<h1>9</h1>");
        const QString model = QStringLiteral("<i>AK449X</i>");
        // Each string would be taken for rich text under Qt's automatic format detection, so a
        // plain-text result proves the widgets force plain text.
        QVERIFY(Qt::mightBeRichText(label) && Qt::mightBeRichText(version)
                && Qt::mightBeRichText(model));
        auto processor = std::make_shared<VirtualProcessor>(8);
        processor->setFirmwareVersion(version);
        processor->setPluginVersion(version);
        processor->setDacModel(model);
        auto window = buildWindow(8);
        SteppedClock *clock = stepClock(*window);
        ParamTree *tree = window->paramTree();
        QVERIFY(processor->setValue(tree->output(1)->label->addressPath(), labelToBytes(label)));
        VirtualHidBackend::attach(processor);
        QVERIFY(tick(*window, *clock));
        QVERIFY(settled(*window));

        // The routing grid, the subwoofer list and the crossover editor are
        // made after the label arrived: they start with it.
        openTab(*window, "routingTab");
        openTab(*window, "remoteTab");
        window->filterEditors()->openCrossover(1);
        AboutDialog *about = window->aboutDialog();
        const QList<std::pair<QLabel *, QString>> shown {
            {window->routingLabels().at(1), label},
            {window->subwooferLabels().at(1), label},
            {about->findChild<QLabel *>(QStringLiteral("firmwareVersion")), version},
            {about->findChild<QLabel *>(QStringLiteral("pluginVersion")), version},
        };
        QCOMPARE(tree->firmwareVersion->text(), version);
        QCOMPARE(tree->pluginVersion->text(), version);
        QCOMPARE(tree->dacModel->text(), model);
        for (const auto &[widget, text] : shown) {
            QVERIFY(widget);
            QCOMPARE(widget->text(), text);
            // An explicit plain-text format, not automatic detection, keeps the markup shown as
            // typed.
            QCOMPARE(widget->textFormat(), Qt::PlainText);
        }

        // Group box titles are plain text; an elided title shows the whole
        // label in its tool tip, which must not render it either.
        ChannelControl *strip = window->outputStrips().at(1);
        // An empty tool tip means the title was not elided, and the group box title shows the
        // label as it is.
        if (strip->toolTip().isEmpty()) {
            QCOMPARE(strip->title(), QStringLiteral("  %1  ").arg(label));
        } else {
            QTextDocument rendered;
            rendered.setHtml(strip->toolTip());
            // The tool tip is itself rich text that renders back to the literal label, so the
            // markup is escaped rather than interpreted.
            QVERIFY(Qt::mightBeRichText(strip->toolTip()));
            QCOMPARE(rendered.toPlainText(), label);
        }
        auto *crossover = window->findChild<CrossoverDialog *>();
        QVERIFY(crossover);
        // The crossover row elides a wide label the same way.
        CrossoverControl *row = crossover->controls().at(1);
        if (row->toolTip().isEmpty()) {
            QCOMPARE(row->title(), QStringLiteral("  %1  ").arg(label));
        } else {
            QVERIFY(row->title().endsWith(QStringLiteral("\u2026  ")));
            QTextDocument rendered;
            rendered.setHtml(row->toolTip());
            QCOMPARE(rendered.toPlainText(), label);
        }
        QVERIFY(processor->protocolViolations().isEmpty());
    }

    // The Load button through its file dialog. A file that is not a preset
    // is refused with its reason and nothing reaches the device; a preset
    // whose values had to be changed loads, is written and says so.
    void loadButton_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("writes");
        QTest::newRow("empty object")
            << QByteArray("{}") << qint64(0) << "The file is not a preset: it is empty." << false;
        QTest::newRow("list") << QByteArray("[1,2,3]") << qint64(0)
                              << "The file is not a preset: its top level is a list, not an object."
                              << false;
        QTest::newRow("too large")
            << QByteArray(R"({"Analog Output 1": {"Volume": -6}})") << MaxPresetFileSize + 1
            << "The file was not loaded: the file is larger than 4 MB" << false;
        QTest::newRow("clamped value")
            << QByteArray(R"({"Analog Output 1": {"Volume": -1000}})") << qint64(0)
            << "Loaded 1 value from the file. Clamped 1 value" << true;
    }
    void loadButton()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, size);
        QFETCH(QString, message);
        QFETCH(bool, writes);
        QTemporaryDir dir;
        const QString path = dir.filePath("preset.json");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), qint64(content.size()));
            // Grows the file past the limit; the valid content at its start does not matter for
            // that row.
            if (size > 0)
                QVERIFY(file.resize(size));
        }

        auto processor = std::make_shared<VirtualProcessor>(8);
        processor->setLevelSimulation(false);
        VirtualHidBackend::attach(processor);
        auto window = buildWindow(8);
        SteppedClock *clock = stepClock(*window);
        showActive(*window);
        QVERIFY(tick(*window, *clock));
        QVERIFY(settled(*window));
        // The read-all's requests are dropped, so the no-write check below sees only what follows
        // the load.
        processor->clearRequestLog();
        NumberNode *volume = window->paramTree()->output(0)->volume;
        const double volumeBefore = volume->value();

        // Answers the file dialog with the path and notes each message box.
        QStringList messages;
        QTimer answerer;
        // The same timer first answers the file dialog and then notes the message box the load
        // raises; it keeps polling until the test ends.
        connect(&answerer, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                dialog->selectFile(path);
                static_cast<QDialog *>(dialog)->accept(); // QFileDialog's own is protected
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                messages << box->text();
                box->accept();
            }
        });
        answerer.start(10);
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("loadButton")),
                          Qt::LeftButton);
        // Exactly one box within 10 seconds; the final check makes sure no second one followed.
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 10000);
        // The box names the file, then says what happened.
        QVERIFY2(messages.first().startsWith(path + QStringLiteral(": ") + message),
                 qPrintable(messages.first()));

        if (writes) {
            const double minimum = volume->parameters().minimum;
            // The clamped value is the volume's minimum, and it is written to the device as float
            // bytes.
            QCOMPARE(volume->value(), minimum);
            QTRY_VERIFY_WITH_TIMEOUT(
                wasWritten(*processor, volume->addressPath(), floatToBytes(float(minimum))), 10000);
        } else {
            // Two probes later still nothing was written.
            QVERIFY(tick(*window, *clock));
            QVERIFY(tick(*window, *clock));
            QVERIFY(!hasCommand(*processor, Protocol::CmdWriteParam));
            QCOMPARE(volume->value(), volumeBefore);
        }
        QCOMPARE(messages.size(), 1);
        QVERIFY(processor->protocolViolations().isEmpty());
    }

    // The status bar says whether the screen shows the device: no device,
    // a read-all's progress and end, edits on their way, a refusal that
    // stays until dismissed while the control shows the device's value again.
    void statusBarTellsTheDevice()
    {
        auto processor = std::make_shared<VirtualProcessor>(8);
        processor->setLevelSimulation(false);
        auto window = buildWindow(8);
        SteppedClock *clock = stepClock(*window);
        auto *panel = window->findChild<DeviceStatusPanel *>();
        QVERIFY(panel);
        QVERIFY(panel->stateText().startsWith(QStringLiteral("No processor connected")));
        NumberNode *volume = window->paramTree()->output(0)->volume;
        // An edit with no device is kept and counted in the state text.
        volume->setValue(-3.0);
        QCOMPARE(panel->stateText(),
                 QStringLiteral("No processor connected — 1 change kept for it"));

        // The offline question is answered "no" without a dialog, so the device's values replace
        // the kept edit.
        window->sequencer()->setOfflineEditsQuestion([](int) { return false; });
        QStringList progress;
        connect(window->sequencer(), &DeviceSequencer::progress, panel,
                [&] { progress << panel->progressText(); });
        VirtualHidBackend::attach(processor);
        QVERIFY(tick(*window, *clock));
        QVERIFY(settled(*window));
        const int total = window->paramTree()->params.size();
        // One progress signal per parameter plus the starting one, from "Reading 0 of N" to
        // "Reading N of N".
        QCOMPARE(progress.size(), total + 1);
        QCOMPARE(progress.first(), QStringLiteral("Reading 0 of %1").arg(total));
        QCOMPARE(progress.last(), QStringLiteral("Reading %1 of %1").arg(total));
        // Once the read-all ends, the progress text is cleared.
        QCOMPARE(panel->progressText(), QString());
        QCOMPARE(
            volume->value(),
            double(qFromLittleEndian<float>(processor->value(volume->addressPath()).constData())));
        QCOMPARE(panel->stateText(), QStringLiteral("Settings read from the device"));

        volume->setValue(-6.0);
        // The pending write is counted at once, before the device answers.
        QCOMPARE(panel->stateText(), QStringLiteral("Writing 1 change…"));
        QTRY_COMPARE_WITH_TIMEOUT(panel->stateText(), QStringLiteral("All changes on the device"),
                                  5000);

        // A labelled output: the failure names it as its strip does.
        window->paramTree()->output(0)->label->setLabel(QStringLiteral("Sub L"));
        QTRY_COMPARE_WITH_TIMEOUT(panel->stateText(), QStringLiteral("All changes on the device"),
                                  5000);
        const QByteArray deviceValue = processor->value(volume->addressPath());
        // The processor refuses writes to this path until the injected statuses are cleared; the
        // ignored debug line must be emitted, or Qt Test fails the test.
        processor->injectStatus(volume->addressPath(), VirtualStatus::Injected);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^write not acknowledged"));
        volume->setValue(-9.0);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->failureText().isEmpty(), 5000);
        // Cleared right away so the later probes answer normally.
        processor->clearInjectedStatuses();
        // The channel as its strip names it, not the node's own name.
        QVERIFY2(
            panel->failureText().startsWith(QStringLiteral("Sub L (Output 1)/Volume: refused")),
            qPrintable(panel->failureText()));
        QVERIFY(panel->failureText().contains(QStringLiteral("error 12")));
        // After the refusal the node holds the device's bytes again, and the spin box shows -6.0,
        // the last accepted value.
        QCOMPARE(volume->valueBytes(), deviceValue);
        auto *spinBox = window->outputStrips().at(0)->findChild<CustomDoubleSpinBox *>(
            QStringLiteral("volume"));
        QCOMPARE(spinBox->value(), -6.0);
        // Still there after the next probes, until the user dismisses it.
        QVERIFY(tick(*window, *clock));
        QVERIFY(tick(*window, *clock));
        QVERIFY(!panel->failureText().isEmpty());
        // The failure stays while the state text has gone back to normal.
        QCOMPARE(panel->stateText(), QStringLiteral("All changes on the device"));
        panel->findChild<QToolButton *>(QStringLiteral("dismissFailureButton"))->click();
        // Dismissing clears the failure text straight away.
        QCOMPARE(panel->failureText(), QString());
        QVERIFY(processor->protocolViolations().isEmpty());
    }

    // The status bar keeps its height while a read shows its progress and a
    // failure its dismiss button, in both themes; the longest failure is cut
    // at a 1280-pixel window with the whole text in its tool tip.
    void statusBarKeepsItsHeight_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void statusBarKeepsItsHeight()
    {
        QFETCH(bool, dark);
        auto processor = std::make_shared<VirtualProcessor>(8);
        auto window = buildWindow(8);
        if (dark)
            window->themeSwitch()->switchToDark();
        window->resize(1280, 680);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QStatusBar *bar = window->statusBar();
        auto *panel = window->findChild<DeviceStatusPanel *>();
        QTRY_VERIFY(bar->height() > 0);
        QApplication::processEvents();
        // The height is taken once the bar is laid out and before any device exists; every later
        // height must equal it.
        const int height = bar->height();

        QList<int> heights;
        connect(window->sequencer(), &DeviceSequencer::progress, bar, [&] {
            QApplication::processEvents(); // lay the bar out with the progress shown
            heights << bar->height();
        });
        VirtualHidBackend::attach(processor);
        QTRY_VERIFY_WITH_TIMEOUT(settled(*window), 20000);
        // More than ten samples show that the progress really was on screen while the heights were
        // taken.
        QVERIFY(heights.size() > 10);
        for (int h : qAsConst(heights))
            QCOMPARE(h, height);

        // The longest failure: a 16-character label of wide glyphs on the highest output number,
        // with the no-answer reason.
        const QString longest = DeviceStatusPanel::writeFailureText(
            QString(16, QLatin1Char('W')) + QStringLiteral(" (Output 16)/Volume"),
            DeviceSequencer::NoAnswer);
        // Four failures make one line: the first cut, then "(and 3 more)". The tool tip lists all
        // four, one per line.
        for (int i = 0; i < 4; ++i)
            panel->showFailure(longest);
        QApplication::processEvents();
        QCOMPARE(bar->height(), height);
        auto *failure = panel->findChild<QLabel *>(QStringLiteral("failureLabel"));
        QVERIFY2(failure->text().endsWith(QStringLiteral("\u2026 (and 3 more)")),
                 qPrintable(failure->text()));
        QCOMPARE(failure->toolTip(),
                 QStringList({longest, longest, longest, longest}).join(QLatin1Char('\n')));
        // Whole inside the window, the state beside it as well.
        QVERIFY(panel->geometry().right() < bar->width());
        QVERIFY(panel->geometry().left() >= 0);
        // The label settles at its size hint, so the cut text is not squeezed further.
        QTRY_COMPARE(failure->width(), failure->sizeHint().width());

        // Switching the theme keeps it too.
        if (dark)
            window->themeSwitch()->switchToLight();
        else
            window->themeSwitch()->switchToDark();
        // The new theme's styles are applied once the panel is back at its minimum height.
        QTRY_COMPARE(panel->height(), panel->minimumHeight());
        QApplication::processEvents();
        const int switched = bar->height();
        panel->dismissFailure();
        QApplication::processEvents();
        // Dismissing the failure under the new theme does not change the bar's height either.
        QCOMPARE(bar->height(), switched);
    }

    // The connection indicator acts when clicked, so it looks like a button in
    // both themes: a frame that stands out from the bar, a pointing hand, and
    // what a click does in its tool tip.
    void connectIndicatorLooksLikeAButton_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void connectIndicatorLooksLikeAButton()
    {
        QFETCH(bool, dark);
        auto window = buildWindow(8);
        if (dark)
            window->themeSwitch()->switchToDark();
        window->resize(1280, 680);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto *button = window->findChild<QPushButton *>(QStringLiteral("connectButton"));
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(button->toolTip(), QStringLiteral("Look for the processor now"));
        // The window is rendered to an image so the pixels of the button's edges can be compared
        // with the bar beside it.
        const QImage image = window->grab().toImage();
        const QRect at(button->mapTo(window.get(), QPoint()), button->size());
        const int y = at.center().y();
        // A pixel 3 pixels left of the button, at its vertical centre, stands for the bar.
        const QColor outside = image.pixelColor(at.left() - 3, y);
        for (int x : {at.left(), at.right()}) {
            const QColor edge = image.pixelColor(x, y);
            // Both the left and the right edge must reach a contrast ratio of at least 3 against
            // that pixel.
            QVERIFY2(contrastRatio(edge, outside) >= 3.0,
                     qPrintable(QStringLiteral("%1 on %2").arg(edge.name(), outside.name())));
        }
    }

    void offlineEditsQuestion_data()
    {
        QTest::addColumn<bool>("send");
        // Each row's tag is the text of the button that the answerer clicks.
        QTest::newRow("Send my changes") << true;
        QTest::newRow("Use the processor's settings") << false;
    }

    // An edit made with no device attached is kept; when one answers, the
    // window asks once whether the edit goes to it.
    void offlineEditsQuestion()
    {
        QFETCH(bool, send);
        auto processor = std::make_shared<VirtualProcessor>(8);
        auto window = buildWindow(8);
        SteppedClock *clock = stepClock(*window);
        NumberNode *volume = window->paramTree()->output(4)->volume;
        // The processor's own value, read before it is attached, is what the "use the processor's
        // settings" answer must leave in place.
        const QByteArray deviceValue = processor->value(volume->addressPath());
        volume->setValue(-14.5);
        QVERIFY(volume->valueBytes() != deviceValue);

        QStringList questions;
        QTimer answerer;
        // Clicks the button whose text equals the current row's tag and records each question
        // asked.
        connect(&answerer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            questions << box->text();
            const QString choice = QTest::currentDataTag();
            for (QAbstractButton *button : box->buttons())
                if (button->text() == choice)
                    button->click();
        });
        answerer.start(10);
        VirtualHidBackend::attach(processor);
        QVERIFY(tick(*window, *clock));
        QVERIFY(window->sequencer()->isVerified());
        QVERIFY(settled(*window));
        QCOMPARE(questions,
                 QStringList {
                     QStringLiteral("You changed 1 setting while no processor was connected.")});
        // By value: the device may hold -0 where the tool holds +0.
        auto number = [](const QByteArray &bytes) {
            return qFromLittleEndian<float>(bytes.data());
        };
        // Sending keeps -14.5 on both sides; declining restores the device's value in the tool
        // too.
        const float expected = send ? -14.5f : number(deviceValue);
        QCOMPARE(number(volume->valueBytes()), expected);
        QCOMPARE(number(processor->value(volume->addressPath())), expected);
        // A write happens only when the user chose to send.
        QCOMPARE(hasCommand(*processor, Protocol::CmdWriteParam), send);
        // The next probe asks nothing again.
        QVERIFY(tick(*window, *clock));
        QCOMPARE(questions.size(), 1);
    }

    // The connection indicator looks for the device at once when none
    // answers, and reads everything again when one does.
    void connectButtonProbesOrReadsAll()
    {
        auto processor = std::make_shared<VirtualProcessor>(8);
        VirtualHidBackend::attach(processor);
        auto window = buildWindow(8);
        // No tick meanwhile: only the button probes.
        stepClock(*window);
        auto *connect = window->findChild<QPushButton *>(QStringLiteral("connectButton"));
        QCOMPARE(window->sequencer()->state(), DeviceSequencer::State::Idle);
        connect->click();
        // With no device answered yet, the click starts a probe at once.
        QCOMPARE(window->sequencer()->state(), DeviceSequencer::State::Polling);
        QVERIFY(waitIdle(*window));
        QVERIFY(settled(*window));
        // Once a device has answered, the indicator describes its click in a tool tip.
        QVERIFY(!connect->toolTip().isEmpty());
        processor->clearRequestLog();
        connect->click();
        // With the device connected, the same click starts a full read instead of a probe.
        QCOMPARE(window->sequencer()->state(), DeviceSequencer::State::ReadingAll);
        QVERIFY(waitIdle(*window));
        QVERIFY(settled(*window));
        // At least one request per parameter: a full read with no write.
        QVERIFY(processor->requestLog().size() >= window->paramTree()->params.size());
        QVERIFY(!hasCommand(*processor, Protocol::CmdWriteParam));
    }

private:
    // Cleared in cleanup() after each test function, so settings one test stores do not reach the
    // next.
    TestSettings m_settings;
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

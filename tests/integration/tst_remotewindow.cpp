/*
 * Runs the same user edits through a window on the emulated processor here and through a window on
 * the loopback server, then checks the processor's stored bytes and the screen. One
 * VirtualProcessor and one ServerRig are built once for the whole run and shared by every test, so
 * values left by one test or row are still there in the next. openWindow picks the path for each
 * data row and gives each link a SteppedClock, so timed retries happen only when a test steps it.
 * Each check types or clicks as a user would, waits until the whole path is idle, then compares
 * wire bytes. cleanup clears injected statuses, faults and settings between tests.
 */
#include "app/channelcount.h"
#include "app/devicestatuspanel.h"
#include "app/mainwindow.h"
#include "app/serverchoice.h"
#include "app/serverdialog.h"
#include "client/remotelink.h"
#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "editors/channelcontrol.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "params/channelnodes.h"
#include "params/labelnode.h"
#include "params/levelnode.h"
#include "params/node.h"
#include "params/outputnode.h"
#include "params/paramtree.h"
#include "protocol/protocol.h"
#include "protocol/wirevalue.h"
#include "support/serverrig.h"
#include "support/steppedclock.h"
#include "support/testsettings.h"
#include "widgets/customdoublespinbox.h"
#include "widgets/custompushbutton.h"
#include "widgets/customslider.h"
#include "widgets/volumeslider.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The window through a ror-adadd on loopback, against the same window on the
// device of this machine: the same paths give the same outcome on the
// processor and on the screen. Then what only a server brings: two windows
// on one processor, a server that goes and comes back, a drag that another
// window's change meets.

namespace {

// Select-all makes the typed digits replace the field's text instead of adding to it. Return
// commits the value the way a user would, so the spin box's own edit path runs rather than
// setValue.
void typeNumber(QDoubleSpinBox *box, double value)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
    QTest::keyClick(box, Qt::Key_Return);
}

// output is zero-based: index 4 is the strip the status panel names "Output 5".
CustomDoubleSpinBox *volumeBox(MainWindow &window, int output)
{
    return window.outputStrips().at(output)->findChild<CustomDoubleSpinBox *>(
        QStringLiteral("volume"));
}

VolumeSlider *fader(MainWindow &window, int output)
{
    return window.outputStrips().at(output)->findChild<VolumeSlider *>(
        QStringLiteral("volumeSlider"));
}

} // namespace

// QTest runs the private slots in declaration order. A slot's _data partner gives it rows, and
// each row calls the test again.
class TestRemoteWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    // Three tests reuse this row table, so each runs once on the device here and once through the
    // server.
    void editsReachTheProcessor_data();
    void editsReachTheProcessor();
    void refusedEditRevertsAndSays_data();
    void refusedEditRevertsAndSays();
    void presetSaveLoadAndLevels_data();
    void presetSaveLoadAndLevels();
    void statusBarNamesTheServer_data();
    void statusBarNamesTheServer();
    void connectToAServerIsRemembered();

    // These run only through the server: two windows on one processor, and a server that stops and
    // starts again.
    void twoWindowsOnOneServer();
    void serverRestartMidEditsLosesNothing();
    void dragMetByAnotherWindowsChange_data();
    void dragMetByAnotherWindowsChange();

private:
    // A window on the device here (the server stopped, which holds it
    // otherwise) or through the server (started if it is not).
    std::unique_ptr<MainWindow> openWindow(bool remote);
    // Idle means a write has gone all the way to the processor, not just left the window.
    bool isIdle(MainWindow &window) const;
    bool waitIdle(MainWindow &window) const;
    // Reads the bytes the processor holds at the node's address, bypassing both the window and the
    // link.
    QByteArray deviceValue(const Node *node) const
    {
        return m_processor->value(node->addressPath());
    }

    // Cleared after every test, so a server choice remembered by one test is not seen by the next.
    TestSettings m_settings;
    // Shared by every test and row, so checks compare against values read first or use values that
    // differ per row, never against defaults.
    std::shared_ptr<VirtualProcessor> m_processor;
    // Built but not started here; openWindow starts and stops it as each path needs.
    std::unique_ptr<ServerRig> m_rig;
};

void TestRemoteWindow::initTestCase()
{
    // 16 matches the channelCount set in openWindow and the output count the server must report.
    m_processor = std::make_shared<VirtualProcessor>(16);
    // With simulation off, a level changes only when the test sets it, so the levels check can
    // expect the exact value.
    m_processor->setLevelSimulation(false);
    m_processor->setDacModel(QStringLiteral("SABRE"));
    // Attaching makes the emulated processor the device that a window here finds.
    VirtualHidBackend::attach(m_processor);
    // The rig is not started here; openWindow starts it on the first remote open.
    m_rig = std::make_unique<ServerRig>(16);
}

void TestRemoteWindow::cleanup()
{
    m_processor->clearInjectedStatuses();
    m_processor->clearFaults();
    m_settings.clear();
}

void TestRemoteWindow::cleanupTestCase()
{
    // The rig is torn down while the processor is still attached, and the backend is detached
    // last.
    m_rig.reset();
    VirtualHidBackend::detach();
}

std::unique_ptr<MainWindow> TestRemoteWindow::openWindow(bool remote)
{
    // Set on every call, before the window is built, to match the 16-output processor and rig.
    channelCount = 16;
    if (!remote) {
        // Stopping the rig on each local open means the next remote open must start it again.
        m_rig->stop();
        auto window = std::make_unique<MainWindow>();
        // The stepped clock holds back timed work until a test steps it.
        window->session()->setClock(std::make_unique<SteppedClock>());
        // Starts detection at once instead of waiting for the clock.
        window->session()->probeNow();
        // A null return makes the caller's QVERIFY(window) fail.
        if (!QTest::qWaitFor([&] { return window->link()->isVerified() && isIdle(*window); },
                             30000))
            return nullptr;
        return window;
    }
    // The rig is started only if it is stopped, so two remote windows share one server.
    if (!m_rig->isRunning() && !m_rig->start())
        return nullptr;
    ServerChoice choice;
    choice.url = m_rig->url().toString();
    int outputs = 0;
    QString why;
    // The maker also reports the server's output count and, on failure, a reason, which is printed
    // before giving up.
    const MainWindow::LinkMaker makeLink = remoteLinkMaker(choice, &outputs, &why);
    if (!makeLink || outputs != 16) {
        qWarning("%s", qPrintable(why));
        return nullptr;
    }
    auto window = std::make_unique<MainWindow>(makeLink);
    auto *link = qobject_cast<RemoteLink *>(window->link());
    link->setClock(std::make_unique<SteppedClock>());
    // A remote window only waits to be verified here; tests call waitIdle themselves before
    // checking.
    if (!QTest::qWaitFor([&] { return link->isVerified(); }, 10000))
        return nullptr;
    return window;
}

bool TestRemoteWindow::isIdle(MainWindow &window) const
{
    // A window with its own sequencer is on the device here. Otherwise the link is treated as a
    // RemoteLink, and idle needs no calls in flight, no writes on their way and the server's
    // device sequencer idle too.
    if (window.sequencer())
        return window.sequencer()->isIdle();
    const auto *link = qobject_cast<const RemoteLink *>(window.link());
    return link->callsInFlight() == 0 && link->writesOnTheirWay() == 0
        && m_rig->device->sequencer()->isIdle();
}

bool TestRemoteWindow::waitIdle(MainWindow &window) const
{
    return QTest::qWaitFor([&] { return isIdle(window); }, 20000);
}

void TestRemoteWindow::editsReachTheProcessor_data()
{
    QTest::addColumn<bool>("remote");
    QTest::newRow("device here") << false;
    QTest::newRow("through a server") << true;
}

void TestRemoteWindow::editsReachTheProcessor()
{
    QFETCH(bool, remote);
    auto window = openWindow(remote);
    QVERIFY(window);
    ParamTree *tree = window->paramTree();
    ChannelControl *strip = window->outputStrips().at(2);
    // Each row writes a different value, so the second row cannot pass on what the first row left
    // on the shared processor.
    const double volume = remote ? -13.5 : -14.5;
    typeNumber(volumeBox(*window, 2), volume);
    QVERIFY(waitIdle(*window));
    // Comparing wire bytes catches float rounding that a comparison of doubles could hide.
    QCOMPARE(deviceValue(tree->output(2)->volume), floatToBytes(float(volume)));

    auto *mute = strip->findChild<CustomPushButton *>(QStringLiteral("mute"));
    // Mute is compared with the state found, not with a default; two clicks must bring it back
    // exactly.
    const QByteArray before = deviceValue(tree->output(2)->mute);
    mute->click();
    QVERIFY(waitIdle(*window));
    QVERIFY(deviceValue(tree->output(2)->mute) != before);
    mute->click();
    QVERIFY(waitIdle(*window));
    QCOMPARE(deviceValue(tree->output(2)->mute), before);

    // The label also differs per row, for the same reason as the volume.
    const QString label = remote ? QStringLiteral("Remote sub") : QStringLiteral("Local sub");
    strip->setLabel(label);
    QVERIFY(waitIdle(*window));
    QCOMPARE(deviceValue(tree->output(2)->label), labelToBytes(label));
    // The screen says every change is on the device.
    auto *panel = window->findChild<DeviceStatusPanel *>();
    QTRY_COMPARE(panel->stateText(), QStringLiteral("All changes on the device"));
    QCOMPARE(window->link()->unwrittenCount(), 0);
}

void TestRemoteWindow::refusedEditRevertsAndSays_data()
{
    editsReachTheProcessor_data();
}

void TestRemoteWindow::refusedEditRevertsAndSays()
{
    QFETCH(bool, remote);
    auto window = openWindow(remote);
    QVERIFY(window);
    Node *volume = window->paramTree()->output(4)->volume;
    const QByteArray held = deviceValue(volume);
    // A non-zero status injected for this address makes the processor refuse the write of -44 that
    // follows.
    m_processor->injectStatus(volume->addressPath(), 2);
    typeNumber(volumeBox(*window, 4), -44.0);
    auto *panel = window->findChild<DeviceStatusPanel *>();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->failureText().isEmpty(), 10000);
    QVERIFY2(panel->failureText().contains(QLatin1String("Output 5")),
             qPrintable(panel->failureText()));
    // The field goes back to what the processor holds, as for a device here.
    QTRY_COMPARE_WITH_TIMEOUT(floatFromBytes(volume->valueBytes()), floatFromBytes(held), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(float(volumeBox(*window, 4)->value()), floatFromBytes(held), 10000);
    // The refused value never reached the processor.
    QCOMPARE(deviceValue(volume), held);
}

void TestRemoteWindow::presetSaveLoadAndLevels_data()
{
    editsReachTheProcessor_data();
}

void TestRemoteWindow::presetSaveLoadAndLevels()
{
    QFETCH(bool, remote);
    auto window = openWindow(remote);
    QVERIFY(window);
    ParamTree *tree = window->paramTree();
    // The temporary directory and the preset file are removed when the test ends.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("room.json"));
    // Both file questions answer with the same path, so save and load need no dialog.
    window->setPresetFileQuestions(
        {[file](QWidget *, const QString &, const QString &, const QString &) { return file; },
         [file](QWidget *, const QString &, const QString &, const QString &) {
             return file;
         }});
    // Messages are dropped and every question is answered yes, so loading goes ahead without a
    // modal dialog blocking the test.
    window->setMessagePresenter([](const QString &) {});
    window->setQuestionPresenter([](const QString &) { return true; });

    // Save: the file holds what the processor holds.
    typeNumber(volumeBox(*window, 0), -31.0);
    QVERIFY(waitIdle(*window));
    window->on_saveButton_clicked();
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QJsonObject document = QJsonDocument::fromJson(saved.readAll()).object();
    saved.close();
    // Output index 0 is stored under "Analog Output 1" in the preset file.
    QJsonObject output = document.value(QStringLiteral("Analog Output 1")).toObject();
    QCOMPARE(output.value(QStringLiteral("Volume")).toDouble(), -31.0);

    // Load: a changed file reaches the processor whole.
    output.insert(QStringLiteral("Volume"), -37.0);
    document.insert(QStringLiteral("Analog Output 1"), output);
    QVERIFY(saved.open(QIODevice::WriteOnly | QIODevice::Truncate));
    saved.write(QJsonDocument(document).toJson());
    saved.close();
    window->on_loadButton_clicked();
    QTRY_COMPARE_WITH_TIMEOUT(deviceValue(tree->output(0)->volume), floatToBytes(-37.0f), 20000);
    QVERIFY(waitIdle(*window));

    // The preset box switches the processor, which then shows the other preset.
    auto *preset = window->findChild<QComboBox *>(QStringLiteral("presetValue"));
    // The next preset, wrapping after four: from 0 it picks 1, from 3 it picks 0.
    const int other = (m_processor->activePreset() + 1) % 4;
    preset->setCurrentIndex(other);
    QTRY_COMPARE_WITH_TIMEOUT(m_processor->activePreset(), other, 10000);
    QVERIFY(waitIdle(*window));
    // Going back to preset 0 leaves the shared processor on preset 0 for later tests.
    preset->setCurrentIndex(0);
    QTRY_COMPARE_WITH_TIMEOUT(m_processor->activePreset(), 0, 10000);
    QVERIFY(waitIdle(*window));

    // Levels come while the switch beside the meters is on.
    Node *level = tree->levelParams.first();
    // A different level for each row, so the reading cannot come from the previous row; the level
    // is compared as a whole number.
    m_processor->setValue(level->addressPath(), floatToBytes(remote ? -17.0f : -23.0f));
    window->readLevelsSwitch()->setChecked(true);
    // Only the window here is probed by hand after the switch is turned on.
    if (!remote)
        window->session()->probeNow();
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<LevelNode *>(level)->level(), remote ? -17 : -23, 10000);
    // Turning the switch off and waiting for idle leaves no level reads running for the next test.
    window->readLevelsSwitch()->setChecked(false);
    QVERIFY(waitIdle(*window));
}

void TestRemoteWindow::statusBarNamesTheServer_data()
{
    editsReachTheProcessor_data();
}

void TestRemoteWindow::statusBarNamesTheServer()
{
    QFETCH(bool, remote);
    auto window = openWindow(remote);
    QVERIFY(window);
    auto *side = window->findChild<QLabel *>(QStringLiteral("remoteSideLabel"));
    if (remote) {
        QVERIFY(side);
        // The rig listens on loopback, so the label names 127.0.0.1.
        QCOMPARE(side->text(), QStringLiteral("via ror-adadd on 127.0.0.1"));
    } else {
        // A window on the device here has no remote label at all.
        QVERIFY(!side);
    }
    auto *indicator = window->findChild<QPushButton *>(QStringLiteral("connectButton"));
    QCOMPARE(indicator->text(), QStringLiteral("Connected"));
}

void TestRemoteWindow::connectToAServerIsRemembered()
{
    auto window = openWindow(true);
    QVERIFY(window);
    ServerChoice shown;
    window->setServerQuestion([&shown](const ServerChoice &current) {
        shown = current;
        ServerChoice chosen;
        chosen.url = QStringLiteral("wss://amp-room.local:7365");
        chosen.tokenFile = QStringLiteral("/etc/ror/token");
        return std::optional<ServerChoice>(chosen);
    });
    QSignalSpy chosen(window.get(), &MainWindow::serverChosen);
    QAction *action = nullptr;
    // Keeps the last menu action whose text contains "server".
    for (QAction *entry : window->settingsMenu()->actions()) {
        if (entry->text().contains(QLatin1String("server")))
            action = entry;
    }
    QVERIFY(action);
    // The text includes the leading spaces, the & mnemonic and the ellipsis character.
    QCOMPARE(action->text(), QStringLiteral("   C&onnect to a server\u2026"));
    action->trigger();
    QCOMPARE(chosen.count(), 1);
    // The window offers an empty url: settings were cleared after the previous test, and opening
    // this window stored none.
    QCOMPARE(shown.url, QString());
    // Read straight from QSettings under the application's names, not through the window, to prove
    // the choice was saved.
    const ServerChoice remembered =
        ServerChoice::load(QSettings(QStringLiteral("Quorvel"), QStringLiteral("ROR Adad")));
    QCOMPARE(remembered.url, QStringLiteral("wss://amp-room.local:7365"));
    QCOMPARE(remembered.tokenFile, QStringLiteral("/etc/ror/token"));
    // Cancelled: nothing changes.
    window->setServerQuestion([](const ServerChoice &) { return std::optional<ServerChoice>(); });
    action->trigger();
    QCOMPARE(chosen.count(), 1);

    // The dialog keeps a wrong address and says why; a good one closes it.
    ServerChoice before;
    before.url = QStringLiteral("ws://127.0.0.1:7365");
    ServerDialog dialog(before, window.get());
    auto *url = dialog.findChild<QLineEdit *>(QStringLiteral("serverUrl"));
    auto *tokenFile = dialog.findChild<QLineEdit *>(QStringLiteral("tokenFile"));
    QVERIFY(url && tokenFile);
    QCOMPARE(url->text(), before.url);
    // An http address is refused: accept() leaves the result Rejected and shows the error label.
    url->setText(QStringLiteral("http://amp-room.local"));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("serverError"))->isVisibleTo(&dialog));
    // Spaces around the url are trimmed before it is checked and stored.
    url->setText(QStringLiteral("  wss://amp-room.local:7365 "));
    tokenFile->setText(QStringLiteral("/etc/ror/token"));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.choice().url, QStringLiteral("wss://amp-room.local:7365"));
    QCOMPARE(dialog.choice().tokenFile, QStringLiteral("/etc/ror/token"));

    QString error;
    // A ws url with a host passes; an http url, or a ws url with no host, fails.
    QVERIFY(ServerChoice::isUsableUrl(QStringLiteral("ws://10.0.0.2:7365"), &error));
    QVERIFY(!ServerChoice::isUsableUrl(QStringLiteral("http://10.0.0.2"), &error));
    QVERIFY(!ServerChoice::isUsableUrl(QStringLiteral("ws://"), &error));
}

void TestRemoteWindow::twoWindowsOnOneServer()
{
    auto first = openWindow(true);
    auto second = openWindow(true);
    QVERIFY(first && second);
    typeNumber(volumeBox(*first, 6), -27.5);
    QTRY_COMPARE(volumeBox(*second, 6)->value(), -27.5);
    // The fader is checked within 0.2 dB because its position is coarser than the spin box value.
    QTRY_VERIFY(qAbs(fader(*second, 6)->value() + 27.5) < 0.2);
    first->outputStrips().at(6)->setLabel(QStringLiteral("Balcony"));
    QTRY_VERIFY(second->outputStrips().at(6)->title().contains(QLatin1String("Balcony")));
    // The second window only shows it: it wrote nothing back.
    QVERIFY(waitIdle(*first));
    int writes = 0;
    const QByteArray address = first->paramTree()->output(6)->volume->addressPath();
    // Counts writes of exactly -27.5 to this address in the processor's log, adding each match as
    // 1. Exactly one means the second window wrote nothing back.
    for (const VirtualRequest &request : m_processor->requestLog())
        writes += request.command == Protocol::CmdWriteParam && request.path == address
            && request.data == floatToBytes(-27.5f);
    QCOMPARE(writes, 1);
}

void TestRemoteWindow::serverRestartMidEditsLosesNothing()
{
    auto window = openWindow(true);
    QVERIFY(window);
    auto *link = qobject_cast<RemoteLink *>(window->link());
    // The static cast holds because openWindow gave this link a SteppedClock.
    auto *clock = static_cast<SteppedClock *>(link->clock());
    int asked = 0;
    // The offline-edits question records how many kept edits it was asked about and answers yes.
    link->setOfflineEditsQuestion([&asked](int count) {
        asked = count;
        return true;
    });
    ParamTree *tree = window->paramTree();
    typeNumber(volumeBox(*window, 1), -19.0);
    QVERIFY(waitIdle(*window));

    m_rig->stop();
    auto *indicator = window->findChild<QPushButton *>(QStringLiteral("connectButton"));
    QTRY_COMPARE(indicator->text(), QStringLiteral("Connecting"));
    // Two edits are made while the server is down; the link keeps them.
    typeNumber(volumeBox(*window, 1), -9.0);
    window->outputStrips().at(3)->findChild<CustomPushButton *>(QStringLiteral("mute"))->click();
    auto *panel = window->findChild<DeviceStatusPanel *>();
    QTRY_COMPARE(panel->stateText(),
                 QStringLiteral("No processor connected — 2 changes kept for it"));
    // Read while the server is down, so this is the mute the processor had before the kept click.
    const QByteArray muteBefore = deviceValue(tree->output(3)->mute);

    QVERIFY(m_rig->start());
    // One step of the clock fires the link's reconnect without waiting real time.
    clock->step();
    QTRY_COMPARE_WITH_TIMEOUT(indicator->text(), QStringLiteral("Connected"), 10000);
    // The question was asked once the link reconnected, with the count of both kept edits.
    QCOMPARE(asked, 2);
    QVERIFY(waitIdle(*window));
    QCOMPARE(deviceValue(tree->output(1)->volume), floatToBytes(-9.0f));
    QVERIFY(deviceValue(tree->output(3)->mute) != muteBefore);
    // The box still shows the kept value rather than the value from before the restart.
    QCOMPARE(volumeBox(*window, 1)->value(), -9.0);
    QTRY_COMPARE(panel->stateText(), QStringLiteral("All changes on the device"));
}

void TestRemoteWindow::dragMetByAnotherWindowsChange_data()
{
    QTest::addColumn<bool>("moveAfter");
    QTest::newRow("let go") << false;
    QTest::newRow("moved after") << true;
}

void TestRemoteWindow::dragMetByAnotherWindowsChange()
{
    QFETCH(bool, moveAfter);
    auto dragging = openWindow(true);
    auto other = openWindow(true);
    QVERIFY(dragging && other);
    Node *volume = dragging->paramTree()->output(5)->volume;
    CustomSlider *slider = fader(*dragging, 5)->slider();

    // Holding the slider down stands in for a hand on the fader; the value moves 50 slider steps
    // down.
    slider->setSliderDown(true);
    slider->setValue(slider->value() - 50);
    QVERIFY(waitIdle(*dragging));
    const QByteArray dragged = deviceValue(volume);
    // The drag is written while the slider is still held, and the node matches the processor.
    QCOMPARE(dragged, volume->valueBytes());
    // The other window has seen the drag: its -3 dB is then an edit of its
    // own, not the value it still showed from before.
    Node *otherVolume = other->paramTree()->output(5)->volume;
    QTRY_COMPARE(otherVolume->valueBytes(), dragged);

    // The other window's change comes while the hand still holds the fader.
    typeNumber(volumeBox(*other, 5), -3.0);
    QVERIFY(waitIdle(*other));
    QCOMPARE(deviceValue(volume), floatToBytes(-3.0f));
    QTRY_COMPARE(volumeBox(*dragging, 5)->value(), -3.0);
    // The slider position the hand still holds after the other window's change.
    const int held = slider->value();
    QVERIFY(qAbs(fader(*dragging, 5)->value() + 3.0) > 1.0); // not yanked

    if (moveAfter) {
        // The user's later move is the later write: it wins everywhere.
        slider->setValue(held - 30);
        QVERIFY(waitIdle(*dragging));
        slider->setSliderDown(false);
        const double mine = fader(*dragging, 5)->value();
        QVERIFY(qAbs(mine + 3.0) > 1.0);
        QCOMPARE(deviceValue(volume), volume->valueBytes());
        QTRY_VERIFY(qAbs(volumeBox(*other, 5)->value() - mine) < 0.2);
    } else {
        // The held slider did not move while the other window's change came in.
        QCOMPARE(slider->value(), held);
        slider->setSliderDown(false);
        // Let go: the other change shows, and stays the processor's value.
        QVERIFY(qAbs(fader(*dragging, 5)->value() + 3.0) < 0.2);
        QVERIFY(waitIdle(*dragging));
        QCOMPARE(deviceValue(volume), floatToBytes(-3.0f));
    }
}

// QTEST_MAIN builds the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestRemoteWindow)
#include "tst_remotewindow.moc"

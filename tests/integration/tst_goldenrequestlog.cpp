#include "app/channelcount.h"
#include "app/mainwindow.h"
#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "editors/channelcontrol.h"
#include "editors/crossovercontrol.h"
#include "editors/crossoverdialog.h"
#include "editors/equalizercontrol.h"
#include "editors/equalizerdialog.h"
#include "editors/pluginchoicedialog.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "params/paramtree.h"
#include "support/steppedclock.h"
#ifdef ROR_HAVE_REMOTE_LINK
#include "app/serverchoice.h"
#include "client/remotelink.h"
#include "support/serverrig.h"
#endif
#include "support/testsettings.h"
#include "widgets/customcheckbox.h"
#include "widgets/customcombobox.h"
#include "widgets/customdoublespinbox.h"
#include "widgets/custompushbutton.h"
#include "widgets/volumeslider.h"

#include <QComboBox>
#include <QJsonObject>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The wire traffic of a whole session, pinned byte for byte: start-up, a
// read-all, one user edit of every kind of value, a preset switch, a write
// of all stored parameters and a plugin transfer, driven through the main
// window as a user would. Any change to what reaches the device shows here.
//
// The expected logs live in tests/golden/requestlog-<outputs>.hex, one request
// per line in hex. After a deliberate change of the wire traffic, rewrite them
// with ROR_UPDATE_GOLDEN=1 set in the environment and review the diff.
//
// The same session through a ror-adadd on loopback, the window on a remote
// link, reaches the processor with the same requests: the server's own
// read-all at its start stands in for the window's first one.

namespace {

QString goldenPath(int outputs)
{
    return QStringLiteral(ROR_GOLDEN_DIR "/requestlog-%1.hex").arg(outputs);
}

QStringList hexLines(const QVector<VirtualRequest> &log)
{
    QStringList lines;
    lines.reserve(log.size());
    for (const VirtualRequest &request : log)
        lines << QString::fromLatin1(request.message.toHex());
    return lines;
}

// Types a number into a spin box and confirms it with Return, as a user does.
void typeNumber(QDoubleSpinBox *box, double value)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

class TestGoldenRequestLog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void sessionTrafficIsUnchanged_data();
    void sessionTrafficIsUnchanged();

private:
    bool waitIdle(int timeoutMs = 60000);
    bool isIdle() const;
    void startUp(int outputs, bool remote);
    void editEveryKind();
    void switchPreset();
    void writeAll();
    void writePlugin();

    TestSettings m_settings;
    QTemporaryDir m_dir;
    std::shared_ptr<VirtualProcessor> m_processor;
    std::unique_ptr<MainWindow> m_window;
#ifdef ROR_HAVE_REMOTE_LINK
    std::unique_ptr<ServerRig> m_rig;
#endif
};

void TestGoldenRequestLog::cleanup()
{
    m_window.reset(); // joins the HID thread before the backend goes
#ifdef ROR_HAVE_REMOTE_LINK
    m_rig.reset();
#endif
    VirtualHidBackend::detach();
    m_processor.reset();
}

bool TestGoldenRequestLog::waitIdle(int timeoutMs)
{
    return QTest::qWaitFor([this] { return isIdle(); }, timeoutMs);
}

bool TestGoldenRequestLog::isIdle() const
{
    if (m_window->sequencer())
        return m_window->sequencer()->isIdle();
#ifdef ROR_HAVE_REMOTE_LINK
    // Through the server: nothing on its way from the window, nothing left
    // for the server's sequencer.
    const auto *link = qobject_cast<const RemoteLink *>(m_window->link());
    return link->callsInFlight() == 0 && link->writesOnTheirWay() == 0
        && m_rig->device->sequencer()->isIdle();
#else
    return true;
#endif
}

void TestGoldenRequestLog::startUp(int outputs, bool remote)
{
    m_processor = std::make_shared<VirtualProcessor>(outputs);
    m_processor->setLevelSimulation(false);
    m_processor->setDacModel(QStringLiteral("SABRE"));
    VirtualHidBackend::attach(m_processor);
    channelCount = outputs;
    if (remote) {
#ifdef ROR_HAVE_REMOTE_LINK
        // The server probes and reads everything as it starts.
        m_rig = std::make_unique<ServerRig>(outputs);
        QVERIFY(m_rig->start());
        ServerChoice choice;
        choice.url = m_rig->url().toString();
        int served = 0;
        QString why;
        MainWindow::LinkMaker makeLink = remoteLinkMaker(choice, &served, &why);
        QVERIFY2(makeLink, qPrintable(why));
        QCOMPARE(served, outputs);
        m_window = std::make_unique<MainWindow>(makeLink);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->link()->isVerified(), 10000);
        m_window->on_actionRead_All_triggered();
        QVERIFY(waitIdle());
#else
        QSKIP("this build has no link to a server");
#endif
        return;
    }
    m_window = std::make_unique<MainWindow>();
    // The script sends its probes itself, so that no tick lands between two
    // steps at a moment that depends on timing.
    m_window->session()->setClock(std::make_unique<SteppedClock>());

    // The first tick's probe finds the device and starts the read-all.
    m_window->session()->probeNow();
    QVERIFY(waitIdle());
    QVERIFY(m_window->sequencer()->isConnected());
    // And the menu's read-all.
    m_window->on_actionRead_All_triggered();
    QVERIFY(waitIdle());
}

void TestGoldenRequestLog::editEveryKind()
{
    ChannelControl *strip = m_window->outputStrips().at(1);
    // A number by the spin box, the fader and with two decimals.
    typeNumber(strip->findChild<CustomDoubleSpinBox *>(QStringLiteral("volume")), -6.5);
    QVERIFY(waitIdle());
    strip->findChild<VolumeSlider *>(QStringLiteral("volumeSlider"))->setValueAndNotify(-20.0);
    QVERIFY(waitIdle());
    typeNumber(strip->findChild<CustomDoubleSpinBox *>(QStringLiteral("delay")), 1.25);
    QVERIFY(waitIdle());
    // Switches.
    strip->findChild<CustomPushButton *>(QStringLiteral("mute"))->click();
    QVERIFY(waitIdle());
    strip->findChild<CustomPushButton *>(QStringLiteral("invert"))->click();
    QVERIFY(waitIdle());
    // The routing grid, the subwoofer list and the DAC settings are made
    // when their tab is first chosen.
    auto *tabs = m_window->findChild<QTabWidget *>(QStringLiteral("tabs"));
    tabs->setCurrentWidget(tabs->findChild<QWidget *>(QStringLiteral("routingTab")));
    auto *routing = m_window->findChild<QWidget *>(QStringLiteral("routingContents"));
    routing->findChildren<CustomCheckBox *>().at(3)->click();
    QVERIFY(waitIdle());
    tabs->setCurrentWidget(tabs->findChild<QWidget *>(QStringLiteral("remoteTab")));
    auto *subwoofer = m_window->findChild<QWidget *>(QStringLiteral("remoteContents"));
    subwoofer->findChildren<CustomCheckBox *>().at(2)->click();
    QVERIFY(waitIdle());
    // Items.
    m_window->findChild<CustomComboBox *>(QStringLiteral("inputSourceValue"))->setCurrentIndex(2);
    QVERIFY(waitIdle());
    tabs->setCurrentWidget(tabs->findChild<QWidget *>(QStringLiteral("sabreTab")));
    m_window->findChild<CustomComboBox *>(QStringLiteral("sabreFilterSettingsValue"))
        ->setCurrentIndex(4);
    QVERIFY(waitIdle());
    // DAC and master settings.
    typeNumber(m_window->findChild<CustomDoubleSpinBox *>(QStringLiteral("sabre2ndHarmonicValue")),
               7.0);
    QVERIFY(waitIdle());
    auto *master = m_window->findChild<ChannelControl *>(QStringLiteral("masterVolumeControl"));
    typeNumber(master->findChild<CustomDoubleSpinBox *>(QStringLiteral("volume")), -12.3);
    QVERIFY(waitIdle());
    // A label, as the label editor hands it over.
    strip->setLabel(QStringLiteral("Front Left"));
    QVERIFY(waitIdle());

    // The crossover editor from the strip's button: opening it re-sends the
    // low-pass filters, then a high-pass edit.
    strip->findChild<QAbstractButton *>(QStringLiteral("xover"))->click();
    QVERIFY(waitIdle());
    auto *crossover = m_window->findChild<CrossoverDialog *>();
    QVERIFY(crossover && crossover->isVisible());
    CrossoverControl *xoverRow = crossover->controls().at(1);
    auto *highpassType = xoverRow->findChild<QComboBox *>(QStringLiteral("highpassType"));
    highpassType->setCurrentIndex(3);
    QVERIFY(waitIdle());
    typeNumber(xoverRow->findChild<CustomDoubleSpinBox *>(QStringLiteral("highpassFrequency")),
               80.0);
    QVERIFY(waitIdle());
    crossover->hide();

    // The equaliser editor from the strip's button, one band edited.
    strip->findChild<QAbstractButton *>(QStringLiteral("peq"))->click();
    QVERIFY(waitIdle());
    auto *equalizer = m_window->findChild<EqualizerDialog *>();
    QVERIFY(equalizer && equalizer->isVisible());
    EqualizerControl *band = equalizer->controls().at(2);
    auto *bandType = band->findChild<QComboBox *>(QStringLiteral("type"));
    bandType->setCurrentIndex(1);
    QVERIFY(waitIdle());
    typeNumber(band->findChild<CustomDoubleSpinBox *>(QStringLiteral("frequency")), 2500.0);
    QVERIFY(waitIdle());
    typeNumber(band->findChild<CustomDoubleSpinBox *>(QStringLiteral("gain")), -4.5);
    QVERIFY(waitIdle());
    equalizer->hide();
}

void TestGoldenRequestLog::switchPreset()
{
    m_window->findChild<CustomComboBox *>(QStringLiteral("presetValue"))->setCurrentIndex(2);
    QVERIFY(waitIdle());
}

void TestGoldenRequestLog::writeAll()
{
    // What loading a preset file does: the document goes into the tree, then
    // every stored parameter is written.
    QJsonObject document = m_window->paramTree()->writeDocument().object();
    QJsonObject output = document.value(QStringLiteral("Analog Output 1")).toObject();
    output.insert(QStringLiteral("Volume"), -3.0);
    output.insert(QStringLiteral("Mute"), true);
    document.insert(QStringLiteral("Analog Output 1"), output);
    m_window->paramTree()->readDocument(QJsonDocument(document));
    m_window->link()->writeAll();
    QVERIFY(waitIdle());
}

void TestGoldenRequestLog::writePlugin()
{
    QByteArray image(300, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 31 + 7) & 0xFF);
    m_processor->setExpectedPluginSize(image.size());
    QFile file(m_dir.filePath(QStringLiteral("effect.bin")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(image);
    file.close();

    // The outcome box is accepted as soon as it shows.
    QString boxText;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxText = box->text();
            box->accept();
        }
    });
    watcher.start(5);
    auto *chooser = m_window->findChild<PluginChoiceDialog *>();
    QVERIFY(chooser);
    // The question before the write is answered Yes.
    QStringList questions;
    m_window->setQuestionPresenter([&questions](const QString &text) {
        questions << text;
        return true;
    });
    emit chooser->pluginChoosen(file.fileName());
    QCOMPARE(questions,
             QStringList {"Write the plugin effect.bin (300 bytes) to the processor?\n\n"
                          "Do not unplug the processor or switch it off until "
                          "the transfer has ended."});
    QTRY_VERIFY_WITH_TIMEOUT(!boxText.isEmpty(), 30000);
    QVERIFY(waitIdle());
    QCOMPARE(m_processor->pluginMemory().left(image.size()), image);
}

void TestGoldenRequestLog::sessionTrafficIsUnchanged_data()
{
    QTest::addColumn<int>("outputs");
    QTest::addColumn<bool>("remote");
    QTest::newRow("8") << 8 << false;
    QTest::newRow("16") << 16 << false;
    QTest::newRow("8 through a server") << 8 << true;
    QTest::newRow("16 through a server") << 16 << true;
}

void TestGoldenRequestLog::sessionTrafficIsUnchanged()
{
    QFETCH(int, outputs);
    QFETCH(bool, remote);
    startUp(outputs, remote);
    if (QTest::currentTestFailed())
        return;
    editEveryKind();
    if (QTest::currentTestFailed())
        return;
    switchPreset();
    writeAll();
    writePlugin();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_processor->protocolViolations(), QStringList());

    const QStringList actual = hexLines(m_processor->requestLog());
    QFile golden(goldenPath(outputs));
    if (qEnvironmentVariableIsSet("ROR_UPDATE_GOLDEN") && !remote) {
        QVERIFY(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
        golden.write(actual.join(QLatin1Char('\n')).toLatin1() + '\n');
        qInfo("wrote %d requests to %s", int(actual.size()), qPrintable(golden.fileName()));
        return;
    }
    QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
    const QStringList expected =
        QString::fromLatin1(golden.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first difference says more than two thousand lines side by side.
    for (int i = 0; i < qMin(actual.size(), expected.size()); ++i)
        QVERIFY2(actual.at(i) == expected.at(i),
                 qPrintable(QStringLiteral("request %1: %2, expected %3")
                                .arg(i)
                                .arg(actual.at(i), expected.at(i))));
    QCOMPARE(actual.size(), expected.size());
}

QTEST_MAIN(TestGoldenRequestLog)
#include "tst_goldenrequestlog.moc"

#include "device/devicesequencer.h"
#include "device/hidthread.h"
#include "dsp/response.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "support/sequencerrig.h"

#include <QtTest>

#include <climits>
#include <functional>
#include <memory>

namespace {

constexpr int Outputs = 12;
// A transfer takes milliseconds on the virtual bus; the limit only guards
// against a hang.
constexpr int TimeoutMs = 30000;

const QString successMessage =
    QStringLiteral("The plugin has been written successfully! Restart the device, please.");

QByteArray makeImage(int size)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 31 + 11) & 0xFF);
    return image;
}

int countCommand(const QVector<VirtualRequest> &log, quint8 command)
{
    int count = 0;
    for (const VirtualRequest &request : log)
        count += request.command == command;
    return count;
}

} // namespace

// The plugin transfer run by the request sequencer (event 5, states 5 and 6)
// over the real HIDThread against the virtual processor.
class TestPluginWriteSequencer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void outcomes_data();
    void outcomes();
    void verificationBoxHoldsOtherExchanges();
    void errorBoxLetsOtherExchangesRun();
    void transferFiguresTellWhereItEnded();

private:
    bool isIdle() const;
    bool waitIdle();
    // Raises event 5 with the image and waits for the transfer and whatever
    // the outcome handler started to end.
    bool writePlugin(const QByteArray &image);

    std::unique_ptr<SequencerRig> m_rig;
    // Stands in for the main window's message box, which runs the event loop.
    std::function<void(const QString &)> m_onOutcome;
    QStringList m_messages;
    QList<DeviceSequencer::State> m_statesAtMessage;
    QList<bool> m_visibility;
    QStringList m_labels;
};

void TestPluginWriteSequencer::init()
{
    m_rig = std::make_unique<SequencerRig>(Outputs);
    m_onOutcome = nullptr;
    m_messages.clear();
    m_statesAtMessage.clear();
    m_visibility.clear();
    m_labels.clear();

    connect(m_rig->sequencer, &DeviceSequencer::pluginTransferFinished, this,
            [this](const QString &message) {
                m_messages << message;
                m_statesAtMessage << m_rig->sequencer->state();
                if (m_onOutcome)
                    m_onOutcome(message);
            });
    connect(m_rig->sequencer, &DeviceSequencer::pluginProgressVisibleChanged, this,
            [this](bool visible) { m_visibility << visible; });
    connect(m_rig->sequencer, &DeviceSequencer::pluginProgressLabelChanged, this,
            [this](const QString &text) { m_labels << text; });
}

void TestPluginWriteSequencer::cleanup()
{
    if (m_rig)
        QCOMPARE(m_rig->processor->protocolViolations(), QStringList());
    m_rig.reset();
}

bool TestPluginWriteSequencer::isIdle() const
{
    return m_rig->isIdle();
}

bool TestPluginWriteSequencer::waitIdle()
{
    return m_rig->waitIdle(TimeoutMs);
}

bool TestPluginWriteSequencer::writePlugin(const QByteArray &image)
{
    // Nothing is written before the device answered a probe and a read-all.
    if (!m_rig->sequencer->isVerified()) {
        m_rig->sequencer->tick();
        if (!waitIdle() || !m_rig->sequencer->isVerified())
            return false;
        m_rig->processor->clearRequestLog();
    }
    m_rig->sequencer->setPluginImage(image);
    m_rig->sequencer->writePlugin();
    return waitIdle();
}

void TestPluginWriteSequencer::outcomes_data()
{
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<int>("busyAnswers");
    QTest::addColumn<int>("readChunk");
    QTest::addColumn<bool>("corruptBeforeVerify");
    QTest::addColumn<QString>("message");
    // The main window's box opens while the sequencer is in this state.
    QTest::addColumn<DeviceSequencer::State>("stateAtMessage");

    QTest::newRow("written and verified")
        << 351 << 2 << 116 << false << successMessage << DeviceSequencer::State::VerifyingPlugin;
    QTest::newRow("empty image") << 0 << 0 << 116 << false
                                 << QStringLiteral("Error: can't start plugin writing.")
                                 << DeviceSequencer::State::Idle;
    QTest::newRow("erase busy forever")
        << 351 << INT_MAX << 116 << false
        << QStringLiteral("Error: the device refused the plugin image at block 1 (byte offset 0 of "
                          "351): it answered with code 8. The plugin was not written completely.")
        << DeviceSequencer::State::Idle;
    QTest::newRow("stored image differs")
        << 351 << 0 << 116 << true << QStringLiteral("Plugin verification failed!")
        << DeviceSequencer::State::VerifyingPlugin;
    QTest::newRow("read-backs without data forever")
        << 351 << 0 << 0 << false << QStringLiteral("Plugin verification failed!")
        << DeviceSequencer::State::VerifyingPlugin;
}

void TestPluginWriteSequencer::outcomes()
{
    QFETCH(int, imageSize);
    QFETCH(int, busyAnswers);
    QFETCH(int, readChunk);
    QFETCH(bool, corruptBeforeVerify);
    QFETCH(QString, message);
    QFETCH(DeviceSequencer::State, stateAtMessage);

    const QByteArray image = makeImage(imageSize);
    m_rig->processor->setEraseBusyAnswers(busyAnswers);
    m_rig->processor->setPluginReadChunk(readChunk);
    m_rig->processor->setExpectedPluginSize(imageSize);
    if (corruptBeforeVerify) {
        // The verification label comes before the first read-back goes out.
        connect(m_rig->sequencer, &DeviceSequencer::pluginProgressLabelChanged, this,
                [this](const QString &text) {
                    if (text != QLatin1String("Verifying plugin..."))
                        return;
                    QByteArray stored = m_rig->processor->pluginMemory();
                    stored[200] = char(stored.at(200) ^ 0x10);
                    m_rig->processor->setPluginMemory(stored);
                });
    }

    QVERIFY(writePlugin(image));
    QCOMPARE(m_messages, QStringList {message});
    QCOMPARE(m_statesAtMessage, QList<DeviceSequencer::State> {stateAtMessage});
    // Shown while the transfer ran, hidden at its end.
    QVERIFY(!m_visibility.isEmpty());
    QCOMPARE(m_visibility.last(), false);
    QCOMPARE(m_visibility.contains(true), imageSize > 0);
    if (message == successMessage) {
        QCOMPARE(m_rig->processor->pluginMemory().left(imageSize), image);
        QCOMPARE(m_labels.count(QStringLiteral("Writing plugin...")), 1 + busyAnswers);
        QCOMPARE(m_labels.count(QStringLiteral("Verifying plugin...")), 1);
    }
    if (imageSize == 0)
        QCOMPARE(m_rig->processor->requestLog().size(), 0);
}

void TestPluginWriteSequencer::verificationBoxHoldsOtherExchanges()
{
    // A Read All asked for while the success box is open waits until it closes.
    DeviceSequencer::State stateInBox = DeviceSequencer::State::Idle;
    QList<DeviceSequencer::Event> pendingInBox;
    int readsBeforeBoxClosed = -1;
    m_onOutcome = [&](const QString &) {
        m_rig->sequencer->readAll();
        stateInBox = m_rig->sequencer->state();
        pendingInBox = m_rig->sequencer->pendingEvents();
        readsBeforeBoxClosed = countCommand(m_rig->processor->requestLog(), 0x01);
    };
    QVERIFY(writePlugin(makeImage(200)));

    QCOMPARE(m_messages, QStringList {successMessage});
    QCOMPARE(stateInBox, DeviceSequencer::State::VerifyingPlugin);
    QCOMPARE(pendingInBox, QList<DeviceSequencer::Event> {DeviceSequencer::Event::ReadAll});
    QCOMPARE(readsBeforeBoxClosed, 0);
    // ... and runs once it has.
    QCOMPARE(countCommand(m_rig->processor->requestLog(), 0x01), m_rig->tree->params.size());
}

void TestPluginWriteSequencer::errorBoxLetsOtherExchangesRun()
{
    // An error box leaves the sequencer Idle; a tick during it sends its probe,
    // and closing the box must not knock the sequencer out of that exchange.
    m_rig->sequencer->tick();
    QVERIFY(waitIdle());
    QVERIFY(m_rig->sequencer->isVerified());
    m_rig->processor->setEraseBusyAnswers(INT_MAX);
    bool sawBox = false;
    DeviceSequencer::State stateAfterBox = DeviceSequencer::State::Idle;
    m_onOutcome = [&](const QString &) {
        m_rig->sequencer->tick();
    };
    m_rig->afterResponse = nullptr;
    m_rig->sequencer->setPluginImage(makeImage(300));
    m_rig->sequencer->writePlugin();
    QEventLoop loop;
    QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
    m_rig->afterResponse = [&] {
        if (!m_messages.isEmpty() && !sawBox) {
            sawBox = true;
            stateAfterBox = m_rig->sequencer->state();
            loop.quit();
        }
    };
    loop.exec();
    m_rig->afterResponse = nullptr;

    QCOMPARE(m_messages,
             QStringList {QStringLiteral(
                 "Error: the device refused the plugin image at block 1 (byte offset 0 of 300): it "
                 "answered with code 8. The plugin was not written completely.")});
    QCOMPARE(m_statesAtMessage, QList<DeviceSequencer::State> {DeviceSequencer::State::Idle});
    QCOMPARE(stateAfterBox, DeviceSequencer::State::Polling);
    // The probe's answer arrives and is handled as the probe's.
    QVERIFY(waitIdle());
    QVERIFY(m_rig->sequencer->isConnected());
}

// The offset and block count tell where the transfer of event 5 ended, and
// an image set again while idle starts from its beginning.
void TestPluginWriteSequencer::transferFiguresTellWhereItEnded()
{
    DeviceSequencer &sequencer = *m_rig->sequencer;
    const QByteArray first = makeImage(200);
    m_rig->processor->setExpectedPluginSize(first.size());
    QVERIFY(writePlugin(first));
    QCOMPARE(sequencer.pluginBlockCount(), 2);
    QCOMPARE(sequencer.pluginOffset(), first.size());
    QCOMPARE(m_rig->processor->pluginMemory().left(first.size()), first);

    sequencer.setPluginImage(first);
    QCOMPARE(sequencer.pluginOffset(), 0);
    QCOMPARE(sequencer.pluginBlockCount(), 0);
    QCOMPARE(sequencer.state(), DeviceSequencer::State::Idle);

    const QByteArray second = makeImage(300);
    m_rig->processor->setExpectedPluginSize(second.size());
    QVERIFY(writePlugin(second));
    QCOMPARE(m_messages, QStringList({successMessage, successMessage}));
    QCOMPARE(sequencer.pluginBlockCount(), 3);
    QCOMPARE(sequencer.pluginOffset(), second.size());
    QCOMPARE(sequencer.pluginImage(), second);
}

QTEST_MAIN(TestPluginWriteSequencer)
#include "tst_pluginwritesequencer.moc"

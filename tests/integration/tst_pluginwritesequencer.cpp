#include "app/devicesequencer.h"
#include "device/hidthread.h"
#include "dsp/response.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "params/paramtree.h"
#include "params/treewidget.h"
#include "support/testsettings.h"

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

private:
    bool isIdle() const;
    bool waitIdle();
    // Raises event 5 with the image and waits for the transfer and whatever
    // the outcome handler started to end.
    bool writePlugin(const QByteArray &image);

    std::unique_ptr<TestSettings> m_settings;
    std::shared_ptr<VirtualProcessor> m_processor;
    std::unique_ptr<TreeWidget> m_view;
    std::unique_ptr<ParamTree> m_tree;
    std::unique_ptr<HIDThread> m_hid;
    std::unique_ptr<DeviceSequencer> m_sequencer;
    std::function<void()> m_afterResponse;
    // Stands in for the main window's message box, which runs the event loop.
    std::function<void(const QString &)> m_onOutcome;
    QStringList m_messages;
    QList<int> m_statesAtMessage;
    QList<bool> m_visibility;
    QStringList m_labels;
};

void TestPluginWriteSequencer::init()
{
    m_settings = std::make_unique<TestSettings>();
    m_processor = std::make_shared<VirtualProcessor>(Outputs);
    m_processor->setLevelSimulation(false);
    VirtualHidBackend::attach(m_processor);
    m_view = std::make_unique<TreeWidget>();
    m_tree = std::make_unique<ParamTree>(
        m_view.get(), std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 30000.0, 0.01)),
        Outputs);
    m_hid = std::make_unique<HIDThread>();
    m_sequencer = std::make_unique<DeviceSequencer>(m_hid.get(), m_tree.get(), m_view.get());
    m_afterResponse = nullptr;
    m_onOutcome = nullptr;
    m_messages.clear();
    m_statesAtMessage.clear();
    m_visibility.clear();
    m_labels.clear();

    connect(m_hid.get(), &HIDThread::requestComplete, m_sequencer.get(),
            [this](const QByteArray &response) {
                m_sequencer->onRequestComplete(response);
                if (m_afterResponse)
                    m_afterResponse();
            });
    connect(m_sequencer.get(), &DeviceSequencer::pluginTransferFinished, this,
            [this](const QString &message) {
                m_messages << message;
                m_statesAtMessage << m_sequencer->state();
                if (m_onOutcome)
                    m_onOutcome(message);
            });
    connect(m_sequencer.get(), &DeviceSequencer::pluginProgressVisibleChanged, this,
            [this](bool visible) { m_visibility << visible; });
    connect(m_sequencer.get(), &DeviceSequencer::pluginProgressLabelChanged, this,
            [this](const QString &text) { m_labels << text; });
}

void TestPluginWriteSequencer::cleanup()
{
    if (m_processor)
        QCOMPARE(m_processor->protocolViolations(), QStringList());
    m_sequencer.reset();
    m_hid.reset(); // joins the thread before the backend goes
    m_tree.reset();
    m_view.reset();
    VirtualHidBackend::detach();
    m_processor.reset();
    m_settings.reset();
}

bool TestPluginWriteSequencer::isIdle() const
{
    return m_sequencer->state() == DeviceSequencer::Idle && m_sequencer->pendingEvents().isEmpty();
}

bool TestPluginWriteSequencer::waitIdle()
{
    if (isIdle())
        return true;
    QEventLoop loop;
    QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
    m_afterResponse = [&] {
        if (isIdle())
            loop.quit();
    };
    loop.exec();
    m_afterResponse = nullptr;
    return isIdle();
}

bool TestPluginWriteSequencer::writePlugin(const QByteArray &image)
{
    m_sequencer->setPluginImage(image);
    m_sequencer->handleEvent(DeviceSequencer::WritePlugin);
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
    QTest::addColumn<int>("stateAtMessage");

    QTest::newRow("written and verified")
        << 351 << 2 << 116 << false << successMessage << int(DeviceSequencer::VerifyingPlugin);
    QTest::newRow("empty image") << 0 << 0 << 116 << false
                                 << QStringLiteral("Error: can't start plugin writing.")
                                 << int(DeviceSequencer::Idle);
    QTest::newRow("erase busy forever")
        << 351 << INT_MAX << 116 << false
        << QStringLiteral("Error: can't write plugin (116/351, code=8)")
        << int(DeviceSequencer::Idle);
    QTest::newRow("stored image differs")
        << 351 << 0 << 116 << true << QStringLiteral("Plugin verification failed!")
        << int(DeviceSequencer::VerifyingPlugin);
    QTest::newRow("read-backs without data forever")
        << 351 << 0 << 0 << false << QStringLiteral("Plugin verification failed!")
        << int(DeviceSequencer::VerifyingPlugin);
}

void TestPluginWriteSequencer::outcomes()
{
    QFETCH(int, imageSize);
    QFETCH(int, busyAnswers);
    QFETCH(int, readChunk);
    QFETCH(bool, corruptBeforeVerify);
    QFETCH(QString, message);
    QFETCH(int, stateAtMessage);

    const QByteArray image = makeImage(imageSize);
    m_processor->setEraseBusyAnswers(busyAnswers);
    m_processor->setPluginReadChunk(readChunk);
    m_processor->setExpectedPluginSize(imageSize);
    if (corruptBeforeVerify) {
        // The verification label comes before the first read-back goes out.
        connect(m_sequencer.get(), &DeviceSequencer::pluginProgressLabelChanged, this,
                [this](const QString &text) {
                    if (text != QLatin1String("Verifying plugin..."))
                        return;
                    QByteArray stored = m_processor->pluginMemory();
                    stored[200] = char(stored.at(200) ^ 0x10);
                    m_processor->setPluginMemory(stored);
                });
    }

    QVERIFY(writePlugin(image));
    QCOMPARE(m_messages, QStringList {message});
    QCOMPARE(m_statesAtMessage, QList<int> {stateAtMessage});
    // Shown while the transfer ran, hidden at its end.
    QVERIFY(!m_visibility.isEmpty());
    QCOMPARE(m_visibility.last(), false);
    QCOMPARE(m_visibility.contains(true), imageSize > 0);
    if (message == successMessage) {
        QCOMPARE(m_processor->pluginMemory().left(imageSize), image);
        QCOMPARE(m_labels.count(QStringLiteral("Writing plugin...")), 1 + busyAnswers);
        QCOMPARE(m_labels.count(QStringLiteral("Verifying plugin...")), 1);
    }
    if (imageSize == 0)
        QCOMPARE(m_processor->requestLog().size(), 0);
}

void TestPluginWriteSequencer::verificationBoxHoldsOtherExchanges()
{
    // A Read All asked for while the success box is open waits until it closes.
    int stateInBox = -1;
    QList<int> pendingInBox;
    int readsBeforeBoxClosed = -1;
    m_onOutcome = [&](const QString &) {
        m_sequencer->readAll();
        stateInBox = m_sequencer->state();
        pendingInBox = m_sequencer->pendingEvents();
        readsBeforeBoxClosed = countCommand(m_processor->requestLog(), 0x01);
    };
    QVERIFY(writePlugin(makeImage(200)));

    QCOMPARE(m_messages, QStringList {successMessage});
    QCOMPARE(stateInBox, int(DeviceSequencer::VerifyingPlugin));
    QCOMPARE(pendingInBox, QList<int> {DeviceSequencer::ReadAll});
    QCOMPARE(readsBeforeBoxClosed, 0);
    // ... and runs once it has.
    QCOMPARE(countCommand(m_processor->requestLog(), 0x01), m_tree->params.size());
}

void TestPluginWriteSequencer::errorBoxLetsOtherExchangesRun()
{
    // An error box leaves the sequencer Idle; a tick during it sends its probe,
    // and closing the box must not knock the sequencer out of that exchange.
    m_processor->setEraseBusyAnswers(INT_MAX);
    int stateAfterBox = -1;
    m_onOutcome = [&](const QString &) {
        m_sequencer->onTick();
    };
    m_afterResponse = nullptr;
    m_sequencer->setPluginImage(makeImage(300));
    m_sequencer->handleEvent(DeviceSequencer::WritePlugin);
    QEventLoop loop;
    QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
    m_afterResponse = [&] {
        if (!m_messages.isEmpty() && stateAfterBox < 0) {
            stateAfterBox = m_sequencer->state();
            loop.quit();
        }
    };
    loop.exec();
    m_afterResponse = nullptr;

    QCOMPARE(m_messages,
             QStringList {QStringLiteral("Error: can't write plugin (116/300, code=8)")});
    QCOMPARE(m_statesAtMessage, QList<int> {DeviceSequencer::Idle});
    QCOMPARE(stateAfterBox, int(DeviceSequencer::Polling));
    // The probe's answer arrives and is handled as the probe's.
    QVERIFY(waitIdle());
    QVERIFY(m_sequencer->isConnected());
}

QTEST_MAIN(TestPluginWriteSequencer)
#include "tst_pluginwritesequencer.moc"

/*
 * Tests the remote client end to end. Each Front owns a RemoteLink and a CtlModel and talks over a
 * WebSocket to a ServerRig, whose device reaches one shared 16-output VirtualProcessor through
 * VirtualHidBackend. The processor and its backend live for the whole test case. init keeps the
 * running server unless a test stopped it or gave it a token or TLS, and clears the request log;
 * cleanup removes the volume cap, faults and injected statuses. Results are judged by the
 * processor's bytes and request log, resolved through the server's tree, and by signals on the
 * link.
 */
#include "client/remotelink.h"
#include "client/serveraccess.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "params/choicenode.h"
#include "params/labelnode.h"
#include "params/levelnode.h"
#include "params/node.h"
#include "params/paramhub.h"
#include "params/parampath.h"
#include "params/paramtree.h"
#include "params/valuetext.h"
#include "params/writequeue.h"
#include "protocol/protocol.h"
#include "protocol/wirevalue.h"
#include "support/serverrig.h"
#include "support/steppedclock.h"
#include "support/testsettings.h"
#include "tools/adadctl/ctlmodel.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Parameter paths in the form ParamPath::resolve takes, shared by several tests.
const QString Volume3 = QStringLiteral("Analog Output 3/Volume");
const QString Mute5 = QStringLiteral("Analog Output 5/Mute");
const QString Label2 = QStringLiteral("Analog Output 2/Label");

// A front end's model and its link to the server.
struct Front
{
    // The stepped clock is handed to the link, which owns it. clock keeps a raw pointer so a test
    // can step time by hand, as the restart test does to prompt the reconnection.
    explicit Front(const QUrl &url, const QByteArray &token = QByteArray())
    {
        link.setServer(url, token);
        auto stepped = std::make_unique<SteppedClock>();
        clock = stepped.get();
        link.setClock(std::move(stepped));
    }
    // Opens, builds the model for the server's processor and fills it.
    bool open(QString *error = nullptr)
    {
        QString why;
        // link.open returns the processor's output count, or 0 on failure; why is copied out on
        // success as well.
        const int outputs = link.open(5000, &why);
        if (error)
            *error = why;
        if (outputs == 0)
            return false;
        // The model must be built with the server's output count before attach, and open must
        // succeed before node, edit or value are used, since model stays empty until here.
        model = std::make_unique<CtlModel>(outputs);
        link.attach(&model->tree(), model->hub());
        link.start();
        // Waits up to 10 s for the link to report verification; a timeout returns false.
        return QTest::qWaitFor([this] { return link.isVerified(); }, 10000);
    }
    Node *node(const QString &path) const
    {
        QString error;
        // The resolve error is discarded.
        return ParamPath::resolve(model->tree(), path, &error);
    }
    // A user's edit: the value is set and queued for writing.
    void edit(const QString &path, const QJsonValue &value) const
    {
        Node *target = node(path);
        // The value is set first and the node queued after, so the queued write carries the new
        // value.
        ValueText::apply(target, value);
        model->enqueue(target);
    }
    QJsonValue value(const QString &path) const { return ValueText::current(node(path)); }

    RemoteLink link;
    SteppedClock *clock = nullptr;
    std::unique_ptr<CtlModel> model;
};

} // namespace

class TestRemoteLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void opensAndFillsTheModel();
    void noServerIsSaid();
    void editGoesOutWithSet_data();
    void editGoesOutWithSet();
    void labelGoesOut();
    void bandEditGoesOut();
    void refusedWriteReverts();
    void volumeCapRevertsAndSays();
    void anotherClientsChangeShows();
    void readAllShowsProgress();
    void writeAllLoadsTheModel();
    void presetSwitch();
    void levelsArriveWhileReading();
    void pluginWriteWithProgress();
    void serverRestartKeepsEdits_data();
    void serverRestartKeepsEdits();
    void tokenFromFile();
    void pinnedCertificate();

private:
    QByteArray deviceValue(const QString &path) const;
    int writesOf(const QString &path) const;

    std::unique_ptr<TestSettings> m_settings;
    std::shared_ptr<VirtualProcessor> m_processor;
    std::unique_ptr<ServerRig> m_rig;
    // A test gave the server a token or TLS: the next one gets a plain one.
    bool m_rigChanged = false;
};

void TestRemoteLink::initTestCase()
{
    m_settings = std::make_unique<TestSettings>();
    // One processor for the whole case, so values a test leaves behind carry over; presetSwitch
    // restores preset 0 for this reason.
    m_processor = std::make_shared<VirtualProcessor>(16);
    // Level simulation is off for the whole case; levelsArriveWhileReading sets the level it
    // expects with setValue.
    m_processor->setLevelSimulation(false);
    VirtualHidBackend::attach(m_processor);
}

void TestRemoteLink::init()
{
    // One server for the tests that leave it as it is: each start reads the
    // whole processor.
    if (!m_rig || !m_rig->isRunning() || m_rigChanged) {
        // A missing, stopped or changed server is replaced by a fresh plain rig, and the flag is
        // reset so the following tests keep this one.
        m_rig = std::make_unique<ServerRig>();
        m_rigChanged = false;
        QVERIFY(m_rig->start());
    }
    // Cleared per test so writesOf counts only this test's writes.
    m_processor->clearRequestLog();
}

void TestRemoteLink::cleanup()
{
    // Removes any cap volumeCapRevertsAndSays set, but only when methods exist.
    if (m_rig->methods)
        m_rig->methods->setMaxVolume(std::nullopt);
    // Faults and injected statuses are cleared so a refused write cannot carry into the next test.
    m_processor->clearFaults();
    m_processor->clearInjectedStatuses();
}

void TestRemoteLink::cleanupTestCase()
{
    // The server goes first, then the backend, then the processor the backend pointed at.
    m_rig.reset();
    VirtualHidBackend::detach();
    m_processor.reset();
    m_settings.reset();
}

QByteArray TestRemoteLink::deviceValue(const QString &path) const
{
    QString error;
    // Resolved in the server's tree, not a front's, so the check does not depend on the model
    // under test.
    const Node *node = ParamPath::resolve(m_rig->device->tree(), path, &error);
    return m_processor->value(node->addressPath());
}

int TestRemoteLink::writesOf(const QString &path) const
{
    QString error;
    const QByteArray address =
        ParamPath::resolve(m_rig->device->tree(), path, &error)->addressPath();
    int count = 0;
    for (const VirtualRequest &request : m_processor->requestLog()) {
        // Counts every write request to the address whatever its status.
        if (request.command == Protocol::CmdWriteParam && request.path == address)
            ++count;
    }
    return count;
}

void TestRemoteLink::opensAndFillsTheModel()
{
    // A value the model's defaults do not have, set on the server before.
    Front setter(m_rig->url());
    QVERIFY(setter.open());
    setter.edit(Volume3, -17.5);
    QTRY_COMPARE(deviceValue(Volume3), floatToBytes(-17.5f));

    Front front(m_rig->url());
    QSignalSpy connected(&front.link, &DeviceLink::connectionStatusChanged);
    QVERIFY(front.open());
    QCOMPARE(front.link.deviceId(), m_rig->device->id());
    QCOMPARE(front.model->tree().outputs().size(), 16);
    QVERIFY(front.link.isConnected());
    // Exactly one connection status change while opening.
    QCOMPARE(connected.count(), 1);
    QCOMPARE(front.value(Volume3), QJsonValue(-17.5));
    // Every value equals the server's, and counts as what the device holds.
    const QList<Node *> &ours = front.model->tree().params;
    const QList<Node *> &theirs = m_rig->device->tree().params;
    QCOMPARE(ours.size(), theirs.size());
    // The trees must match parameter for parameter in the same order, and each settable parameter
    // must count its shown value as confirmed, so nothing waits to be written.
    for (int i = 0; i < ours.size(); ++i) {
        QCOMPARE(ours.at(i)->path(), theirs.at(i)->path());
        QCOMPARE(ValueText::current(ours.at(i)), ValueText::current(theirs.at(i)));
        QString why;
        if (ValueText::isSettable(ours.at(i), &why))
            QCOMPARE(ours.at(i)->confirmedBytes(), ours.at(i)->valueBytes());
    }
    // Filling the model wrote nothing.
    QCOMPARE(front.model->writeQueue()->isEmpty(), true);
    QCOMPARE(front.link.unwrittenCount(), 0);
}

void TestRemoteLink::noServerIsSaid()
{
    const quint16 port = m_rig->port();
    m_rig->stop();
    RemoteLink link;
    // The port the stopped server used, so nothing should answer there; init brings up a new
    // server for the next test.
    link.setServer(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    QString error;
    QCOMPARE(link.open(3000, &error), 0);
    // The error must name the port.
    QVERIFY2(error.contains(QString::number(port)), qPrintable(error));
}

void TestRemoteLink::editGoesOutWithSet_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("volume") << Volume3 << QJsonValue(-12.5) << floatToBytes(-12.5f);
    // Empty bytes mean the row checks only that the device matches the model.
    QTest::newRow("switch") << Mute5 << QJsonValue(true) << QByteArray();
    QTest::newRow("item") << QStringLiteral("Input Source") << QJsonValue(QStringLiteral("Analog"))
                          << QByteArray();
}

void TestRemoteLink::editGoesOutWithSet()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, value);
    QFETCH(QByteArray, bytes);
    Front front(m_rig->url());
    QVERIFY(front.open());
    QSignalSpy confirmed(&front.link, &DeviceLink::writeConfirmed);
    QSignalSpy writing(&front.link, &DeviceLink::writesOnTheirWayChanged);
    front.edit(path, value);
    QVERIFY(confirmed.wait(5000));
    // writeConfirmed carries the parameter index first.
    QCOMPARE(confirmed.at(0).at(0).toInt(), front.node(path)->paramIndex);
    QCOMPARE(writesOf(path), 1);
    // The device holds what the model shows.
    QCOMPARE(deviceValue(path), front.node(path)->valueBytes());
    if (!bytes.isEmpty())
        QCOMPARE(deviceValue(path), bytes);
    QCOMPARE(front.node(path)->confirmedBytes(), front.node(path)->valueBytes());
    QVERIFY(!writing.isEmpty());
    // The last count of writes under way is 0 once the confirmation has come.
    QCOMPARE(writing.last().at(0).toInt(), 0);
    QCOMPARE(front.link.writesOnTheirWay(), 0);
}

void TestRemoteLink::labelGoesOut()
{
    Front front(m_rig->url());
    QVERIFY(front.open());
    QSignalSpy confirmed(&front.link, &DeviceLink::writeConfirmed);
    // No enqueue here: the test expects setLabel alone to lead to a confirmed write.
    auto *label = dynamic_cast<LabelNode *>(front.node(Label2));
    QVERIFY(label);
    label->setLabel(QStringLiteral("Sub left"));
    QVERIFY(confirmed.wait(5000));
    QCOMPARE(deviceValue(Label2), labelToBytes(QStringLiteral("Sub left")));
}

// An equaliser band, as the editor and the import set it: one object.
void TestRemoteLink::bandEditGoesOut()
{
    const QString path = QStringLiteral("Analog Output 1/PEQ/EQ2");
    Front front(m_rig->url());
    Front watcher(m_rig->url());
    QVERIFY(front.open());
    QVERIFY(watcher.open());
    QJsonObject band = front.value(path).toObject();
    QVERIFY(band.contains(QStringLiteral("Gain")));
    // Picks a gain that differs from the current one: -4.5, or 3.5 when the gain already is -4.5,
    // so the edit is a real change.
    const double gain = band.value(QStringLiteral("Gain")).toDouble() == -4.5 ? 3.5 : -4.5;
    band.insert(QStringLiteral("Gain"), gain);
    QSignalSpy confirmed(&front.link, &DeviceLink::writeConfirmed);
    front.edit(path, band);
    QVERIFY(confirmed.wait(5000));
    // The whole band goes out as a single write.
    QCOMPARE(writesOf(path), 1);
    QCOMPARE(deviceValue(path), front.node(path)->valueBytes());
    // The second front sees the new gain and ends with the same record bytes.
    QTRY_COMPARE(watcher.value(path).toObject().value(QStringLiteral("Gain")), QJsonValue(gain));
    QCOMPARE(watcher.node(path)->valueBytes(), front.node(path)->valueBytes());
}

void TestRemoteLink::refusedWriteReverts()
{
    Front front(m_rig->url());
    QVERIFY(front.open());
    const QJsonValue before = front.value(Volume3);
    QString error;
    // Status 3 is injected for the volume's address, so the processor refuses the next write to
    // it.
    m_processor->injectStatus(
        ParamPath::resolve(m_rig->device->tree(), Volume3, &error)->addressPath(), 3);
    QSignalSpy failed(&front.link, &DeviceLink::writeFailed);
    front.edit(Volume3, -30.0);
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.at(0).at(0).toInt(), front.node(Volume3)->paramIndex);
    // writeFailed carries the parameter index and the status returned.
    QCOMPARE(failed.at(0).at(1).toInt(), 3);
    // The screen goes back to what the device holds.
    QTRY_COMPARE(front.value(Volume3), before);
    QVERIFY(front.node(Volume3)->valueBytes() != floatToBytes(-30.0f));
}

void TestRemoteLink::volumeCapRevertsAndSays()
{
    // Cap at -10 dB, so the edit to -2 dB lies above it.
    m_rig->methods->setMaxVolume(-10.0);
    Front front(m_rig->url());
    QVERIFY(front.open());
    const QJsonValue before = front.value(Volume3);
    QSignalSpy notice(&front.link, &DeviceLink::notice);
    front.edit(Volume3, -2.0);
    QVERIFY(notice.wait(5000));
    QVERIFY2(notice.at(0).at(0).toString().contains(QLatin1String("volume limit")),
             qPrintable(notice.at(0).at(0).toString()));
    QCOMPARE(front.value(Volume3), before);
    // No write request for the volume reached the processor.
    QCOMPARE(writesOf(Volume3), 0);
}

void TestRemoteLink::anotherClientsChangeShows()
{
    Front watcher(m_rig->url());
    Front editor(m_rig->url());
    QVERIFY(watcher.open());
    QVERIFY(editor.open());
    // Spies on the watcher, which must not start writes of its own.
    QSignalSpy written(&watcher.link, &DeviceLink::writesOnTheirWayChanged);
    editor.edit(Volume3, -21.5);
    editor.edit(Mute5, true);
    QTRY_COMPARE(watcher.value(Volume3), QJsonValue(-21.5));
    QTRY_COMPARE(watcher.value(Mute5), QJsonValue(true));
    // The watcher shows it as the device's value: nothing to write back.
    QCOMPARE(watcher.node(Volume3)->confirmedBytes(), floatToBytes(-21.5f));
    QVERIFY(watcher.model->writeQueue()->isEmpty());
    QCOMPARE(written.count(), 0);
    // The one write is the editor's; the watcher wrote nothing back.
    QTRY_COMPARE(writesOf(Volume3), 1);
}

void TestRemoteLink::readAllShowsProgress()
{
    Front front(m_rig->url());
    QVERIFY(front.open());
    QSignalSpy progress(&front.link, &DeviceLink::progress);
    QSignalSpy blocked(&front.link, &DeviceLink::editingBlockedChanged);
    QSignalSpy finished(&front.link, &DeviceLink::readAllFinished);
    // Changed behind the server's back: the read-all brings it.
    QString error;
    // Written to the processor directly, not through the server, so only a fresh read can bring it
    // to the front.
    m_processor->setValue(ParamPath::resolve(m_rig->device->tree(), Volume3, &error)->addressPath(),
                          floatToBytes(-33.0f));
    front.link.readAll();
    QVERIFY(finished.wait(10000));
    QVERIFY(progress.count() > 2);
    // progress carries phase, done and total: it starts in Reading at 0 and ends with done equal
    // to total.
    QCOMPARE(progress.first().at(0).toInt(), int(DeviceLink::Reading));
    QCOMPARE(progress.first().at(1).toInt(), 0);
    QCOMPARE(progress.last().at(1), progress.last().at(2));
    // Editing is blocked once and released once.
    QCOMPARE(blocked.count(), 2);
    QCOMPARE(blocked.at(0).at(0).toBool(), true);
    QCOMPARE(blocked.at(1).at(0).toBool(), false);
    QTRY_COMPARE(front.value(Volume3), QJsonValue(-33.0));
}

void TestRemoteLink::writeAllLoadsTheModel()
{
    Front front(m_rig->url());
    QVERIFY(front.open());
    QSignalSpy finished(&front.link, &DeviceLink::writeAllFinished);
    // A preset file read into the model, silently, then written whole.
    QJsonObject channel {{QStringLiteral("Volume"), -41.0}};
    // readDocument changes only the model and queues nothing, so writeAll is what sends the value.
    front.model->tree().readDocument(
        QJsonDocument(QJsonObject {{QStringLiteral("Analog Output 3"), channel}}));
    front.link.writeAll();
    QVERIFY(finished.wait(20000));
    QCOMPARE(deviceValue(Volume3), floatToBytes(-41.0f));
    // One write for the volume in the whole write-all.
    QCOMPARE(writesOf(Volume3), 1);
}

void TestRemoteLink::presetSwitch()
{
    Front front(m_rig->url());
    QVERIFY(front.open());
    auto *preset = dynamic_cast<ChoiceNode *>(front.model->tree().presetParam());
    QVERIFY(preset);
    // The next of four presets, wrapping around: current 3 gives 0.
    const int other = (preset->currentIndex() + 1) % 4;
    preset->setCurrentIndex(other);
    QTRY_COMPARE(m_processor->activePreset(), other);
    QTRY_COMPARE(preset->currentIndex(), other);
    // Back to preset 0 so later tests on the shared processor start there.
    preset->setCurrentIndex(0);
    QTRY_COMPARE(m_processor->activePreset(), 0);
}

void TestRemoteLink::levelsArriveWhileReading()
{
    Front front(m_rig->url());
    QVERIFY(front.open());
    auto *level = dynamic_cast<LevelNode *>(front.model->tree().levelParams.first());
    QVERIFY(level);
    // The value the level reading should bring back.
    m_processor->setValue(level->addressPath(), floatToBytes(-24.0f));
    front.link.setLevelReading(true);
    QTRY_COMPARE_WITH_TIMEOUT(level->level(), -24, 10000);
    // Turned off again so later tests do not poll levels.
    front.link.setLevelReading(false);
}

void TestRemoteLink::pluginWriteWithProgress()
{
    Front front(m_rig->url());
    QVERIFY(front.open());
    QByteArray image(3000, '\0');
    // Bytes i·7 + 3, truncated to char, vary from one byte to the next, so a shifted or dropped
    // block would not compare equal.
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7 + 3);
    // The processor is told the image size it should accept.
    m_processor->setExpectedPluginSize(image.size());
    QSignalSpy finished(&front.link, &DeviceLink::pluginTransferFinished);
    QSignalSpy progress(&front.link, &DeviceLink::pluginProgressChanged);
    QSignalSpy visible(&front.link, &DeviceLink::pluginProgressVisibleChanged);
    front.link.writePlugin(image);
    QVERIFY(finished.wait(30000));
    // finished carries a message and a success flag; the message is shown on failure.
    QVERIFY2(finished.at(0).at(1).toBool(), qPrintable(finished.at(0).at(0).toString()));
    // Only the first 3000 bytes of plugin memory are compared.
    QCOMPARE(m_processor->pluginMemory().left(image.size()), image);
    QVERIFY(!progress.isEmpty());
    QVERIFY(!visible.isEmpty());
    // Progress is hidden again at the end.
    QCOMPARE(visible.last().at(0).toBool(), false);
}

void TestRemoteLink::serverRestartKeepsEdits_data()
{
    QTest::addColumn<bool>("send");
    QTest::newRow("send my changes") << true;
    QTest::newRow("use the processor's") << false;
}

void TestRemoteLink::serverRestartKeepsEdits()
{
    QFETCH(bool, send);
    Front front(m_rig->url());
    QVERIFY(front.open());
    int asked = -1;
    // Records the count the link asks about and answers with the row's choice.
    front.link.setOfflineEditsQuestion([&](int count) {
        asked = count;
        return send;
    });
    QSignalSpy connection(&front.link, &DeviceLink::connectionStatusChanged);
    const QByteArray volumeBefore = deviceValue(Volume3);
    const QByteArray muteBefore = deviceValue(Mute5);

    // Stopping the server must bring a disconnected status within 5 s.
    m_rig->stop();
    QVERIFY(connection.wait(5000));
    QCOMPARE(connection.last().at(0).toBool(), false);
    QVERIFY(!front.link.isConnected());
    // Edits while the server is gone wait for it and count as unwritten.
    QSignalSpy unwritten(&front.link, &DeviceLink::unwrittenChanged);
    front.edit(Volume3, -8.5);
    // Toggles mute so the edit differs from the current value.
    front.edit(Mute5, !front.value(Mute5).toBool());
    QCOMPARE(front.link.unwrittenCount(), 2);
    QCOMPARE(unwritten.last().at(0).toInt(), 2);

    // The same rig is restarted, and the log is cleared so only writes after the restart count.
    QVERIFY(m_rig->start());
    m_processor->clearRequestLog();
    // One step of the link's clock prompts the reconnection attempt.
    front.clock->step();
    QTRY_VERIFY(front.link.isConnected());
    // Asked once, about both offline edits together.
    QCOMPARE(asked, 2);
    if (send) {
        QTRY_COMPARE(deviceValue(Volume3), floatToBytes(-8.5f));
        QTRY_VERIFY(deviceValue(Mute5) != muteBefore);
        QTRY_COMPARE(front.link.unwrittenCount(), 0);
    } else {
        // Declining restores the model to the processor's volume and sends nothing.
        QTRY_COMPARE(front.node(Volume3)->valueBytes(), volumeBefore);
        QCOMPARE(writesOf(Volume3), 0);
        QCOMPARE(writesOf(Mute5), 0);
        QCOMPARE(front.link.unwrittenCount(), 0);
        QCOMPARE(deviceValue(Volume3), volumeBefore);
    }
}

void TestRemoteLink::tokenFromFile()
{
    m_rig->stop();
    // The next init replaces this server with a plain one.
    m_rigChanged = true;
    m_rig->setToken("s3cret-token-value");
    QVERIFY(m_rig->start());

    Front without(m_rig->url());
    QString error;
    // Without the token the open fails and gives a reason.
    QVERIFY(!without.open(&error));
    QVERIFY(!error.isEmpty());

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("token")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Leading and trailing spaces and a second line: only the first line, trimmed, is expected as
    // the token.
    file.write("  s3cret-token-value \nsecond line\n");
    file.close();
    const QByteArray token = ServerAccess::readToken(file.fileName(), &error);
    QCOMPARE(token, QByteArray("s3cret-token-value"));
    Front with(m_rig->url(), token);
    QVERIFY(with.open());

    QFile empty(dir.filePath(QStringLiteral("empty")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    error.clear();
    // An empty file gives an empty token and an error saying there is none.
    QVERIFY(ServerAccess::readToken(empty.fileName(), &error).isEmpty());
    QVERIFY(error.contains(QLatin1String("no token")));
    error.clear();
    // A missing file gives an empty token and an error.
    QVERIFY(ServerAccess::readToken(dir.filePath(QStringLiteral("missing")), &error).isEmpty());
    QVERIFY(!error.isEmpty());
}

void TestRemoteLink::pinnedCertificate()
{
    QTemporaryDir dir;
    const QString certificate = dir.filePath(QStringLiteral("server.pem"));
    const QString key = dir.filePath(QStringLiteral("server.key"));
    const QString other = dir.filePath(QStringLiteral("other.pem"));
    const QString otherKey = dir.filePath(QStringLiteral("other.key"));
    const auto makeCertificate = [](const QString &cert, const QString &privateKey) {
        QProcess openssl;
        openssl.setStandardOutputFile(QProcess::nullDevice());
        openssl.setStandardErrorFile(QProcess::nullDevice());
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                       privateKey, QStringLiteral("-out"), cert});
        return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit
            && openssl.exitCode() == 0;
    };
    // Without openssl the test is skipped rather than failed.
    if (!makeCertificate(certificate, key) || !makeCertificate(other, otherKey))
        QSKIP("openssl could not make a test certificate");
    QFile keyFile(key);
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(QSslCertificate::fromPath(certificate));
    // The server presents the first certificate with its private key; the second certificate
    // serves only as a wrong pin.
    tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
    m_rig->stop();
    m_rigChanged = true;
    m_rig->setTls(tls);
    QVERIFY(m_rig->start());
    // With TLS the server's URL uses wss.
    QCOMPARE(m_rig->url().scheme(), QStringLiteral("wss"));

    // The system's store does not know a self-signed certificate.
    Front unpinned(m_rig->url());
    QVERIFY(!unpinned.open());
    // Another certificate pinned is no way in either.
    Front wrongPin(m_rig->url());
    QString error;
    QVERIFY(wrongPin.link.setPinnedCertificateFile(other, &error));
    QVERIFY(!wrongPin.open());
    Front pinned(m_rig->url());
    QVERIFY(pinned.link.setPinnedCertificateFile(certificate, &error));
    QVERIFY2(pinned.open(&error), qPrintable(error));
    // A pinned connection carries edits to the processor like a plain one.
    pinned.edit(Volume3, -14.0);
    QTRY_COMPARE(deviceValue(Volume3), floatToBytes(-14.0f));

    // Pinning a file that does not exist fails.
    QVERIFY(
        !pinned.link.setPinnedCertificateFile(dir.filePath(QStringLiteral("none.pem")), &error));
}

// No widgets are used here, so no GUI application is created.
QTEST_GUILESS_MAIN(TestRemoteLink)
#include "tst_remotelink.moc"

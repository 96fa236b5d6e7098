#include "device/hidthread.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "emulator/virtualstatus.h"
#include "emulator/virtualwire.h"
#include "protocol/protocol.h"
#include "support/testsettings.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(VirtualEndpoint::Malformation)

namespace {

const QByteArray MasterVolume = QByteArray::fromHex("06");
const QByteArray PresetPath = QByteArray::fromHex("11");
constexpr int ExchangeWaitMs = 5000;
// Five attempts that each wait for the 500 ms read timeout, plus slack.
constexpr int FailedExchangeWaitMs = 8000;

QByteArray readRequest(const QByteArray &path)
{
    return QByteArray(1, static_cast<char>(Protocol::CmdReadParam))
        + QByteArray(1, static_cast<char>(path.size())) + path;
}

QByteArray writeRequest(const QByteArray &path, const QByteArray &value)
{
    return QByteArray(1, static_cast<char>(Protocol::CmdWriteParam))
        + QByteArray(1, static_cast<char>(path.size())) + path + value;
}

QByteArray pattern(int count, int seed)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(static_cast<char>((i * 13 + seed) & 0xFF));
    return bytes;
}

// A value of the parameter's kind that differs from its default, so a read
// that returned defaults would not pass for a read of the device.
QByteArray distinctValue(const VirtualParameter &p, int seed)
{
    switch (p.kind) {
    case VirtualParameter::Kind::Check:
        return QByteArray(1, static_cast<char>(seed % 2 == 0 ? 1 : 0));
    case VirtualParameter::Kind::Choice:
        return QByteArray(1, static_cast<char>(seed % p.itemCount));
    case VirtualParameter::Kind::Number:
    case VirtualParameter::Kind::Level:
        return VirtualParameterMap::floatBytes(-1.5f - static_cast<float>(seed % 90));
    case VirtualParameter::Kind::Version:
        return VirtualParameterMap::versionBytes(QStringLiteral("v%1").arg(seed));
    default:
        return pattern(p.length, seed);
    }
}

} // namespace

class TestHidThread : public QObject
{
    Q_OBJECT

private:
    TestSettings m_settings;
    std::shared_ptr<VirtualProcessor> m_processor;
    std::unique_ptr<HIDThread> m_thread;
    // Filled on this (the GUI) thread: the answers arrive queued, as in the tool.
    QList<QByteArray> m_responses;
    QList<QThread *> m_receivedOn;

    QEventLoop *m_loop = nullptr;
    int m_awaited = 0;

    bool waitForResponses(int count, int waitMs = ExchangeWaitMs)
    {
        if (m_responses.size() < count) {
            QEventLoop loop;
            m_loop = &loop;
            m_awaited = count;
            QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
            loop.exec();
            m_loop = nullptr;
        }
        return m_responses.size() >= count;
    }

    QByteArray exchange(const QByteArray &message, int waitMs = ExchangeWaitMs)
    {
        const int before = m_responses.size();
        m_thread->sendRequest(message);
        if (!waitForResponses(before + 1, waitMs))
            return QByteArray("no requestComplete");
        return m_responses.last();
    }

    void verifyNoViolations()
    {
        const QStringList violations = m_processor->protocolViolations();
        QVERIFY2(violations.isEmpty(), qPrintable(violations.join('\n')));
    }

private slots:
    void init()
    {
        m_processor = std::make_shared<VirtualProcessor>(16);
        m_processor->setLevelSimulation(false);
        VirtualHidBackend::attach(m_processor);
        VirtualHidBackend::resetCounters();
        m_thread = std::make_unique<HIDThread>();
        m_responses.clear();
        m_receivedOn.clear();
        connect(m_thread.get(), &HIDThread::requestComplete, this,
                [this](const QByteArray &response) {
                    m_responses.append(response);
                    m_receivedOn.append(QThread::currentThread());
                    if (m_loop && m_responses.size() >= m_awaited)
                        m_loop->quit();
                });
    }

    void cleanup()
    {
        m_thread.reset();
        VirtualHidBackend::detach();
        m_processor.reset();
    }

    void readAndWrite()
    {
        const QByteArray value = VirtualParameterMap::floatBytes(-12.5f);
        QCOMPARE(exchange(writeRequest(MasterVolume, value)), QByteArray::fromHex("0200"));
        QCOMPARE(m_processor->value(MasterVolume), value);
        QCOMPARE(exchange(readRequest(MasterVolume)), QByteArray::fromHex("0100") + value);
        QCOMPARE(m_responses.size(), 2);
        verifyNoViolations();
    }

    void answerArrivesOnReceiverThread()
    {
        exchange(readRequest(PresetPath));
        QCOMPARE(m_receivedOn, QList<QThread *> {QThread::currentThread()});
    }

    // Requests of chosen frame lengths reach the firmware whole: a write to an
    // unknown path carries any number of bytes and is refused, not dropped.
    void requestFrameLengths_data()
    {
        QTest::addColumn<int>("frameLength");
        for (int length : {5, 61, 62, 63, 123, 124, 125, 132, 200})
            QTest::addRow("%d-byte frame", length) << length;
    }
    void requestFrameLengths()
    {
        QFETCH(int, frameLength);
        const QByteArray message =
            writeRequest(QByteArray::fromHex("7f"), pattern(frameLength - 2 - 3, frameLength));
        QCOMPARE(message.size() + 2, frameLength);
        const QByteArray response = exchange(message);
        QCOMPARE(response, QByteArray::fromHex("02") + QByteArray(1, VirtualStatus::UnknownPath));
        const QVector<VirtualRequest> log = m_processor->requestLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.at(0).message, message);
        verifyNoViolations();
    }

    // Answers of chosen frame lengths: a plugin read answers with as many bytes
    // as the read chunk allows.
    void answerFrameLengths_data()
    {
        QTest::addColumn<int>("frameLength");
        QTest::addColumn<bool>("emptyLastReport");
        for (int length : {4, 62, 63, 124, 125, 132}) {
            QTest::addRow("%d-byte answer", length) << length << false;
            QTest::addRow("%d-byte answer, zero-length last report", length) << length << true;
        }
    }
    void answerFrameLengths()
    {
        QFETCH(int, frameLength);
        QFETCH(bool, emptyLastReport);
        const QByteArray plugin = pattern(400, 5);
        const int chunk = frameLength - 4;
        m_processor->setPluginMemory(plugin);
        m_processor->setPluginReadChunk(chunk);
        m_processor->setEmptyLastReport(emptyLastReport);
        const QByteArray response = exchange(QByteArray::fromHex("0304000000"));
        QCOMPARE(response, QByteArray::fromHex("0300") + plugin.mid(4, chunk));
        QCOMPARE(m_processor->framesReceived(), 1);
    }

    // Reports that end an answer of two bytes or fewer, or a corrupt one, are
    // dropped and the thread keeps receiving without sending again.
    void droppedAnswers_data()
    {
        QTest::addColumn<QVector<QByteArray>>("before");
        QByteArray emptyLast(Protocol::ReportSize, '\0');
        emptyLast[0] = static_cast<char>(Protocol::ReportIdIn);
        emptyLast[1] = static_cast<char>(Protocol::ReportLastFlag);
        QByteArray twoBytes = emptyLast;
        twoBytes[1] = static_cast<char>(Protocol::ReportLastFlag | 2);
        twoBytes[2] = 0x01;
        QByteArray corrupt = VirtualWire::inputReports(QByteArray::fromHex("0100ab12")).at(0);
        QTest::newRow("zero-length last report") << QVector<QByteArray> {emptyLast};
        QTest::newRow("two-byte answer") << QVector<QByteArray> {twoBytes};
        QTest::newRow("wrong checksum") << QVector<QByteArray> {corrupt};
        QTest::newRow("three in a row") << QVector<QByteArray> {emptyLast, corrupt, twoBytes};
    }
    void droppedAnswers()
    {
        QFETCH(QVector<QByteArray>, before);
        m_processor->queueRawReports(before);
        QCOMPARE(exchange(readRequest(PresetPath)), QByteArray::fromHex("010000"));
        QCOMPARE(m_processor->framesReceived(), 1);
        QCOMPARE(m_responses.size(), 1);
    }

    void corruptCopyBeforeGoodAnswer()
    {
        m_processor->precedeNextAnswersWithCorruptCopy(1);
        QCOMPARE(exchange(readRequest(PresetPath)), QByteArray::fromHex("010000"));
        QCOMPARE(m_processor->framesReceived(), 1);
    }

    // A malformed input report fails the attempt; the next attempt sends the
    // whole request again on the same open device.
    void malformedReportFailsAttempt_data()
    {
        QTest::addColumn<VirtualEndpoint::Malformation>("kind");
        QTest::newRow("wrong report id") << VirtualEndpoint::Malformation::WrongReportId;
        QTest::newRow("too short") << VirtualEndpoint::Malformation::TooShort;
        QTest::newRow("length above 62") << VirtualEndpoint::Malformation::LengthAbove62;
        QTest::newRow("length beyond data") << VirtualEndpoint::Malformation::LengthBeyondData;
    }
    void malformedReportFailsAttempt()
    {
        QFETCH(VirtualEndpoint::Malformation, kind);
        m_processor->malformNextAnswer(kind);
        QCOMPARE(exchange(readRequest(PresetPath)), QByteArray::fromHex("010000"));
        QCOMPARE(m_processor->framesReceived(), 2);
        QCOMPARE(VirtualHidBackend::counters().opened, 1);
        QCOMPARE(m_responses.size(), 1);
    }

    void noDeviceGivesEmptyResponseAfterFiveLooks()
    {
        VirtualHidBackend::detach();
        QCOMPARE(exchange(readRequest(PresetPath)), QByteArray());
        // Each attempt looks on the bus, finds nothing and opens nothing.
        VirtualHidBackend::Counters counters = VirtualHidBackend::counters();
        QCOMPARE(counters.enumerations, Protocol::AttemptsPerRequest);
        QCOMPARE(counters.openAttempts, 0);
        QCOMPARE(counters.writes, 0);
        QCOMPARE(exchange(readRequest(PresetPath)), QByteArray());
        QCOMPARE(VirtualHidBackend::counters().enumerations, 2 * Protocol::AttemptsPerRequest);
        QCOMPARE(m_responses.size(), 2);
        QCOMPARE(VirtualHidBackend::counters().init, 1);
    }

    void deviceFoundWhenPluggedInLater()
    {
        VirtualHidBackend::detach();
        QCOMPARE(exchange(readRequest(PresetPath)), QByteArray());
        VirtualHidBackend::attach(m_processor);
        QCOMPARE(exchange(readRequest(PresetPath)), QByteArray::fromHex("010000"));
    }

    void unplugClosesAndReopens()
    {
        QCOMPARE(exchange(readRequest(PresetPath)), QByteArray::fromHex("010000"));
        m_processor->unplug();
        QCOMPARE(exchange(readRequest(PresetPath)), QByteArray::fromHex("010000"));
        const VirtualHidBackend::Counters counters = VirtualHidBackend::counters();
        QCOMPARE(counters.opened, 2);
        QCOMPARE(counters.closed, 1);
        QCOMPARE(m_responses.size(), 2);
    }

    void keepsDeviceOpenBetweenRequests()
    {
        for (int i = 0; i < 3; ++i)
            QCOMPARE(exchange(readRequest(PresetPath)), QByteArray::fromHex("010000"));
        QCOMPARE(VirtualHidBackend::counters().opened, 1);
        QCOMPARE(VirtualHidBackend::counters().closed, 0);
    }

    void requestDuringExchangeIsServedNext()
    {
        m_processor->setAnswerLatencyMs(300);
        const QByteArray value = VirtualParameterMap::floatBytes(-7.0f);
        m_thread->sendRequest(writeRequest(MasterVolume, value));
        QTRY_COMPARE(m_processor->framesReceived(), 1);
        m_thread->sendRequest(readRequest(MasterVolume));
        // Had the thread gone to sleep, the second answer would never come.
        QVERIFY(waitForResponses(2));
        QCOMPARE(m_responses.at(0), QByteArray::fromHex("0200"));
        QCOMPARE(m_responses.at(1), QByteArray::fromHex("0100") + value);
    }

    // Slow by nature: every round waits for the 500 ms read timeout.
    void corruptAnswersThenSilenceGiveEmptyResponse()
    {
        m_processor->corruptNextAnswers(Protocol::AttemptsPerRequest);
        QCOMPARE(exchange(readRequest(PresetPath), FailedExchangeWaitMs), QByteArray());
        QCOMPARE(m_processor->framesReceived(), Protocol::AttemptsPerRequest);
        QCOMPARE(VirtualHidBackend::counters().opened, 1);
        QCOMPARE(m_responses.size(), 1);
        // The device is fine again: the next request succeeds at once.
        QCOMPARE(exchange(readRequest(PresetPath)), QByteArray::fromHex("010000"));
    }

    // Slow: five rounds that each bring only the first report of a two-report
    // answer and then time out. The unchecked prefix must not be delivered.
    void partialAnswersGiveEmptyResponse()
    {
        for (int i = 0; i < Protocol::AttemptsPerRequest; ++i)
            m_processor->malformNextAnswer(VirtualEndpoint::Malformation::Truncated);
        QCOMPARE(exchange(readRequest(QByteArray::fromHex("820129")), FailedExchangeWaitMs),
                 QByteArray());
        QCOMPARE(m_processor->framesReceived(), Protocol::AttemptsPerRequest);
        QCOMPARE(m_responses.size(), 1);
    }

    // Slow: each row makes at least one attempt time out.
    // An answer that comes after its request's timeout must never be taken
    // for a later request's: every read after it returns its own value.
    void lateAnswersStayWithTheirRequest_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("delayMs"); // -1: held until the next request arrives
        QTest::addColumn<bool>("answered");

        QTest::newRow("read held past every attempt") << false << -1 << false;
        QTest::newRow("read 700 ms late, retry answered too") << false << 700 << true;
        QTest::newRow("read 1200 ms late, two retries answered") << false << 1200 << true;
        QTest::newRow("read late past every attempt") << false << 2700 << false;
        QTest::newRow("write 700 ms late, retry acknowledged too") << true << 700 << true;
        QTest::newRow("write held past every attempt") << true << -1 << false;
    }

    void lateAnswersStayWithTheirRequest()
    {
        QFETCH(bool, write);
        QFETCH(int, delayMs);
        QFETCH(bool, answered);

        const QVector<VirtualParameter> parameters = m_processor->parameters();
        for (int i = 0; i < parameters.size(); ++i)
            QVERIFY(
                m_processor->setValue(parameters.at(i).path, distinctValue(parameters.at(i), i)));
        const QByteArray volume = VirtualParameterMap::floatBytes(-33.0f);
        if (delayMs < 0)
            m_processor->holdNextAnswer();
        else
            m_processor->delayNextAnswer(delayMs);
        const QByteArray first =
            write ? writeRequest(MasterVolume, volume) : readRequest(MasterVolume);
        const QByteArray own = write
            ? QByteArray::fromHex("0200")
            : QByteArray::fromHex("0100") + m_processor->value(MasterVolume);
        QCOMPARE(exchange(first, FailedExchangeWaitMs), answered ? own : QByteArray());

        for (const VirtualParameter &p : parameters) {
            const QByteArray expected = QByteArray::fromHex("0100") + m_processor->value(p.path);
            const QByteArray response = exchange(readRequest(p.path), FailedExchangeWaitMs);
            QVERIFY2(response == expected,
                     qPrintable(p.name + ": " + QString::fromLatin1(response.toHex(' '))));
        }
        verifyNoViolations();
    }

    // A device that floods the link with corrupt frames must not hold one
    // request for long, nor get a garbage frame accepted as the answer.
    void corruptFloodIsBounded()
    {
        QByteArray corrupt(Protocol::ReportSize, '\0');
        corrupt[0] = static_cast<char>(Protocol::ReportIdIn);
        corrupt[1] = static_cast<char>(Protocol::ReportLastFlag | 5);
        corrupt[2] = static_cast<char>(Protocol::CmdReadParam);
        corrupt[3] = 0x00;
        corrupt[4] = 0x07;
        corrupt[5] = 0x12; // not the checksum of 01 00 07
        corrupt[6] = 0x34;
        m_processor->queueRawReports(QVector<QByteArray>(20000, corrupt));
        const QByteArray response = exchange(readRequest(PresetPath), FailedExchangeWaitMs);
        QVERIFY2(response.isEmpty() || response == QByteArray::fromHex("010000"),
                 qPrintable(QString::fromLatin1(response.toHex(' '))));
        QVERIFY(m_processor->framesReceived() <= Protocol::AttemptsPerRequest);
        // Whatever the flood left queued is thrown away before the next request.
        QCOMPARE(exchange(readRequest(MasterVolume), FailedExchangeWaitMs),
                 QByteArray::fromHex("0100") + m_processor->value(MasterVolume));
    }

    // An answer to another command (a write acknowledgement) is not a read's answer.
    void answerToAnotherCommandIsDropped()
    {
        const QVector<QByteArray> ack =
            VirtualWire::inputReports(VirtualWire::frame(QByteArray::fromHex("0200")));
        m_processor->queueRawReports(ack);
        QCOMPARE(exchange(readRequest(PresetPath)), QByteArray::fromHex("010000"));
        QCOMPARE(m_processor->framesReceived(), 1);
    }

    // Slow: waits for the read in progress to time out once.
    void destroyDuringExchangeReturnsPromptly()
    {
        m_processor->setSilent(true);
        m_thread->sendRequest(readRequest(PresetPath));
        QTRY_COMPARE(m_processor->framesReceived(), 1);
        QElapsedTimer clock;
        clock.start();
        m_thread.reset();
        const qint64 elapsed = clock.elapsed();
        // The read in progress may run out its 500 ms; the remaining attempts
        // (another 2 s) must not be made.
        QVERIFY2(elapsed < 1500, qPrintable(QString::number(elapsed)));
        QTest::qWait(50);
        QCOMPARE(m_responses.size(), 0);
        const VirtualHidBackend::Counters counters = VirtualHidBackend::counters();
        QCOMPARE(counters.exit, 1);
        QCOMPARE(counters.closed, counters.opened);
        QVERIFY(m_processor->framesReceived() <= 2);
    }

    void destroyWithoutRequestNeverOpens()
    {
        m_thread.reset();
        const VirtualHidBackend::Counters counters = VirtualHidBackend::counters();
        QCOMPARE(counters.init, 0);
        QCOMPARE(counters.openAttempts, 0);
        QCOMPARE(counters.exit, 1);
    }

    // Every parameter of the 16-output map read through the transport returns
    // exactly the bytes the processor holds.
    void readEveryParameter()
    {
        const QVector<VirtualParameter> parameters = m_processor->parameters();
        QCOMPARE(parameters.size(), 133 + 28 * 16);
        for (int i = 0; i < parameters.size(); ++i)
            QVERIFY(
                m_processor->setValue(parameters.at(i).path, distinctValue(parameters.at(i), i)));
        for (const VirtualParameter &p : parameters) {
            const QByteArray expected = QByteArray::fromHex("0100") + m_processor->value(p.path);
            QCOMPARE(expected.size(), 2 + p.length);
            const QByteArray response = exchange(readRequest(p.path));
            QVERIFY2(response == expected, qPrintable(p.name));
        }
        QCOMPARE(m_responses.size(), parameters.size());
        QCOMPARE(m_processor->requestLog().size(), parameters.size());
        verifyNoViolations();
    }
};

QTEST_GUILESS_MAIN(TestHidThread)
#include "tst_hidthread.moc"

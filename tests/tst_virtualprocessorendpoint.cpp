#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "emulator/virtualstatus.h"
#include "emulator/virtualwire.h"
#include "protocol/protocol.h"

#include <hidapi.h>

#include <QtTest>

#include <memory>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

QByteArray outputReport(const QByteArray &payload, quint8 header)
{
    QByteArray report(Protocol::ReportSize, '\0');
    report[0] = static_cast<char>(Protocol::ReportIdOut);
    report[1] = static_cast<char>(header);
    report.replace(2, payload.size(), payload);
    return report.left(Protocol::ReportSize);
}

// Output reports of a message, cut as the host cuts them.
QVector<QByteArray> requestReports(const QByteArray &message)
{
    const QByteArray frame = VirtualWire::frame(message);
    QVector<QByteArray> reports;
    for (int offset = 0; offset < frame.size(); offset += Protocol::ReportPayloadMax) {
        const int count = qMin(Protocol::ReportPayloadMax, frame.size() - offset);
        const bool last = offset + count == frame.size();
        reports.append(outputReport(frame.mid(offset, count), count | (last ? 0x80 : 0)));
    }
    return reports;
}

int send(hid_device *device, const QByteArray &report)
{
    return hid_write(device, reinterpret_cast<const unsigned char *>(report.constData()),
                     static_cast<size_t>(report.size()));
}

// Reads one answer; empty when none comes within the timeout.
QByteArray receive(hid_device *device, int timeoutMs)
{
    QByteArray frame;
    unsigned char report[Protocol::ReportSize];
    for (;;) {
        const int got = hid_read_timeout(device, report, sizeof report, timeoutMs);
        if (got <= 2)
            return {};
        const int count = report[1] & Protocol::ReportLengthMask;
        frame.append(reinterpret_cast<const char *>(report) + 2, count);
        if (report[1] & Protocol::ReportLastFlag)
            break;
    }
    QByteArray message;
    return VirtualWire::unframe(frame, &message) ? message : QByteArray("corrupt");
}

QByteArray exchange(hid_device *device, const QByteArray &message, int timeoutMs = 500)
{
    for (const QByteArray &report : requestReports(message))
        send(device, report);
    return receive(device, timeoutMs);
}

struct DeviceCloser
{
    void operator()(hid_device *device) const { hid_close(device); }
};
using Device = std::unique_ptr<hid_device, DeviceCloser>;

Device openDevice()
{
    return Device(hid_open(Protocol::VendorId, Protocol::ProductId, nullptr));
}

} // namespace

class TestVirtualProcessorEndpoint : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<VirtualProcessor> m_processor;

private slots:
    void init()
    {
        m_processor = std::make_shared<VirtualProcessor>(8);
        VirtualHidBackend::attach(m_processor);
    }
    void cleanup()
    {
        VirtualHidBackend::detach();
        m_processor.reset();
    }

    void exchangeThroughReports()
    {
        Device device = openDevice();
        QVERIFY(device);
        QCOMPARE(exchange(device.get(), hex("010106")), hex("010000000000"));
        // A label answer needs two input reports.
        QCOMPARE(exchange(device.get(), hex("0103820129")), hex("0100") + QByteArray(64, '\0'));
        QVERIFY(m_processor->protocolViolations().isEmpty());
    }

    void openNeedsTheRightIds()
    {
        QVERIFY(!hid_open(0x0483, 0x5751, nullptr));
        QVERIFY(!hid_open(0x0484, 0x5750, nullptr));
        VirtualHidBackend::detach();
        QVERIFY(!openDevice());
    }

    // Mistakes of the host's side are recorded; a frame that cannot be taken
    // apart is not answered, a merely sloppy one still is.
    void hostMistakes_data()
    {
        QTest::addColumn<QVector<QByteArray>>("reports");
        QTest::addColumn<int>("handled");
        const QByteArray frame = VirtualWire::frame(hex("010106"));
        QByteArray badChecksum = frame;
        badChecksum[3] = static_cast<char>(badChecksum.at(3) ^ 1);
        QByteArray wrongId = outputReport(frame, 0x80 | frame.size());
        wrongId[0] = 0x01;
        QByteArray padded = outputReport(frame, 0x80 | frame.size());
        padded[40] = 0x55;
        QTest::newRow("wrong report id") << QVector<QByteArray> {wrongId} << 0;
        QTest::newRow("length byte 63")
            << QVector<QByteArray> {outputReport(frame, 0x80 | 63)} << 0;
        QTest::newRow("non-zero padding") << QVector<QByteArray> {padded} << 1;
        QTest::newRow("bad checksum")
            << QVector<QByteArray> {outputReport(badChecksum, 0x80 | 5)} << 0;
        QTest::newRow("short report")
            << QVector<QByteArray> {outputReport(frame, 0x85).left(32)} << 1;
        QTest::newRow("first report not full")
            << QVector<QByteArray> {outputReport(frame.left(2), 2),
                                    outputReport(frame.mid(2), 0x83)}
            << 1;
        QTest::newRow("frame of checksum only")
            << QVector<QByteArray> {outputReport(VirtualWire::frame(QByteArray()), 0x82)} << 0;
    }
    void hostMistakes()
    {
        QFETCH(QVector<QByteArray>, reports);
        QFETCH(int, handled);
        Device device = openDevice();
        for (const QByteArray &report : reports)
            QCOMPARE(send(device.get(), report), report.size());
        QVERIFY(!m_processor->protocolViolations().isEmpty());
        QCOMPARE(m_processor->requestLog().size(), handled);
    }

    void quietAfterReboot_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("reboot") << hex("05a6354f5d");
        QTest::newRow("bootloader") << hex("06a6354f5d");
    }
    void quietAfterReboot()
    {
        QFETCH(QByteArray, command);
        m_processor->setServiceSilenceMs(600);
        Device device = openDevice();
        QCOMPARE(exchange(device.get(), command), command.left(1) + hex("00"));
        QCOMPARE(exchange(device.get(), hex("010111"), 50), QByteArray());
        QTest::qSleep(650);
        QCOMPARE(exchange(device.get(), hex("010111")), hex("010000"));
        // Only the requests that were answered reached the firmware.
        QCOMPARE(m_processor->requestLog().size(), 2);
        QCOMPARE(m_processor->framesReceived(), 3);
    }

    void unplugFailsOpenHandles()
    {
        Device first = openDevice();
        QCOMPARE(exchange(first.get(), hex("010111")), hex("010000"));
        m_processor->unplug();
        unsigned char report[Protocol::ReportSize] = {};
        QCOMPARE(hid_read_timeout(first.get(), report, sizeof report, 10), -1);
        QCOMPARE(send(first.get(), outputReport(QByteArray(), 0x80)), -1);
        Device second = openDevice();
        QVERIFY(second);
        QCOMPARE(exchange(second.get(), hex("010111")), hex("010000"));
        QCOMPARE(send(first.get(), outputReport(QByteArray(), 0x80)), -1);
    }

    void unplugWakesABlockedRead()
    {
        Device device = openDevice();
        QThread *unplugger = QThread::create([this] {
            QThread::msleep(50);
            m_processor->unplug();
        });
        unplugger->start();
        unsigned char report[Protocol::ReportSize];
        // Without a timeout only the unplug can end this read.
        QCOMPARE(hid_read_timeout(device.get(), report, sizeof report, -1), -1);
        unplugger->wait();
        delete unplugger;
    }

    void answerLatencyAndTiming()
    {
        m_processor->setAnswerLatencyMs(400);
        m_processor->setUsbTiming(true);
        Device device = openDevice();
        QCOMPARE(exchange(device.get(), hex("010111"), 50), QByteArray());
        QCOMPARE(receive(device.get(), 500), hex("010000"));
    }

    void corruptAnswersAndCopies()
    {
        Device device = openDevice();
        m_processor->corruptNextAnswers(1);
        QCOMPARE(exchange(device.get(), hex("010111")), QByteArray("corrupt"));
        m_processor->precedeNextAnswersWithCorruptCopy(1);
        QCOMPARE(exchange(device.get(), hex("010111")), QByteArray("corrupt"));
        QCOMPARE(receive(device.get(), 100), hex("010000"));
        QCOMPARE(exchange(device.get(), hex("010111")), hex("010000"));
    }

    // The test thread inspects the processor while another thread talks to it.
    void inspectWhileExchanging()
    {
        m_processor->setLevelSimulation(true);
        QThread *host = QThread::create([] {
            Device device = openDevice();
            for (int i = 0; i < 300; ++i)
                exchange(device.get(), i % 2 ? hex("0103820112") : hex("01010602"));
        });
        host->start();
        while (!host->isFinished()) {
            m_processor->requestLog();
            m_processor->value(hex("820112"));
            m_processor->setValue(hex("06"), VirtualParameterMap::floatBytes(-1.0f));
        }
        host->wait();
        delete host;
        QCOMPARE(m_processor->requestLog().size(), 300);
        QCOMPARE(m_processor->protocolViolations().size(), 150);
    }
};

QTEST_GUILESS_MAIN(TestVirtualProcessorEndpoint)
#include "tst_virtualprocessorendpoint.moc"

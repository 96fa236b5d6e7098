#include "device/hidthread.h"
#include "device/plugintransfer.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "support/testsettings.h"

#include <QtTest>

#include <climits>
#include <memory>

namespace {

QByteArray makeImage(int size)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 13 + 5) & 0xFF);
    return image;
}

// Drives one transfer through the real transport: every step's request goes to
// the HID thread, every answer back into the transfer, until it ends.
struct TransferDriver
{
    PluginTransfer transfer;
    PluginTransfer::Step last;
    bool ended = false;

    void run(HIDThread &hid, const QByteArray &image)
    {
        transfer.setImage(image);
        QEventLoop loop;
        QObject::connect(&hid, &HIDThread::requestComplete, &loop, [&](const QByteArray &response) {
            if (!advance(hid, transfer.onResponse(response)))
                loop.quit();
        });
        if (!advance(hid, transfer.start()))
            return;
        // Generous: a whole transfer takes milliseconds on the virtual bus.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Sends the step's request; false when the transfer has ended.
    bool advance(HIDThread &hid, const PluginTransfer::Step &step)
    {
        if (step.ended()) {
            last = step;
            ended = true;
            return false;
        }
        hid.sendRequest(step.request);
        return true;
    }
};

int countRequests(const QVector<VirtualRequest> &log, quint8 command, qint32 offset = -1)
{
    int count = 0;
    for (const VirtualRequest &request : log)
        count += request.command == command && (offset < 0 || request.offset == offset);
    return count;
}

} // namespace

// Plugin images written through HIDThread into the virtual processor.
class TestPluginWrite : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writesPluginMemory_data();
    void writesPluginMemory();
    void deviceBusyForever();

private:
    TestSettings settings;
    std::shared_ptr<VirtualProcessor> processor;
};

void TestPluginWrite::init()
{
    processor = std::make_shared<VirtualProcessor>(16);
    VirtualHidBackend::attach(processor);
}

void TestPluginWrite::cleanup()
{
    VirtualHidBackend::detach();
    processor.reset();
}

void TestPluginWrite::writesPluginMemory_data()
{
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<int>("busyAnswers");
    QTest::addColumn<int>("readChunk");

    QTest::newRow("one full block") << 116 << 0 << 116;
    QTest::newRow("117 bytes, erase busy three times") << 117 << 3 << 116;
    QTest::newRow("4 KiB read back in uneven chunks") << 4099 << 1 << 50;
}

void TestPluginWrite::writesPluginMemory()
{
    QFETCH(int, imageSize);
    QFETCH(int, busyAnswers);
    QFETCH(int, readChunk);

    const QByteArray image = makeImage(imageSize);
    processor->setEraseBusyAnswers(busyAnswers);
    processor->setPluginReadChunk(readChunk);
    processor->setExpectedPluginSize(imageSize);

    HIDThread hid;
    TransferDriver driver;
    driver.run(hid, image);
    QVERIFY(driver.ended);

    QCOMPARE(
        driver.last.message,
        QStringLiteral("The plugin has been written successfully! Restart the device, please."));
    const QByteArray stored = processor->pluginMemory();
    QCOMPARE(stored.left(imageSize), image);
    // Only the zero padding of the last block follows the image.
    QCOMPARE(stored.size(), (imageSize + 3) / 4 * 4);
    QCOMPARE(stored.mid(imageSize), QByteArray(stored.size() - imageSize, '\0'));

    const QVector<VirtualRequest> log = processor->requestLog();
    const int blocks = (imageSize + 115) / 116;
    QCOMPARE(countRequests(log, 0x04), blocks + busyAnswers);
    QCOMPARE(countRequests(log, 0x04, 0), 1 + busyAnswers);
    QCOMPARE(countRequests(log, 0x03), (imageSize + readChunk - 1) / readChunk);
    QCOMPARE(processor->protocolViolations(), QStringList());
}

void TestPluginWrite::deviceBusyForever()
{
    // Without a bound the frameless progress window would never close.
    processor->setEraseBusyAnswers(INT_MAX);
    const QByteArray image = makeImage(300);
    processor->setExpectedPluginSize(image.size());

    HIDThread hid;
    TransferDriver driver;
    driver.run(hid, image);
    QVERIFY(driver.ended);

    QCOMPARE(
        driver.last.message,
        QStringLiteral("Error: the device refused the plugin image at block 1 (byte offset 0 of "
                       "300): it answered with code 8. The plugin was not written completely."));
    const QVector<VirtualRequest> log = processor->requestLog();
    QCOMPARE(countRequests(log, 0x04, 0), PluginTransfer::Limits().firstBlockRestarts + 1);
    QCOMPARE(countRequests(log, 0x04), countRequests(log, 0x04, 0));
    QCOMPARE(countRequests(log, 0x03), 0);
    QCOMPARE(processor->protocolViolations(), QStringList());
}

QTEST_GUILESS_MAIN(TestPluginWrite)
#include "tst_pluginwrite.moc"

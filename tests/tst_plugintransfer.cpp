#include "device/plugintransfer.h"

#include <QtTest>

#include <climits>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Bytes that differ from their neighbours, so a shifted or truncated block shows.
QByteArray makeImage(int size)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 7 + 3) & 0xFF);
    return image;
}

// A stand-in for the processor's plugin memory, answering one request at a time.
struct FakeDevice
{
    QByteArray memory;
    int busyFirstBlocks = 0; // answers 04 08 to this many blocks at offset 0
    int readChunk = INT_MAX; // data bytes per read-back answer
    QList<int> emptyRuns; // answers 03 00 this many times before each data answer
    QMap<int, QByteArray> scripted; // request number -> answer, replacing the normal one
    int exchanges = 0;

    QByteArray answer(const QByteArray &request)
    {
        const int number = exchanges++;
        if (scripted.contains(number))
            return scripted.value(number);
        const quint8 command = quint8(request.at(0));
        const qint32 offset = qFromLittleEndian<qint32>(request.constData() + 1);
        if (command == 0x04) {
            if (offset == 0 && busyFirstBlocks > 0) {
                --busyFirstBlocks;
                return hex("0408");
            }
            const QByteArray data = request.mid(5);
            if (memory.size() < offset + data.size())
                memory.resize(offset + data.size());
            memory.replace(offset, data.size(), data);
            return hex("0400");
        }
        if (command == 0x03) {
            if (!emptyRuns.isEmpty() && emptyRuns.first() > 0) {
                --emptyRuns.first();
                return hex("0300");
            }
            if (!emptyRuns.isEmpty())
                emptyRuns.removeFirst();
            return hex("0300") + memory.mid(offset, readChunk);
        }
        return {};
    }
};

struct Run
{
    QList<QByteArray> requests;
    QList<int> progress; // of every step, the last one included
    QStringList labels;
    QList<qint32> offsetsAfterAnswers;
    PluginTransfer::Step last;
    bool bounded = true;
};

Run runTransfer(PluginTransfer &transfer, FakeDevice &device, int maxExchanges = 10000)
{
    Run run;
    PluginTransfer::Step step = transfer.start();
    while (true) {
        run.progress << step.progress;
        run.labels << step.label;
        if (step.ended())
            break;
        if (run.requests.size() == maxExchanges) {
            run.bounded = false;
            break;
        }
        run.requests << step.request;
        step = transfer.onResponse(device.answer(step.request));
        run.offsetsAfterAnswers << transfer.offset();
    }
    run.last = step;
    return run;
}

const QString successMessage =
    QStringLiteral("The plugin has been written successfully! Restart the device, please.");
const QString verifyFailedMessage = QStringLiteral("Plugin verification failed!");

} // namespace

class TestPluginTransfer : public QObject
{
    Q_OBJECT

private slots:
    void successfulTransfer_data();
    void successfulTransfer();
    void emptyImageDoesNotStart();
    void firstBlockBusy_data();
    void firstBlockBusy();
    void restartedTransferGetsFreshBounds();
    void blockError_data();
    void blockError();
    void verificationFailure_data();
    void verificationFailure();
    void emptyReadBacks_data();
    void emptyReadBacks();
    void answerWhileIdleIsIgnored();
    void newImageWaitsForNextStart();
    void singleSteps_data();
    void singleSteps();
    void singleStepsDuringTransferKeepItsImage();
};

void TestPluginTransfer::successfulTransfer_data()
{
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<int>("readChunk");
    QTest::addColumn<QList<QByteArray>>("expectedRequests");
    QTest::addColumn<QList<int>>("expectedProgress");

    const QByteArray i116 = makeImage(116);
    QTest::newRow("116 bytes: one block without padding")
        << 116 << 200 << QList<QByteArray> {hex("0400000000") + i116, hex("0300000000")}
        << QList<int> {0, 0, 100};

    // The second read-back answer brings 64 bytes where only 53 remain.
    const QByteArray i117 = makeImage(117);
    QTest::newRow("117 bytes: second block of 1 byte and 3 zero bytes")
        << 117 << 64
        << QList<QByteArray> {hex("0400000000") + i116,
                              hex("0474000000") + i117.mid(116, 1) + hex("000000"),
                              hex("0300000000"), hex("0340000000")}
        << QList<int> {0, 99, 0, 54, 100};

    const QByteArray i351 = makeImage(351);
    QTest::newRow("351 bytes: last block at 0x15C padded by one byte")
        << 351 << 351
        << QList<QByteArray> {hex("0400000000") + i351.mid(0, 116),
                              hex("0474000000") + i351.mid(116, 116),
                              hex("04E8000000") + i351.mid(232, 116),
                              hex("045C010000") + i351.mid(348, 3) + hex("00"), hex("0300000000")}
        << QList<int> {0, 33, 66, 99, 0, 100};

    QTest::newRow("1 byte read back one byte at a time")
        << 1 << 1
        << QList<QByteArray> {hex("0400000000") + makeImage(1) + hex("000000"), hex("0300000000")}
        << QList<int> {0, 0, 100};
}

void TestPluginTransfer::successfulTransfer()
{
    QFETCH(int, imageSize);
    QFETCH(int, readChunk);
    QFETCH(QList<QByteArray>, expectedRequests);
    QFETCH(QList<int>, expectedProgress);

    const QByteArray image = makeImage(imageSize);
    PluginTransfer transfer;
    transfer.setImage(image);
    FakeDevice device;
    device.readChunk = readChunk;
    const Run run = runTransfer(transfer, device);

    QVERIFY(run.bounded);
    QCOMPARE(run.requests, expectedRequests);
    QCOMPARE(run.progress, expectedProgress);
    QCOMPARE(run.labels.first(), QStringLiteral("Writing plugin..."));
    const int blocks = (imageSize + 115) / 116;
    QCOMPARE(run.labels.at(blocks), QStringLiteral("Verifying plugin..."));
    QCOMPARE(run.last.message, successMessage);
    QVERIFY(run.last.succeeded);
    QVERIFY(run.last.idleAfterMessage);
    QCOMPARE(transfer.phase(), PluginTransfer::Phase::Idle);
    QCOMPARE(transfer.offset(), imageSize);
    QCOMPARE(transfer.blockCount(), blocks);
    QCOMPARE(device.memory.left(imageSize), image);
}

void TestPluginTransfer::emptyImageDoesNotStart()
{
    PluginTransfer transfer;
    const PluginTransfer::Step step = transfer.start();
    QVERIFY(step.ended());
    QCOMPARE(step.message, QStringLiteral("Error: can't start plugin writing."));
    QVERIFY(!step.succeeded);
    QVERIFY(!step.idleAfterMessage);
    QVERIFY(!step.showProgress);
    QCOMPARE(transfer.phase(), PluginTransfer::Phase::Idle);
}

void TestPluginTransfer::firstBlockBusy_data()
{
    QTest::addColumn<int>("busyAnswers");
    QTest::addColumn<int>("restartLimit"); // -1: the default
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("firstBlockRequests");

    QTest::newRow("three times, then ready") << 3 << -1 << successMessage << 4;
    QTest::newRow("as often as the default allows") << 50 << -1 << successMessage << 51;
    QTest::newRow("forever, default bound")
        << INT_MAX << -1 << QStringLiteral("Error: the device refused the plugin image at block 1 (byte offset 0 of 117): it answered with code 8. The plugin was not written completely.") << 51;
    QTest::newRow("one more than a custom bound")
        << 3 << 2 << QStringLiteral("Error: the device refused the plugin image at block 1 (byte offset 0 of 117): it answered with code 8. The plugin was not written completely.") << 3;
}

void TestPluginTransfer::firstBlockBusy()
{
    QFETCH(int, busyAnswers);
    QFETCH(int, restartLimit);
    QFETCH(QString, message);
    QFETCH(int, firstBlockRequests);

    PluginTransfer::Limits limits;
    if (restartLimit >= 0)
        limits.firstBlockRestarts = restartLimit;
    PluginTransfer transfer(limits);
    const QByteArray image = makeImage(117);
    transfer.setImage(image);
    FakeDevice device;
    device.busyFirstBlocks = busyAnswers;
    const Run run = runTransfer(transfer, device);

    QVERIFY(run.bounded);
    QCOMPARE(run.last.message, message);
    const QByteArray firstBlock = hex("0400000000") + image.left(116);
    QCOMPARE(run.requests.count(firstBlock), firstBlockRequests);
    // Every restart starts the image again from offset 0, progress window reset.
    for (int i = 0; i < firstBlockRequests; ++i) {
        QCOMPARE(run.requests.at(i), firstBlock);
        QCOMPARE(run.progress.at(i), 0);
        QCOMPARE(run.labels.at(i), QStringLiteral("Writing plugin..."));
    }
    if (message != successMessage) {
        QVERIFY(!run.last.idleAfterMessage);
        QCOMPARE(run.requests.size(), firstBlockRequests);
    }
}

void TestPluginTransfer::restartedTransferGetsFreshBounds()
{
    PluginTransfer::Limits limits;
    limits.firstBlockRestarts = 2;
    limits.emptyReadBacks = 2;
    PluginTransfer transfer(limits);
    transfer.setImage(makeImage(10));

    FakeDevice busy;
    busy.busyFirstBlocks = INT_MAX;
    QVERIFY(!runTransfer(transfer, busy).last.succeeded);

    // A new start must not inherit the restarts used up by the last one.
    FakeDevice slow;
    slow.busyFirstBlocks = 2;
    slow.emptyRuns = {2};
    const Run run = runTransfer(transfer, slow);
    QCOMPARE(run.last.message, successMessage);
}

void TestPluginTransfer::blockError_data()
{
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<int>("failingRequest"); // 0-based
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");

    QTest::newRow("error code on the last block")
        << 117 << 1 << hex("0403") << QStringLiteral("Error: the device refused the plugin image at block 2 (byte offset 116 of 117): it answered with code 3. The plugin was not written completely.");
    QTest::newRow("code 8 on a later block is an error")
        << 117 << 1 << hex("0408") << QStringLiteral("Error: the device refused the plugin image at block 2 (byte offset 116 of 117): it answered with code 8. The plugin was not written completely.");
    QTest::newRow("error code on a middle block")
        << 351 << 1 << hex("0401") << QStringLiteral("Error: the device refused the plugin image at block 2 (byte offset 116 of 351): it answered with code 1. The plugin was not written completely.");
    QTest::newRow("other code on the first block")
        << 117 << 0 << hex("0405") << QStringLiteral("Error: the device refused the plugin image at block 1 (byte offset 0 of 117): it answered with code 5. The plugin was not written completely.");
    QTest::newRow("negative code is sign-extended")
        << 117 << 0 << hex("04F6")
        << QStringLiteral("Error: the device refused the plugin image at block 1 (byte offset 0 of 117): it answered with code -10. The plugin was not written completely.");
    QTest::newRow("no answer") << 117 << 0 << QByteArray()
                               << QStringLiteral("Error: the device gave no valid answer to the plugin image at block 1 (byte offset 0 of 117). The plugin was not written completely.");
    QTest::newRow("acknowledgement with a trailing byte")
        << 117 << 1 << hex("040000")
        << QStringLiteral("Error: the device gave no valid answer to the plugin image at block 2 (byte offset 116 of 117). The plugin was not written completely.");
    QTest::newRow("answer to another command")
        << 117 << 0 << hex("0200") << QStringLiteral("Error: the device gave no valid answer to the plugin image at block 1 (byte offset 0 of 117). The plugin was not written completely.");
}

void TestPluginTransfer::blockError()
{
    QFETCH(int, imageSize);
    QFETCH(int, failingRequest);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);

    PluginTransfer transfer;
    transfer.setImage(makeImage(imageSize));
    FakeDevice device;
    device.scripted.insert(failingRequest, answer);
    const Run run = runTransfer(transfer, device);

    QCOMPARE(run.requests.size(), failingRequest + 1);
    QCOMPARE(run.last.message, message);
    QVERIFY(!run.last.succeeded);
    QVERIFY(!run.last.idleAfterMessage);
    QCOMPARE(transfer.phase(), PluginTransfer::Phase::Idle);
}

void TestPluginTransfer::verificationFailure_data()
{
    QTest::addColumn<int>("readChunk");
    QTest::addColumn<int>("failingRequest"); // 0-based; one block precedes the read-backs
    QTest::addColumn<QByteArray>("answer");

    const QByteArray image = makeImage(100);
    QByteArray differs = image;
    differs[57] = char(differs.at(57) ^ 0x01);
    QTest::newRow("one byte differs") << INT_MAX << 1 << hex("0300") + differs;
    QByteArray differsLate = image;
    differsLate[90] = char(differsLate.at(90) ^ 0x80);
    QTest::newRow("differs in a later chunk") << 40 << 3 << hex("0300") + differsLate.mid(80);
    QTest::newRow("non-zero status") << INT_MAX << 1 << hex("0301") + image;
    QTest::newRow("answer to another command") << INT_MAX << 1 << hex("0400") + image;
    QTest::newRow("no answer") << INT_MAX << 1 << QByteArray();
    QTest::newRow("command byte only") << INT_MAX << 1 << hex("03");
}

void TestPluginTransfer::verificationFailure()
{
    QFETCH(int, readChunk);
    QFETCH(int, failingRequest);
    QFETCH(QByteArray, answer);

    PluginTransfer transfer;
    transfer.setImage(makeImage(100));
    FakeDevice device;
    device.readChunk = readChunk;
    device.scripted.insert(failingRequest, answer);
    const Run run = runTransfer(transfer, device);

    QCOMPARE(run.requests.size(), failingRequest + 1);
    QCOMPARE(run.last.message, verifyFailedMessage);
    QVERIFY(!run.last.succeeded);
    QVERIFY(run.last.idleAfterMessage);
    QCOMPARE(transfer.phase(), PluginTransfer::Phase::Idle);
}

void TestPluginTransfer::emptyReadBacks_data()
{
    QTest::addColumn<int>("readChunk");
    QTest::addColumn<QList<int>>("emptyRuns");
    QTest::addColumn<int>("emptyLimit"); // -1: the default
    QTest::addColumn<QString>("message");

    QTest::newRow("a few, then data") << INT_MAX << QList<int> {3} << -1 << successMessage;
    QTest::newRow("as many as the default allows")
        << INT_MAX << QList<int> {50} << -1 << successMessage;
    QTest::newRow("forever, default bound")
        << INT_MAX << QList<int> {INT_MAX} << -1 << verifyFailedMessage;
    QTest::newRow("counted in a row, data in between resets")
        << 60 << QList<int> {4, 4} << 4 << successMessage;
    QTest::newRow("one more than a custom bound")
        << INT_MAX << QList<int> {5} << 4 << verifyFailedMessage;
}

void TestPluginTransfer::emptyReadBacks()
{
    QFETCH(int, readChunk);
    QFETCH(QList<int>, emptyRuns);
    QFETCH(int, emptyLimit);
    QFETCH(QString, message);

    PluginTransfer::Limits limits;
    if (emptyLimit >= 0)
        limits.emptyReadBacks = emptyLimit;
    PluginTransfer transfer(limits);
    transfer.setImage(makeImage(100));
    FakeDevice device;
    device.readChunk = readChunk;
    device.emptyRuns = emptyRuns;
    const Run run = runTransfer(transfer, device);

    QVERIFY(run.bounded);
    QCOMPARE(run.last.message, message);
    // An empty answer leaves the offset unchanged and asks for the same bytes again.
    const int allowed = emptyLimit >= 0 ? emptyLimit : 50;
    const int firstRun = qMin(emptyRuns.first(), allowed + 1);
    for (int i = 1; i <= firstRun; ++i) {
        QCOMPARE(run.requests.at(i), hex("0300000000"));
        QCOMPARE(run.offsetsAfterAnswers.at(i), 0);
    }
    if (message == verifyFailedMessage)
        QCOMPARE(run.requests.size(), 1 + allowed + 1);
}

void TestPluginTransfer::answerWhileIdleIsIgnored()
{
    PluginTransfer transfer;
    transfer.setImage(makeImage(10));
    const PluginTransfer::Step step = transfer.onResponse(hex("0400"));
    QVERIFY(step.ended());
    QVERIFY(step.message.isEmpty());
    QCOMPARE(transfer.phase(), PluginTransfer::Phase::Idle);
    QCOMPARE(transfer.offset(), 0);
}

void TestPluginTransfer::newImageWaitsForNextStart()
{
    const QByteArray first = makeImage(200);
    const QByteArray second = QByteArray(150, '\x5A');
    PluginTransfer transfer;
    transfer.setImage(first);
    FakeDevice device;

    // Replaced after the first block went out: the transfer must finish with
    // the image it started with, or it would write half of each.
    PluginTransfer::Step step = transfer.start();
    step = transfer.onResponse(device.answer(step.request));
    transfer.setImage(second);
    for (int exchanges = 0; !step.ended() && exchanges < 1000; ++exchanges)
        step = transfer.onResponse(device.answer(step.request));
    QCOMPARE(step.message, successMessage);
    QCOMPARE(device.memory.left(first.size()), first);

    FakeDevice fresh;
    const Run run = runTransfer(transfer, fresh);
    QCOMPARE(run.last.message, successMessage);
    QCOMPARE(fresh.memory.left(second.size()), second);
    QCOMPARE(run.requests.first(), hex("0400000000") + second.left(116));
}

void TestPluginTransfer::singleSteps_data()
{
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<int>("blocks");
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("one byte") << 1 << 1;
    QTest::newRow("one full block") << 116 << 1;
    QTest::newRow("one byte over a block") << 117 << 2;
    QTest::newRow("three blocks") << 300 << 3;
}

// The single steps walk the figures offset() and blockCount() report, on the
// image set last, and a new image while idle starts them over.
void TestPluginTransfer::singleSteps()
{
    QFETCH(int, imageSize);
    QFETCH(int, blocks);
    const QByteArray image = makeImage(imageSize);
    PluginTransfer transfer;
    transfer.setImage(makeImage(50));
    QVERIFY(!transfer.takeBlock().isEmpty());
    transfer.setImage(image);
    QCOMPARE(transfer.offset(), 0);
    QCOMPARE(transfer.blockCount(), 0);

    FakeDevice device;
    device.readChunk = 100;
    for (int i = 0; i < blocks; ++i) {
        const QByteArray request = transfer.takeBlock();
        QByteArray header = hex("0400000000");
        qToLittleEndian<qint32>(116 * i, header.data() + 1);
        QCOMPARE(request.left(5), header);
        QCOMPARE(device.answer(request), hex("0400"));
        QCOMPARE(transfer.blockCount(), i + 1);
        QCOMPARE(transfer.offset(), qMin(116 * (i + 1), imageSize));
    }
    QVERIFY(transfer.takeBlock().isEmpty());
    QCOMPARE(transfer.blockCount(), blocks);
    QCOMPARE(device.memory.left(imageSize), image);
    QCOMPARE(transfer.phase(), PluginTransfer::Phase::Idle);

    // Read back from the start of the same image.
    transfer.setImage(image);
    QCOMPARE(transfer.offset(), 0);
    int readBacks = 0;
    for (QByteArray request = transfer.readBackRequest(); !request.isEmpty();
         request = transfer.readBackRequest()) {
        const qint32 before = transfer.offset();
        QVERIFY(transfer.acceptReadBack(device.answer(request)));
        QCOMPARE(transfer.offset(), qMin(before + 100, imageSize));
        QVERIFY(++readBacks <= imageSize);
    }
    QCOMPARE(readBacks, (imageSize + 99) / 100);
    QCOMPARE(transfer.offset(), imageSize);

    if (imageSize > 0) {
        transfer.setImage(image);
        QByteArray wrong = hex("0300") + image.left(1);
        wrong[2] = char(wrong.at(2) ^ 0xFF);
        QVERIFY(!transfer.acceptReadBack(hex("0400")));
        QCOMPARE(transfer.offset(), 0);
        QVERIFY(!transfer.acceptReadBack(wrong));
    }
}

void TestPluginTransfer::singleStepsDuringTransferKeepItsImage()
{
    const QByteArray image = makeImage(300);
    PluginTransfer transfer;
    transfer.setImage(image);
    const PluginTransfer::Step step = transfer.start();
    QCOMPARE(transfer.offset(), 116);

    // A new image for the next start leaves the running transfer's position.
    transfer.setImage(makeImage(20));
    QCOMPARE(transfer.offset(), 116);
    QCOMPARE(transfer.takeBlock(), hex("0474000000") + image.mid(116, 116));
    QCOMPARE(transfer.offset(), 232);
    QCOMPARE(transfer.blockCount(), 2);
    QVERIFY(!step.ended());
}

QTEST_APPLESS_MAIN(TestPluginTransfer)
#include "tst_plugintransfer.moc"

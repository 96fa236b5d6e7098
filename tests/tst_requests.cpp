#include "protocol/protocol.h"
#include "protocol/requests.h"

#include <QtTest>

class TestRequests : public QObject
{
    Q_OBJECT

private slots:
    void parameterRequests_data();
    void parameterRequests();
    void pluginBlock_data();
    void pluginBlock();
    void pluginBlocksCoverImage_data();
    void pluginBlocksCoverImage();
    void fixedRequests_data();
    void fixedRequests();
    void readResponse_data();
    void readResponse();
    void writeAcknowledged_data();
    void writeAcknowledged();
    void blockAck_data();
    void blockAck();
    void readBack_data();
    void readBack();
};

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// An image whose bytes differ from their neighbours, so a block taken from
// the wrong offset shows.
QByteArray patternImage(int size)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 7 + 3) & 0xFF);
    return image;
}

} // namespace

void TestRequests::parameterRequests_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("read top-level") << false << hex("11") << QByteArray() << hex("010111");
    QTest::newRow("write one byte") << true << hex("11") << hex("01") << hex("02011101");
    QTest::newRow("read two-byte address inside path")
        << false << hex("8201108105") << QByteArray() << hex("01058201108105");
    QTest::newRow("write float to output volume")
        << true << hex("820307") << hex("0000a0c0") << hex("020382030700 00a0c0");
    QTest::newRow("write empty value") << true << hex("06") << QByteArray() << hex("020106");
    QTest::newRow("write 64-byte label")
        << true << hex("820113") << QByteArray(64, 'x') << hex("0203820113") + QByteArray(64, 'x');
}

void TestRequests::parameterRequests()
{
    QFETCH(bool, write);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, expected);

    const QByteArray request =
        write ? Requests::writeParameter(path, value) : Requests::readParameter(path);
    QCOMPARE(request.toHex(' '), expected.toHex(' '));
}

void TestRequests::pluginBlock_data()
{
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("dataBytes");
    QTest::addColumn<int>("padding");

    QTest::newRow("full block, no padding") << 116 << 0 << 116 << 0;
    QTest::newRow("117: second block 1 byte + 3 zeros") << 117 << 116 << 1 << 3;
    QTest::newRow("118: 2 bytes + 2 zeros") << 118 << 116 << 2 << 2;
    QTest::newRow("119: 3 bytes + 1 zero") << 119 << 116 << 3 << 1;
    QTest::newRow("120: 4 bytes, whole word") << 120 << 116 << 4 << 0;
    QTest::newRow("351 last block") << 351 << 348 << 3 << 1;
    QTest::newRow("tiny image") << 5 << 0 << 5 << 3;
    QTest::newRow("offset at end") << 351 << 351 << 0 << 0;
    QTest::newRow("offset past end") << 351 << 400 << 0 << 0;
    QTest::newRow("negative offset") << 351 << -4 << 0 << 0;
    QTest::newRow("empty image") << 0 << 0 << 0 << 0;
}

void TestRequests::pluginBlock()
{
    QFETCH(int, imageSize);
    QFETCH(int, offset);
    QFETCH(int, dataBytes);
    QFETCH(int, padding);

    const QByteArray image = patternImage(imageSize);
    QCOMPARE(Requests::pluginBlockLength(imageSize, offset), dataBytes);
    const QByteArray request = Requests::pluginBlock(image, offset);
    if (dataBytes == 0) {
        QVERIFY(request.isEmpty());
        return;
    }
    QCOMPARE(request.size(), 5 + dataBytes + padding);
    QCOMPARE(quint8(request.at(0)), Protocol::CmdWritePluginBlock);
    QByteArray offsetBytes(4, '\0');
    qToLittleEndian<qint32>(offset, offsetBytes.data());
    QCOMPARE(request.mid(1, 4).toHex(' '), offsetBytes.toHex(' '));
    QCOMPARE(request.mid(5, dataBytes), image.mid(offset, dataBytes));
    QCOMPARE(request.mid(5 + dataBytes), QByteArray(padding, '\0'));
}

void TestRequests::pluginBlocksCoverImage_data()
{
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<int>("blocks");

    QTest::newRow("1 byte") << 1 << 1;
    QTest::newRow("116") << 116 << 1;
    QTest::newRow("117") << 117 << 2;
    QTest::newRow("351") << 351 << 4;
    QTest::newRow("4096") << 4096 << 36;
}

// Walking the image block by block, as the sequencer does, sends every byte
// exactly once and in order.
void TestRequests::pluginBlocksCoverImage()
{
    QFETCH(int, imageSize);
    QFETCH(int, blocks);

    const QByteArray image = patternImage(imageSize);
    QByteArray sent;
    int count = 0;
    qint32 offset = 0;
    for (QByteArray request = Requests::pluginBlock(image, offset); !request.isEmpty();
         request = Requests::pluginBlock(image, offset)) {
        const int length = Requests::pluginBlockLength(image.size(), offset);
        QCOMPARE(qFromLittleEndian<qint32>(request.constData() + 1), offset);
        sent += request.mid(5, length);
        offset += length;
        ++count;
        QVERIFY(count <= blocks);
    }
    QCOMPARE(count, blocks);
    QCOMPARE(sent, image);
}

void TestRequests::fixedRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("expected");

    // The 351-byte image's last block with data bytes d1 d2 d3 = AA BB CC.
    QByteArray image = patternImage(351);
    image[348] = char(0xAA);
    image[349] = char(0xBB);
    image[350] = char(0xCC);
    QTest::newRow("last block of 351 bytes")
        << Requests::pluginBlock(image, 348) << hex("045c010000aabbcc00");
    QTest::newRow("reboot") << Requests::reboot() << hex("05a6354f5d");
    QTest::newRow("run bootloader") << Requests::runBootloader() << hex("06a6354f5d");
    QTest::newRow("read-back at 0") << Requests::pluginReadBack(0) << hex("0300000000");
    QTest::newRow("read-back at 348") << Requests::pluginReadBack(348) << hex("035c010000");
    QTest::newRow("read-back at 16 MiB")
        << Requests::pluginReadBack(0x01000000) << hex("0300000001");
}

void TestRequests::fixedRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, expected);
    QCOMPARE(request.toHex(' '), expected.toHex(' '));
}

void TestRequests::readResponse_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<bool>("apply");
    QTest::addColumn<bool>("nodeAccepts");
    QTest::addColumn<bool>("received");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<bool>("nodeCalled");
    QTest::addColumn<QByteArray>("valueBytes");
    QTest::addColumn<QString>("log");

    QTest::newRow("one-byte value")
        << hex("010001") << true << true << true << true << true << true << hex("01") << QString();
    QTest::newRow("four-byte value") << hex("01000000803f") << true << true << true << true << true
                                     << true << hex("0000803f") << QString();
    QTest::newRow("no value bytes")
        << hex("0100") << true << true << true << true << true << true << QByteArray() << QString();
    QTest::newRow("node refuses") << hex("01000102") << true << false << true << true << false
                                  << true << hex("0102") << QString();
    QTest::newRow("not applied when apply is off") << hex("010001") << false << true << true << true
                                                   << false << false << QByteArray() << QString();
    QTest::newRow("refused read") << hex("0105") << true << true << true << false << false << false
                                  << QByteArray() << QString("read refused, status 5");
    QTest::newRow("refused, bytes after status ignored")
        << hex("01ff0102") << true << true << true << false << false << false << QByteArray()
        << QString("read refused, status -1");
    QTest::newRow("empty") << QByteArray() << true << true << false << false << false << false
                           << QByteArray() << QString();
    QTest::newRow("one byte") << hex("01") << true << true << false << false << false << false
                              << QByteArray() << QString();
    QTest::newRow("write ack instead") << hex("0200") << true << true << false << false << false
                                       << false << QByteArray() << QString();
    QTest::newRow("other command with value") << hex("030001") << true << true << false << false
                                              << false << false << QByteArray() << QString();
}

void TestRequests::readResponse()
{
    QFETCH(QByteArray, response);
    QFETCH(bool, apply);
    QFETCH(bool, nodeAccepts);
    QFETCH(bool, received);
    QFETCH(bool, ok);
    QFETCH(bool, applied);
    QFETCH(bool, nodeCalled);
    QFETCH(QByteArray, valueBytes);
    QFETCH(QString, log);

    bool called = false;
    QByteArray given;
    auto node = [&](const QByteArray &bytes) {
        called = true;
        given = bytes;
        return nodeAccepts;
    };
    if (!log.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, log.toUtf8().constData());

    const Requests::ReadResult result = Requests::parseReadResponse(response, apply, node);
    QCOMPARE(result.received, received);
    QCOMPARE(result.ok, ok);
    QCOMPARE(result.applied, applied);
    QCOMPARE(called, nodeCalled);
    QCOMPARE(given, valueBytes);
}

void TestRequests::writeAcknowledged_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<bool>("acknowledged");

    QTest::newRow("02 00") << hex("0200") << true;
    QTest::newRow("trailing bytes") << hex("0200aabb") << true;
    QTest::newRow("refused") << hex("0201") << false;
    QTest::newRow("negative status") << hex("0280") << false;
    QTest::newRow("command only") << hex("02") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("read answer") << hex("0100") << false;
    QTest::newRow("block ack") << hex("0400") << false;
}

void TestRequests::writeAcknowledged()
{
    QFETCH(QByteArray, response);
    QFETCH(bool, acknowledged);
    if (!acknowledged) {
        const QByteArray line = "write not acknowledged: " + response.toHex(' ');
        QTest::ignoreMessage(QtDebugMsg, line.constData());
    }
    QCOMPARE(Requests::isWriteAcknowledged(response), acknowledged);
}

void TestRequests::blockAck_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<bool>("received");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("code");

    QTest::newRow("04 00") << hex("0400") << true << true << 0;
    QTest::newRow("busy erasing") << hex("0408") << true << false << 8;
    QTest::newRow("code 1") << hex("0401") << true << false << 1;
    QTest::newRow("negative code sign-extended") << hex("04fe") << true << false << -2;
    QTest::newRow("most negative") << hex("0480") << true << false << -128;
    QTest::newRow("trailing byte") << hex("040000") << false << false << 0;
    QTest::newRow("code with trailing byte") << hex("040800") << false << false << 0;
    QTest::newRow("command only") << hex("04") << false << false << 0;
    QTest::newRow("empty") << QByteArray() << false << false << 0;
    QTest::newRow("write ack") << hex("0200") << false << false << 0;
    QTest::newRow("read-back answer") << hex("0300") << false << false << 0;
}

void TestRequests::blockAck()
{
    QFETCH(QByteArray, response);
    QFETCH(bool, received);
    QFETCH(bool, ok);
    QFETCH(int, code);

    const Requests::PluginBlockAck ack = Requests::checkPluginBlockAck(response);
    QCOMPARE(ack.received, received);
    QCOMPARE(ack.ok, ok);
    QCOMPARE(ack.code, code);
}

void TestRequests::readBack_data()
{
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<bool>("equal");
    QTest::addColumn<int>("newOffset");

    const QByteArray image = patternImage(300);
    auto answer = [&](int from, int count) {
        return hex("0300") + image.mid(from, count);
    };
    QByteArray corrupt = answer(116, 60);
    corrupt[2 + 59] = char(~corrupt.at(2 + 59));

    QTest::newRow("first part") << 300 << 0 << answer(0, 116) << true << 116;
    QTest::newRow("middle part") << 300 << 116 << answer(116, 60) << true << 176;
    QTest::newRow("exactly the rest") << 300 << 200 << answer(200, 100) << true << 300;
    QTest::newRow("more than remains")
        << 300 << 280 << answer(280, 20) + QByteArray(40, '\x5a') << true << 300;
    QTest::newRow("no data bytes") << 300 << 116 << hex("0300") << true << 116;
    QTest::newRow("differs in last byte") << 300 << 116 << corrupt << false << 176;
    QTest::newRow("data at offset 0 given for 116") << 300 << 116 << answer(0, 60) << false << 176;
    QTest::newRow("refused") << 300 << 0 << hex("0308") + image.left(10) << false << 0;
    QTest::newRow("wrong command") << 300 << 0 << hex("0100") + image.left(10) << false << 0;
    QTest::newRow("command only") << 300 << 0 << hex("03") << false << 0;
    QTest::newRow("empty") << 300 << 0 << QByteArray() << false << 0;
}

void TestRequests::readBack()
{
    QFETCH(int, imageSize);
    QFETCH(int, offset);
    QFETCH(QByteArray, response);
    QFETCH(bool, equal);
    QFETCH(int, newOffset);

    const QByteArray image = patternImage(imageSize);
    qint32 position = offset;
    QCOMPARE(Requests::verifyPluginReadBack(response, image, position), equal);
    QCOMPARE(position, newOffset);
}

QTEST_APPLESS_MAIN(TestRequests)

#include "tst_requests.moc"

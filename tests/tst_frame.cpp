#include "emulator/virtualwire.h"
#include "protocol/frame.h"
#include "protocol/protocol.h"

#include <QtTest>

namespace {

QByteArray bytesOf(int count, int seed = 1)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(static_cast<char>((i * 7 + seed) & 0xFF));
    return bytes;
}

QByteArray inputReport(const QByteArray &payload, bool last, int declared = -1)
{
    QByteArray report(Protocol::ReportSize, '\0');
    report[0] = static_cast<char>(Protocol::ReportIdIn);
    const int count = declared < 0 ? payload.size() : declared;
    report[1] = static_cast<char>(count | (last ? Protocol::ReportLastFlag : 0));
    report.replace(2, payload.size(), payload);
    return report.left(Protocol::ReportSize);
}

using Result = Frame::ReportAssembler::Result;

Result feed(Frame::ReportAssembler &assembler, const QByteArray &report)
{
    return assembler.feed(reinterpret_cast<const unsigned char *>(report.constData()),
                          report.size());
}

} // namespace

Q_DECLARE_METATYPE(Frame::ReportAssembler::Result)

class TestFrame : public QObject
{
    Q_OBJECT

private slots:
    void checksum_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint16>("expected");
        QTest::newRow("check value") << QByteArray("123456789") << quint16(0x906E);
        QTest::newRow("no bytes") << QByteArray() << quint16(0x0000);
        QTest::newRow("read of 0x11") << QByteArray::fromHex("010111") << quint16(0x84C0);
    }
    void checksum()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint16, expected);
        QCOMPARE(Frame::checksum(bytes), expected);
        // The device side computes the same check independently.
        QCOMPARE(VirtualWire::crc16(bytes), expected);
    }

    void checksumAgreesWithDeviceSide()
    {
        for (int length = 0; length < 300; length += 7) {
            const QByteArray bytes = bytesOf(length, length);
            QCOMPARE(Frame::checksum(bytes), VirtualWire::crc16(bytes));
        }
    }

    void workedExampleReport()
    {
        const QByteArray frame = Frame::wrap(QByteArray::fromHex("010111"));
        QCOMPARE(frame, QByteArray::fromHex("010111c084"));
        const QVector<QByteArray> reports = Frame::toReports(frame, Protocol::ReportIdOut);
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.at(0), QByteArray::fromHex("0285010111c084") + QByteArray(57, '\0'));
    }

    void reportHeaders_data()
    {
        QTest::addColumn<int>("frameLength");
        QTest::addColumn<QByteArray>("headers");
        QTest::newRow("62 bytes") << 62 << QByteArray::fromHex("be");
        QTest::newRow("63 bytes") << 63 << QByteArray::fromHex("3e81");
        QTest::newRow("132 bytes") << 132 << QByteArray::fromHex("3e3e88");
        QTest::newRow("124 bytes") << 124 << QByteArray::fromHex("3ebe");
        QTest::newRow("plugin block frame") << 123 << QByteArray::fromHex("3ebd");
        QTest::newRow("checksum only") << 2 << QByteArray::fromHex("82");
    }
    void reportHeaders()
    {
        QFETCH(int, frameLength);
        QFETCH(QByteArray, headers);
        const QByteArray frame = bytesOf(frameLength);
        const QVector<QByteArray> reports = Frame::toReports(frame, Protocol::ReportIdOut);
        QCOMPARE(reports.size(), headers.size());
        QByteArray carried;
        for (int i = 0; i < reports.size(); ++i) {
            const QByteArray &report = reports.at(i);
            QCOMPARE(report.size(), Protocol::ReportSize);
            QCOMPARE(static_cast<quint8>(report.at(0)), Protocol::ReportIdOut);
            QCOMPARE(report.at(1), headers.at(i));
            const int count = report.at(1) & Protocol::ReportLengthMask;
            carried += report.mid(2, count);
            QCOMPARE(report.mid(2 + count), QByteArray(Protocol::ReportSize - 2 - count, '\0'));
        }
        QCOMPARE(carried, frame);
    }

    void unwrap_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("good") << QByteArray::fromHex("010111c084") << true
                              << QByteArray::fromHex("010111");
        QTest::newRow("bad low byte") << QByteArray::fromHex("010111c184") << false << QByteArray();
        QTest::newRow("swapped bytes")
            << QByteArray::fromHex("01011184c0") << false << QByteArray();
        QTest::newRow("checksum of nothing")
            << QByteArray::fromHex("0000") << false << QByteArray();
        QTest::newRow("one byte") << QByteArray::fromHex("01") << false << QByteArray();
        QTest::newRow("empty") << QByteArray() << false << QByteArray();
    }
    void unwrap()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, accepted);
        QFETCH(QByteArray, message);
        QByteArray out = "untouched";
        QCOMPARE(Frame::unwrap(frame, &out), accepted);
        QCOMPARE(out, accepted ? message : QByteArray("untouched"));
    }

    void assembleAcrossReports_data()
    {
        QTest::addColumn<int>("messageLength");
        QTest::addColumn<bool>("emptyLastReport");
        for (int length : {1, 60, 61, 62, 120, 121, 300}) {
            QTest::addRow("%d bytes", length) << length << false;
            QTest::addRow("%d bytes, empty last report", length) << length << true;
        }
    }
    void assembleAcrossReports()
    {
        QFETCH(int, messageLength);
        QFETCH(bool, emptyLastReport);
        const QByteArray message = bytesOf(messageLength, 3);
        const QVector<QByteArray> reports =
            VirtualWire::inputReports(VirtualWire::frame(message), emptyLastReport);
        Frame::ReportAssembler assembler(Protocol::ReportIdIn);
        for (int i = 0; i < reports.size() - 1; ++i)
            QCOMPARE(feed(assembler, reports.at(i)), Result::NeedMore);
        QCOMPARE(feed(assembler, reports.last()), Result::Complete);
        QCOMPARE(assembler.message(), message);
        QVERIFY(assembler.pending().isEmpty());
    }

    void badReports_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<Frame::ReportAssembler::Result>("result");
        const QByteArray good =
            inputReport(VirtualWire::frame(QByteArray::fromHex("0100aa")), true);
        QByteArray wrongId = good;
        wrongId[0] = static_cast<char>(Protocol::ReportIdOut);
        QTest::newRow("good") << good << Result::Complete;
        QTest::newRow("wrong report id") << wrongId << Result::Malformed;
        QTest::newRow("two bytes") << good.left(2) << Result::Malformed;
        QTest::newRow("one byte") << good.left(1) << Result::Malformed;
        QTest::newRow("length 63") << inputReport(QByteArray(), true, 63) << Result::Malformed;
        QTest::newRow("length 127") << inputReport(QByteArray(), true, 127) << Result::Malformed;
        QTest::newRow("length beyond bytes read") << good.left(5) << Result::Malformed;
        QTest::newRow("zero-length last report alone")
            << inputReport(QByteArray(), true) << Result::Dropped;
        QTest::newRow("two-byte answer")
            << inputReport(QByteArray::fromHex("0100"), true) << Result::Dropped;
        QTest::newRow("corrupt checksum")
            << inputReport(QByteArray::fromHex("010000ff"), true) << Result::Dropped;
    }
    void badReports()
    {
        QFETCH(QByteArray, report);
        QFETCH(Frame::ReportAssembler::Result, result);
        Frame::ReportAssembler assembler(Protocol::ReportIdIn);
        QCOMPARE(feed(assembler, report), result);
    }

    void droppedAnswerLeavesRoomForTheNext()
    {
        Frame::ReportAssembler assembler(Protocol::ReportIdIn);
        QByteArray corrupt = VirtualWire::frame(QByteArray::fromHex("0100aa"));
        corrupt[2] = 'x';
        QCOMPARE(feed(assembler, inputReport(corrupt, true)), Result::Dropped);
        QVERIFY(assembler.pending().isEmpty());
        const QByteArray good = QByteArray::fromHex("0100bb");
        QCOMPARE(feed(assembler, inputReport(VirtualWire::frame(good), true)), Result::Complete);
        QCOMPARE(assembler.message(), good);
    }

    // A device that never ends its answer must not grow the buffer without end.
    void answerLongerThanAnyFrameIsRefused()
    {
        Frame::ReportAssembler assembler(Protocol::ReportIdIn, 124);
        const QByteArray chunk(Protocol::ReportPayloadMax, 'a');
        QCOMPARE(feed(assembler, inputReport(chunk, false)), Result::NeedMore);
        QCOMPARE(feed(assembler, inputReport(chunk, false)), Result::NeedMore);
        QCOMPARE(feed(assembler, inputReport(QByteArray(1, 'a'), true)), Result::Malformed);
        QVERIFY(assembler.pending().isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestFrame)
#include "tst_frame.moc"

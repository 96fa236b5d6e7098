#include "server/jsonrpcmessage.h"

#include <QJsonDocument>
#include <QtTest>

class TestServerJsonRpc : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void notificationGetsNoAnswer();
    void replies_data();
    void replies();
};

void TestServerJsonRpc::parse_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("code"); // 0: a good request
    QTest::addColumn<QJsonValue>("id");
    QTest::addColumn<QString>("method");

    const QJsonValue null(QJsonValue::Null);
    QTest::newRow("request by name")
        << QByteArray(R"({"jsonrpc":"2.0","id":7,"method":"get","params":{"paths":["a"]}})") << 0
        << QJsonValue(7) << "get";
    QTest::newRow("string id, no params")
        << QByteArray(R"({"jsonrpc":"2.0","id":"x1","method":"devices"})") << 0 << QJsonValue("x1")
        << "devices";
    QTest::newRow("not JSON") << QByteArray("{\"jsonrpc\":") << int(JsonRpcError::ParseError)
                              << null << QString();
    QTest::newRow("empty frame") << QByteArray() << int(JsonRpcError::ParseError) << null
                                 << QString();
    QTest::newRow("batch") << QByteArray(R"([{"jsonrpc":"2.0","id":1,"method":"devices"}])")
                           << int(JsonRpcError::InvalidRequest) << null << QString();
    QTest::newRow("no version") << QByteArray(R"({"id":3,"method":"devices"})")
                                << int(JsonRpcError::InvalidRequest) << QJsonValue(3) << QString();
    QTest::newRow("version 1") << QByteArray(R"({"jsonrpc":"1.0","id":3,"method":"devices"})")
                               << int(JsonRpcError::InvalidRequest) << QJsonValue(3) << QString();
    QTest::newRow("method a number")
        << QByteArray(R"({"jsonrpc":"2.0","id":4,"method":5})") << int(JsonRpcError::InvalidRequest)
        << QJsonValue(4) << QString();
    QTest::newRow("params by position")
        << QByteArray(R"({"jsonrpc":"2.0","id":5,"method":"get","params":["a"]})")
        << int(JsonRpcError::InvalidParams) << QJsonValue(5) << QString("get");
    QTest::newRow("params a string")
        << QByteArray(R"({"jsonrpc":"2.0","id":6,"method":"get","params":"a"})")
        << int(JsonRpcError::InvalidRequest) << QJsonValue(6) << QString("get");
    QTest::newRow("id beyond 2^53")
            << QByteArray(R"({"jsonrpc":"2.0","id":1333333333333333333,"method":"devices"})")
            << int(JsonRpcError::InvalidRequest) << null << QString();
    QTest::newRow("id an object") << QByteArray(
        R"({"jsonrpc":"2.0","id":{"a":1},"method":"devices"})")
                                  << int(JsonRpcError::InvalidRequest) << null << QString();
}

void TestServerJsonRpc::parse()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, code);
    QFETCH(QJsonValue, id);
    QFETCH(QString, method);

    const JsonRpcMessage message = JsonRpcMessage::parse(frame);
    QCOMPARE(message.error().code(), code);
    QCOMPARE(message.isValid(), code == 0);
    QCOMPARE(message.id(), id);
    // Every error is answered, a malformed notification's too.
    if (code != 0) {
        QVERIFY(!message.isNotification());
        QVERIFY(!message.error().message().isEmpty());
    }
    if (!method.isEmpty())
        QCOMPARE(message.method(), method);
}

void TestServerJsonRpc::notificationGetsNoAnswer()
{
    const JsonRpcMessage message = JsonRpcMessage::parse(
        R"({"jsonrpc":"2.0","method":"subscribe","params":{"changes":true}})");
    QVERIFY(message.isValid());
    QVERIFY(message.isNotification());
    QCOMPARE(message.params().value("changes"), QJsonValue(true));
}

void TestServerJsonRpc::replies_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("result") << JsonRpcMessage::result(3, QJsonObject {{"preset", 2}})
                            << QByteArray(R"({"id":3,"jsonrpc":"2.0","result":{"preset":2}})");
    QTest::newRow("error with data")
        << JsonRpcMessage::error(
               "a", JsonRpcError(JsonRpcError::AboveVolumeLimit, "cap", QJsonObject {{"max", -6}}))
        << QByteArray(R"({"error":{"code":-32003,"data":{"max":-6},"message":"cap"},)"
                      R"("id":"a","jsonrpc":"2.0"})");
    QTest::newRow("error without data")
        << JsonRpcMessage::error(QJsonValue::Null, JsonRpcError(JsonRpcError::ParseError, "bad"))
        << QByteArray(R"({"error":{"code":-32700,"message":"bad"},"id":null,"jsonrpc":"2.0"})");
    QTest::newRow("notification")
        << JsonRpcMessage::notification("state", {{"connected", true}})
        << QByteArray(R"({"jsonrpc":"2.0","method":"state","params":{"connected":true}})");
}

void TestServerJsonRpc::replies()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    QCOMPARE(frame, expected);
}

QTEST_GUILESS_MAIN(TestServerJsonRpc)
#include "tst_serverjsonrpc.moc"

#include "server/bearertoken.h"
#include "server/jsonrpcmessage.h"
#include "server/listenaddress.h"
#include "server/rpchandler.h"
#include "server/rpcserver.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Answers "echo" at once with its params, holds "hold" and "alone" until
// release(), and knows no other method. "alone" waits for the earlier requests
// of its client, the rest are started as they come. It records every request
// it was given.
class FakeHandler : public RpcHandler
{
public:
    struct Seen
    {
        int client;
        QString method;
        QJsonObject params;
        int released; // held requests answered before this one was started
        size_t holding; // held requests not answered when it was started
    };

    Order order(const JsonRpcMessage &request) const override
    {
        return request.method() == QLatin1String("alone") ? Order::Alone : Order::Pipelined;
    }
    void handle(int client, const JsonRpcMessage &request, Done done) override
    {
        seen.push_back({client, request.method(), request.params(), released, held.size()});
        if (request.method() == QLatin1String("echo"))
            done(request.params(), {});
        else if (request.method() == QLatin1String("hold")
                 || request.method() == QLatin1String("alone"))
            held.push_back(done);
        else
            done({}, JsonRpcError(JsonRpcError::MethodNotFound, QStringLiteral("no such method")));
    }
    void clientGone(int client) override { gone.push_back(client); }

    // Answers the held request at `index` (in the order they were held).
    void release(size_t index, const QString &result)
    {
        const Done done = held.at(index);
        held.erase(held.begin() + std::ptrdiff_t(index));
        ++released;
        done(result, {});
    }
    void releaseAll()
    {
        const auto waiting = std::move(held);
        held.clear();
        for (const Done &done : waiting) {
            ++released;
            done(QStringLiteral("released"), {});
        }
    }

    std::vector<Seen> seen;
    std::vector<Done> held;
    int released = 0;
    std::vector<int> gone;
};

QByteArray request(int id, const QString &method, const QJsonObject &params = {})
{
    return QJsonDocument(
               QJsonObject {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}})
        .toJson(QJsonDocument::Compact);
}

QJsonObject parse(const QString &frame)
{
    return QJsonDocument::fromJson(frame.toUtf8()).object();
}

// A client that keeps every frame it receives.
class Client
{
public:
    explicit Client(quint16 port, const QByteArray &authorization = {})
        : frames(&socket, &QWebSocket::textMessageReceived)
        , connected(&socket, &QWebSocket::connected)
        , disconnected(&socket, &QWebSocket::disconnected)
    {
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        socket.open(request);
    }
    bool waitConnected() { return connected.count() > 0 || connected.wait(5000); }
    bool waitFrames(int count)
    {
        while (frames.count() < count) {
            if (!frames.wait(5000))
                return false;
        }
        return true;
    }
    QJsonObject frame(int i) const { return parse(frames.at(i).at(0).toString()); }
    void send(const QByteArray &frame) { socket.sendTextMessage(QString::fromUtf8(frame)); }

    QWebSocket socket;
    QSignalSpy frames;
    QSignalSpy connected;
    QSignalSpy disconnected;
};

// The status line a bare HTTP upgrade request gets. The server runs in this
// thread, so the waits spin the event loop instead of blocking it.
QByteArray handshakeStatus(quint16 port, const QByteArray &extraHeaders)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000))
        return "no connection";
    socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                 "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                 "Sec-WebSocket-Version: 13\r\n"
                 + extraHeaders + "\r\n");
    if (!QTest::qWaitFor([&] { return socket.canReadLine(); }, 5000))
        return "no answer";
    return socket.readLine().trimmed();
}

} // namespace

class TestServerRpc : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answersInOrderPerClient();
    void laterAnswerWaitsForEarlier();
    void aloneWaitsForEarlierAnswers();
    void unansweredAreBounded();
    void errorsAreAnswered_data();
    void errorsAreAnswered();
    void floodDoesNotHoldUpOthers();
    void goneClientsRequestsStillRun();
    void token_data();
    void token();
    void clientLimit();
    void allSixtyFourClients();
    void wssWithAPinnedCertificate();
    void oversizedFrameCloses();

private:
    quint16 start();

    std::unique_ptr<FakeHandler> m_handler;
    std::unique_ptr<RpcServer> m_server;
};

void TestServerRpc::init()
{
    m_handler = std::make_unique<FakeHandler>();
    m_server = std::make_unique<RpcServer>(m_handler.get());
}

void TestServerRpc::cleanup()
{
    m_server.reset();
    m_handler.reset();
}

quint16 TestServerRpc::start()
{
    QString error;
    if (!m_server->listen(ListenAddress(QHostAddress(QHostAddress::LocalHost), 0), &error))
        qWarning() << error;
    return m_server->port();
}

void TestServerRpc::answersInOrderPerClient()
{
    Client client(start());
    QVERIFY(client.waitConnected());
    client.send(request(1, "hold"));
    client.send(request(2, "echo", {{"x", 1}}));
    QTRY_COMPARE(m_handler->seen.size(), size_t(2));
    // The second was started and answered at once, but its answer waits for the first.
    QCOMPARE(m_handler->held.size(), size_t(1));
    QCOMPARE(m_handler->seen.at(1).method, QStringLiteral("echo"));
    QCOMPARE(m_handler->seen.at(1).released, 0);
    m_handler->releaseAll();
    QVERIFY(client.waitFrames(2));
    QCOMPARE(client.frame(0).value("id"), QJsonValue(1));
    QCOMPARE(client.frame(0).value("result"), QJsonValue("released"));
    QCOMPARE(client.frame(1).value("id"), QJsonValue(2));
    QCOMPARE(client.frame(1).value("result").toObject().value("x"), QJsonValue(1));
}

void TestServerRpc::laterAnswerWaitsForEarlier()
{
    Client client(start());
    QVERIFY(client.waitConnected());
    for (int id = 1; id <= 3; ++id)
        client.send(request(id, "hold"));
    QTRY_COMPARE(m_handler->held.size(), size_t(3));
    // The last and the middle are done first; nothing may go out before the first.
    m_handler->release(2, QStringLiteral("third"));
    m_handler->release(1, QStringLiteral("second"));
    m_handler->release(0, QStringLiteral("first"));
    QVERIFY(client.waitFrames(3));
    const QStringList results {"first", "second", "third"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(client.frame(i).value("id"), QJsonValue(i + 1));
        QCOMPARE(client.frame(i).value("result").toString(), results.at(i));
    }
}

void TestServerRpc::aloneWaitsForEarlierAnswers()
{
    Client client(start());
    QVERIFY(client.waitConnected());
    client.send(request(1, "hold"));
    client.send(request(2, "alone"));
    client.send(request(3, "echo"));
    QTRY_COMPARE(m_handler->held.size(), size_t(1));
    m_handler->releaseAll();
    QTRY_COMPARE(m_handler->seen.size(), size_t(2));
    QTRY_COMPARE(m_handler->held.size(), size_t(1));
    m_handler->releaseAll();
    QVERIFY(client.waitFrames(3));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(client.frame(i).value("id"), QJsonValue(i + 1));
    QCOMPARE(m_handler->seen.size(), size_t(3));
    // The one that waits for the earlier answers started after the first was
    // answered, and what came after it only once it was answered itself.
    QCOMPARE(m_handler->seen.at(1).method, QStringLiteral("alone"));
    QCOMPARE(m_handler->seen.at(1).released, 1);
    QCOMPARE(m_handler->seen.at(2).method, QStringLiteral("echo"));
    QCOMPARE(m_handler->seen.at(2).released, 2);
}

void TestServerRpc::unansweredAreBounded()
{
    Client client(start());
    QVERIFY(client.waitConnected());
    const int sent = RpcServer::MaxUnanswered + 10;
    for (int id = 0; id < sent; ++id)
        client.send(request(id, "hold"));
    QTRY_COMPARE(m_handler->held.size(), size_t(RpcServer::MaxUnanswered));
    // Answers make room for the rest.
    m_handler->releaseAll();
    QTRY_COMPARE(m_handler->held.size(), size_t(10));
    m_handler->releaseAll();
    QVERIFY(client.waitFrames(sent));
    for (int id = 0; id < sent; ++id)
        QCOMPARE(client.frame(id).value("id"), QJsonValue(id));
    size_t most = 0;
    for (const FakeHandler::Seen &request : m_handler->seen)
        most = std::max(most, request.holding);
    // Never more started at once than the bound.
    QCOMPARE(most + 1, size_t(RpcServer::MaxUnanswered));
    QCOMPARE(m_handler->seen.at(RpcServer::MaxUnanswered).released, RpcServer::MaxUnanswered);
}

void TestServerRpc::errorsAreAnswered_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("code");
    QTest::addColumn<QJsonValue>("id");

    QTest::newRow("not JSON") << QByteArray("{") << int(JsonRpcError::ParseError)
                              << QJsonValue(QJsonValue::Null);
    QTest::newRow("no method") << QByteArray(R"({"jsonrpc":"2.0","id":4})")
                               << int(JsonRpcError::InvalidRequest) << QJsonValue(4);
    QTest::newRow("unknown method")
        << request(5, "nosuch") << int(JsonRpcError::MethodNotFound) << QJsonValue(5);
}

void TestServerRpc::errorsAreAnswered()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, code);
    QFETCH(QJsonValue, id);

    Client client(start());
    QVERIFY(client.waitConnected());
    client.send(frame);
    // A good request after it is still served.
    client.send(request(9, "echo"));
    QVERIFY(client.waitFrames(2));
    QCOMPARE(client.frame(0).value("error").toObject().value("code").toInt(), code);
    QCOMPARE(client.frame(0).value("id"), id);
    QCOMPARE(client.frame(1).value("id"), QJsonValue(9));
    QVERIFY(client.frame(1).contains("result"));
}

void TestServerRpc::floodDoesNotHoldUpOthers()
{
    const quint16 port = start();
    Client flood(port);
    Client other(port);
    QVERIFY(flood.waitConnected());
    QVERIFY(other.waitConnected());
    flood.send(request(0, "hold"));
    for (int i = 1; i <= 200; ++i)
        flood.send(request(i, "echo"));
    QTRY_COMPARE(m_handler->held.size(), size_t(1));
    other.send(request(1, "echo"));
    QVERIFY(other.waitFrames(1));
    QCOMPARE(other.frame(0).value("id"), QJsonValue(1));
    // The flood is still waiting behind its first request.
    QCOMPARE(flood.frames.count(), 0);
    m_handler->releaseAll();
    QVERIFY(flood.waitFrames(201));
    for (int i = 0; i <= 200; ++i)
        QCOMPARE(flood.frame(i).value("id"), QJsonValue(i));
}

void TestServerRpc::goneClientsRequestsStillRun()
{
    QSignalSpy gone(m_server.get(), &RpcServer::clientDisconnected);
    {
        Client client(start());
        QVERIFY(client.waitConnected());
        client.send(request(1, "hold"));
        client.send(request(2, "echo", {{"n", 2}}));
        client.send(request(3, "echo", {{"n", 3}}));
        QTRY_COMPARE(m_handler->held.size(), size_t(1));
        client.socket.flush();
        client.socket.close();
    }
    QVERIFY(gone.wait(5000));
    QCOMPARE(m_handler->gone.size(), size_t(1));
    m_handler->releaseAll();
    QTRY_COMPARE(m_handler->seen.size(), size_t(3));
    QCOMPARE(m_handler->seen.at(2).params.value("n"), QJsonValue(3));
    QVERIFY(m_server->clients().isEmpty());
}

void TestServerRpc::token_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("status");

    QTest::newRow("none") << QByteArray() << QByteArray("HTTP/1.1 401 Unauthorized");
    QTest::newRow("wrong") << QByteArray("Authorization: Bearer guess\r\n")
                           << QByteArray("HTTP/1.1 401 Unauthorized");
    QTest::newRow("right") << QByteArray("authorization: Bearer t0ken\r\n")
                           << QByteArray("HTTP/1.1 101 Switching Protocols");
}

void TestServerRpc::token()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, status);

    m_server->setToken(BearerToken::fromSecret("t0ken"));
    const quint16 port = start();
    QCOMPARE(handshakeStatus(port, header), status);
    // The handler never heard of a refused client.
    QVERIFY(m_handler->seen.empty());
}

void TestServerRpc::clientLimit()
{
    m_server->setMaxClients(3);
    const quint16 port = start();
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<Client>(port));
        QVERIFY(clients.back()->waitConnected());
    }
    QCOMPARE(handshakeStatus(port, {}), QByteArray("HTTP/1.1 503 Service Unavailable"));
    // A place freed is a place taken.
    clients.front()->socket.close();
    QTRY_COMPARE(m_server->clients().size(), 2);
    Client again(port);
    QVERIFY(again.waitConnected());
}

// The limit the server has by default: every one of 64 clients is served,
// the 65th is refused at the handshake.
void TestServerRpc::allSixtyFourClients()
{
    const quint16 port = start();
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < RpcServer::DefaultMaxClients; ++i) {
        clients.push_back(std::make_unique<Client>(port));
        QVERIFY2(clients.back()->waitConnected(), qPrintable(QString::number(i)));
    }
    QCOMPARE(m_server->clients().size(), RpcServer::DefaultMaxClients);
    for (int i = 0; i < int(clients.size()); ++i)
        clients.at(i)->send(request(i + 1, "echo", {{"client", i}}));
    for (int i = 0; i < int(clients.size()); ++i) {
        QVERIFY(clients.at(i)->waitFrames(1));
        QCOMPARE(clients.at(i)->frame(0).value("result").toObject().value("client").toInt(), i);
    }
    QCOMPARE(handshakeStatus(port, {}), QByteArray("HTTP/1.1 503 Service Unavailable"));
    Client refused(port);
    QVERIFY(!refused.connected.wait(1000));
    QCOMPARE(m_server->clients().size(), RpcServer::DefaultMaxClients);
}

// wss://: a throw-away certificate made for this run; the client trusts that
// certificate alone, and one that does not trust it gets no connection.
void TestServerRpc::wssWithAPinnedCertificate()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString certificatePath = dir.filePath(QStringLiteral("cert.pem"));
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-keyout", keyPath, "-out", certificatePath, "-days", "1", "-subj",
                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    QVERIFY2(openssl.waitForFinished(30000), "openssl (tools/install-deps.sh installs it)");
    QCOMPARE(openssl.exitCode(), 0);
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certificatePath);
    QCOMPARE(chain.size(), 1);
    QFile keyFile(keyPath);
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    const QSslKey key(&keyFile, QSsl::Ec);
    QVERIFY(!key.isNull());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    m_server->setTlsConfiguration(tls);
    const quint16 port = start();
    const QUrl url(QStringLiteral("wss://127.0.0.1:%1").arg(port));

    QWebSocket pinned;
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    trust.setCaCertificates(chain);
    pinned.setSslConfiguration(trust);
    QSignalSpy pinnedConnected(&pinned, &QWebSocket::connected);
    QSignalSpy answers(&pinned, &QWebSocket::textMessageReceived);
    pinned.open(url);
    QVERIFY(pinnedConnected.wait(10000));
    pinned.sendTextMessage(QString::fromUtf8(request(1, "echo", {{"over", "tls"}})));
    QVERIFY(answers.wait(5000));
    QCOMPARE(parse(answers.at(0).at(0).toString()).value("result").toObject().value("over"),
             QJsonValue("tls"));

    // The system's authorities do not know the throw-away certificate.
    QWebSocket stranger;
    QSignalSpy strangerConnected(&stranger, &QWebSocket::connected);
    QSignalSpy strangerErrors(&stranger, &QWebSocket::sslErrors);
    stranger.open(url);
    QVERIFY(QTest::qWaitFor([&] { return strangerErrors.count() > 0; }, 10000));
    QCOMPARE(strangerConnected.count(), 0);
    // Nor does a plain ws:// client get anything through.
    Client plain(port);
    QVERIFY(!plain.connected.wait(1000));
    QCOMPARE(m_server->clients().size(), 1);
}

void TestServerRpc::oversizedFrameCloses()
{
    Client client(start());
    QVERIFY(client.waitConnected());
    client.send(QByteArray(RpcServer::MaxFrameBytes + 1, ' '));
    QVERIFY(client.disconnected.count() > 0 || client.disconnected.wait(5000));
    QCOMPARE(client.socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    QVERIFY(m_handler->seen.empty());
}

QTEST_GUILESS_MAIN(TestServerRpc)
#include "tst_serverrpc.moc"

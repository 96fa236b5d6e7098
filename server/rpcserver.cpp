/*
 * Accepts TCP connections, peeks at each HTTP handshake to enforce a size limit, a time limit and,
 * when a token is set, a bearer token, and only then passes the socket to a QWebSocketServer that
 * upgrades it. Each WebSocket gets a client number. Its text frames are parsed into a per-client
 * queue that postStart() and startNext() feed to the RpcHandler one request per event-loop turn,
 * with at most MaxUnanswered requests unanswered. finish() holds each answer until every earlier
 * one has gone out, so replies keep request order. A request whose order is Alone waits for all
 * earlier answers and holds back later requests until it is answered.
 */
#include "server/rpcserver.h"

#include "server/jsonrpcmessage.h"
#include "server/rpchandler.h"
#include "server/tcplistener.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

Q_LOGGING_CATEGORY(lcServer, "ror.server")

RpcServer::RpcServer(RpcHandler *handler, QObject *parent)
    : QObject(parent)
    , m_handler(handler)
    , m_listener(new TcpListener(this))
    , m_webSockets(
          new QWebSocketServer(QStringLiteral("ror-adadd"), QWebSocketServer::NonSecureMode, this))
{
    connect(m_listener, &QTcpServer::newConnection, this, &RpcServer::onTcpConnection);
    // Sockets reach the WebSocket server through handleConnection() in checkHandshake(), and its
    // newConnection hands them out in onWebSocket().
    connect(m_webSockets, &QWebSocketServer::newConnection, this, &RpcServer::onWebSocket);
}

RpcServer::~RpcServer() = default;

void RpcServer::setToken(const BearerToken &token)
{
    m_token = token;
}

void RpcServer::setTlsConfiguration(const QSslConfiguration &configuration)
{
    m_listener->setTlsConfiguration(configuration);
}

void RpcServer::setMaxClients(int count)
{
    m_maxClients = count;
}

bool RpcServer::listen(const ListenAddress &address, QString *error)
{
    // On failure `error` is written, so it must not be null when listening can fail.
    if (m_listener->listen(address.host(), address.port()))
        return true;
    *error = QStringLiteral("cannot listen on %1: %2")
                 .arg(address.toString(), m_listener->errorString());
    return false;
}

quint16 RpcServer::port() const
{
    return m_listener->serverPort();
}

ListenAddress RpcServer::address() const
{
    return ListenAddress(m_listener->serverAddress(), m_listener->serverPort());
}

QList<int> RpcServer::clients() const
{
    // Entries with a null socket belong to clients that left but still have requests or answers
    // pending; they are left out. The numbers are sorted because hash order is arbitrary.
    QList<int> connected;
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        if (it->socket)
            connected.append(it.key());
    }
    std::sort(connected.begin(), connected.end());
    return connected;
}

QString RpcServer::connectionKey(const QHostAddress &address, quint16 port)
{
    return QStringLiteral("%1 %2").arg(address.toString()).arg(port);
}

int RpcServer::openConnections() const
{
    // A handshake still in progress counts against m_maxClients just like a connected client.
    return m_handshaking + clients().size();
}

void RpcServer::send(int client, const QByteArray &frame)
{
    // Frames for unknown or departed clients are dropped, which is where a departed client's late
    // answers end up.
    const auto it = m_clients.constFind(client);
    if (it != m_clients.cend() && it->socket)
        it->socket->sendTextMessage(QString::fromUtf8(frame));
}

void RpcServer::onTcpConnection()
{
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        // Every pending connection is drained; each one over the limit is answered 503 and closed.
        if (openConnections() >= m_maxClients) {
            refuse(socket, "503 Service Unavailable");
            continue;
        }
        // The count is undone exactly once, guarded by the rorHandshaking property, whether the
        // socket is upgraded, refused or disconnects.
        ++m_handshaking;
        // Parented to the socket so it dies with it; when it fires the handshake is refused with
        // 408.
        auto *timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket,
                [this, socket] { refuse(socket, "408 Request Timeout"); });
        timeout->start(HandshakeTimeoutMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { checkHandshake(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (socket->property("rorHandshaking").toBool()) {
                socket->setProperty("rorHandshaking", false);
                --m_handshaking;
            }
            socket->deleteLater();
        });
        socket->setProperty("rorHandshaking", true);
        // Bytes may already be buffered before readyRead was connected, so they are checked now.
        if (socket->bytesAvailable() > 0)
            checkHandshake(socket);
    }
}

void RpcServer::checkHandshake(QTcpSocket *socket)
{
    // Only peek: the WebSocket layer reads the handshake itself afterwards.
    const QByteArray head = socket->peek(MaxHandshakeBytes + 1);
    const int end = head.indexOf("\r\n\r\n");
    // With no blank line yet, the server waits for more data. Peeking one byte past
    // MaxHandshakeBytes tells an oversized head from one that merely fits.
    if (end < 0) {
        if (head.size() > MaxHandshakeBytes)
            refuse(socket, "431 Request Header Fields Too Large");
        return;
    }
    if (!m_token.isNull()) {
        QByteArray authorization;
        const QList<QByteArray> lines = head.left(end).split('\n');
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "authorization")
                authorization = line.mid(colon + 1).trimmed();
        }
        if (!m_token.accepts(authorization)) {
            // Says only that it was refused: which part was wrong is no one's business.
            qCInfo(lcServer) << "refused a handshake from" << socket->peerAddress().toString()
                             << "without the right token";
            refuse(socket, "401 Unauthorized\r\nWWW-Authenticate: Bearer");
            return;
        }
    }
    // From here the socket is no longer handshaking. Our readyRead and disconnected handlers are
    // dropped and the timeout timer deleted, so nothing refuses or deletes the socket later.
    socket->setProperty("rorHandshaking", false);
    --m_handshaking;
    socket->disconnect(this);
    for (QTimer *timer : socket->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        delete timer;
    // The WebSocket server makes a QWebSocket of it; the socket stays the
    // listener's until onWebSocket() hands it to that QWebSocket, which the
    // WebSocket layer does not do itself.
    m_upgrading.insert(connectionKey(socket->peerAddress(), socket->peerPort()), socket);
    m_webSockets->handleConnection(socket);
}

void RpcServer::refuse(QTcpSocket *socket, const QByteArray &status)
{
    // Refusal can come from the limit check, where the socket was never counted, so the count is
    // only undone when the flag is set.
    if (socket->property("rorHandshaking").toBool()) {
        socket->setProperty("rorHandshaking", false);
        --m_handshaking;
    }
    socket->disconnect(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // `status` may carry extra header lines, as with the 401's WWW-Authenticate.
    // disconnectFromHost() closes only after pending data is written.
    socket->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
}

void RpcServer::onWebSocket()
{
    while (QWebSocket *socket = m_webSockets->nextPendingConnection()) {
        socket->setParent(this);
        // Parenting the TCP socket to its QWebSocket makes it go when the QWebSocket is deleted in
        // onGone().
        if (QTcpSocket *tcp =
                m_upgrading.take(connectionKey(socket->peerAddress(), socket->peerPort())))
            tcp->setParent(socket);
        // Over the limit the socket closes itself with 1009 (too much data).
        socket->setMaxAllowedIncomingFrameSize(MaxFrameBytes);
        socket->setMaxAllowedIncomingMessageSize(MaxFrameBytes);
        // Each socket takes the next number from a counter that only grows.
        const int client = m_nextClient++;
        Client entry;
        entry.socket = socket;
        m_clients.insert(client, entry);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, client](const QString &text) { onFrame(client, text); });
        // This error is sent at once with a null id, outside the queue, so it does not wait for
        // the ordered answers.
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, client] {
            send(client,
                 JsonRpcMessage::error(QJsonValue::Null,
                                       JsonRpcError(JsonRpcError::InvalidRequest,
                                                    QStringLiteral("Invalid request: requests "
                                                                   "go in text frames"))));
        });
        connect(socket, &QWebSocket::disconnected, this, [this, client] { onGone(client); });
        emit clientConnected(client);
    }
}

void RpcServer::onFrame(int client, const QString &text)
{
    auto it = m_clients.find(client);
    if (it == m_clients.end())
        return;
    // Frames that fail to parse are still queued, so their error answer keeps its place in the
    // order.
    it->requests.enqueue(JsonRpcMessage::parse(text.toUtf8()));
    postStart(client);
}

void RpcServer::onGone(int client)
{
    auto it = m_clients.find(client);
    if (it == m_clients.end() || !it->socket)
        return;
    // The entry stays with a null socket while requests or answers are pending; a second call
    // returns early on the null socket.
    it->socket->deleteLater();
    it->socket = nullptr;
    emit clientDisconnected(client);
    m_handler->clientGone(client);
    // What it sent before it went is still carried out; the answers go nowhere.
    if (it->requests.isEmpty() && it->answers.isEmpty())
        m_clients.erase(it);
}

void RpcServer::postStart(int client)
{
    auto it = m_clients.find(client);
    // The startPosted flag keeps at most one start queued per client.
    if (it == m_clients.end() || it->startPosted)
        return;
    it->startPosted = true;
    // One request per client and turn of the event loop: the other clients'
    // frames are read and started in between.
    QMetaObject::invokeMethod(
        this,
        [this, client] {
            auto it = m_clients.find(client);
            if (it == m_clients.end())
                return;
            it->startPosted = false;
            startNext(client);
        },
        Qt::QueuedConnection);
}

void RpcServer::startNext(int client)
{
    auto it = m_clients.find(client);
    if (it == m_clients.end())
        return;
    if (it->requests.isEmpty()) {
        // This is where a departed client's entry is finally removed, once its queue and answers
        // have drained.
        if (!it->socket && it->answers.isEmpty())
            m_clients.erase(it);
        return;
    }
    if (it->aloneRunning || it->answers.size() >= MaxUnanswered)
        return; // its answer starts the next
    // Example: A (normal), B (Alone), C arrive. A starts as number 0. B waits while A's answer is
    // pending. A's finish() posts a start, and B runs with aloneRunning set. C waits until B's
    // finish() clears it.
    const JsonRpcMessage &head = it->requests.head();
    const bool alone = head.isValid() && m_handler->order(head) == RpcHandler::Order::Alone;
    if (alone && !it->answers.isEmpty())
        return; // started when the last earlier answer has gone out
    const JsonRpcMessage request = it->requests.dequeue();
    const quint64 number = it->nextNumber++;
    // This reserves the request's answer slot. finish() fills it and sends from the front.
    it->answers.insert(number, std::nullopt);
    it->aloneRunning = alone;
    // The next request may start before this one is answered, within the limits above.
    if (!it->requests.isEmpty())
        postStart(client);
    if (!request.isValid()) {
        // A notification that fails to parse gets no reply, but its empty reply still fills the
        // slot so later answers are not held up.
        finish(client, number, alone,
               request.isNotification() ? QByteArray()
                                        : JsonRpcMessage::error(request.id(), request.error()));
        return;
    }
    // The handler may call back synchronously or later. If the server is gone by then, the answer
    // is dropped.
    QPointer<RpcServer> self(this);
    const bool notification = request.isNotification();
    const QJsonValue id = request.id();
    m_handler->handle(client, request,
                      [self, client, number, alone, notification, id](const QJsonValue &result,
                                                                      const JsonRpcError &error) {
                          if (!self)
                              return;
                          self->finish(client, number, alone,
                                       notification         ? QByteArray()
                                           : error.isNull() ? JsonRpcMessage::result(id, result)
                                                            : JsonRpcMessage::error(id, error));
                      });
}

void RpcServer::finish(int client, quint64 number, bool alone, const QByteArray &reply)
{
    auto it = m_clients.find(client);
    if (it == m_clients.end())
        return;
    const auto answer = it->answers.find(number);
    // A second call of `done` for the same request is ignored.
    if (answer == it->answers.end() || answer->has_value())
        return; // answered once already
    *answer = reply;
    if (alone)
        it->aloneRunning = false;
    // Answers go out in the order the requests came: this one waits for the
    // earlier ones, and sends the later ones that waited for it.
    while (!it->answers.isEmpty() && it->answers.first().has_value()) {
        const QByteArray frame = *it->answers.first();
        it->answers.erase(it->answers.begin());
        if (!frame.isEmpty())
            send(client, frame);
    }
    // A freed slot or a finished Alone request may let the next queued request start.
    postStart(client);
}

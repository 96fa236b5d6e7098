/*
 * A JSON-RPC 2.0 client over a WebSocket, made synchronous: open, call and nextNotification each
 * run a nested event loop in waitFor until their condition holds, the socket closes or the timeout
 * passes. onFrame sorts incoming frames: those with a numeric id are answers kept by id, other
 * frames with a method are notifications queued in arrival order. Every frame, a disconnection and
 * each connect outcome call wake, which quits whichever loop m_waiting points to. open has to
 * succeed before the other calls; the token and the default address come from ServerAccess.
 */
#include "tools/adadctl/ctlserver.h"

#include "client/serveraccess.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>

QUrl CtlServer::defaultUrl()
{
    return ServerAccess::defaultUrl();
}

CtlServer::CtlServer(QObject *parent)
    : QObject(parent)
    , m_socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this))
{
    connect(m_socket, &QWebSocket::textMessageReceived, this, &CtlServer::onFrame);
    // Waking on disconnection lets waitFor see the unconnected state and stop before its timeout.
    connect(m_socket, &QWebSocket::disconnected, this, &CtlServer::wake);
}

CtlServer::~CtlServer()
{
    // No close handshake to wait for: the server drops a gone client by itself.
    m_socket->abort();
}

QByteArray CtlServer::readToken(const QString &path, QString *error)
{
    return ServerAccess::readToken(path, error);
}

CtlServer::Opened CtlServer::open(const QUrl &url, const QByteArray &token, int timeoutMs,
                                  QString *error)
{
    m_url = url;
    bool failed = false;
    const QMetaObject::Connection onError =
        connect(m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                [&](QAbstractSocket::SocketError) {
                    failed = true;
                    wake();
                });
    const QMetaObject::Connection onConnected =
        connect(m_socket, &QWebSocket::connected, this, &CtlServer::wake);
    ServerAccess::open(m_socket, url, token);
    // Ends as soon as the socket connects or reports an error, or when timeoutMs runs out.
    waitFor([&] { return failed || m_socket->state() == QAbstractSocket::ConnectedState; },
            timeoutMs);
    // Disconnected here so errors during later calls no longer touch the local flag.
    disconnect(onError);
    disconnect(onConnected);
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        return Opened::Connected;

    const QString why = m_socket->errorString();
    m_socket->abort();
    // The handshake's refusals come as a refused connection too, but with the
    // HTTP status in the text; a refused TCP connection has none.
    const bool handshakeRefused = failed && why.contains(QLatin1String("status code"));
    if (handshakeRefused) {
        *error = why.contains(QLatin1String("401"))
            ? QStringLiteral("the server at %1 refused the token (HTTP 401)%2")
                  .arg(url.toString(),
                       token.isEmpty() ? QStringLiteral("; it needs one: give --token-file FILE")
                                       : QString())
            : QStringLiteral("the server at %1 refused the connection: %2")
                  .arg(url.toString(), why);
        return Opened::Refused;
    }
    *error = failed ? QStringLiteral("no server answers at %1: %2").arg(url.toString(), why)
                    : QStringLiteral("no server answered at %1 within %2 ms")
                          .arg(url.toString())
                          .arg(timeoutMs);
    return Opened::NoServer;
}

CtlServer::Reply CtlServer::call(const QString &method, const QJsonObject &params, int timeoutMs)
{
    // Ids rise by one per call, so a late answer to a timed-out call is stored under its own id
    // and never taken as another call's answer.
    const int id = ++m_lastId;
    const QJsonObject request {{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                               {QStringLiteral("id"), id},
                               {QStringLiteral("method"), method},
                               {QStringLiteral("params"), params}};
    m_socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    Reply reply;
    if (!waitFor([&] { return m_answers.contains(id); }, timeoutMs)) {
        reply.code = Reply::TransportFailed;
        // The socket state tells a silent server from a closed connection; the division truncates,
        // so 1500 ms reads as 1 s.
        reply.message = m_socket->state() == QAbstractSocket::ConnectedState
            ? QStringLiteral("the server at %1 did not answer \"%2\" within %3 s")
                  .arg(m_url.toString(), method)
                  .arg(timeoutMs / 1000)
            : QStringLiteral("the server at %1 closed the connection").arg(m_url.toString());
        return reply;
    }
    const QJsonObject answer = m_answers.take(id);
    if (answer.contains(QStringLiteral("error"))) {
        const QJsonObject error = answer.value(QStringLiteral("error")).toObject();
        // An error object without a numeric code is reported as TransportFailed.
        reply.code = error.value(QStringLiteral("code")).toInt(Reply::TransportFailed);
        reply.message = error.value(QStringLiteral("message")).toString();
        reply.data = error.value(QStringLiteral("data"));
        return reply;
    }
    // A missing result gives an undefined value.
    reply.result = answer.value(QStringLiteral("result"));
    return reply;
}

bool CtlServer::nextNotification(const QString &method, int timeoutMs, QJsonObject *params)
{
    // Returns the first match in arrival order, or -1.
    const auto find = [this, &method] {
        for (int i = 0; i < m_notifications.size(); ++i) {
            if (m_notifications.at(i).value(QStringLiteral("method")).toString() == method)
                return i;
        }
        return -1;
    };
    if (!waitFor([&] { return find() >= 0; }, timeoutMs))
        return false;
    // Older notifications of other methods are of no further use.
    const int at = find();
    *params = m_notifications.at(at).value(QStringLiteral("params")).toObject();
    // For example, with queued notifications a, b, a, asking for a returns the first and leaves b,
    // a.
    m_notifications = m_notifications.mid(at + 1);
    return true;
}

void CtlServer::onFrame(const QString &text)
{
    // Text that is not a JSON object yields an empty object, which is neither stored as answer nor
    // notification.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonValue id = message.value(QStringLiteral("id"));
    // Only numeric ids count as answers, matching the integer ids call sends.
    if (id.isDouble())
        m_answers.insert(id.toInt(), message);
    else if (message.contains(QStringLiteral("method")))
        m_notifications.append(message);
    // Every frame wakes the waiting loop so its condition is checked again.
    wake();
}

void CtlServer::wake()
{
    if (m_waiting)
        m_waiting->quit();
}

bool CtlServer::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    // No loop is run when the condition already holds.
    if (done())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // The outer loop is restored afterwards, so a nested wait leaves wake pointing at it again.
    QEventLoop *outer = m_waiting;
    m_waiting = &loop;
    // The connect phase runs in ConnectingState; once open, a closed socket ends the wait.
    while (!done() && timer.isActive() && m_socket->state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    m_waiting = outer;
    // Checked once more, so an answer that arrived just as the timer ran out still counts.
    return done();
}

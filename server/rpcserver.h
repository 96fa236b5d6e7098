#pragma once

#include "server/bearertoken.h"
#include "server/jsonrpcmessage.h"
#include "server/listenaddress.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QSslConfiguration>

#include <optional>

class QHostAddress;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;
class RpcHandler;
class TcpListener;

// The WebSocket side of the server: it checks each handshake (the token, the
// number of clients) before the WebSocket layer sees it, reads one JSON-RPC
// message per text frame, and hands the requests to a handler.
// Each client's requests are answered in the order it sent them. The handler
// says which may be started before the earlier ones are answered (a write
// that is applied at once and answered when the device took it) and which
// wait for them. Clients do not wait for each other, and each is started
// one request per turn, so one client's flood does not hold up the rest.
class RpcServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultMaxClients = 64;
    static constexpr qint64 MaxFrameBytes = 1024 * 1024;
    // A handshake's request line and headers; more is not a WebSocket client.
    static constexpr qint64 MaxHandshakeBytes = 16 * 1024;
    static constexpr int HandshakeTimeoutMs = 10000;
    // Requests of one client started and not answered yet; more wait unread
    // in its queue, so that a flood does not grow without end.
    static constexpr int MaxUnanswered = 256;

    explicit RpcServer(RpcHandler *handler, QObject *parent = nullptr);
    ~RpcServer() override;

    // With a token, every handshake must carry it (HTTP 401 otherwise).
    void setToken(const BearerToken &token);
    void setTlsConfiguration(const QSslConfiguration &configuration);
    void setMaxClients(int count);

    bool listen(const ListenAddress &address, QString *error);
    quint16 port() const;
    ListenAddress address() const;

    // The clients that are connected now.
    QList<int> clients() const;
    // Sends a frame (a notification) to one client, if it is still there.
    void send(int client, const QByteArray &frame);

signals:
    void clientConnected(int client);
    void clientDisconnected(int client);

private:
    struct Client
    {
        QWebSocket *socket = nullptr; // null once the client has gone
        QQueue<JsonRpcMessage> requests; // not started yet
        // Started requests by number, in order; a reply once it is known
        // (empty for a notification).
        QMap<quint64, std::optional<QByteArray>> answers;
        quint64 nextNumber = 0;
        bool aloneRunning = false;
        bool startPosted = false;
    };

    void onTcpConnection();
    void checkHandshake(QTcpSocket *socket);
    void refuse(QTcpSocket *socket, const QByteArray &status);
    void onWebSocket();
    void onFrame(int client, const QString &text);
    void onGone(int client);
    void postStart(int client);
    void startNext(int client);
    void finish(int client, quint64 number, bool alone, const QByteArray &reply);
    int openConnections() const;
    static QString connectionKey(const QHostAddress &address, quint16 port);

    RpcHandler *m_handler;
    TcpListener *m_listener;
    QWebSocketServer *m_webSockets;
    BearerToken m_token;
    int m_maxClients = DefaultMaxClients;
    int m_handshaking = 0;
    int m_nextClient = 1;
    QHash<int, Client> m_clients;
    // Sockets handed to the WebSocket layer, by peer, until their QWebSocket comes.
    QHash<QString, QPointer<QTcpSocket>> m_upgrading;
};

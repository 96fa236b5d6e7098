#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QEventLoop;
class QWebSocket;

// ror-adadctl's side of a running ror-adadd: a WebSocket to the server and
// JSON-RPC calls that run the event loop until their answer comes. The
// command line then neither opens the device nor reads it all: the server
// holds the model.
class CtlServer : public QObject
{
    Q_OBJECT

public:
    enum class Opened {
        Connected,
        // Nothing listens there: the command may go to the device itself.
        NoServer,
        // Something answered but the WebSocket was not opened, such as a
        // handshake refused for its token (HTTP 401).
        Refused,
    };

    // The server's error codes the command line tells apart.
    enum ErrorCode {
        InvalidParams = -32602,
        NoDevice = -32001,
        DeviceFailed = -32002,
        AboveVolumeLimit = -32003,
    };

    // A call's answer. `code` is 0 for a result, the JSON-RPC error code for
    // an error, and TransportFailed when no answer came at all.
    struct Reply
    {
        static constexpr int TransportFailed = 1;

        QJsonValue result;
        int code = 0;
        QString message;
        QJsonValue data;

        bool ok() const { return code == 0; }
    };

    // The address tried when the command line names none.
    static QUrl defaultUrl();

    explicit CtlServer(QObject *parent = nullptr);
    ~CtlServer() override;

    // The token in `path`: its first line without surrounding white space.
    // Empty with `error` set when the file cannot be read or holds none; the
    // message never quotes the file's content.
    static QByteArray readToken(const QString &path, QString *error);

    // Opens the WebSocket, sending the token as "Authorization: Bearer" when
    // there is one, and waits at most `timeoutMs` for the handshake.
    Opened open(const QUrl &url, const QByteArray &token, int timeoutMs, QString *error);
    QUrl url() const { return m_url; }

    // Sends one request and waits at most `timeoutMs` for its answer.
    Reply call(const QString &method, const QJsonObject &params, int timeoutMs);
    // The params of the next notification of `method` (one that came
    // already, else the next to come within `timeoutMs`); false when none
    // came or the connection closed.
    bool nextNotification(const QString &method, int timeoutMs, QJsonObject *params);

private:
    void onFrame(const QString &text);
    void wake();
    // Runs the event loop until `done` holds, the socket closes or the time is up.
    bool waitFor(const std::function<bool()> &done, int timeoutMs);

    QWebSocket *m_socket;
    QUrl m_url;
    int m_lastId = 0;
    QHash<int, QJsonObject> m_answers;
    QList<QJsonObject> m_notifications;
    QEventLoop *m_waiting = nullptr;
};

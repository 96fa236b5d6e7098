#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class QWebSocket;

// How a front end reaches a running ror-adadd: where one on this machine
// listens, the token its handshake may need, and the handshake's request.
class ServerAccess
{
public:
    // ws://127.0.0.1:7365, where a server on this machine listens.
    static QUrl defaultUrl();
    // The token in `path`: its first line without surrounding white space.
    // Empty with `error` set when the file cannot be read or holds none; the
    // message never quotes the file's content.
    static QByteArray readToken(const QString &path, QString *error);
    // Opens `socket` to `url`, sending the token as "Authorization: Bearer"
    // when there is one.
    static void open(QWebSocket *socket, const QUrl &url, const QByteArray &token);
};

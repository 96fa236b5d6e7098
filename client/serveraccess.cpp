/*
 * Reads a bearer token from a file and opens a WebSocket with it. readToken keeps the first line
 * of at most MaxTokenFileBytes, trimmed, and open() adds the Authorization header only for a
 * non-empty token.
 */
#include "client/serveraccess.h"

#include <QFile>
#include <QNetworkRequest>
#include <QWebSocket>

namespace {

// A token file is a line; anything much longer is not one.
constexpr qint64 MaxTokenFileBytes = 4096;

} // namespace

QUrl ServerAccess::defaultUrl()
{
    return QUrl(QStringLiteral("ws://127.0.0.1:7365"));
}

QByteArray ServerAccess::readToken(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the token file %1: %2").arg(path, file.errorString());
        return {};
    }
    // A file holding "abc \n" gives "abc". Reading stops at 4096 bytes, so a longer first line
    // comes back cut there.
    const QByteArray token = file.read(MaxTokenFileBytes).split('\n').constFirst().trimmed();
    if (token.isEmpty())
        *error = QStringLiteral("the token file %1 holds no token on its first line").arg(path);
    return token;
}

void ServerAccess::open(QWebSocket *socket, const QUrl &url, const QByteArray &token)
{
    QNetworkRequest request(url);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    socket->open(request);
}

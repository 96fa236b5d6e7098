#pragma once

#include <QByteArray>
#include <QString>

// The shared secret a client must show in its handshake
// ("Authorization: Bearer TOKEN"). It is read from a file only, never from
// the command line, where other users could see it, and it is never printed.
class BearerToken
{
public:
    BearerToken() = default;

    // The token in `path`: its first line without surrounding white space.
    // Null with `error` set when the file cannot be read or holds no token;
    // the message never quotes the file's content.
    static BearerToken fromFile(const QString &path, QString *error);
    static BearerToken fromSecret(const QByteArray &secret);

    bool isNull() const { return m_secret.isEmpty(); }
    // Whether an Authorization header's value carries this token. The
    // comparison takes as long for a near miss as for a far one.
    bool accepts(const QByteArray &authorizationHeader) const;

private:
    explicit BearerToken(const QByteArray &secret);

    QByteArray m_secret;
};

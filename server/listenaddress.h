#pragma once

#include <QHostAddress>
#include <QString>

// Where the server listens: "HOST:PORT", with an IPv6 host in brackets
// ("[::1]:7365"). Only addresses are taken, and "localhost", so that the
// loopback check below cannot be fooled by a name that resolves elsewhere.
class ListenAddress
{
public:
    static constexpr quint16 DefaultPort = 7365;

    ListenAddress() = default;
    ListenAddress(const QHostAddress &host, quint16 port);

    // The default: loopback only.
    static ListenAddress loopbackDefault();
    // Null with `error` set to a message that names the text when it is not
    // an address and a port (0 asks the system for a free one).
    static ListenAddress parse(const QString &text, QString *error);

    bool isNull() const { return m_host.isNull(); }
    QHostAddress host() const { return m_host; }
    quint16 port() const { return m_port; }
    // Reachable from this machine only. The unspecified addresses (0.0.0.0,
    // ::) listen on every interface, so they are not.
    bool isLoopback() const;
    QString toString() const;

private:
    QHostAddress m_host;
    quint16 m_port = 0;
};

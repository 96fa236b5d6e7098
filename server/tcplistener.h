#pragma once

#include <QSslConfiguration>
#include <QTcpServer>

// A TCP server that, given a certificate and key, hands out TLS sockets with
// their server handshake started, so that the WebSocket layer above serves
// wss:// without knowing.
class TcpListener : public QTcpServer
{
    Q_OBJECT

public:
    explicit TcpListener(QObject *parent = nullptr);

    void setTlsConfiguration(const QSslConfiguration &configuration);
    bool usesTls() const { return !m_tls.isNull(); }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    QSslConfiguration m_tls;
};

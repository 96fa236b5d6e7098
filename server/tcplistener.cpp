#include "server/tcplistener.h"

#include <QSslSocket>

TcpListener::TcpListener(QObject *parent)
    : QTcpServer(parent)
{ }

void TcpListener::setTlsConfiguration(const QSslConfiguration &configuration)
{
    m_tls = configuration;
}

void TcpListener::incomingConnection(qintptr socketDescriptor)
{
    if (m_tls.isNull()) {
        QTcpServer::incomingConnection(socketDescriptor);
        return;
    }
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(m_tls);
    socket->startServerEncryption();
    addPendingConnection(socket);
}

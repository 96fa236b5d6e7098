#include "tools/adadctl/ctlserver.h"

// The client of a build without QtWebSockets: it never finds a server, so
// every command opens the device.

QUrl CtlServer::defaultUrl()
{
    return QUrl(QStringLiteral("ws://127.0.0.1:7365"));
}

CtlServer::CtlServer(QObject *parent)
    : QObject(parent)
    , m_socket(nullptr)
{ }

CtlServer::~CtlServer() = default;

QByteArray CtlServer::readToken(const QString &, QString *error)
{
    *error = QStringLiteral("this ror-adadctl was built without QtWebSockets: it cannot use "
                            "a server");
    return {};
}

CtlServer::Opened CtlServer::open(const QUrl &url, const QByteArray &, int, QString *error)
{
    m_url = url;
    *error = QStringLiteral("this ror-adadctl was built without QtWebSockets: it cannot use "
                            "the server at %1")
                 .arg(url.toString());
    return Opened::NoServer;
}

CtlServer::Reply CtlServer::call(const QString &, const QJsonObject &, int)
{
    Reply reply;
    reply.code = Reply::TransportFailed;
    reply.message = QStringLiteral("no server");
    return reply;
}

bool CtlServer::nextNotification(const QString &, int, QJsonObject *)
{
    return false;
}

void CtlServer::onFrame(const QString &)
{ }

void CtlServer::wake()
{ }

bool CtlServer::waitFor(const std::function<bool()> &, int)
{
    return false;
}

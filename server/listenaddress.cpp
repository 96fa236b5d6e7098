#include "server/listenaddress.h"

ListenAddress::ListenAddress(const QHostAddress &host, quint16 port)
    : m_host(host)
    , m_port(port)
{ }

ListenAddress ListenAddress::loopbackDefault()
{
    return ListenAddress(QHostAddress(QHostAddress::LocalHost), DefaultPort);
}

ListenAddress ListenAddress::parse(const QString &text, QString *error)
{
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) {
        *error = QStringLiteral("\"%1\" is not HOST:PORT").arg(text);
        return {};
    }
    QString hostText = text.left(colon);
    const QString portText = text.mid(colon + 1);
    if (hostText.startsWith(QLatin1Char('[')) && hostText.endsWith(QLatin1Char(']')))
        hostText = hostText.mid(1, hostText.size() - 2);
    else if (hostText.contains(QLatin1Char(':'))) {
        *error = QStringLiteral("\"%1\": an IPv6 address goes in brackets, as [::1]:%2")
                     .arg(text, portText);
        return {};
    }
    bool portOk = false;
    const uint port = portText.toUInt(&portOk);
    if (!portOk || port > 65535) {
        *error = QStringLiteral("\"%1\": the port must be a number from 0 to 65535").arg(text);
        return {};
    }
    QHostAddress host;
    if (hostText.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        host = QHostAddress(QHostAddress::LocalHost);
    else if (!host.setAddress(hostText)) {
        *error = QStringLiteral("\"%1\": \"%2\" is not an IP address").arg(text, hostText);
        return {};
    }
    return ListenAddress(host, static_cast<quint16>(port));
}

bool ListenAddress::isLoopback() const
{
    return !m_host.isNull() && m_host.isLoopback();
}

QString ListenAddress::toString() const
{
    const QString host = m_host.protocol() == QAbstractSocket::IPv6Protocol
        ? QStringLiteral("[%1]").arg(m_host.toString())
        : m_host.toString();
    return QStringLiteral("%1:%2").arg(host).arg(m_port);
}

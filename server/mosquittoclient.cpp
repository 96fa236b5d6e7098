#include "server/mosquittoclient.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>

#include <mosquitto.h>

#include <cerrno>
#include <cstring>
#include <utility>

Q_LOGGING_CATEGORY(lcMqtt, "ror.mqtt")

namespace {

// Seconds without traffic after which the broker and we ping.
constexpr int KeepAliveSeconds = 30;

void initLibrary()
{
    // Once per process; the library keeps no state that needs a clean-up here.
    static const int once = mosquitto_lib_init();
    Q_UNUSED(once)
}

} // namespace

MosquittoClient::MosquittoClient(const QString &clientId, QObject *parent)
    : QObject(parent)
    , m_miscTimer(new QTimer(this))
    , m_retryTimer(new QTimer(this))
{
    initLibrary();
    m_mosq = mosquitto_new(clientId.toUtf8().constData(), true, this);
    mosquitto_connect_callback_set(m_mosq, &MosquittoClient::onConnect);
    mosquitto_disconnect_callback_set(m_mosq, &MosquittoClient::onDisconnect);
    mosquitto_message_callback_set(m_mosq, &MosquittoClient::onMessage);
    // Commands are small and one at a time: Nagle's wait would hold each back.
    mosquitto_int_option(m_mosq, MOSQ_OPT_TCP_NODELAY, 1);
    m_miscTimer->setInterval(1000);
    connect(m_miscTimer, &QTimer::timeout, this, [this] {
        if (m_readNotifier && mosquitto_loop_misc(m_mosq) != MOSQ_ERR_SUCCESS)
            connectionLost(QStringLiteral("no answer to the keep-alive"));
        else
            updateWriteInterest();
    });
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &MosquittoClient::attempt);
}

MosquittoClient::~MosquittoClient()
{
    if (m_readNotifier) {
        // A clean goodbye: the broker drops the will, the owner said what it wanted.
        mosquitto_disconnect(m_mosq);
        mosquitto_loop_write(m_mosq, 1);
    }
    dropSocket();
    mosquitto_destroy(m_mosq);
}

void MosquittoClient::setBroker(const QString &host, int port, bool tls)
{
    m_host = host;
    m_port = port;
    m_tls = tls;
}

void MosquittoClient::setCredentials(const QString &user, const QString &password)
{
    mosquitto_username_pw_set(m_mosq, user.toUtf8().constData(),
                              password.isEmpty() ? nullptr : password.toUtf8().constData());
}

bool MosquittoClient::loadCredentials(const QString &fileName, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString());
        return false;
    }
    const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    const QString user = QString::fromUtf8(lines.value(0)).trimmed();
    QByteArray password = lines.value(1);
    if (password.endsWith('\r'))
        password.chop(1);
    if (user.isEmpty()) {
        *error = QStringLiteral("%1 holds no user on its first line").arg(fileName);
        return false;
    }
    setCredentials(user, QString::fromUtf8(password));
    return true;
}

void MosquittoClient::setWill(const QString &topic, const QByteArray &payload)
{
    mosquitto_will_set(m_mosq, topic.toUtf8().constData(), payload.size(), payload.constData(), 1,
                       true);
}

void MosquittoClient::setBackoff(int firstMs, int longestMs)
{
    m_firstBackoffMs = firstMs;
    m_longestBackoffMs = longestMs;
    m_backoffMs = firstMs;
}

QString MosquittoClient::brokerText() const
{
    return QStringLiteral("%1://%2:%3").arg(m_tls ? "mqtts" : "mqtt", m_host).arg(m_port);
}

void MosquittoClient::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_tls) {
        // The system's certificates, as OpenSSL finds them (SSL_CERT_FILE and
        // SSL_CERT_DIR included).
        const int rc = mosquitto_int_option(m_mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        if (rc != MOSQ_ERR_SUCCESS)
            qCWarning(lcMqtt).noquote() << "TLS set-up failed:" << mosquitto_strerror(rc);
    }
    m_miscTimer->start();
    attempt();
}

void MosquittoClient::attempt()
{
    // The TCP connect goes on in the background and the socket's notifiers
    // carry the rest; only the host name's look-up waits here.
    const int rc =
        mosquitto_connect_async(m_mosq, m_host.toUtf8().constData(), m_port, KeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        const QString why = rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(strerror(errno))
                                                 : QString::fromUtf8(mosquitto_strerror(rc));
        connectionLost(why);
        return;
    }
    watchSocket();
}

void MosquittoClient::watchSocket()
{
    dropSocket();
    const int fd = mosquitto_socket(m_mosq);
    if (fd < 0)
        return;
    m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &MosquittoClient::readable);
    m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &MosquittoClient::writable);
    updateWriteInterest();
}

void MosquittoClient::dropSocket()
{
    // The notifiers may be the ones calling: they go once control is back in the loop.
    for (QSocketNotifier *notifier : {m_readNotifier, m_writeNotifier}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_readNotifier = nullptr;
    m_writeNotifier = nullptr;
}

void MosquittoClient::connectionLost(const QString &why)
{
    dropSocket();
    const bool was = std::exchange(m_connected, false);
    const int wait = m_backoffMs;
    m_backoffMs = qMin(m_backoffMs * 2, m_longestBackoffMs);
    if (was)
        qCWarning(lcMqtt).noquote()
            << QStringLiteral("lost the broker %1 (%2); trying again in %3 s")
                   .arg(brokerText(), why)
                   .arg(wait / 1000.0);
    else
        qCWarning(lcMqtt).noquote()
            << QStringLiteral("cannot reach the broker %1 (%2); trying again in %3 s")
                   .arg(brokerText(), why)
                   .arg(wait / 1000.0);
    m_retryTimer->start(wait);
    if (was)
        emit disconnected();
}

void MosquittoClient::readable()
{
    step();
}

void MosquittoClient::writable()
{
    step();
}

void MosquittoClient::step()
{
    // One pass of the library's own loop that waits for nothing: it reads and
    // writes what the socket allows, and carries a TLS handshake on, which
    // its read and write steps alone do not.
    const int rc = mosquitto_loop(m_mosq, 0, 1);
    if (rc != MOSQ_ERR_SUCCESS) {
        connectionLost(rc == MOSQ_ERR_CONN_LOST ? QStringLiteral("connection closed")
                                                : QString::fromUtf8(mosquitto_strerror(rc)));
        return;
    }
    updateWriteInterest();
}

void MosquittoClient::updateWriteInterest()
{
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(mosquitto_want_write(m_mosq));
}

bool MosquittoClient::publish(const QString &topic, const QByteArray &payload, bool retain, int qos)
{
    if (!m_connected)
        return false;
    const int rc = mosquitto_publish(m_mosq, nullptr, topic.toUtf8().constData(), payload.size(),
                                     payload.constData(), qos, retain);
    updateWriteInterest();
    return rc == MOSQ_ERR_SUCCESS;
}

bool MosquittoClient::subscribe(const QString &pattern)
{
    if (!m_connected)
        return false;
    const int rc = mosquitto_subscribe(m_mosq, nullptr, pattern.toUtf8().constData(), 1);
    updateWriteInterest();
    return rc == MOSQ_ERR_SUCCESS;
}

void MosquittoClient::onConnect(mosquitto *, void *self, int rc)
{
    auto *client = static_cast<MosquittoClient *>(self);
    if (rc != 0) {
        // The broker closes the connection after a refusal; it is tried again later.
        qCWarning(lcMqtt).noquote()
            << QStringLiteral("the broker %1 refused us: %2")
                   .arg(client->brokerText(), QString::fromUtf8(mosquitto_connack_string(rc)));
        return;
    }
    client->m_connected = true;
    client->m_backoffMs = client->m_firstBackoffMs;
    qCInfo(lcMqtt).noquote() << QStringLiteral("%1 to the broker %2")
                                    .arg(client->m_everConnected ? "connected again" : "connected",
                                         client->brokerText());
    client->m_everConnected = true;
    emit client->connected();
}

void MosquittoClient::onDisconnect(mosquitto *, void *, int)
{
    // The read or write step that met the end reports it, with the back-off.
}

void MosquittoClient::onMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *client = static_cast<MosquittoClient *>(self);
    emit client->messageReceived(
        QString::fromUtf8(message->topic),
        QByteArray(static_cast<const char *>(message->payload), message->payloadlen),
        message->retain);
}

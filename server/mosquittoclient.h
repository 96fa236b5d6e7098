#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;
struct mosquitto;
struct mosquitto_message;

// One connection to an MQTT broker through libmosquitto, driven by the Qt
// event loop: the socket's notifiers call its read and write steps and a
// timer its housekeeping, so there is no second loop and no thread. A lost
// connection is tried again after a back-off that doubles up to a limit.
class MosquittoClient : public QObject
{
    Q_OBJECT

public:
    explicit MosquittoClient(const QString &clientId, QObject *parent = nullptr);
    ~MosquittoClient() override;

    // Before start(): where to, with TLS (the system's CA certificates) or not.
    void setBroker(const QString &host, int port, bool tls);
    void setCredentials(const QString &user, const QString &password);
    // The user on the first line of `file`, the password on the second. Only
    // the file's name ever goes into a message.
    bool loadCredentials(const QString &file, QString *error);
    // What the broker publishes for us when the connection drops unasked.
    void setWill(const QString &topic, const QByteArray &payload);
    // The first and the longest wait before a new attempt, in ms.
    void setBackoff(int firstMs, int longestMs);

    void start();
    bool isConnected() const { return m_connected; }
    QString brokerText() const;

    // QoS 1 by default; 0 for what a later message replaces anyway.
    bool publish(const QString &topic, const QByteArray &payload, bool retain, int qos = 1);
    bool subscribe(const QString &pattern);

signals:
    void connected();
    void disconnected();
    // `retained`: kept by the broker from before, not sent now.
    void messageReceived(const QString &topic, const QByteArray &payload, bool retained);

private:
    static void onConnect(mosquitto *mosq, void *self, int rc);
    static void onDisconnect(mosquitto *mosq, void *self, int rc);
    static void onMessage(mosquitto *mosq, void *self, const mosquitto_message *message);

    void attempt();
    void watchSocket();
    void dropSocket();
    void connectionLost(const QString &why);
    void readable();
    void writable();
    void step();
    void updateWriteInterest();

    mosquitto *m_mosq = nullptr;
    QString m_host;
    int m_port = 1883;
    bool m_tls = false;
    bool m_started = false;
    bool m_connected = false;
    bool m_everConnected = false;
    int m_firstBackoffMs = 1000;
    int m_longestBackoffMs = 60000;
    int m_backoffMs = 1000;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer *m_miscTimer = nullptr;
    QTimer *m_retryTimer = nullptr;
};

#pragma once

#include "device/devicelink.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class DeviceClock;
class Node;
class ParamHub;
class ParamTree;
class QWebSocket;

// The processor behind a running ror-adadd: a JSON-RPC client over a
// WebSocket that keeps the front end's own model in step with the server's.
// Values come with `get` and the `changed` notifications, the model's edits
// go out with `set`, and the server's answers and `state` say what became of
// them. A lost server is a lost device: edits wait, and the link connects
// again at each tick of its clock.
class RemoteLink : public DeviceLink
{
    Q_OBJECT

public:
    static constexpr int ReconnectIntervalMs = 1000;
    // Updates per second asked for while the level reading is on.
    static constexpr int LevelsPerSecond = 10;

    explicit RemoteLink(QObject *parent = nullptr);
    ~RemoteLink() override;

    // The server, and the token its handshake needs (none when empty).
    void setServer(const QUrl &url, const QByteArray &token = QByteArray());
    QUrl url() const { return m_url; }
    // For wss://: the certificates that the server's must chain up to, in a
    // PEM file, instead of the system's store. False with `error` set when
    // the file holds none.
    bool setPinnedCertificateFile(const QString &path, QString *error);
    // Replaces the clock of the reconnection (a test's steps).
    void setClock(std::unique_ptr<DeviceClock> clock);
    DeviceClock *clock() const { return m_clock.get(); }

    // Before attach(): opens the connection and asks for the processor. Runs
    // the event loop for at most `timeoutMs`. The processor's output count,
    // or 0 with `error` set when no server or no processor answered.
    int open(int timeoutMs, QString *error);
    // The model to keep in step; both outlive the link.
    void attach(ParamTree *tree, ParamHub *hub);
    // The id of the processor used (the first the server serves).
    QString deviceId() const { return m_deviceId; }
    // The socket is open and the model holds the server's values.
    bool isSynchronised() const { return m_synchronised; }
    // Requests sent that the server has not answered yet.
    int callsInFlight() const { return m_answers.size(); }

    bool isConnected() const override;
    bool isVerified() const override;
    int unwrittenCount() const override;
    int writesOnTheirWay() const override;
    bool isEditingBlocked() const override { return m_editingBlocked; }
    bool levelReading() const override { return m_levelReading; }
    void setOfflineEditsQuestion(OfflineEditsQuestion ask) override { m_ask = std::move(ask); }
    QString remoteHost() const override;

    void start() override;
    void lookNow() override;

    void readAll() override;
    void writeAll() override;
    void writePlugin(const QByteArray &image) override;
    void reboot() override;
    void runBootloader() override;
    void setLevelReading(bool on) override;

    // Writes the preset parameter's value; the server reads the preset.
    void switchPreset();

signals:
    // The socket opened (true) or closed (false).
    void serverConnectionChanged(bool connected);

private:
    using Answer = std::function<void(const QJsonValue &result, const QJsonObject &error)>;

    // A `set` in flight: what was sent, and whether the server's echo of it came.
    struct Flight
    {
        int index = -1;
        QJsonValue sent;
        QByteArray sentBytes;
        bool echoed = false;
        std::optional<QJsonValue> later; // another client's change after ours
    };

    void call(const QString &method, const QJsonObject &params, Answer answer);
    void onFrame(const QString &text);
    void onSocketConnected();
    void onSocketGone();
    void onTick();
    void subscribe();
    void fetchValues();
    void onValues(const QJsonObject &values);
    // Edits made while the server had no processor wait for it: the user is
    // asked once whether they go out. True when they were dropped.
    bool dropOfflineEditsUnwanted();
    void onNotification(const QString &method, const QJsonObject &params);
    void onChanged(const QString &path, const QJsonValue &value);
    void onState(const QJsonObject &state);
    void onProgress(const QJsonObject &progress);
    void onLevels(const QJsonObject &levels);
    void onPluginProgress(const QJsonObject &progress);
    void sendWrites();
    void sendWrite(int index);
    void onWriteAnswered(int id, const QJsonObject &error);
    void revert(Node *node);
    void setConnected(bool connected);
    void setEditingBlocked(bool blocked);
    void report();
    Node *nodeAt(const QString &path) const;
    // Whether an edit of the node waits or is on its way: newer than what
    // the server says, so its news leave the node alone.
    bool isOurs(int index) const;
    // Sets a value the server reports, silently, as a read from the device does.
    static void applyValue(Node *node, const QJsonValue &value);

    QWebSocket *m_socket;
    std::unique_ptr<DeviceClock> m_clock;
    QUrl m_url;
    QByteArray m_token;
    QString m_deviceId;
    ParamTree *m_tree = nullptr;
    ParamHub *m_hub = nullptr;
    QHash<QString, Node *> m_byPath;
    OfflineEditsQuestion m_ask;

    int m_lastId = 0;
    QHash<int, Answer> m_answers;
    QHash<int, Flight> m_flights; // by request id
    bool m_socketUp = false;
    bool m_serverConnected = false; // the server's processor answers
    bool m_serverVerified = false;
    bool m_synchronised = false;
    bool m_connected = false;
    bool m_editingBlocked = false;
    bool m_levelReading = false;
    int m_serverUnwritten = 0;
    int m_reportedUnwritten = 0;
    int m_reportedWriting = 0;
};

#pragma once

#include "server/rpchandler.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>

#include <optional>

class Node;
class RpcServer;
class ServerDevice;

// The server's methods on its processors: reading and writing the model,
// presets, documents, and the notifications of every change to the clients
// that subscribed. Every value of a request is checked before anything is
// sent; a volume above the cap is refused.
class RpcMethods : public QObject, public RpcHandler
{
    Q_OBJECT

public:
    explicit RpcMethods(QObject *parent = nullptr);
    ~RpcMethods() override;

    // Where notifications go.
    void setServer(RpcServer *server) { m_server = server; }
    // Every volume parameter is kept at or below this many dB.
    void setMaxVolume(std::optional<double> db) { m_maxVolume = db; }
    void addDevice(ServerDevice *device);

    Order order(const JsonRpcMessage &request) const override;
    void handle(int client, const JsonRpcMessage &request, Done done) override;
    void clientGone(int client) override;

    // What `set` does, for any front end: every value is checked, the cap
    // included, before anything is written; the changes carry `origin`.
    void setValues(const QString &origin, ServerDevice *device, const QJsonObject &values,
                   Done done);
    // What `preset` does once the number is known good (1 to 4).
    void switchPreset(ServerDevice *device, int number, Done done);
    // Levels are read while a client subscribed to them or another front end wants them.
    void setLevelsWanted(bool wanted);

    // Whether a node is a volume, which the cap applies to.
    static bool isVolume(const Node *node);
    // A value of a request in the text form the command line takes.
    static QString valueText(const QJsonValue &value);

private:
    struct Subscription
    {
        bool changes = false;
        bool state = false;
        double levelsPerSecond = 0.0;
        QElapsedTimer lastLevels;
    };

    ServerDevice *deviceFor(const QJsonObject &params, JsonRpcError *error) const;

    void devices(Done done) const;
    void list(ServerDevice *device, Done done) const;
    void get(ServerDevice *device, const QJsonObject &params, Done done) const;
    void set(int client, ServerDevice *device, const QJsonObject &params, Done done);
    void adjust(int client, ServerDevice *device, const QJsonObject &params, Done done);
    void dump(ServerDevice *device, Done done) const;
    void load(ServerDevice *device, const QJsonObject &params, Done done);
    void preset(ServerDevice *device, const QJsonObject &params, Done done);
    void readAll(ServerDevice *device, Done done);
    void versions(ServerDevice *device, Done done) const;
    void subscribe(int client, const QJsonObject &params, Done done);
    // An equaliser's filter text: the import plan for a channel's PEQ node,
    // written when asked; and a PEQ or crossover node's settings as text.
    void eqImport(int client, ServerDevice *device, const QJsonObject &params, Done done);
    void eqExport(ServerDevice *device, const QJsonObject &params, Done done) const;

    // The window's methods beyond the command line's (rpcwindowmethods.cpp):
    // whether `method` is one, and carrying it out for a read device.
    static bool isWindowMethod(const QString &method);
    void handleWindowMethod(int client, ServerDevice *device, const QString &method,
                            const QJsonObject &params, Done done);
    void setLabel(int client, ServerDevice *device, const QJsonObject &params, Done done);
    void writePlugin(int client, ServerDevice *device, const QJsonObject &params, Done done);
    // The progress of a read-all or write-all, for the subscribers of `state`.
    void watchPasses(ServerDevice *device);

    // Writes parsed values as the client's edits and answers once the device
    // has taken them.
    void writeValues(const QString &origin, ServerDevice *device, const QList<Node *> &nodes,
                     const QList<QJsonValue> &values, Done done);
    std::optional<JsonRpcError> capError(const QList<Node *> &nodes,
                                         const QList<QJsonValue> &values) const;

    void onChanged(ServerDevice *device, Node *node, const QString &origin);
    void onStateChanged(ServerDevice *device);
    void onLevelsRead(ServerDevice *device);
    void updateLevelReading();

    RpcServer *m_server = nullptr;
    std::optional<double> m_maxVolume;
    QList<ServerDevice *> m_devices;
    QHash<int, Subscription> m_subscriptions;
    bool m_levelsWanted = false;
    // The client whose plugin transfer runs on a device, with its answer.
    struct PluginTransferRun
    {
        int client = 0;
        Done done;
    };
    QHash<ServerDevice *, PluginTransferRun> m_pluginRuns;
};

#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class MosquittoClient;
class Node;
class RpcMethods;
class ServerDevice;

// Home Assistant over MQTT: every processor announced by discovery, its
// states published (retained) on every change whoever made it, and commands
// taken through the same checks as the server's `set`.
class MqttBridge : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<qint64()>; // ms, monotonic

    MqttBridge(RpcMethods *methods, MosquittoClient *client, QObject *parent = nullptr);
    ~MqttBridge() override;

    void setDiscoveryPrefix(const QString &prefix) { m_prefix = prefix; }
    // Level sensors, at most once a second.
    void setLevels(bool on);
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void addDevice(ServerDevice *device);

    // The topics, for the README and the tests.
    static QString baseTopic() { return QStringLiteral("ror-adad"); }
    static QString bridgeStatusTopic();
    static QString deviceKey(const QString &deviceId);

private:
    enum class Kind { Number, Switch, Select, Preset, Sensor };
    struct Entity
    {
        Kind kind;
        QString objectId;
        QString name;
        Node *node = nullptr;
        int output = 0; // 1-based; 0: not an output's
        Node *label = nullptr; // the output's label
    };
    struct Device
    {
        ServerDevice *device = nullptr;
        QString key;
        QList<Entity> entities;
        QString availability; // as last published
        qint64 lastLevels = -1;
        // A switch reads the new preset back; one asked meanwhile waits for that.
        bool switchingPreset = false;
        int nextPreset = 0;
    };

    void onConnected();
    void onMessage(const QString &topic, const QByteArray &payload, bool retained);
    void onStateChanged(Device &device);
    void onChanged(Device &device, Node *node);
    void onLevelsRead(Device &device);
    void command(Device &device, const Entity &entity, const QByteArray &payload);
    void switchPreset(Device &device, int number);

    void buildEntities(Device &device);
    void subscribeDevice(const Device &device);
    void publishAll(Device &device);
    void publishConfig(const Device &device, const Entity &entity);
    void publishState(const Device &device, const Entity &entity);
    void publishAvailability(Device &device, bool force);
    QString entityName(const Entity &entity) const;
    QString configTopic(const Device &device, const Entity &entity) const;
    QString topic(const Device &device, const QString &objectId, const QString &leaf) const;

    RpcMethods *m_methods;
    MosquittoClient *m_client;
    QString m_prefix = QStringLiteral("homeassistant");
    bool m_levels = false;
    QElapsedTimer m_elapsed;
    Clock m_clock;
    std::vector<std::unique_ptr<Device>> m_devices;
};

/*
 * Mirrors each attached processor into Home Assistant over MQTT. Once a device is first verified,
 * buildEntities turns its parameter tree into a fixed list of entities, whose discovery configs,
 * retained states and availability are published under the device's key. Device signals drive
 * publishing: a change republishes one state, or a config for a label, and level passes republish
 * the sensors, throttled per device. onMessage routes incoming set topics through command into
 * RpcMethods::setValues or switchPreset, so MQTT commands meet the same checks as RPC clients. An
 * empty key marks a device whose entities are not built yet, and the paths that publish or take
 * commands pass such devices by.
 */
#include "server/mqttbridge.h"

#include "params/channelnodes.h"
#include "params/choicenode.h"
#include "params/inputnode.h"
#include "params/labelnode.h"
#include "params/levelnode.h"
#include "params/node.h"
#include "params/outputnode.h"
#include "params/parampath.h"
#include "params/paramtree.h"
#include "params/settingnodes.h"
#include "params/valuetext.h"
#include "server/jsonrpcerror.h"
#include "server/mosquittoclient.h"
#include "server/rpcmethods.h"
#include "server/serverdevice.h"

#include "rorversion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcMqtt)

namespace {

// These are the payloads of the bridge's and each device's availability topics. Offline is also
// the will, so the broker announces it if the connection drops without a clean disconnect.
const QString Online = QStringLiteral("online");
const QString Offline = QStringLiteral("offline");
// Who made a change that came in by MQTT, as the server's clients see it.
const QString Origin = QStringLiteral("mqtt");
// At most one pass of levels a second.
constexpr qint64 LevelIntervalMs = 1000;

// Maps int(Kind) to the discovery component in the config topic, following the enum's order.
// Number (0) becomes number, Switch (1) switch and Sensor (4) sensor. Select (2) and Preset (3)
// both fall to select, since both offer a list of options.
QString componentOf(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("number");
    case 1:
        return QStringLiteral("switch");
    case 4:
        return QStringLiteral("sensor");
    default:
        return QStringLiteral("select");
    }
}

// A payload in a log line: short, and on one line.
QString shown(const QByteArray &payload)
{
    // The payload is cut to 64 bytes, not characters. A longer payload gets "..." inside the
    // closing quote, so a 100-byte payload shows its first 64 bytes followed by ...".
    QString text = QString::fromUtf8(payload.left(64));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QLatin1Char('"') + text + (payload.size() > 64 ? "...\"" : "\"");
}

} // namespace

MqttBridge::MqttBridge(RpcMethods *methods, MosquittoClient *client, QObject *parent)
    : QObject(parent)
    , m_methods(methods)
    , m_client(client)
{
    // The default clock counts milliseconds from the bridge's construction. setClock can replace
    // it, and onLevelsRead only compares differences of it.
    m_elapsed.start();
    m_clock = [this] {
        return m_elapsed.elapsed();
    };
    // The will is set here, in the constructor, so that if the process vanishes without the
    // destructor's publish, the broker itself reports the bridge offline.
    m_client->setWill(bridgeStatusTopic(), Offline.toUtf8());
    connect(m_client, &MosquittoClient::connected, this, &MqttBridge::onConnected);
    connect(m_client, &MosquittoClient::messageReceived, this, &MqttBridge::onMessage);
}

// m_client is still used here, so it must outlive the bridge. Every config requires this topic as
// well as the device's, so this retained offline leaves each entity unavailable.
MqttBridge::~MqttBridge()
{
    // Said outright before a clean disconnect, which drops the will.
    m_client->publish(bridgeStatusTopic(), Offline.toUtf8(), true);
}

// Gives ror-adad/bridge/status, which every entity's availability lists. One retained offline here
// therefore marks all devices' entities unavailable at once.
QString MqttBridge::bridgeStatusTopic()
{
    return baseTopic() + QStringLiteral("/bridge/status");
}

// Every character outside letters, digits, '_' and '-' becomes '_', then leading underscores are
// dropped. For example, "/dev/hidraw0" becomes "_dev_hidraw0" and then "dev_hidraw0". An empty id,
// or one made only of such characters, becomes "processor".
QString MqttBridge::deviceKey(const QString &deviceId)
{
    // Topic levels and unique ids: no '/', '+', '#' or spaces.
    QString key = deviceId;
    key.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    while (key.startsWith(QLatin1Char('_')))
        key.remove(0, 1);
    return key.isEmpty() ? QStringLiteral("processor") : key;
}

// buildEntities reads m_levels once, so this only adds sensors to devices built afterwards.
// onLevelsRead also checks it on every pass. RpcMethods is told too, so level reading is kept on
// for the devices.
void MqttBridge::setLevels(bool on)
{
    m_levels = on;
    m_methods->setLevelsWanted(on);
}

// Each Device sits in a unique_ptr, so the reference the lambdas capture stays valid when
// m_devices grows. The connections use this as their context, so they end with the bridge. The
// final onStateChanged covers a device that is already verified when added.
void MqttBridge::addDevice(ServerDevice *serverDevice)
{
    auto owned = std::make_unique<Device>();
    Device &device = *owned;
    device.device = serverDevice;
    m_devices.push_back(std::move(owned));
    connect(serverDevice, &ServerDevice::stateChanged, this,
            [this, &device] { onStateChanged(device); });
    connect(serverDevice, &ServerDevice::changed, this,
            [this, &device](Node *node, const QString &) { onChanged(device, node); });
    connect(serverDevice, &ServerDevice::levelsRead, this,
            [this, &device] { onLevelsRead(device); });
    onStateChanged(device);
}

// On each connect, the bridge goes online, listens for the discovery prefix's status, then
// subscribes and republishes every built device. Clearing availability first makes the next
// onStateChanged publish it even when unchanged, because the remembered value belongs to the
// earlier connection.
void MqttBridge::onConnected()
{
    m_client->publish(bridgeStatusTopic(), Online.toUtf8(), true);
    m_client->subscribe(m_prefix + QStringLiteral("/status"));
    for (const auto &device : m_devices) {
        device->availability.clear();
        if (device->key.isEmpty())
            continue;
        subscribeDevice(*device);
        publishAll(*device);
    }
}

// An empty key means the entities were never built. The first time the device is verified they are
// built, subscribed and published, and the key being set keeps this branch from running again.
// Every later state change only updates availability, which is skipped when unchanged.
void MqttBridge::onStateChanged(Device &device)
{
    if (device.key.isEmpty() && device.device->isVerified()) {
        buildEntities(device);
        subscribeDevice(device);
        publishAll(device);
        return;
    }
    publishAvailability(device, false);
}

// Builds the entity list in a fixed order: volume, mute and polarity for each output, tied to that
// output's label; then master volume, preset and input source; then, only with levels on, one
// sensor per output and per input. Output 2, for example, gives out2_volume, out2_mute,
// out2_polarity and out2_level. An input named "Line In" gives line_in_level, named "Line In
// level".
void MqttBridge::buildEntities(Device &device)
{
    device.key = deviceKey(device.device->id());
    ParamTree &tree = device.device->tree();
    QList<Entity> &entities = device.entities;
    for (int i = 0; i < tree.outputs().size(); ++i) {
        OutputNode *output = tree.outputs().at(i);
        const QString out = QStringLiteral("out%1_").arg(i + 1);
        entities.append({Kind::Number, out + "volume", QStringLiteral("volume"), output->volume,
                         i + 1, output->label});
        entities.append({Kind::Switch, out + "mute", QStringLiteral("mute"), output->mute, i + 1,
                         output->label});
        entities.append({Kind::Switch, out + "polarity", QStringLiteral("polarity"), output->invert,
                         i + 1, output->label});
    }
    entities.append({Kind::Number, QStringLiteral("master_volume"), QStringLiteral("Master volume"),
                     tree.masterVolume, 0});
    entities.append(
        {Kind::Preset, QStringLiteral("preset"), QStringLiteral("Preset"), tree.preset, 0});
    entities.append({Kind::Select, QStringLiteral("input_source"), QStringLiteral("Input source"),
                     tree.inputSource.get(), 0});
    // Without levels no sensor entities exist. Sensor configs retained from a run that had them
    // then match no entity, and onMessage clears them.
    if (!m_levels)
        return;
    for (int i = 0; i < tree.outputs().size(); ++i)
        entities.append({Kind::Sensor, QStringLiteral("out%1_level").arg(i + 1),
                         QStringLiteral("level"), tree.outputs().at(i)->level, i + 1,
                         tree.outputs().at(i)->label});
    for (int i = 0; i < tree.inputs().size(); ++i)
        entities.append(
            {Kind::Sensor,
             tree.inputs().at(i)->name.toLower().replace(QLatin1Char(' '), QLatin1Char('_'))
                 + QStringLiteral("_level"),
             tree.inputs().at(i)->name + QStringLiteral(" level"), tree.inputs().at(i)->level, 0});
}

void MqttBridge::subscribeDevice(const Device &device)
{
    // One wildcard subscription takes the set topic of every entity of this device, e.g.
    // ror-adad/dev_hidraw0/out1_mute/set.
    m_client->subscribe(topic(device, QStringLiteral("+"), QStringLiteral("set")));
    // Configs of an earlier run, to find those that no longer stand for anything.
    m_client->subscribe(QStringLiteral("%1/+/%2/+/config").arg(m_prefix, device.key));
}

// Configs go out first, then the retained states of everything but the sensors, whose values come
// with level passes. Availability is forced because the remembered value may equal the current one
// while the receiver has lost it.
void MqttBridge::publishAll(Device &device)
{
    for (const Entity &entity : qAsConst(device.entities))
        publishConfig(device, entity);
    for (const Entity &entity : qAsConst(device.entities)) {
        if (entity.kind != Kind::Sensor)
            publishState(device, entity);
    }
    publishAvailability(device, true);
}

// With key dev_hidraw0, objectId out1_volume and leaf state, this gives
// ror-adad/dev_hidraw0/out1_volume/state. onMessage relies on this four-level shape.
QString MqttBridge::topic(const Device &device, const QString &objectId, const QString &leaf) const
{
    return QStringLiteral("%1/%2/%3/%4").arg(baseTopic(), device.key, objectId, leaf);
}

// With the default prefix this gives homeassistant/number/dev_hidraw0/out1_volume/config. That is
// five levels, with the key third, which is how onMessage recognises this device's configs.
QString MqttBridge::configTopic(const Device &device, const Entity &entity) const
{
    return QStringLiteral("%1/%2/%3/%4/config")
        .arg(m_prefix, componentOf(int(entity.kind)), device.key, entity.objectId);
}

// Entities that don't belong to an output keep their own name. For output 2 and the name volume, a
// label "Sub" gives "Out 2 Sub volume". A blank or whitespace-only label gives "Out 2 volume".
QString MqttBridge::entityName(const Entity &entity) const
{
    if (entity.output == 0)
        return entity.name;
    // The output's label, which the user gave it, is what they know it by.
    const QString label = ValueText::current(entity.label).toString().trimmed();
    return label.isEmpty()
        ? QStringLiteral("Out %1 %2").arg(entity.output).arg(entity.name)
        : QStringLiteral("Out %1 %2 %3").arg(entity.output).arg(label, entity.name);
}

// The device block groups all entities under one device identified by the key. It is named after
// the HID product ("Audio processor" when empty) plus the serial when there is one. unique_id is
// key_objectId, and availability_mode all needs both the bridge and the device topic online.
// Sensors get no command topic. Numbers take min, max and step from the node's description, and
// selects and the preset take its items as options.
void MqttBridge::publishConfig(const Device &device, const Entity &entity)
{
    const HidDeviceInfo info = device.device->info();
    const QString product =
        info.product.isEmpty() ? QStringLiteral("Audio processor") : info.product;
    const QString firmware =
        ValueText::toText(ValueText::current(device.device->tree().firmwareVersion.get()));
    QJsonObject block {
        {QStringLiteral("identifiers"), QJsonArray {device.key}},
        {QStringLiteral("name"),
         info.serial.isEmpty() ? product : product + QLatin1Char(' ') + info.serial},
        {QStringLiteral("model"),
         QStringLiteral("%1, %2 outputs").arg(product).arg(device.device->outputs())},
        {QStringLiteral("sw_version"), firmware}};
    if (!info.manufacturer.isEmpty())
        block.insert(QStringLiteral("manufacturer"), info.manufacturer);
    if (!info.serial.isEmpty())
        block.insert(QStringLiteral("serial_number"), info.serial);
    QJsonObject config {
        {QStringLiteral("name"), entityName(entity)},
        {QStringLiteral("unique_id"), device.key + QLatin1Char('_') + entity.objectId},
        {QStringLiteral("state_topic"), topic(device, entity.objectId, QStringLiteral("state"))},
        {QStringLiteral("availability"),
         QJsonArray {
             QJsonObject {{QStringLiteral("topic"), bridgeStatusTopic()}},
             QJsonObject {{QStringLiteral("topic"),
                           QStringLiteral("%1/%2/availability").arg(baseTopic(), device.key)}}}},
        {QStringLiteral("availability_mode"), QStringLiteral("all")},
        {QStringLiteral("device"), block},
        {QStringLiteral("origin"),
         QJsonObject {{QStringLiteral("name"), QStringLiteral("ror-adadd")},
                      {QStringLiteral("sw_version"), QStringLiteral(ROR_ADAD_VERSION)}}}};
    if (entity.kind != Kind::Sensor)
        config.insert(QStringLiteral("command_topic"),
                      topic(device, entity.objectId, QStringLiteral("set")));
    const QJsonObject limits = ValueText::describe(entity.node);
    switch (entity.kind) {
    case Kind::Number:
        config.insert(QStringLiteral("min"), limits.value(QStringLiteral("minimum")));
        config.insert(QStringLiteral("max"), limits.value(QStringLiteral("maximum")));
        config.insert(QStringLiteral("step"), limits.value(QStringLiteral("step")));
        config.insert(QStringLiteral("unit_of_measurement"), QStringLiteral("dB"));
        config.insert(QStringLiteral("mode"), QStringLiteral("slider"));
        break;
    case Kind::Switch:
        config.insert(QStringLiteral("payload_on"), QStringLiteral("ON"));
        config.insert(QStringLiteral("payload_off"), QStringLiteral("OFF"));
        break;
    case Kind::Select:
    case Kind::Preset:
        config.insert(QStringLiteral("options"), limits.value(QStringLiteral("items")));
        break;
    case Kind::Sensor:
        config.insert(QStringLiteral("unit_of_measurement"), QStringLiteral("dB"));
        config.insert(QStringLiteral("state_class"), QStringLiteral("measurement"));
        config.insert(QStringLiteral("entity_category"), QStringLiteral("diagnostic"));
        break;
    }
    m_client->publish(configTopic(device, entity),
                      QJsonDocument(config).toJson(QJsonDocument::Compact), true);
}

void MqttBridge::publishState(const Device &device, const Entity &entity)
{
    // The node's current value becomes the payload. Booleans become ON or OFF to match payload_on
    // and payload_off. Numbers keep up to 10 significant digits, so -12.5 stays "-12.5". Anything
    // else goes as text. Non-sensor states are retained, and sensor levels are not.
    const QJsonValue value = ValueText::current(entity.node);
    QByteArray payload;
    if (value.isBool())
        payload = value.toBool() ? "ON" : "OFF";
    else if (value.isDouble())
        payload = QByteArray::number(value.toDouble(), 'g', 10);
    else
        payload = value.toString().toUtf8();
    // QoS 0: the next state replaces it, and a reconnect publishes them all again. It
    // also spares the broker's acknowledgement, which Nagle's algorithm on a broker
    // without set_tcp_nodelay would let hold back the next command by some 40 ms.
    m_client->publish(topic(device, entity.objectId, QStringLiteral("state")), payload,
                      entity.kind != Kind::Sensor, 0);
}

// The device counts as online only when it is both connected and verified. Without force, nothing
// is sent when that equals the last published value. The remembered value changes only when
// publish reports success, so a failed publish is tried again on the next call.
void MqttBridge::publishAvailability(Device &device, bool force)
{
    if (device.key.isEmpty())
        return;
    const QString now =
        device.device->isConnected() && device.device->isVerified() ? Online : Offline;
    if (!force && now == device.availability)
        return;
    if (m_client->publish(QStringLiteral("%1/%2/availability").arg(baseTopic(), device.key),
                          now.toUtf8(), true))
        device.availability = now;
}

// Republishes the state of any entity bound to the changed node. For an output's label node, it
// republishes the configs of that output's entities, so their names follow the new label. A node
// bound to no entity publishes nothing.
void MqttBridge::onChanged(Device &device, Node *node)
{
    for (const Entity &entity : qAsConst(device.entities)) {
        if (entity.node == node)
            publishState(device, entity);
        // A new label renames the output's entities.
        else if (entity.label == node)
            publishConfig(device, entity);
    }
}

// Passes are throttled per device by m_clock. lastLevels starts at -1, so the first pass always
// goes out. After a pass at 5000 ms, one at 5700 is skipped (700 < 1000), while one at 6000 is
// published and becomes the new mark.
void MqttBridge::onLevelsRead(Device &device)
{
    if (!m_levels || device.key.isEmpty())
        return;
    const qint64 now = m_clock();
    if (device.lastLevels >= 0 && now - device.lastLevels < LevelIntervalMs)
        return;
    device.lastLevels = now;
    for (const Entity &entity : qAsConst(device.entities)) {
        if (entity.kind == Kind::Sensor)
            publishState(device, entity);
    }
}

void MqttBridge::onMessage(const QString &topicName, const QByteArray &payload, bool retained)
{
    if (topicName == m_prefix + QStringLiteral("/status")) {
        // Home Assistant came back: it forgets what it had not stored.
        if (payload == Online.toUtf8()) {
            for (const auto &device : m_devices) {
                if (!device->key.isEmpty())
                    publishAll(*device);
            }
        }
        return;
    }
    // The topic is split into levels and matched against each built device in turn. It may be a
    // retained config under this device's key or a set command; a topic that fits neither is
    // ignored.
    const QStringList levels = topicName.split(QLatin1Char('/'));
    for (const auto &device : m_devices) {
        if (device->key.isEmpty())
            continue;
        // For configs, an empty payload is a removal already done, including the echo of this
        // bridge's own removals, so it is left alone. A config whose topic equals no current
        // entity's config topic is cleared by publishing an empty retained payload.
        if (levels.size() == 5 && levels.at(0) == m_prefix && levels.at(2) == device->key
            && levels.at(4) == QLatin1String("config")) {
            if (payload.isEmpty())
                continue;
            bool current = false;
            for (const Entity &entity : qAsConst(device->entities))
                current = current || configTopic(*device, entity) == topicName;
            if (!current) {
                qCInfo(lcMqtt).noquote() << "removing the entity of" << topicName;
                m_client->publish(topicName, QByteArray(), true);
            }
            continue;
        }
        // Commands arrive on ror-adad/<key>/<objectId>/set. A retained one is dropped whatever its
        // payload. Only a non-empty one is warned about, since an empty retained payload is how
        // such a message is cleared.
        if (levels.size() == 4 && levels.at(0) == baseTopic() && levels.at(1) == device->key
            && levels.at(3) == QLatin1String("set")) {
            if (retained) {
                // A command kept by the broker would be carried out again at every start.
                if (!payload.isEmpty())
                    qCWarning(lcMqtt).noquote() << "ignored a retained command on" << topicName
                                                << "(commands are not "
                                                   "to be retained)";
                return;
            }
            // Sensors take no commands, so a set on a sensor's object id ends in the
            // unknown-command warning.
            for (const Entity &entity : qAsConst(device->entities)) {
                if (entity.objectId == levels.at(2) && entity.kind != Kind::Sensor)
                    return command(*device, entity, payload);
            }
            qCWarning(lcMqtt).noquote() << "ignored a command for nothing known:" << topicName;
            return;
        }
    }
}

// Only one preset switch runs per device at a time. switchingPreset stays set until RpcMethods
// answers, and the callback then starts the preset asked for meanwhile, if any. nextPreset 0 means
// none is waiting, and std::exchange clears it before the recursive call. The callback holds
// device by reference, which stays valid because Devices are never removed from m_devices.
void MqttBridge::switchPreset(Device &device, int number)
{
    device.switchingPreset = true;
    m_methods->switchPreset(
        device.device, number, [this, &device](const QJsonValue &, const JsonRpcError &error) {
            device.switchingPreset = false;
            if (!error.isNull())
                qCWarning(lcMqtt).noquote() << "the preset switch failed:" << error.message();
            if (const int next = std::exchange(device.nextPreset, 0))
                switchPreset(device, next);
        });
}

// Checks the payload by entity kind before anything reaches the device. Numbers must parse as a
// double; switches take exactly ON or OFF after trimming; selects take any non-empty text, which
// setValues then parses against the node; presets must be one of the node's items. Everything but
// presets goes through setValues with the origin "mqtt", so the settable check and the volume cap
// apply.
void MqttBridge::command(Device &device, const Entity &entity, const QByteArray &payload)
{
    const QString commandTopic = topic(device, entity.objectId, QStringLiteral("set"));
    const auto refuse = [&](const QString &why) {
        qCWarning(lcMqtt).noquote()
            << QStringLiteral("ignored %1 on %2: %3").arg(shown(payload), commandTopic, why);
        // Home Assistant shows the value it asked for until it hears otherwise.
        publishState(device, entity);
    };
    if (!device.device->isVerified())
        return refuse(QStringLiteral("the processor is not connected, or not read yet"));
    const QString text = QString::fromUtf8(payload).trimmed();
    const Entity *target = &entity;
    // This callback runs after command returns, so it holds copies and a pointer into
    // device.entities, which is not changed after buildEntities. On success it publishes nothing;
    // on failure it republishes the model's state for that entity.
    const auto finished = [this, &device, target, commandTopic,
                           payload](const QJsonValue &, const JsonRpcError &error) {
        if (error.isNull())
            return;
        qCWarning(lcMqtt).noquote() << QStringLiteral("%1 on %2 was not carried out: %3")
                                           .arg(shown(payload), commandTopic, error.message());
        publishState(device, *target);
    };
    QJsonValue value;
    switch (entity.kind) {
    case Kind::Number: {
        bool ok = false;
        // "-12.5" becomes -12.5. "loud" is refused, and the current state is published again.
        const double number = text.toDouble(&ok);
        if (!ok)
            return refuse(QStringLiteral("not a number"));
        value = number;
        break;
    }
    case Kind::Switch:
        if (text != QLatin1String("ON") && text != QLatin1String("OFF"))
            return refuse(QStringLiteral("neither ON nor OFF"));
        value = text == QLatin1String("ON");
        break;
    case Kind::Preset: {
        // The chosen item maps to its 1-based preset number, so the second item is preset 2.
        // During a running switch only the latest request is kept: asking for A and then B during
        // one switch runs just B.
        const QStringList options = static_cast<ChoiceNode *>(entity.node)->items();
        if (!options.contains(text))
            return refuse(QStringLiteral("not one of %1").arg(options.join(QStringLiteral(", "))));
        if (device.switchingPreset) {
            // The read-back of the switch under way would undo this one.
            device.nextPreset = options.indexOf(text) + 1;
            return;
        }
        return switchPreset(device, options.indexOf(text) + 1);
    }
    case Kind::Select:
        if (text.isEmpty())
            return refuse(QStringLiteral("empty"));
        value = text;
        break;
    case Kind::Sensor:
        return;
    }
    m_methods->setValues(Origin, device.device, QJsonObject {{ParamPath::of(entity.node), value}},
                         finished);
}

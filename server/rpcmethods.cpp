/*
 * Serves the JSON-RPC methods over the attached ServerDevices and pushes notifications to
 * subscribed clients. handle picks the device, refuses one whose outputs are not counted or that
 * is not verified, and dispatches the call. Writes go into the model inside applyAs and are
 * answered when the device's write callback reports back; reads answer from the model at once.
 * Device signals feed onChanged, onStateChanged and onLevelsRead, which send frames through
 * m_server only to clients whose Subscription asked for them. Level reading stays on while any
 * subscriber or the MQTT bridge wants it.
 */
#include "server/rpcmethods.h"

#include "device/devicesequencer.h"
#include "params/dacnodes.h"
#include "params/node.h"
#include "params/parampath.h"
#include "params/paramtree.h"
#include "params/presetfile.h"
#include "params/presetloadreport.h"
#include "params/settingnodes.h"
#include "params/valuetext.h"
#include "params/versionnode.h"
#include "server/jsonrpcmessage.h"
#include "server/rpcserver.h"
#include "server/serverdevice.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The same key names the device in requests' params and in every notification.
const QString DeviceKey = QStringLiteral("device");

// This is the snapshot a state notification carries: the id, connected, verified, and the device's
// unwritten and writing values.
QJsonObject stateOf(const ServerDevice *device)
{
    return {{DeviceKey, device->id()},
            {QStringLiteral("connected"), device->isConnected()},
            {QStringLiteral("verified"), device->isVerified()},
            {QStringLiteral("unwritten"), device->unwritten()},
            {QStringLiteral("writing"), device->writing()}};
}

JsonRpcError invalidParams(const QString &message, const QJsonValue &data = QJsonValue::Undefined)
{
    return JsonRpcError(JsonRpcError::InvalidParams, QStringLiteral("Invalid params: ") + message,
                        data);
}

// NoAnswer is told apart because such a write is kept and sent once the device answers again. Any
// other status is reported as a refusal with its number.
QString statusText(int status)
{
    return status == DeviceSequencer::NoAnswer
        ? QStringLiteral("no answer; kept and sent when the device answers")
        : QStringLiteral("refused with status %1").arg(status);
}

// The data holds one entry per failed node, with its path, status and reason.
JsonRpcError deviceFailed(const QList<ServerDevice::WriteFailure> &failures)
{
    QJsonArray data;
    for (const ServerDevice::WriteFailure &failure : failures) {
        data.append(QJsonObject {{QStringLiteral("path"), ParamPath::of(failure.node)},
                                 {QStringLiteral("status"), failure.status},
                                 {QStringLiteral("reason"), statusText(failure.status)}});
    }
    return JsonRpcError(JsonRpcError::DeviceFailed,
                        QStringLiteral("the device did not take every write"), data);
}

// Its paths depend on the output count, which the processor has not told yet.
JsonRpcError notCountedYet(const ServerDevice *device)
{
    return JsonRpcError(JsonRpcError::NoDevice,
                        QStringLiteral("the processor %1 has not answered yet").arg(device->id()));
}

} // namespace

RpcMethods::RpcMethods(QObject *parent)
    : QObject(parent)
{ }

RpcMethods::~RpcMethods() = default;

// Each lambda captures its device, so one handler serves all devices and still knows which one
// signalled.
void RpcMethods::addDevice(ServerDevice *device)
{
    m_devices.append(device);
    connect(device, &ServerDevice::changed, this,
            [this, device](Node *node, const QString &origin) { onChanged(device, node, origin); });
    connect(device, &ServerDevice::stateChanged, this, [this, device] { onStateChanged(device); });
    connect(device, &ServerDevice::levelsRead, this, [this, device] { onLevelsRead(device); });
    watchPasses(device);
}

// Counts number-kind nodes named exactly "Volume" or ending in " Volume". "Master Volume" counts
// and "SubVolume" does not. Only these are checked against the volume cap.
bool RpcMethods::isVolume(const Node *node)
{
    return ValueText::kindOf(node) == ValueText::Kind::Number
        && (node->name == QLatin1String("Volume") || node->name.endsWith(QLatin1String(" Volume")));
}

QString RpcMethods::valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 15);
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QString();
    }
}

// Without "device", the only attached device is used, and having none or several is an error. A
// given id must match a device's id exactly.
ServerDevice *RpcMethods::deviceFor(const QJsonObject &params, JsonRpcError *error) const
{
    const QJsonValue wanted = params.value(DeviceKey);
    if (wanted.isUndefined()) {
        if (m_devices.size() == 1)
            return m_devices.constFirst();
        *error = JsonRpcError(JsonRpcError::NoDevice,
                              m_devices.isEmpty()
                                  ? QStringLiteral("no processor is attached")
                                  : QStringLiteral("more than one processor is attached: "
                                                   "name one with \"device\""));
        return nullptr;
    }
    for (ServerDevice *device : m_devices) {
        if (device->id() == wanted.toString())
            return device;
    }
    *error = JsonRpcError(JsonRpcError::NoDevice,
                          QStringLiteral("no processor \"%1\"").arg(wanted.toString()));
    return nullptr;
}

RpcHandler::Order RpcMethods::order(const JsonRpcMessage &request) const
{
    // Writes go into the model when they come and are answered once the device
    // took them, so a client's next value is not held up by the USB round trip
    // of the last; what only reads the model sees every earlier write already.
    // A read-all, a preset switch and a load replace the model from or to the
    // device, and a dump is a document of what the device holds: they wait for
    // the client's earlier writes to settle, and later requests wait for them.
    static const QStringList pipelined {"devices", "subscribe", "list",     "get",     "set",
                                        "adjust",  "versions",  "eqImport", "eqExport"};
    // Any method not listed, including the window methods and unknown names, is served alone.
    return pipelined.contains(request.method()) ? Order::Pipelined : Order::Alone;
}

// devices and subscribe need no device. An unknown method fails before any device is looked up.
// After that the device must exist and have counted its outputs. list may run on an unverified
// device, and everything else needs it verified.
void RpcMethods::handle(int client, const JsonRpcMessage &request, Done done)
{
    const QString method = request.method();
    const QJsonObject params = request.params();
    if (method == QLatin1String("devices"))
        return devices(done);
    if (method == QLatin1String("subscribe"))
        return subscribe(client, params, done);

    static const QStringList deviceMethods {"list",     "get",      "set",     "adjust",
                                            "dump",     "load",     "preset",  "readAll",
                                            "versions", "eqImport", "eqExport"};
    if (!deviceMethods.contains(method) && !isWindowMethod(method)) {
        done({},
             JsonRpcError(JsonRpcError::MethodNotFound,
                          QStringLiteral("Method not found: %1").arg(method)));
        return;
    }
    JsonRpcError error;
    ServerDevice *device = deviceFor(params, &error);
    if (!device)
        return done({}, error);
    if (!device->outputs())
        return done({}, notCountedYet(device));
    if (method == QLatin1String("list"))
        return list(device, done);
    // Everything else needs the device's own values, not the model's defaults.
    if (!device->isVerified()) {
        done({},
             JsonRpcError(JsonRpcError::NoDevice,
                          QStringLiteral("the processor %1 is not connected, or not read yet")
                              .arg(device->id())));
        return;
    }
    if (method == QLatin1String("get"))
        return get(device, params, done);
    if (method == QLatin1String("set"))
        return set(client, device, params, done);
    if (method == QLatin1String("adjust"))
        return adjust(client, device, params, done);
    if (method == QLatin1String("dump"))
        return dump(device, done);
    if (method == QLatin1String("load"))
        return load(device, params, done);
    if (method == QLatin1String("preset"))
        return preset(device, params, done);
    if (method == QLatin1String("readAll"))
        return readAll(device, done);
    if (method == QLatin1String("eqImport"))
        return eqImport(client, device, params, done);
    if (method == QLatin1String("eqExport"))
        return eqExport(device, params, done);
    if (isWindowMethod(method))
        return handleWindowMethod(client, device, method, params, done);
    // versions is the one device method not matched above, so it is what remains here.
    versions(device, done);
}

// If this client was the last one asking for levels, dropping its subscription turns level reading
// off.
void RpcMethods::clientGone(int client)
{
    m_subscriptions.remove(client);
    updateLevelReading();
}

// Lists every attached device, verified or not, with its HID info and its path decoded from the
// local encoding.
void RpcMethods::devices(Done done) const
{
    QJsonArray list;
    for (const ServerDevice *device : m_devices) {
        const HidDeviceInfo info = device->info();
        list.append(QJsonObject {{QStringLiteral("id"), device->id()},
                                 {QStringLiteral("path"), QString::fromLocal8Bit(info.path)},
                                 {QStringLiteral("manufacturer"), info.manufacturer},
                                 {QStringLiteral("product"), info.product},
                                 {QStringLiteral("serial"), info.serial},
                                 {QStringLiteral("outputs"), device->outputs()},
                                 {QStringLiteral("connected"), device->isConnected()},
                                 {QStringLiteral("verified"), device->isVerified()}});
    }
    done(list, {});
}

// Describes each parameter with its path and kind. Only the description fields present are copied,
// under shorter names (minimum to min, maximum to max). stored is true only for access "stored",
// and writable comes from isSettable, whose reason is dropped.
void RpcMethods::list(ServerDevice *device, Done done) const
{
    QJsonArray described;
    for (const Node *node : device->tree().params) {
        const QJsonObject full = ValueText::describe(node);
        QJsonObject entry {{QStringLiteral("path"), ParamPath::of(node)},
                           {QStringLiteral("kind"), full.value(QStringLiteral("kind"))}};
        for (const auto &[from, to] :
             {std::pair {"minimum", "min"}, std::pair {"maximum", "max"},
              std::pair {"step", "step"}, std::pair {"unit", "unit"}, std::pair {"items", "items"},
              std::pair {"types", "types"}}) {
            if (full.contains(QLatin1String(from)))
                entry.insert(QLatin1String(to), full.value(QLatin1String(from)));
        }
        QString reason;
        const QString access = full.value(QStringLiteral("access")).toString();
        entry.insert(QStringLiteral("stored"), access == QLatin1String("stored"));
        entry.insert(QStringLiteral("writable"), ValueText::isSettable(node, &reason));
        described.append(entry);
    }
    done(described, {});
}

// Every path is resolved first. One unknown path fails the whole request with all bad paths
// listed, so no partial result is returned.
void RpcMethods::get(ServerDevice *device, const QJsonObject &params, Done done) const
{
    const QJsonValue paths = params.value(QStringLiteral("paths"));
    if (!paths.isArray() || paths.toArray().isEmpty())
        return done({}, invalidParams(QStringLiteral("\"paths\" must be an array of paths")));
    QJsonObject values;
    QJsonArray bad;
    for (const QJsonValue &path : paths.toArray()) {
        QString error;
        const Node *node = ParamPath::resolve(device->tree(), path.toString(), &error);
        if (!node) {
            bad.append(QJsonObject {{QStringLiteral("path"), path.toString()},
                                    {QStringLiteral("error"), error}});
            continue;
        }
        values.insert(path.toString(), ValueText::current(node));
    }
    if (!bad.isEmpty())
        return done({}, invalidParams(QStringLiteral("unknown paths"), bad));
    done(values, {});
}

// Returns nothing when no cap is set. Otherwise it lists every volume node whose value exceeds the
// cap by more than 1e-9: with a cap of -10, -9.99999999995 passes and -9.5 is listed. nodes and
// values are paired by index.
std::optional<JsonRpcError> RpcMethods::capError(const QList<Node *> &nodes,
                                                 const QList<QJsonValue> &values) const
{
    if (!m_maxVolume)
        return std::nullopt;
    QJsonArray over;
    for (int i = 0; i < nodes.size(); ++i) {
        if (isVolume(nodes.at(i)) && values.at(i).toDouble() > *m_maxVolume + 1e-9)
            over.append(ParamPath::of(nodes.at(i)));
    }
    if (over.isEmpty())
        return std::nullopt;
    return JsonRpcError(
        JsonRpcError::AboveVolumeLimit,
        QStringLiteral("above the volume limit of %1 dB").arg(*m_maxVolume),
        QJsonObject {{QStringLiteral("max"), *m_maxVolume}, {QStringLiteral("paths"), over}});
}

void RpcMethods::set(int client, ServerDevice *device, const QJsonObject &params, Done done)
{
    // The client's number, as text, is the origin handed on to applyAs.
    setValues(QString::number(client), device, params.value(QStringLiteral("values")).toObject(),
              done);
}

// All or nothing: every entry is resolved, checked as settable and parsed before anything is
// applied. Any failure lists all bad entries and sends nothing. A non-string value that yields
// empty text, such as null or an array, is refused outright, while an empty string still goes to
// parse. The cap then judges the whole set, so one volume over the limit blocks every other value
// too.
void RpcMethods::setValues(const QString &origin, ServerDevice *device, const QJsonObject &values,
                           Done done)
{
    if (values.isEmpty())
        return done({},
                    invalidParams(QStringLiteral("\"values\" must be an object of path: "
                                                 "value")));
    QList<Node *> nodes;
    QList<QJsonValue> parsed;
    QJsonArray bad;
    for (auto it = values.begin(); it != values.end(); ++it) {
        QString error;
        Node *node = ParamPath::resolve(device->tree(), it.key(), &error);
        QJsonValue value;
        if (node && ValueText::isSettable(node, &error)) {
            const QString text = valueText(it.value());
            value = text.isEmpty() && !it.value().isString() ? QJsonValue(QJsonValue::Undefined)
                                                             : ValueText::parse(node, text, &error);
            if (value.isUndefined() && error.isEmpty())
                error = QStringLiteral("not a value for this parameter");
        }
        if (!node || value.isUndefined()) {
            bad.append(
                QJsonObject {{QStringLiteral("path"), it.key()}, {QStringLiteral("error"), error}});
            continue;
        }
        nodes.append(node);
        parsed.append(value);
    }
    if (!bad.isEmpty())
        return done({},
                    invalidParams(QStringLiteral("bad paths or values; nothing was sent"), bad));
    if (const auto cap = capError(nodes, parsed))
        return done({}, *cap);
    writeValues(origin, device, nodes, parsed, done);
}

// Adds by to the current value and clamps it to the node's range: at -3 with by 5 and a maximum of
// 0, the target is 0. The target goes through valueText and parse so the node's own parsing
// applies, and then through the cap. The answer is the model's value after the device took it, not
// the target.
void RpcMethods::adjust(int client, ServerDevice *device, const QJsonObject &params, Done done)
{
    const QString path = params.value(QStringLiteral("path")).toString();
    const QJsonValue by = params.value(QStringLiteral("by"));
    QString error;
    Node *node = ParamPath::resolve(device->tree(), path, &error);
    if (!node)
        return done({},
                    invalidParams(error,
                                  QJsonArray {QJsonObject {{QStringLiteral("path"), path},
                                                           {QStringLiteral("error"), error}}}));
    if (ValueText::kindOf(node) != ValueText::Kind::Number || !ValueText::isSettable(node, &error))
        return done({},
                    invalidParams(QStringLiteral("%1 is not a number that can be set").arg(path)));
    if (!by.isDouble())
        return done({}, invalidParams(QStringLiteral("\"by\" must be a number")));
    const QJsonObject limits = ValueText::describe(node);
    const double minimum = limits.value(QStringLiteral("minimum")).toDouble();
    const double maximum = limits.value(QStringLiteral("maximum")).toDouble();
    // Knobs turn past the ends; the value stops there.
    const double target =
        qBound(minimum, ValueText::current(node).toDouble() + by.toDouble(), maximum);
    QString parseError;
    const QJsonValue value = ValueText::parse(node, valueText(target), &parseError);
    if (value.isUndefined())
        return done({}, invalidParams(parseError));
    if (const auto cap = capError({node}, {value}))
        return done({}, *cap);
    writeValues(QString::number(client), device, {node}, {value},
                [done, node](const QJsonValue &result, const JsonRpcError &error) {
                    if (!error.isNull())
                        return done(result, error);
                    done(QJsonObject {{QStringLiteral("value"), ValueText::current(node)}}, {});
                });
}

// The model is updated first, under origin, so later pipelined requests already see the values.
// The answer waits for the device's write callback and lists either the written paths or the
// failures.
void RpcMethods::writeValues(const QString &origin, ServerDevice *device,
                             const QList<Node *> &nodes, const QList<QJsonValue> &values, Done done)
{
    device->applyAs(origin, [&] {
        for (int i = 0; i < nodes.size(); ++i)
            ValueText::apply(nodes.at(i), values.at(i));
    });
    QJsonArray written;
    for (const Node *node : nodes)
        written.append(ParamPath::of(node));
    device->write(nodes, [done, written](const QList<ServerDevice::WriteFailure> &failures) {
        if (!failures.isEmpty())
            return done({}, deviceFailed(failures));
        done(QJsonObject {{QStringLiteral("written"), written}}, {});
    });
}

void RpcMethods::dump(ServerDevice *device, Done done) const
{
    done(QJsonDocument::fromJson(presetFileText(device->tree())).object(), {});
}

// The whole document is read into the model under the origin "load" before the cap is checked,
// since its volumes are only known as node values afterwards. If the cap holds, writeAll sends
// everything to the device, and the result reports what was loaded, skipped and clamped.
void RpcMethods::load(ServerDevice *device, const QJsonObject &params, Done done)
{
    const QJsonValue document = params.value(QStringLiteral("document"));
    if (!document.isObject())
        return done({}, invalidParams(QStringLiteral("\"document\" must be a preset document")));
    const QJsonDocument preset(document.toObject());
    const PresetLoadReport report = analysePresetDocument(preset, device->tree());
    if (!report.ok())
        return done({}, invalidParams(report.reason));
    // The cap holds for documents too: a file made for another room is no way round it.
    QList<Node *> volumes;
    QList<QJsonValue> volumeValues;
    device->applyAs(QStringLiteral("load"), [&] { device->tree().readDocument(preset); });
    for (Node *node : device->tree().storedParams) {
        if (isVolume(node)) {
            volumes.append(node);
            volumeValues.append(ValueText::current(node));
        }
    }
    if (const auto cap = capError(volumes, volumeValues)) {
        // Back to what the device holds: nothing of the document is sent.
        device->readAll([] {});
        return done({}, *cap);
    }
    QJsonArray clamped;
    for (const PresetLoadReport::Adjustment &adjustment : report.clamped)
        clamped.append(QJsonObject {{QStringLiteral("path"), adjustment.path},
                                    {QStringLiteral("given"), adjustment.given},
                                    {QStringLiteral("used"), adjustment.used}});
    const QJsonObject result {
        {QStringLiteral("loaded"), report.loaded},
        {QStringLiteral("skipped"), QJsonArray::fromStringList(report.skipped)},
        {QStringLiteral("clamped"), clamped}};
    device->writeAll([done, result](const QList<ServerDevice::WriteFailure> &failures) {
        if (!failures.isEmpty())
            return done({}, deviceFailed(failures));
        done(result, {});
    });
}

void RpcMethods::preset(ServerDevice *device, const QJsonObject &params, Done done)
{
    const QJsonValue number = params.value(QStringLiteral("number"));
    const int preset = number.toInt(0);
    // Only a whole number from 1 to 4 is taken. 2.5 fails the comparison with its int form, 5
    // fails the range, and the string "2" fails isDouble.
    if (!number.isDouble() || number.toDouble() != preset || preset < 1 || preset > 4)
        return done({}, invalidParams(QStringLiteral("\"number\" must be a preset from 1 to 4")));
    switchPreset(device, preset, done);
}

// Sets the preset parameter in the model first, then has the device switch. The answer gives the
// preset number as the model holds it once the switch is done. MqttBridge calls this directly with
// its own callback.
void RpcMethods::switchPreset(ServerDevice *device, int preset, Done done)
{
    Node *node = device->tree().presetParam();
    device->applyAs(QStringLiteral("preset"),
                    [&] { ValueText::apply(node, QString::number(preset)); });
    device->switchPreset([done, node] {
        done(QJsonObject {{QStringLiteral("preset"), ValueText::current(node).toString().toInt()}},
             {});
    });
}

void RpcMethods::readAll(ServerDevice *device, Done done)
{
    // The callback runs whether or not the read finished. A device that is still unverified
    // afterwards counts as a failed read.
    device->readAll([done, device] {
        if (!device->isVerified())
            return done({},
                        JsonRpcError(JsonRpcError::DeviceFailed,
                                     QStringLiteral("the read-all did not finish")));
        done(true, {});
    });
}

void RpcMethods::versions(ServerDevice *device, Done done) const
{
    const ParamTree &tree = device->tree();
    QJsonObject texts;
    // Each text is keyed by the node's own name.
    const QList<const Node *> nodes {tree.firmwareVersion.get(), tree.pluginVersion.get(),
                                     tree.dacModel.get()};
    for (const Node *node : nodes)
        texts.insert(node->name, ValueText::toText(ValueText::current(node)));
    done(texts, {});
}

// A repeated call replaces the client's settings. changes and state default to true and levels to
// 0, meaning none. levels is a rate, so 4 means at most one pass every 250 ms. Invalidating
// lastLevels lets the next pass go out at once. The answer is sent before the state notifications.
void RpcMethods::subscribe(int client, const QJsonObject &params, Done done)
{
    Subscription &subscription = m_subscriptions[client];
    subscription.changes = params.value(QStringLiteral("changes")).toBool(true);
    subscription.state = params.value(QStringLiteral("state")).toBool(true);
    const QJsonValue levels = params.value(QStringLiteral("levels"));
    if (!levels.isUndefined() && (!levels.isDouble() || levels.toDouble() < 0))
        return done({}, invalidParams(QStringLiteral("\"levels\" must be updates per second")));
    subscription.levelsPerSecond = levels.toDouble(0.0);
    subscription.lastLevels.invalidate();
    updateLevelReading();
    done(true, {});
    // A new subscriber learns the state at once rather than at the next change.
    if (subscription.state && m_server) {
        for (const ServerDevice *device : m_devices)
            m_server->send(client,
                           JsonRpcMessage::notification(QStringLiteral("state"), stateOf(device)));
    }
}

void RpcMethods::onChanged(ServerDevice *device, Node *node, const QString &origin)
{
    if (!m_server)
        return;
    // Without a server nothing is sent. The frame is built once and goes to every client with
    // changes on, including the one that made the change, with the origin telling them apart.
    const QByteArray frame =
        JsonRpcMessage::notification(QStringLiteral("changed"),
                                     {{DeviceKey, device->id()},
                                      {QStringLiteral("path"), ParamPath::of(node)},
                                      {QStringLiteral("value"), ValueText::current(node)},
                                      {QStringLiteral("origin"), origin}});
    for (auto it = m_subscriptions.cbegin(); it != m_subscriptions.cend(); ++it) {
        if (it->changes)
            m_server->send(it.key(), frame);
    }
}

void RpcMethods::onStateChanged(ServerDevice *device)
{
    if (!m_server)
        return;
    const QByteArray frame = JsonRpcMessage::notification(QStringLiteral("state"), stateOf(device));
    for (auto it = m_subscriptions.cbegin(); it != m_subscriptions.cend(); ++it) {
        if (it->state)
            m_server->send(it.key(), frame);
    }
}

void RpcMethods::onLevelsRead(ServerDevice *device)
{
    if (!m_server)
        return;
    QJsonObject levels;
    for (const Node *node : device->tree().levelParams)
        levels.insert(ParamPath::of(node), ValueText::current(node));
    const QByteArray frame = JsonRpcMessage::notification(
        QStringLiteral("levels"), {{DeviceKey, device->id()}, {"levels", levels}});
    // Each subscriber has its own throttle. With levels 4 the gap is 250 ms, so a pass 200 ms
    // after the last one is skipped; with 0.5 the gap is 2000 ms. The first pass after a subscribe
    // always goes out.
    for (auto it = m_subscriptions.begin(); it != m_subscriptions.end(); ++it) {
        if (it->levelsPerSecond <= 0)
            continue;
        // At most the rate asked: a pass that comes sooner is left out.
        if (it->lastLevels.isValid()
            && it->lastLevels.elapsed() < qint64(1000.0 / it->levelsPerSecond))
            continue;
        it->lastLevels.start();
        m_server->send(it.key(), frame);
    }
}

void RpcMethods::setLevelsWanted(bool wanted)
{
    m_levelsWanted = wanted;
    updateLevelReading();
}

void RpcMethods::updateLevelReading()
{
    // Level reading is switched on every device if the MQTT bridge wants it or any subscriber asks
    // for a positive rate, and off only when neither does.
    bool wanted = m_levelsWanted;
    for (const Subscription &subscription : qAsConst(m_subscriptions))
        wanted = wanted || subscription.levelsPerSecond > 0;
    for (ServerDevice *device : qAsConst(m_devices))
        device->setLevelReading(wanted);
}

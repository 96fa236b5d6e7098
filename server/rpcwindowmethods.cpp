// The methods a window needs beyond the command line's: channel labels, the
// plugin transfer with its progress, the service commands, and the progress
// of the passes over every parameter.
#include "server/rpcmethods.h"

#include "device/devicesequencer.h"
#include "device/plugintransfer.h"
#include "params/labelnode.h"
#include "params/parampath.h"
#include "protocol/wirevalue.h"
#include "server/jsonrpcmessage.h"
#include "server/rpcserver.h"
#include "server/serverdevice.h"

namespace {

// Every notification sent here names its device under this key, so a client of several processors
// can tell them apart.
const QString DeviceKey = QStringLiteral("device");

// Gives every parameter error the same prefix under InvalidParams. For example, "text" that is not
// a string is answered as "Invalid params: \"text\" must be a string".
JsonRpcError invalid(const QString &message)
{
    return JsonRpcError(JsonRpcError::InvalidParams, QStringLiteral("Invalid params: ") + message);
}

} // namespace

// These are the names handleWindowMethod serves. Any name that is not setLabel, writePlugin or
// reboot falls through there to runBootloader, so a new name must be handled there before it is
// listed here.
bool RpcMethods::isWindowMethod(const QString &method)
{
    static const QStringList methods {"setLabel", "writePlugin", "reboot", "runBootloader"};
    return methods.contains(method);
}

void RpcMethods::handleWindowMethod(int client, ServerDevice *device, const QString &method,
                                    const QJsonObject &params, Done done)
{
    if (method == QLatin1String("setLabel"))
        return setLabel(client, device, params, done);
    if (method == QLatin1String("writePlugin"))
        return writePlugin(client, device, params, done);
    // The processor restarts: its probe is lost and found again, and the
    // read-all that follows tells every client what it holds.
    if (method == QLatin1String("reboot"))
        device->sequencer()->reboot();
    else
        device->sequencer()->runBootloader();
    // The client is answered true as soon as the sequencer has been told, without waiting for the
    // processor to come back.
    done(true, {});
}

void RpcMethods::setLabel(int client, ServerDevice *device, const QJsonObject &params, Done done)
{
    const QString path = params.value(QStringLiteral("path")).toString();
    const QJsonValue text = params.value(QStringLiteral("text"));
    QString error;
    // A path that does not resolve leaves a message in error. A path that resolves to a node other
    // than a label gives null with error empty, so the fallback text is used.
    auto *node = dynamic_cast<LabelNode *>(ParamPath::resolve(device->tree(), path, &error));
    if (!node)
        return done(
            {}, invalid(error.isEmpty() ? QStringLiteral("%1 is not a label").arg(path) : error));
    // The path is checked before the text, so a request wrong in both is told about the path.
    if (!text.isString())
        return done({}, invalid(QStringLiteral("\"text\" must be a string")));
    // Set silently, as `set` sets values: the one write is the one queued
    // below. What the device last confirmed stays, for a refusal's revert.
    device->applyAs(QString::number(client), [&] {
        // setFromBytes may move the confirmed bytes, so they are saved and put back. The lambda
        // runs before applyAs returns, so capturing by reference is enough.
        const QByteArray confirmed = node->confirmedBytes();
        node->setFromBytes(labelToBytes(text.toString()));
        node->setConfirmed(confirmed);
    });
    // The callback keeps the node pointer and runs once the device has taken the label or refused
    // it. Only the first failure's status is reported.
    device->write({node}, [done, node](const QList<ServerDevice::WriteFailure> &failures) {
        if (!failures.isEmpty())
            return done(
                {},
                JsonRpcError(
                    JsonRpcError::DeviceFailed, QStringLiteral("the device did not take the label"),
                    QJsonObject {{QStringLiteral("path"), ParamPath::of(node)},
                                 {QStringLiteral("status"), failures.constFirst().status}}));
        // The label is read back from the node rather than echoed from the request, so the client
        // sees what the model holds.
        done(QJsonObject {{QStringLiteral("label"), node->text()}}, {});
    });
}

void RpcMethods::writePlugin(int client, ServerDevice *device, const QJsonObject &params, Done done)
{
    // Only one transfer can run per device, because its entry holds the done that answers it.
    if (m_pluginRuns.contains(device))
        return done({},
                    JsonRpcError(JsonRpcError::DeviceFailed,
                                 QStringLiteral("a plugin is being written already")));
    // A missing or non-string image becomes an empty string. That decodes without error to nothing
    // and is then refused as empty.
    const QByteArray encoded = params.value(QStringLiteral("image")).toString().toLatin1();
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return done({}, invalid(QStringLiteral("\"image\" must be the plugin image in base64")));
    const QByteArray image = *decoded;
    if (image.isEmpty())
        return done({}, invalid(QStringLiteral("the plugin image is empty")));
    if (image.size() > MaxPluginImageSize)
        return done({}, invalid(QStringLiteral("the plugin image is larger than any plugin")));
    // No reply is sent here. The transfer is answered from pluginTransferFinished in watchPasses,
    // which looks up this entry.
    m_pluginRuns.insert(device, {client, done});
    device->sequencer()->setPluginImage(image);
    device->sequencer()->writePlugin();
}

void RpcMethods::watchPasses(ServerDevice *device)
{
    DeviceSequencer *sequencer = device->sequencer();
    connect(sequencer, &DeviceSequencer::progress, this,
            [this, device](int kind, int done, int total) {
                // Without a server the pass still runs, and its progress simply goes nowhere.
                if (!m_server)
                    return;
                const QByteArray frame = JsonRpcMessage::notification(
                    QStringLiteral("progress"),
                    {{DeviceKey, device->id()},
                     {QStringLiteral("kind"),
                      kind == DeviceSequencer::Reading ? QStringLiteral("reading")
                                                       : QStringLiteral("writing")},
                     {QStringLiteral("done"), done},
                     {QStringLiteral("total"), total}});
                for (auto it = m_subscriptions.cbegin(); it != m_subscriptions.cend(); ++it) {
                    // The pass's progress goes to each client whose subscription state is set,
                    // whichever client started the pass.
                    if (it->state)
                        m_server->send(it.key(), frame);
                }
            });
    // The transfer's progress goes to the client that asked for it alone.
    const auto sendPlugin = [this, device](const QJsonObject &what) {
        const auto run = m_pluginRuns.constFind(device);
        // Progress from a transfer that was not started through writePlugin has no entry, so it is
        // dropped.
        if (!m_server || run == m_pluginRuns.constEnd())
            return;
        QJsonObject params = what;
        params.insert(DeviceKey, device->id());
        m_server->send(run->client,
                       JsonRpcMessage::notification(QStringLiteral("pluginProgress"), params));
    };
    connect(sequencer, &DeviceSequencer::pluginProgressLabelChanged, this,
            [sendPlugin](const QString &text) {
                sendPlugin({{QStringLiteral("label"), text}});
            });
    connect(sequencer, &DeviceSequencer::pluginProgressChanged, this, [sendPlugin](int value) {
        sendPlugin({{QStringLiteral("value"), value}});
    });
    connect(sequencer, &DeviceSequencer::pluginProgressVisibleChanged, this,
            [sendPlugin](bool visible) {
                sendPlugin({{QStringLiteral("visible"), visible}});
            });
    connect(sequencer, &DeviceSequencer::pluginTransferFinished, this,
            [this, device](const QString &message, bool succeeded) {
                const auto run = m_pluginRuns.find(device);
                if (run == m_pluginRuns.end())
                    return;
                const Done done = run->done;
                // The entry is removed before done runs, so a writePlugin made from within done
                // finds the device free.
                m_pluginRuns.erase(run);
                done(QJsonObject {{QStringLiteral("verified"), succeeded},
                                  {QStringLiteral("message"), message}},
                     {});
            });
}

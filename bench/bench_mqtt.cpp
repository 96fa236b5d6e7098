// The Home Assistant bridge's delays through a mosquitto on loopback and the
// virtual processor: from an MQTT command to the device's write, and from a
// change made in the server to the state Home Assistant receives.
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "params/node.h"
#include "params/parampath.h"
#include "params/paramtree.h"
#include "protocol/protocol.h"
#include "server/mosquittoclient.h"
#include "server/mqttbridge.h"
#include "server/rpcmethods.h"
#include "server/serverdevice.h"

#include "bench/benchsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString Volume = QStringLiteral("Analog Output 3/Volume");

struct Rig
{
    Rig()
        : processor(std::make_shared<VirtualProcessor>(16))
    {
        processor->setLevelSimulation(false);
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
        QFile config(dir.filePath("mosquitto.conf"));
        config.open(QIODevice::WriteOnly);
        const passwd *self = ::getpwuid(::geteuid());
        config.write(QStringLiteral("user %1\nlistener %2 127.0.0.1\nallow_anonymous true\n"
                                    "persistence false\n")
                         .arg(QString::fromLocal8Bit(self ? self->pw_name : "nobody"))
                         .arg(port)
                         .toUtf8());
        config.close();
        broker.start("/usr/sbin/mosquitto", {"-c", dir.filePath("mosquitto.conf")});
        spinUntil([this] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            return socket.waitForConnected(100);
        });
        VirtualHidBackend::attach(processor);
        device = std::make_unique<ServerDevice>(16, QByteArray());
        methods.addDevice(device.get());
        device->start();
        spinUntil([this] { return device->isVerified(); }, 60000);
        client = std::make_unique<MosquittoClient>(QStringLiteral("bench-bridge"));
        client->setBroker("127.0.0.1", port, false);
        bridge = std::make_unique<MqttBridge>(&methods, client.get());
        bridge->addDevice(device.get());
        client->start();
        homeAssistant = std::make_unique<MosquittoClient>(QStringLiteral("bench-ha"));
        homeAssistant->setBroker("127.0.0.1", port, false);
        QObject::connect(homeAssistant.get(), &MosquittoClient::connected,
                         [this] { homeAssistant->subscribe("ror-adad/#"); });
        QObject::connect(homeAssistant.get(), &MosquittoClient::messageReceived,
                         [this](const QString &topic, const QByteArray &payload, bool) {
                             last.insert(topic, payload);
                         });
        homeAssistant->start();
        key = MqttBridge::deviceKey(device->id());
        ok = spinUntil([this] {
            return client->isConnected() && homeAssistant->isConnected()
                && last.value(QStringLiteral("ror-adad/%1/availability").arg(key)) == "online";
        });
        QString error;
        node = ParamPath::resolve(device->tree(), Volume, &error);
    }
    ~Rig()
    {
        homeAssistant.reset();
        bridge.reset();
        client.reset();
        device.reset();
        VirtualHidBackend::detach();
        broker.terminate();
        broker.waitForFinished(5000);
    }

    int writes() const
    {
        int count = 0;
        for (const VirtualRequest &request : processor->requestLog())
            count +=
                request.command == Protocol::CmdWriteParam && request.path == node->addressPath();
        return count;
    }

    QTemporaryDir dir;
    QProcess broker;
    quint16 port = 0;
    std::shared_ptr<VirtualProcessor> processor;
    RpcMethods methods;
    std::unique_ptr<ServerDevice> device;
    std::unique_ptr<MosquittoClient> client;
    std::unique_ptr<MqttBridge> bridge;
    std::unique_ptr<MosquittoClient> homeAssistant;
    QHash<QString, QByteArray> last;
    QString key;
    Node *node = nullptr;
    bool ok = false;
};

// From Home Assistant's publish to the write the virtual processor takes.
void BM_MqttCommandToWrite(benchmark::State &state)
{
    Rig rig;
    if (!rig.ok || !rig.node) {
        state.SkipWithError("no broker or device");
        return;
    }
    const QString topic = QStringLiteral("ror-adad/%1/out3_volume/set").arg(rig.key);
    int i = 0;
    for (auto _ : state) {
        rig.processor->clearRequestLog();
        rig.homeAssistant->publish(topic, QByteArray::number(-20 - (i++ % 2)), false);
        if (!spinUntil([&] { return rig.writes() == 1; })) {
            state.SkipWithError("the write did not come");
            return;
        }
    }
}
BENCHMARK(BM_MqttCommandToWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same write asked in the server itself, without MQTT: what the broker adds is the difference.
void BM_SetToWrite(benchmark::State &state)
{
    Rig rig;
    if (!rig.ok || !rig.node) {
        state.SkipWithError("no broker or device");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        rig.processor->clearRequestLog();
        rig.methods.setValues("bench", rig.device.get(), {{Volume, -20 - (i++ % 2)}},
                              [](const QJsonValue &, const JsonRpcError &) {});
        if (!spinUntil([&] { return rig.writes() == 1; })) {
            state.SkipWithError("the write did not come");
            return;
        }
    }
}
BENCHMARK(BM_SetToWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// From a change made by another front end to the state Home Assistant holds.
void BM_ChangeToMqttState(benchmark::State &state)
{
    Rig rig;
    if (!rig.ok || !rig.node) {
        state.SkipWithError("no broker or device");
        return;
    }
    const QString topic = QStringLiteral("ror-adad/%1/out3_volume/state").arg(rig.key);
    int i = 0;
    for (auto _ : state) {
        const int value = -30 - (i++ % 2);
        rig.methods.setValues("bench", rig.device.get(), {{Volume, value}},
                              [](const QJsonValue &, const JsonRpcError &) {});
        if (!spinUntil([&] { return rig.last.value(topic) == QByteArray::number(value); })) {
            state.SkipWithError("the state did not come");
            return;
        }
    }
}
BENCHMARK(BM_ChangeToMqttState)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

ROR_WIDGET_BENCHMARK_MAIN()

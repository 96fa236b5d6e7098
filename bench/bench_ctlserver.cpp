// What one `ror-adadctl get` costs with the processor at full-speed USB
// timing: through a running server, which answers from its model, against
// opening the device, as the command does without a server (the probe, the
// output count's question and the value), and against the read-all every
// command used to pay first (`versions` still does).
// The server, its device and the command all run in this process; the
// command is the class the program runs, on its event loop.
//
// In the same run: the time from a client's `set` to its hid_write and to
// `changed` at another client; and 50 clients each sending 10 sets a second
// for --duration SECONDS (60 unless given), every answer checked, with the
// latency's p50 and p99.
#include "emulator/parametermap.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "params/node.h"
#include "params/parampath.h"
#include "params/paramtree.h"
#include "params/valuetext.h"
#include "protocol/requests.h"
#include "server/listenaddress.h"
#include "server/rpcmethods.h"
#include "server/rpcserver.h"
#include "server/serverdevice.h"
#include "tools/adadctl/ctlarguments.h"
#include "tools/adadctl/ctlcommand.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTextStream>
#include <QTimer>
#include <QWebSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int Outputs = 16;
constexpr int LoadClients = 50;
constexpr int SetsPerSecond = 10;
int loadSeconds = 60; // --duration
const QByteArray DirectPath = QByteArrayLiteral("virtual/bench-direct");
const QString Asked = QStringLiteral("Analog Output 3/Volume");

// Two processors at USB timing: one the server holds, one for the command
// that opens a device itself.
struct Rig
{
    Rig()
        : served(std::make_shared<VirtualProcessor>(Outputs))
        , direct(std::make_shared<VirtualProcessor>(Outputs))
        , server(&methods)
    {
        for (const auto &processor : {served, direct}) {
            processor->setUsbTiming(true);
            processor->setLevelSimulation(false);
        }
        VirtualHidBackend::attach(served);
        methods.setServer(&server);
        QString error;
        ok = server.listen(ListenAddress(QHostAddress(QHostAddress::LocalHost), 0), &error);
        device = std::make_unique<ServerDevice>(Outputs, QByteArray());
        methods.addDevice(device.get());
        device->start();
        // The server's first read-all, before anything is measured.
        QElapsedTimer waited;
        waited.start();
        while (!device->isVerified() && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ok = ok && device->isVerified();
        VirtualHidBackend::attachAt(DirectPath, direct);
    }
    ~Rig()
    {
        device.reset();
        VirtualHidBackend::detach();
    }

    int run(const QStringList &arguments) const
    {
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        const CtlArguments parsed = CtlArguments::parse(arguments);
        CtlCommand command(parsed, outStream, errStream);
        command.setDefaultServer(QUrl());
        return command.run();
    }

    QString url() const { return QStringLiteral("ws://127.0.0.1:%1").arg(server.port()); }

    std::shared_ptr<VirtualProcessor> served;
    std::shared_ptr<VirtualProcessor> direct;
    RpcMethods methods;
    RpcServer server;
    std::unique_ptr<ServerDevice> device;
    bool ok = false;
};

Rig &rig()
{
    static Rig instance;
    return instance;
}

void measure(benchmark::State &state, const QStringList &arguments)
{
    if (!rig().ok) {
        state.SkipWithError("the server did not read its processor");
        return;
    }
    for (auto _ : state) {
        if (rig().run(arguments) != CtlCommand::Done) {
            state.SkipWithError("the command failed");
            return;
        }
    }
}

void BM_GetThroughServer(benchmark::State &state)
{
    measure(state, {"--server", rig().url(), "get", Asked});
}

void BM_GetOpeningTheDevice(benchmark::State &state)
{
    measure(state, {"--direct", "--device", QString::fromLatin1(DirectPath), "get", Asked});
}

void BM_ReadAllOpeningTheDevice(benchmark::State &state)
{
    measure(state, {"--direct", "--device", QString::fromLatin1(DirectPath), "versions"});
}

QByteArray setFrame(int id, const QString &path, double value)
{
    return QJsonDocument(
               QJsonObject {{"jsonrpc", "2.0"},
                            {"id", id},
                            {"method", "set"},
                            {"params", QJsonObject {{"values", QJsonObject {{path, value}}}}}})
        .toJson(QJsonDocument::Compact);
}

// A client of the rig's server; its frames are handed to `onFrame`.
struct BenchClient
{
    explicit BenchClient(const QString &url)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            if (onFrame)
                onFrame(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        socket.open(QUrl(url));
    }
    bool waitConnected()
    {
        QElapsedTimer waited;
        waited.start();
        while (socket.state() != QAbstractSocket::ConnectedState && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return socket.state() == QAbstractSocket::ConnectedState;
    }
    void send(const QByteArray &frame) { socket.sendTextMessage(QString::fromUtf8(frame)); }

    QWebSocket socket;
    std::function<void(const QJsonObject &)> onFrame;
};

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = std::size_t(fraction * double(values.size() - 1) + 0.5);
    return values.at(std::min(index, values.size() - 1));
}

// One client sets a volume; the times until the write of it leaves for the
// device (hid_write), until another client hears `changed`, and until the
// setter's answer (the device's acknowledgement).
void BM_SetToWriteAndChanged(benchmark::State &state)
{
    if (!rig().ok) {
        state.SkipWithError("the server did not read its processor");
        return;
    }
    BenchClient setter(rig().url());
    BenchClient listener(rig().url());
    if (!setter.waitConnected() || !listener.waitConnected()) {
        state.SkipWithError("no connection");
        return;
    }
    QElapsedTimer clock;
    clock.start();
    QString error;
    const Node *node = ParamPath::resolve(rig().device->tree(), Asked, &error);
    QMutex mutex;
    QByteArray awaited; // the write request looked for in the reports
    qint64 writtenAt = -1;
    VirtualHidBackend::setWriteObserver([&](const QByteArray &, const QByteArray &report) {
        QMutexLocker locker(&mutex);
        if (writtenAt < 0 && !awaited.isEmpty() && report.contains(awaited))
            writtenAt = clock.nsecsElapsed();
    });
    qint64 changedAt = -1;
    qint64 answeredAt = -1;
    bool answerOk = false;
    bool subscribed = false;
    listener.onFrame = [&](const QJsonObject &frame) {
        if (frame.value("id") == 1)
            subscribed = true;
        if (frame.value("method") == QLatin1String("changed")
            && frame.value("params").toObject().value("path") == Asked && changedAt < 0)
            changedAt = clock.nsecsElapsed();
    };
    setter.onFrame = [&](const QJsonObject &frame) {
        if (frame.contains("id")) {
            answeredAt = clock.nsecsElapsed();
            answerOk = frame.contains("result");
        }
    };
    listener.send(QJsonDocument(QJsonObject {{"jsonrpc", "2.0"},
                                             {"id", 1},
                                             {"method", "subscribe"},
                                             {"params", QJsonObject {{"changes", true}}}})
                      .toJson(QJsonDocument::Compact));
    QElapsedTimer waitedForSubscription;
    waitedForSubscription.start();
    while (!subscribed && waitedForSubscription.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::vector<double> toWrite, toChanged, toAnswer;
    int id = 0;
    for (auto _ : state) {
        const double value = (id % 2) ? -20.0 : -21.5;
        {
            QMutexLocker locker(&mutex);
            awaited = Requests::writeParameter(node->addressPath(),
                                               VirtualParameterMap::floatBytes(float(value)));
            writtenAt = -1;
        }
        changedAt = -1;
        answeredAt = -1;
        const qint64 sentAt = clock.nsecsElapsed();
        setter.send(setFrame(++id, Asked, value));
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QMutexLocker locker(&mutex);
            if ((writtenAt >= 0 && changedAt >= 0 && answeredAt >= 0) || waited.elapsed() > 10000)
                break;
        }
        QMutexLocker locker(&mutex);
        if (writtenAt < 0 || changedAt < 0 || answeredAt < 0 || !answerOk) {
            state.SkipWithError(writtenAt < 0       ? "a set was not written"
                                    : changedAt < 0 ? "a set was not heard"
                                                    : "a set was not answered");
            break;
        }
        toWrite.push_back((writtenAt - sentAt) / 1e6);
        toChanged.push_back((changedAt - sentAt) / 1e6);
        toAnswer.push_back((answeredAt - sentAt) / 1e6);
    }
    VirtualHidBackend::setWriteObserver(nullptr);
    state.counters["hid_write_p50_ms"] = percentile(toWrite, 0.5);
    state.counters["hid_write_p99_ms"] = percentile(toWrite, 0.99);
    state.counters["changed_p50_ms"] = percentile(toChanged, 0.5);
    state.counters["changed_p99_ms"] = percentile(toChanged, 0.99);
    state.counters["answer_p50_ms"] = percentile(toAnswer, 0.5);
    state.counters["answer_p99_ms"] = percentile(toAnswer, 0.99);
}

// 50 clients, each setting parameters of its own (one, or a few in turn) 10
// times a second, all of them subscribed to the changes: every set must be
// answered as written, the device must end with each client's last values,
// and the latency from a set to its answer is reported.
void BM_FiftyClientsTenSetsPerSecond(benchmark::State &state)
{
    if (!rig().ok) {
        state.SkipWithError("the server did not read its processor");
        return;
    }
    const int perClient = int(state.range(1));
    // Number parameters of its own for each client, with two values to alternate.
    struct Target
    {
        QString path;
        const Node *node = nullptr;
        double low = 0.0;
        double high = 0.0;
    };
    std::vector<Target> targets;
    for (const Node *node : rig().device->tree().params) {
        QString reason;
        if (ValueText::kindOf(node) != ValueText::Kind::Number
            || !ValueText::isSettable(node, &reason))
            continue;
        const QJsonObject limits = ValueText::describe(node);
        const double minimum = limits.value("minimum").toDouble();
        const double maximum = limits.value("maximum").toDouble();
        const double step = limits.value("step").toDouble(1.0);
        const double high = maximum >= minimum + 1.0 ? minimum + 1.0 : minimum + step;
        if (step <= 0.0 || high > maximum)
            continue;
        targets.push_back({ParamPath::of(node), node, minimum, high});
        if (int(targets.size()) == LoadClients * perClient)
            break;
    }
    // There are fewer number parameters than 50 times a few: with several per
    // client, neighbours share some.
    if (int(targets.size()) < LoadClients) {
        state.SkipWithError("fewer number parameters than clients");
        return;
    }
    // At full-speed USB timing an acknowledged write takes about 2 ms, so
    // 500 sets a second are as much as the bus carries: the latency is the
    // device's. Without the timing it is the server's own.
    const bool usbTiming = state.range(0) != 0;
    rig().served->setUsbTiming(usbTiming);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        std::vector<std::unique_ptr<BenchClient>> clients;
        std::vector<double> latencies;
        std::vector<std::map<int, qint64>> inFlight(LoadClients);
        std::vector<double> lastSent(targets.size(), 0.0);
        std::vector<bool> everSent(targets.size(), false);
        std::vector<int> ids(LoadClients, 0);
        int sent = 0;
        int answered = 0;
        int refused = 0;
        qint64 notes = 0;
        for (int i = 0; i < LoadClients; ++i) {
            clients.push_back(std::make_unique<BenchClient>(rig().url()));
            if (!clients.back()->waitConnected()) {
                state.SkipWithError("a client got no connection");
                return;
            }
            clients.back()->onFrame = [&, i](const QJsonObject &frame) {
                if (!frame.contains("id")) {
                    notes += frame.value("method") == QLatin1String("changed");
                    return;
                }
                const int id = frame.value("id").toInt();
                const auto it = inFlight[i].find(id);
                if (it == inFlight[i].end())
                    return; // the subscription's answer
                latencies.push_back((clock.nsecsElapsed() - it->second) / 1e6);
                inFlight[i].erase(it);
                ++answered;
                if (!frame.contains("result"))
                    ++refused;
            };
            clients.back()->send(
                QJsonDocument(
                    QJsonObject {{"jsonrpc", "2.0"},
                                 {"id", 0},
                                 {"method", "subscribe"},
                                 {"params", QJsonObject {{"changes", true}, {"state", false}}}})
                    .toJson(QJsonDocument::Compact));
        }
        // Each client on its own timer, spread over the period.
        std::vector<std::unique_ptr<QTimer>> timers;
        for (int i = 0; i < LoadClients; ++i) {
            auto timer = std::make_unique<QTimer>();
            timer->setTimerType(Qt::PreciseTimer);
            timer->setInterval(1000 / SetsPerSecond);
            QObject::connect(timer.get(), &QTimer::timeout, [&, i] {
                const int id = ++ids[i];
                // Its parameters in turn; each alternates between its two values.
                const size_t t = size_t(i + (id - 1) % perClient * LoadClients) % targets.size();
                const Target &target = targets.at(t);
                const double value = ((id - 1) / perClient % 2) ? target.low : target.high;
                lastSent[t] = value;
                everSent[t] = true;
                inFlight[i][id] = clock.nsecsElapsed();
                ++sent;
                clients.at(i)->send(setFrame(id, target.path, value));
            });
            QTimer::singleShot(i * 1000 / SetsPerSecond / LoadClients, timer.get(),
                               [t = timer.get()] { t->start(); });
            timers.push_back(std::move(timer));
        }
        QEventLoop loop;
        QTimer::singleShot(loadSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        for (auto &timer : timers)
            timer->stop();
        // What is still on its way is waited for, not dropped: as long as
        // answers keep coming.
        QElapsedTimer draining;
        draining.start();
        QElapsedTimer stalled;
        stalled.start();
        int lastAnswered = answered;
        while (answered < sent && stalled.elapsed() < 15000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (answered != lastAnswered) {
                lastAnswered = answered;
                stalled.restart();
            }
        }
        const double drainSeconds = draining.elapsed() / 1000.0;
        int wrong = 0;
        for (size_t t = 0; t < targets.size(); ++t) {
            if (!everSent[t])
                continue;
            // A shared parameter holds whichever client's value came last.
            const QJsonValue shown = ValueText::current(targets.at(t).node);
            if ((perClient == 1 && shown.toDouble() != lastSent[t])
                || rig().served->value(targets.at(t).node->addressPath())
                    != targets.at(t).node->valueBytes())
                ++wrong;
        }
        state.counters["sets"] = sent;
        state.counters["lost"] = sent - answered;
        state.counters["refused"] = refused;
        state.counters["wrong_at_end"] = wrong;
        state.counters["changed_heard"] = double(notes);
        state.counters["p50_ms"] = percentile(latencies, 0.5);
        state.counters["p99_ms"] = percentile(latencies, 0.99);
        state.counters["max_ms"] = percentile(latencies, 1.0);
        state.counters["seconds"] = loadSeconds;
        // The backlog's answers after the senders stopped, and the rate overall.
        state.counters["drain_s"] = drainSeconds;
        state.counters["answered_per_s"] = answered / (loadSeconds + drainSeconds);
        if (sent != answered || refused > 0 || wrong > 0)
            state.SkipWithError("sets were lost, refused or not on the device at the end");
    }
    rig().served->setUsbTiming(true);
}

} // namespace

BENCHMARK(BM_GetThroughServer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_GetOpeningTheDevice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReadAllOpeningTheDevice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SetToWriteAndChanged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_FiftyClientsTenSetsPerSecond)
    ->ArgNames({"usb_timing", "params_per_client"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 3})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

int main(int argc, char **argv)
{
    // --duration SECONDS (or --duration=SECONDS): the load's length; the
    // rest goes to the benchmark library.
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--duration=", 11) == 0) {
            loadSeconds = std::max(1, std::atoi(argv[i] + 11));
        } else if (std::strcmp(argv[i], "--duration") == 0 && i + 1 < argc) {
            loadSeconds = std::max(1, std::atoi(argv[++i]));
        } else {
            rest.push_back(argv[i]);
        }
    }
    argc = int(rest.size());
    rest.push_back(nullptr);
    argv = rest.data();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

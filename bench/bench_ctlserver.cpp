// What one `ror-adadctl get` costs with the processor at full-speed USB
// timing: through a running server, which answers from its model, against
// opening the device, as the command does without a server (the probe, the
// output count's question and the value), and against the read-all every
// command used to pay first (`versions` still does).
// The server, its device and the command all run in this process; the
// command is the class the program runs, on its event loop.
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "server/listenaddress.h"
#include "server/rpcmethods.h"
#include "server/rpcserver.h"
#include "server/serverdevice.h"
#include "tools/adadctl/ctlarguments.h"
#include "tools/adadctl/ctlcommand.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Outputs = 16;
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

} // namespace

BENCHMARK(BM_GetThroughServer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_GetOpeningTheDevice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReadAllOpeningTheDevice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

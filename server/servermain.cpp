#include "server/servermain.h"

#include "server/bearertoken.h"
#ifdef ROR_HAVE_MQTT
#include "server/mosquittoclient.h"
#include "server/mqttbridge.h"
#endif
#include "server/rpcmethods.h"
#include "server/rpcserver.h"
#include "server/serverdevices.h"
#include "server/serveroptions.h"

#include "rorversion.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslKey>
#include <QTextStream>

#include <csignal>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

enum ExitCode { Done = 0, UsageError = 2, ListenError = 3, FileError = 5 };

#ifdef Q_OS_UNIX
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // Only what is safe in a signal handler: the event loop does the rest.
    (void)::write(signalPipe[0], &byte, 1);
}

// SIGTERM (systemctl stop) and SIGINT end the event loop, so that the
// session joins its thread and the device is closed in order.
void quitOnSignals(QCoreApplication *app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, &QCoreApplication::quit);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
}
#endif

bool loadTls(const ServerOptions &options, QSslConfiguration *configuration, QString *error)
{
    QFile certificateFile(options.tlsCertificate);
    QFile keyFile(options.tlsKey);
    if (!certificateFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2")
                     .arg(options.tlsCertificate, certificateFile.errorString());
        return false;
    }
    if (!keyFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(options.tlsKey, keyFile.errorString());
        return false;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificateFile.readAll());
    QSslKey key(&keyFile, QSsl::Rsa);
    if (key.isNull()) {
        keyFile.seek(0);
        key = QSslKey(&keyFile, QSsl::Ec);
    }
    if (chain.isEmpty() || key.isNull()) {
        *error = QStringLiteral("%1 and %2 are not a PEM certificate and its key")
                     .arg(options.tlsCertificate, options.tlsKey);
        return false;
    }
    *configuration = QSslConfiguration::defaultConfiguration();
    configuration->setLocalCertificateChain(chain);
    configuration->setPrivateKey(key);
    return true;
}

} // namespace

int runAdadd(int argc, char *argv[], const ServerDemoAttach &attachDemo)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const ServerOptions options = ServerOptions::parse(app.arguments().mid(1));
    if (options.help) {
        out << ServerOptions::usage();
        return Done;
    }
    if (options.version) {
        // The program's own name: the demo says it is the demo.
        out << QCoreApplication::applicationName() << ' ' << ROR_ADAD_VERSION << '\n';
        return Done;
    }
    if (!options.error.isEmpty()) {
        err << "ror-adadd: " << options.error << " (try --help)\n";
        return UsageError;
    }
    BearerToken token;
    if (!options.tokenFile.isEmpty()) {
        QString error;
        token = BearerToken::fromFile(options.tokenFile, &error);
        if (token.isNull()) {
            err << "ror-adadd: " << error << '\n';
            return FileError;
        }
    }
    QSslConfiguration tls;
    if (!options.tlsCertificate.isEmpty()) {
        QString error;
        if (!loadTls(options, &tls, &error)) {
            err << "ror-adadd: " << error << '\n';
            return FileError;
        }
    }
#ifdef ROR_HAVE_MQTT
    // The credentials are read before anything starts, as the token is.
    std::unique_ptr<MosquittoClient> mqtt;
    if (!options.mqttHost.isEmpty()) {
        mqtt = std::make_unique<MosquittoClient>(
            QStringLiteral("ror-adadd-%1").arg(QCoreApplication::applicationPid()));
        mqtt->setBroker(options.mqttHost, options.mqttPort, options.mqttTls);
        QString error;
        if (!options.mqttCredentials.isEmpty()
            && !mqtt->loadCredentials(options.mqttCredentials, &error)) {
            err << "ror-adadd: " << error << '\n';
            return FileError;
        }
    }
#endif
    if (options.demo) {
        if (!attachDemo) {
            err << "ror-adadd: --demo: the virtual processor comes with ror-adadd-demo\n";
            return UsageError;
        }
        attachDemo(options.outputs ? options.outputs : 16);
    }

    RpcMethods methods;
    methods.setMaxVolume(options.maxVolume);
    RpcServer server(&methods);
    methods.setServer(&server);
    server.setToken(token);
    if (!options.tlsCertificate.isEmpty())
        server.setTlsConfiguration(tls);
    QString error;
    if (!server.listen(options.listen, &error)) {
        err << "ror-adadd: " << error << '\n';
        return ListenError;
    }
#ifdef ROR_HAVE_MQTT
    std::unique_ptr<MqttBridge> bridge;
    if (mqtt) {
        bridge = std::make_unique<MqttBridge>(&methods, mqtt.get());
        bridge->setDiscoveryPrefix(options.mqttDiscoveryPrefix);
        bridge->setLevels(options.mqttLevels);
        mqtt->start();
    }
#else
    if (!options.mqttHost.isEmpty()) {
        err << "ror-adadd: --mqtt: this build has no MQTT (libmosquitto)\n";
        return UsageError;
    }
#endif
    // Every processor plugged in is served; one that leaves keeps its edits
    // until it is back.
    ServerDevices devices(&methods, options.outputs, options.devicePath);
#ifdef ROR_HAVE_MQTT
    if (bridge)
        QObject::connect(&devices, &ServerDevices::deviceAdded, bridge.get(),
                         &MqttBridge::addDevice);
#endif
    devices.start();
#ifdef Q_OS_UNIX
    quitOnSignals(&app);
#endif
    // The address actually taken (a port of 0 asks the system for one).
    out << "ror-adadd: listening on " << (options.tlsCertificate.isEmpty() ? "ws" : "wss") << "://"
        << server.address().toString() << '\n';
    out.flush();
    return app.exec();
}

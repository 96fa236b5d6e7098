#include "server/serveroptions.h"

#include <QRegularExpression>
#include <QUrl>

ServerOptions ServerOptions::parse(const QStringList &arguments)
{
    ServerOptions options;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const auto value = [&](QString *into) {
            if (i + 1 >= arguments.size()) {
                options.error = QStringLiteral("%1 needs a value").arg(argument);
                return false;
            }
            *into = arguments.at(++i);
            return true;
        };
        QString text;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
        } else if (argument == QLatin1String("--version")) {
            options.version = true;
        } else if (argument == QLatin1String("--demo")) {
            options.demo = true;
        } else if (argument == QLatin1String("--listen")) {
            if (!value(&text))
                break;
            options.listen = ListenAddress::parse(text, &options.error);
            if (options.listen.isNull()) {
                options.error = QStringLiteral("--listen: %1").arg(options.error);
                break;
            }
        } else if (argument == QLatin1String("--token-file")) {
            if (!value(&options.tokenFile))
                break;
        } else if (argument == QLatin1String("--tls-cert")) {
            if (!value(&options.tlsCertificate))
                break;
        } else if (argument == QLatin1String("--tls-key")) {
            if (!value(&options.tlsKey))
                break;
        } else if (argument == QLatin1String("--device")) {
            if (!value(&text))
                break;
            options.devicePath = text.toLocal8Bit();
        } else if (argument == QLatin1String("--max-volume")) {
            if (!value(&text))
                break;
            bool ok = false;
            const double db = text.toDouble(&ok);
            if (!ok || db < -120.0 || db > 3.0) {
                options.error = QStringLiteral("--max-volume: \"%1\" is not a level from -120 "
                                               "to 3 dB")
                                    .arg(text);
                break;
            }
            options.maxVolume = db;
        } else if (argument == QLatin1String("--outputs")) {
            if (!value(&text))
                break;
            options.outputs = text.toInt();
            if (options.outputs != 12 && options.outputs != 16) {
                options.error = QStringLiteral("--outputs: \"%1\" is not 12 or 16").arg(text);
                break;
            }
        } else if (argument == QLatin1String("--mqtt")) {
            if (!value(&text))
                break;
            const QUrl url(text, QUrl::StrictMode);
            const bool tls = url.scheme() == QLatin1String("mqtts");
            if (!url.userInfo().isEmpty() || text.contains(QLatin1Char('@'))) {
                // Not repeated here: a password would end up in logs of the usage error.
                options.error = QStringLiteral("--mqtt: no user or password in the URL; "
                                               "use --mqtt-credentials FILE");
                break;
            }
            if (!url.isValid() || (url.scheme() != QLatin1String("mqtt") && !tls)
                || url.host().isEmpty()
                || (url.path() != QLatin1String("") && url.path() != QLatin1String("/"))) {
                options.error = QStringLiteral("--mqtt: \"%1\" is not mqtt://HOST:PORT or "
                                               "mqtts://HOST:PORT")
                                    .arg(text);
                break;
            }
            options.mqttHost = url.host();
            options.mqttTls = tls;
            options.mqttPort = url.port(tls ? 8883 : 1883);
        } else if (argument == QLatin1String("--mqtt-credentials")) {
            if (!value(&options.mqttCredentials))
                break;
        } else if (argument == QLatin1String("--mqtt-discovery-prefix")) {
            if (!value(&options.mqttDiscoveryPrefix))
                break;
            if (options.mqttDiscoveryPrefix.isEmpty()
                || options.mqttDiscoveryPrefix.contains(
                    QRegularExpression(QStringLiteral("[+#\\s]")))) {
                options.error = QStringLiteral("--mqtt-discovery-prefix: \"%1\" is no topic "
                                               "prefix")
                                    .arg(options.mqttDiscoveryPrefix);
                break;
            }
        } else if (argument == QLatin1String("--mqtt-levels")) {
            options.mqttLevels = true;
        } else {
            options.error = QStringLiteral("unknown option \"%1\"").arg(argument);
            break;
        }
    }
    if (!options.error.isEmpty() || options.help || options.version)
        return options;
    const bool mqttDetails = !options.mqttCredentials.isEmpty() || options.mqttLevels
        || options.mqttDiscoveryPrefix != QLatin1String("homeassistant");
    if (options.mqttHost.isEmpty() && mqttDetails) {
        options.error = QStringLiteral("the --mqtt-... options need --mqtt");
    } else if (options.tlsCertificate.isEmpty() != options.tlsKey.isEmpty()) {
        options.error = QStringLiteral("--tls-cert and --tls-key go together");
    } else if (!options.listen.isLoopback() && options.tokenFile.isEmpty()) {
        // Anyone on the network could otherwise turn the volume up.
        options.error = QStringLiteral("--listen %1 is reachable from other machines: it "
                                       "needs --token-file")
                            .arg(options.listen.toString());
    }
    return options;
}

QString ServerOptions::usage()
{
    return QStringLiteral(
        "usage: ror-adadd [--listen HOST:PORT] [--token-file FILE] [--tls-cert FILE "
        "--tls-key FILE]\n"
        "                 [--max-volume DB] [--outputs 12|16] [--device PATH] [--demo]\n"
        "                 [--mqtt URL [--mqtt-credentials FILE] [--mqtt-discovery-prefix P]\n"
        "                  [--mqtt-levels]]\n"
        "       ror-adadd --help | --version\n"
        "\n"
        "Holds every processor plugged in and serves JSON-RPC 2.0 over WebSocket to\n"
        "every front end.\n"
        "  --listen HOST:PORT  where to listen (default 127.0.0.1:7365); an address\n"
        "                      other than loopback needs --token-file\n"
        "  --token-file FILE   clients must send \"Authorization: Bearer TOKEN\", the\n"
        "                      first line of FILE\n"
        "  --tls-cert, --tls-key  serve wss:// with this certificate and key (PEM)\n"
        "  --max-volume DB     refuse any volume above DB\n"
        "  --outputs 12|16     the processor's output count (default: as it answers)\n"
        "  --device PATH       serve only the device at PATH\n"
        "  --mqtt mqtt://HOST:PORT  announce the processor to Home Assistant over MQTT\n"
        "                      (mqtts:// for TLS)\n"
        "  --mqtt-credentials FILE  the broker's user on the first line of FILE, the\n"
        "                      password on the second\n"
        "  --mqtt-discovery-prefix P  Home Assistant's discovery prefix (default\n"
        "                      homeassistant)\n"
        "  --mqtt-levels       publish the levels too, at most once a second\n");
}

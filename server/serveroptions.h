#pragma once

#include "server/listenaddress.h"

#include <QString>
#include <QStringList>

#include <optional>

// ror-adadd's command line. Secrets come from files only: a token on the
// command line would show in every user's process list.
struct ServerOptions
{
    ListenAddress listen = ListenAddress::loopbackDefault();
    QString tokenFile;
    QString tlsCertificate;
    QString tlsKey;
    std::optional<double> maxVolume;
    int outputs = 0; // 0: as the processor answers
    QByteArray devicePath;
    // The Home Assistant bridge: mqtt:// or mqtts://, empty for none.
    QString mqttHost;
    int mqttPort = 0;
    bool mqttTls = false;
    QString mqttCredentials;
    QString mqttDiscoveryPrefix = QStringLiteral("homeassistant");
    bool mqttLevels = false;
    bool demo = false;
    bool help = false;
    bool version = false;
    QString error; // a usage error, one line

    static ServerOptions parse(const QStringList &arguments);
    static QString usage();
};

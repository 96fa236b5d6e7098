#include "server/serveroptions.h"

#include <QtTest>

class TestServerMqttOptions : public QObject
{
    Q_OBJECT

private slots:
    void broker_data();
    void broker();
    void refused_data();
    void refused();
};

void TestServerMqttOptions::broker_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("levels");

    QTest::newRow("none") << QStringList() << QString() << 0 << false << "homeassistant" << false;
    QTest::newRow("host and port") << QStringList {"--mqtt", "mqtt://broker.lan:1884"}
                                   << "broker.lan" << 1884 << false << "homeassistant" << false;
    QTest::newRow("plain default port") << QStringList {"--mqtt", "mqtt://10.0.0.2"} << "10.0.0.2"
                                        << 1883 << false << "homeassistant" << false;
    QTest::newRow("tls default port") << QStringList {"--mqtt", "mqtts://ha.local/"} << "ha.local"
                                      << 8883 << true << "homeassistant" << false;
    QTest::newRow("everything") << QStringList {"--mqtt",
                                                "mqtts://ha.local:9000",
                                                "--mqtt-credentials",
                                                "/etc/ror-adad/mqtt",
                                                "--mqtt-discovery-prefix",
                                                "ha/discovery",
                                                "--mqtt-levels"}
                                << "ha.local" << 9000 << true << "ha/discovery" << true;
}

void TestServerMqttOptions::broker()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, tls);
    QFETCH(QString, prefix);
    QFETCH(bool, levels);

    const ServerOptions options = ServerOptions::parse(arguments);
    QCOMPARE(options.error, QString());
    QCOMPARE(options.mqttHost, host);
    if (!host.isEmpty())
        QCOMPARE(options.mqttPort, port);
    QCOMPARE(options.mqttTls, tls);
    QCOMPARE(options.mqttDiscoveryPrefix, prefix);
    QCOMPARE(options.mqttLevels, levels);
    QCOMPARE(options.mqttCredentials.isEmpty(), !arguments.contains("--mqtt-credentials"));
}

void TestServerMqttOptions::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("other scheme") << QStringList {"--mqtt", "http://ha.local"}
                                  << "--mqtt: \"http://ha.local\" is not mqtt://HOST:PORT or "
                                     "mqtts://HOST:PORT";
    QTest::newRow("no host") << QStringList {"--mqtt", "mqtt://"}
                             << "--mqtt: \"mqtt://\" is not mqtt://HOST:PORT or mqtts://HOST:PORT";
    QTest::newRow("a path") << QStringList {"--mqtt", "mqtt://ha.local/x"}
                            << "--mqtt: \"mqtt://ha.local/x\" is not mqtt://HOST:PORT or "
                               "mqtts://HOST:PORT";
    QTest::newRow("password in the URL")
        << QStringList {"--mqtt", "mqtt://adad:hunter2@ha.local"}
        << "--mqtt: no user or password in the URL; use --mqtt-credentials FILE";
    QTest::newRow("no value") << QStringList {"--mqtt"} << "--mqtt needs a value";
    QTest::newRow("credentials alone")
        << QStringList {"--mqtt-credentials", "f"} << "the --mqtt-... options need --mqtt";
    QTest::newRow("levels alone") << QStringList {"--mqtt-levels"}
                                  << "the --mqtt-... options need --mqtt";
    QTest::newRow("wildcard prefix")
        << QStringList {"--mqtt", "mqtt://h", "--mqtt-discovery-prefix", "ha/#"}
        << "--mqtt-discovery-prefix: \"ha/#\" is no topic prefix";
    QTest::newRow("empty prefix") << QStringList {"--mqtt", "mqtt://h", "--mqtt-discovery-prefix",
                                                  ""}
                                  << "--mqtt-discovery-prefix: \"\" is no topic prefix";
}

void TestServerMqttOptions::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);

    QCOMPARE(ServerOptions::parse(arguments).error, error);
    QVERIFY(!error.contains("hunter2"));
}

QTEST_GUILESS_MAIN(TestServerMqttOptions)
#include "tst_servermqttoptions.moc"

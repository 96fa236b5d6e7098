#include "server/listenaddress.h"

#include <QtTest>

class TestServerListenAddress : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

void TestServerListenAddress::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address"); // empty: refused
    QTest::addColumn<bool>("loopback");

    QTest::newRow("IPv4 loopback") << "127.0.0.1:7365"
                                   << "127.0.0.1:7365" << true;
    QTest::newRow("other loopback") << "127.0.0.2:80"
                                    << "127.0.0.2:80" << true;
    QTest::newRow("localhost") << "localhost:9000"
                               << "127.0.0.1:9000" << true;
    QTest::newRow("free port") << "127.0.0.1:0"
                               << "127.0.0.1:0" << true;
    QTest::newRow("IPv6 loopback") << "[::1]:7365"
                                   << "[::1]:7365" << true;
    QTest::newRow("every interface") << "0.0.0.0:7365"
                                     << "0.0.0.0:7365" << false;
    QTest::newRow("every IPv6 interface") << "[::]:7365"
                                          << "[::]:7365" << false;
    QTest::newRow("LAN address") << "192.168.1.20:7365"
                                 << "192.168.1.20:7365" << false;
    QTest::newRow("no port") << "127.0.0.1" << QString() << false;
    QTest::newRow("port too big") << "127.0.0.1:65536" << QString() << false;
    QTest::newRow("port not a number") << "127.0.0.1:http" << QString() << false;
    QTest::newRow("IPv6 without brackets") << "::1:7365" << QString() << false;
    // A name could resolve to anything; only addresses are taken.
    QTest::newRow("host name") << "example.org:7365" << QString() << false;
    QTest::newRow("empty host") << ":7365" << QString() << false;
}

void TestServerListenAddress::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QFETCH(bool, loopback);

    QString error;
    const ListenAddress parsed = ListenAddress::parse(text, &error);
    if (address.isEmpty()) {
        QVERIFY(parsed.isNull());
        QVERIFY2(error.contains(text), qPrintable(error));
        return;
    }
    QVERIFY2(!parsed.isNull(), qPrintable(error));
    QCOMPARE(parsed.toString(), address);
    QCOMPARE(parsed.isLoopback(), loopback);
}

QTEST_GUILESS_MAIN(TestServerListenAddress)
#include "tst_serverlistenaddress.moc"

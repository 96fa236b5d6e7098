#pragma once

// A ror-adadd in the test's own process, on loopback: the server's methods,
// its WebSocket side and one processor (the virtual one the test attached),
// with the probe on a stepped clock. It can be stopped and started again on
// the same port, as a restarted server is.

#include "device/devicesession.h"
#include "emulator/virtualprocessor.h"
#include "params/node.h"
#include "params/parampath.h"
#include "protocol/protocol.h"
#include "server/bearertoken.h"
#include "server/listenaddress.h"
#include "server/rpcmethods.h"
#include "server/rpcserver.h"
#include "server/serverdevice.h"
#include "support/steppedclock.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QtTest>

#include <memory>

class ServerRig
{
public:
    explicit ServerRig(int outputs = 16)
        : m_outputs(outputs)
    { }
    ~ServerRig() { stop(); }

    void setToken(const QByteArray &token) { m_token = token; }
    void setTls(const QSslConfiguration &configuration) { m_tls = configuration; }
    // The processor's probe on its own timer rather than on `clock`.
    void setTimerClock() { m_stepped = false; }

    // Listens (on a free port the first time, on the same one afterwards)
    // and waits until the processor is read. False when either failed.
    bool start(int waitMs = 20000)
    {
        if (!listen())
            return false;
        device = std::make_unique<ServerDevice>(m_outputs, QByteArray());
        if (m_stepped) {
            auto stepped = std::make_unique<SteppedClock>();
            clock = stepped.get();
            device->session()->setClock(std::move(stepped));
        }
        methods->addDevice(device.get());
        device->start();
        return QTest::qWaitFor([this] { return device->isVerified(); }, waitMs);
    }
    // The methods and the WebSocket side alone, for a test that brings its
    // own processors.
    bool listen()
    {
        methods = std::make_unique<RpcMethods>();
        server = std::make_unique<RpcServer>(methods.get());
        methods->setServer(server.get());
        if (!m_token.isEmpty())
            server->setToken(BearerToken::fromSecret(m_token));
        if (!m_tls.isNull())
            server->setTlsConfiguration(m_tls);
        QString error;
        if (!server->listen(ListenAddress(QHostAddress(QHostAddress::LocalHost), m_port), &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        m_port = server->port();
        return true;
    }
    // Closes every connection and lets the processor go.
    void stop()
    {
        server.reset();
        methods.reset();
        device.reset();
        clock = nullptr;
    }
    bool isRunning() const { return server != nullptr; }

    quint16 port() const { return m_port; }
    QUrl url() const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2")
                        .arg(m_tls.isNull() ? QStringLiteral("ws") : QStringLiteral("wss"))
                        .arg(m_port));
    }

    std::unique_ptr<RpcMethods> methods;
    std::unique_ptr<RpcServer> server;
    std::unique_ptr<ServerDevice> device;
    SteppedClock *clock = nullptr;

private:
    int m_outputs;
    bool m_stepped = true;
    quint16 m_port = 0;
    QByteArray m_token;
    QSslConfiguration m_tls;
};

// How many writes of the path (as the command line names it) the processor
// received; 0 when the tree has no such path.
inline int writesOf(const VirtualProcessor &processor, const Node &tree, const QString &path)
{
    QString error;
    const Node *node = ParamPath::resolve(tree, path, &error);
    if (!node) {
        qWarning("%s", qPrintable(error));
        return 0;
    }
    const QByteArray address = node->addressPath();
    int count = 0;
    for (const VirtualRequest &request : processor.requestLog())
        count += request.command == Protocol::CmdWriteParam && request.path == address ? 1 : 0;
    return count;
}

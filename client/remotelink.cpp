#include "client/remotelink.h"

#include "client/serveraccess.h"

#include "device/timerclock.h"
#include "params/choicenode.h"
#include "params/labelnode.h"
#include "params/levelnode.h"
#include "params/node.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "params/presetfile.h"
#include "params/valuetext.h"
#include "params/versionnode.h"
#include "params/writequeue.h"
#include "protocol/wirevalue.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QWebSocket>

namespace {

// The server's codes that the link tells apart.
constexpr int NoDeviceCode = -32001;
constexpr int DeviceFailedCode = -32002;
// What an answer that never came is given.
constexpr int TransportFailedCode = 1;

const QString DeviceKey = QStringLiteral("device");

QJsonObject transportError(const QString &message)
{
    return {{QStringLiteral("code"), TransportFailedCode}, {QStringLiteral("message"), message}};
}

// The device status of a -32002 error: its data names the refused write.
int failureStatus(const QJsonObject &error)
{
    QJsonValue data = error.value(QStringLiteral("data"));
    if (data.isArray())
        data = data.toArray().first();
    return data.toObject().value(QStringLiteral("status")).toInt(DeviceLink::NoAnswer);
}

} // namespace

RemoteLink::RemoteLink(QObject *parent)
    : DeviceLink(parent)
    , m_socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this))
    , m_clock(std::make_unique<TimerClock>())
    , m_url(ServerAccess::defaultUrl())
{
    connect(m_socket, &QWebSocket::textMessageReceived, this, &RemoteLink::onFrame);
    connect(m_socket, &QWebSocket::connected, this, &RemoteLink::onSocketConnected);
    connect(m_socket, &QWebSocket::disconnected, this, &RemoteLink::onSocketGone);
    connect(m_clock.get(), &DeviceClock::ticked, this, &RemoteLink::onTick);
}

RemoteLink::~RemoteLink()
{
    // Nothing may reach the model from a socket that closes as the link goes.
    m_socket->disconnect(this);
    m_socket->abort();
}

void RemoteLink::setServer(const QUrl &url, const QByteArray &token)
{
    m_url = url;
    m_token = token;
}

bool RemoteLink::setPinnedCertificateFile(const QString &path, QString *error)
{
    const QList<QSslCertificate> pinned = QSslCertificate::fromPath(path, QSsl::Pem);
    if (pinned.isEmpty()) {
        *error = QStringLiteral("no certificate in %1").arg(path);
        return false;
    }
    // Only these are trusted: the system's store is left out, and every
    // error of the handshake still fails it.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(pinned);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_socket->setSslConfiguration(configuration);
    return true;
}

void RemoteLink::setClock(std::unique_ptr<DeviceClock> clock)
{
    const bool running = m_clock->isActive();
    m_clock->stop();
    m_clock = std::move(clock);
    connect(m_clock.get(), &DeviceClock::ticked, this, &RemoteLink::onTick);
    if (running)
        m_clock->start(ReconnectIntervalMs);
}

int RemoteLink::open(int timeoutMs, QString *error)
{
    Q_ASSERT(!m_tree);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The answer may come after the wait: it then finds the loop gone.
    QPointer<QEventLoop> waiting(&loop);
    auto outputs = std::make_shared<int>(0);
    auto why = std::make_shared<QString>();
    const QMetaObject::Connection onOpen = connect(m_socket, &QWebSocket::connected, this, [=] {
        call(QStringLiteral("devices"), {},
             [=](const QJsonValue &result, const QJsonObject &fault) {
                 const QJsonObject first = result.toArray().first().toObject();
                 if (!fault.isEmpty())
                     *why = fault.value(QStringLiteral("message")).toString();
                 else if (first.isEmpty())
                     *why = QStringLiteral("the server at %1 serves no processor")
                                .arg(m_url.toString());
                 else {
                     m_deviceId = first.value(QStringLiteral("id")).toString();
                     *outputs = first.value(QStringLiteral("outputs")).toInt();
                 }
                 if (waiting)
                     waiting->quit();
             });
    });
    const QMetaObject::Connection onClose =
        connect(m_socket, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
    const QMetaObject::Connection onError =
        connect(m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), &loop,
                &QEventLoop::quit);
    ServerAccess::open(m_socket, m_url, m_token);
    timer.start(timeoutMs);
    loop.exec();
    disconnect(onOpen);
    disconnect(onClose);
    disconnect(onError);
    if (*outputs > 0)
        return *outputs;
    if (why->isEmpty()) {
        const QString socketError = m_socket->errorString();
        *why = m_socket->state() == QAbstractSocket::ConnectedState || socketError.isEmpty()
            ? QStringLiteral("no server answered at %1 within %2 ms")
                  .arg(m_url.toString())
                  .arg(timeoutMs)
            : QStringLiteral("no server at %1: %2").arg(m_url.toString(), socketError);
    }
    *error = *why;
    m_socket->abort();
    return 0;
}

void RemoteLink::attach(ParamTree *tree, ParamHub *hub)
{
    Q_ASSERT(!m_tree);
    m_tree = tree;
    m_hub = hub;
    for (Node *node : tree->params)
        m_byPath.insert(node->path(), node);
    for (Node *node : tree->levelParams)
        m_byPath.insert(node->path(), node);
    connect(hub->writeQueue(), &WriteQueue::enqueued, this, [this] {
        sendWrites();
        report();
    });
    connect(hub, &ParamHub::presetChanged, this, &RemoteLink::switchPreset);
    // A socket that opened before the model was there starts now.
    if (m_socketUp)
        onSocketConnected();
}

bool RemoteLink::isConnected() const
{
    return m_connected;
}

bool RemoteLink::isVerified() const
{
    return m_synchronised && m_serverVerified;
}

int RemoteLink::unwrittenCount() const
{
    const int waiting = m_hub ? m_hub->writeQueue()->queuedIndices().size() : 0;
    if (isVerified())
        return m_serverUnwritten;
    return waiting + m_flights.size() + m_serverUnwritten;
}

int RemoteLink::writesOnTheirWay() const
{
    if (!isVerified())
        return 0;
    return m_hub->writeQueue()->queuedIndices().size() + m_flights.size();
}

QString RemoteLink::remoteHost() const
{
    return m_url.host();
}

void RemoteLink::start()
{
    m_clock->start(ReconnectIntervalMs);
    lookNow();
}

void RemoteLink::lookNow()
{
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        ServerAccess::open(m_socket, m_url, m_token);
}

void RemoteLink::onTick()
{
    lookNow();
    emit ticked();
}

void RemoteLink::call(const QString &method, const QJsonObject &params, Answer answer)
{
    const int id = ++m_lastId;
    QJsonObject request {{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                         {QStringLiteral("id"), id},
                         {QStringLiteral("method"), method}};
    QJsonObject named = params;
    static const QStringList anyDevice {QStringLiteral("devices"), QStringLiteral("subscribe")};
    if (!m_deviceId.isEmpty() && !anyDevice.contains(method))
        named.insert(DeviceKey, m_deviceId);
    if (!named.isEmpty())
        request.insert(QStringLiteral("params"), named);
    m_answers.insert(id, std::move(answer));
    m_socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
}

void RemoteLink::onFrame(const QString &text)
{
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonValue id = message.value(QStringLiteral("id"));
    if (id.isDouble()) {
        const Answer answer = m_answers.take(id.toInt());
        if (answer)
            answer(message.value(QStringLiteral("result")),
                   message.value(QStringLiteral("error")).toObject());
        return;
    }
    const QString method = message.value(QStringLiteral("method")).toString();
    if (!method.isEmpty())
        onNotification(method, message.value(QStringLiteral("params")).toObject());
}

void RemoteLink::onSocketConnected()
{
    m_socketUp = true;
    emit serverConnectionChanged(true);
    if (!m_tree)
        return;
    // The processor's id first, when the link was not opened with open().
    if (m_deviceId.isEmpty()) {
        call(QStringLiteral("devices"), {}, [this](const QJsonValue &result, const QJsonObject &) {
            m_deviceId = result.toArray().first().toObject().value(QStringLiteral("id")).toString();
            subscribe();
            fetchValues();
        });
        return;
    }
    subscribe();
    fetchValues();
}

void RemoteLink::onSocketGone()
{
    if (!m_socketUp)
        return;
    m_socketUp = false;
    m_synchronised = false;
    m_serverConnected = false;
    m_serverVerified = false;
    m_serverUnwritten = 0;
    // Writes without an answer may not have reached the server: they wait
    // for it with the edits made meanwhile.
    const QList<Flight> lost = m_flights.values();
    m_flights.clear();
    if (m_hub) {
        for (const Flight &flight : lost)
            m_hub->writeQueue()->enqueue(flight.index);
    }
    const QHash<int, Answer> unanswered = std::exchange(m_answers, {});
    for (const Answer &answer : unanswered)
        answer({}, transportError(QStringLiteral("the connection to the server was lost")));
    setEditingBlocked(false);
    setConnected(false);
    emit serverConnectionChanged(false);
    report();
}

void RemoteLink::subscribe()
{
    call(QStringLiteral("subscribe"),
         {{QStringLiteral("changes"), true},
          {QStringLiteral("state"), true},
          {QStringLiteral("levels"), m_levelReading ? LevelsPerSecond : 0}},
         [](const QJsonValue &, const QJsonObject &) {});
}

void RemoteLink::fetchValues()
{
    QJsonArray paths;
    for (const Node *node : qAsConst(m_tree->params))
        paths.append(node->path());
    call(QStringLiteral("get"), {{QStringLiteral("paths"), paths}},
         [this](const QJsonValue &result, const QJsonObject &error) {
             // A server without a read processor answers once it has one.
             if (error.isEmpty())
                 onValues(result.toObject());
         });
}

void RemoteLink::onValues(const QJsonObject &values)
{
    dropOfflineEditsUnwanted();
    const int total = values.size();
    emit progress(Reading, 0, total);
    for (auto it = values.begin(); it != values.end(); ++it) {
        Node *node = nodeAt(it.key());
        if (node && !isOurs(node->paramIndex))
            applyValue(node, it.value());
    }
    m_synchronised = true;
    emit progress(Reading, total, total);
    setConnected(m_serverConnected);
    emit readAllFinished();
    sendWrites();
    report();
}

bool RemoteLink::dropOfflineEditsUnwanted()
{
    WriteQueue *queue = m_hub->writeQueue();
    const int kept = queue->queuedIndices().size();
    if (kept == 0 || !m_ask || m_ask(kept))
        return false;
    queue->clear();
    return true;
}

void RemoteLink::onNotification(const QString &method, const QJsonObject &params)
{
    if (!m_tree)
        return;
    if (!m_deviceId.isEmpty() && params.value(DeviceKey).toString() != m_deviceId)
        return;
    if (method == QLatin1String("changed"))
        onChanged(params.value(QStringLiteral("path")).toString(),
                  params.value(QStringLiteral("value")));
    else if (method == QLatin1String("state"))
        onState(params);
    else if (method == QLatin1String("progress"))
        onProgress(params);
    else if (method == QLatin1String("levels"))
        onLevels(params.value(QStringLiteral("levels")).toObject());
    else if (method == QLatin1String("pluginProgress"))
        onPluginProgress(params);
}

void RemoteLink::onChanged(const QString &path, const QJsonValue &value)
{
    Node *node = nodeAt(path);
    if (!node || !m_synchronised)
        return;
    for (Flight &flight : m_flights) {
        if (flight.index != node->paramIndex)
            continue;
        // Ours comes back first; what another client set before it is
        // older than ours, what comes after it newer.
        if (!flight.echoed && value == flight.sent)
            flight.echoed = true;
        else if (flight.echoed)
            flight.later = value;
        return;
    }
    // An edit waiting to go out is the later write.
    if (m_hub->writeQueue()->contains(node->paramIndex))
        return;
    applyValue(node, value);
}

void RemoteLink::onState(const QJsonObject &state)
{
    const bool wasVerified = m_serverVerified;
    m_serverConnected = state.value(QStringLiteral("connected")).toBool();
    m_serverVerified = state.value(QStringLiteral("verified")).toBool();
    m_serverUnwritten = state.value(QStringLiteral("unwritten")).toInt();
    if (!m_serverConnected)
        setEditingBlocked(false);
    if (m_synchronised)
        setConnected(m_serverConnected);
    if (m_synchronised && m_serverVerified && !wasVerified) {
        // The server's processor is back: the edits made meanwhile go to it
        // if the user wants them, else what it holds shows again.
        if (dropOfflineEditsUnwanted())
            fetchValues();
        sendWrites();
    }
    report();
}

void RemoteLink::onProgress(const QJsonObject &progress)
{
    const int kind = progress.value(QStringLiteral("kind")).toString() == QLatin1String("writing")
        ? Writing
        : Reading;
    const int done = progress.value(QStringLiteral("done")).toInt();
    const int total = progress.value(QStringLiteral("total")).toInt();
    if (done == 0)
        setEditingBlocked(true);
    emit this->progress(kind, done, total);
    if (done >= total) {
        setEditingBlocked(false);
        if (kind == Reading)
            emit readAllFinished();
        else
            emit writeAllFinished();
    }
}

void RemoteLink::onLevels(const QJsonObject &levels)
{
    for (auto it = levels.begin(); it != levels.end(); ++it) {
        if (Node *node = nodeAt(it.key()))
            applyValue(node, it.value());
    }
}

void RemoteLink::onPluginProgress(const QJsonObject &progress)
{
    if (progress.contains(QStringLiteral("label")))
        emit pluginProgressLabelChanged(progress.value(QStringLiteral("label")).toString());
    if (progress.contains(QStringLiteral("value")))
        emit pluginProgressChanged(progress.value(QStringLiteral("value")).toInt());
    if (progress.contains(QStringLiteral("visible")))
        emit pluginProgressVisibleChanged(progress.value(QStringLiteral("visible")).toBool());
}

void RemoteLink::sendWrites()
{
    if (!m_socketUp || !isVerified())
        return;
    int index = -1;
    while (m_hub->writeQueue()->dequeue(index))
        sendWrite(index);
}

void RemoteLink::sendWrite(int index)
{
    Node *node = m_tree->nodeAt(ParamTree::AllParams, index);
    if (!node)
        return;
    Flight flight;
    flight.index = index;
    flight.sent = ValueText::current(node);
    flight.sentBytes = node->valueBytes();
    const int id = m_lastId + 1;
    m_flights.insert(id, flight);
    const Answer answer = [this, id](const QJsonValue &, const QJsonObject &error) {
        onWriteAnswered(id, error);
    };
    // Labels have a method of their own: presets do not keep them.
    if (dynamic_cast<const LabelNode *>(node))
        call(QStringLiteral("setLabel"),
             {{QStringLiteral("path"), node->path()}, {QStringLiteral("text"), flight.sent}},
             answer);
    else
        call(QStringLiteral("set"),
             {{QStringLiteral("values"), QJsonObject {{node->path(), flight.sent}}}}, answer);
}

void RemoteLink::onWriteAnswered(int id, const QJsonObject &error)
{
    const auto found = m_flights.find(id);
    // A lost connection put the write back in the queue already.
    if (found == m_flights.end())
        return;
    const Flight flight = *found;
    m_flights.erase(found);
    Node *node = m_tree->nodeAt(ParamTree::AllParams, flight.index);
    const int code = error.value(QStringLiteral("code")).toInt();
    if (error.isEmpty()) {
        node->setConfirmed(flight.sentBytes);
        emit writeConfirmed(flight.index);
        if (flight.later && !isOurs(flight.index))
            applyValue(node, *flight.later);
    } else if (code == NoDeviceCode || code == TransportFailedCode) {
        // No processor behind the server now: the edit waits for it.
        m_hub->writeQueue()->enqueue(flight.index);
    } else if (code == DeviceFailedCode && failureStatus(error) == NoAnswer) {
        // The server keeps it and sends it when its processor answers.
        emit writeFailed(flight.index, NoAnswer);
    } else {
        if (!isOurs(flight.index))
            revert(node);
        const int status = code == DeviceFailedCode ? failureStatus(error) : code;
        emit writeFailed(flight.index, status);
        if (code != DeviceFailedCode)
            emit notice(QStringLiteral("%1 was not written: %2")
                            .arg(node->path(), error.value(QStringLiteral("message")).toString()));
    }
    report();
}

void RemoteLink::revert(Node *node)
{
    // What the processor last took, as a refused write shows on a device here.
    if (!node->confirmedBytes().isEmpty())
        node->setFromBytes(node->confirmedBytes());
}

void RemoteLink::readAll()
{
    if (!m_socketUp) {
        lookNow();
        return;
    }
    call(QStringLiteral("readAll"), {}, [this](const QJsonValue &, const QJsonObject &error) {
        if (!error.isEmpty())
            emit notice(error.value(QStringLiteral("message")).toString());
    });
}

void RemoteLink::writeAll()
{
    if (!isVerified()) {
        // Kept for the processor, as edits are, until the server has one.
        for (const Node *node : qAsConst(m_tree->storedParams))
            m_hub->writeQueue()->enqueue(node->paramIndex);
        return;
    }
    const QJsonObject document = QJsonDocument::fromJson(presetFileText(*m_tree)).object();
    call(QStringLiteral("load"), {{QStringLiteral("document"), document}},
         [this](const QJsonValue &, const QJsonObject &error) {
             if (!error.isEmpty())
                 emit notice(QStringLiteral("The settings were not all written: %1")
                                 .arg(error.value(QStringLiteral("message")).toString()));
         });
}

void RemoteLink::switchPreset()
{
    auto *preset = static_cast<ChoiceNode *>(m_tree->presetParam());
    if (!preset)
        return;
    if (!isVerified()) {
        revert(preset);
        emit notice(QStringLiteral("The preset was not switched: no processor is connected."));
        return;
    }
    call(QStringLiteral("preset"), {{QStringLiteral("number"), preset->currentIndex() + 1}},
         [this, preset](const QJsonValue &, const QJsonObject &error) {
             if (error.isEmpty()) {
                 preset->markConfirmed();
                 return;
             }
             revert(preset);
             emit notice(QStringLiteral("The preset was not switched: %1")
                             .arg(error.value(QStringLiteral("message")).toString()));
         });
}

void RemoteLink::writePlugin(const QByteArray &image)
{
    const auto finish = [this](const QString &message, bool succeeded) {
        emit pluginProgressVisibleChanged(false);
        // Out of the frame's handling: the outcome's receiver may run a modal box.
        QTimer::singleShot(0, this, [this, message, succeeded] {
            emit pluginTransferFinished(message, succeeded);
        });
    };
    if (!isVerified()) {
        finish(QStringLiteral("Error: no processor is connected. Nothing was written."), false);
        return;
    }
    call(QStringLiteral("writePlugin"),
         {{QStringLiteral("image"), QString::fromLatin1(image.toBase64())}},
         [finish](const QJsonValue &result, const QJsonObject &error) {
             if (!error.isEmpty())
                 return finish(QStringLiteral("Error: the plugin was not written: %1")
                                   .arg(error.value(QStringLiteral("message")).toString()),
                               false);
             const QJsonObject outcome = result.toObject();
             finish(outcome.value(QStringLiteral("message")).toString(),
                    outcome.value(QStringLiteral("verified")).toBool());
         });
}

void RemoteLink::reboot()
{
    call(QStringLiteral("reboot"), {}, [this](const QJsonValue &, const QJsonObject &error) {
        if (!error.isEmpty())
            emit notice(error.value(QStringLiteral("message")).toString());
    });
}

void RemoteLink::runBootloader()
{
    call(QStringLiteral("runBootloader"), {}, [this](const QJsonValue &, const QJsonObject &error) {
        if (!error.isEmpty())
            emit notice(error.value(QStringLiteral("message")).toString());
    });
}

void RemoteLink::setLevelReading(bool on)
{
    if (m_levelReading == on)
        return;
    m_levelReading = on;
    if (m_socketUp && m_tree)
        subscribe();
}

void RemoteLink::setConnected(bool connected)
{
    if (m_connected == connected)
        return;
    m_connected = connected;
    emit connectionStatusChanged(connected);
}

void RemoteLink::setEditingBlocked(bool blocked)
{
    if (m_editingBlocked == blocked)
        return;
    m_editingBlocked = blocked;
    emit editingBlockedChanged(blocked);
}

void RemoteLink::report()
{
    const int unwritten = unwrittenCount();
    if (unwritten != m_reportedUnwritten) {
        m_reportedUnwritten = unwritten;
        emit unwrittenChanged(unwritten);
    }
    const int writing = writesOnTheirWay();
    if (writing != m_reportedWriting) {
        m_reportedWriting = writing;
        emit writesOnTheirWayChanged(writing);
    }
}

Node *RemoteLink::nodeAt(const QString &path) const
{
    return m_byPath.value(path);
}

bool RemoteLink::isOurs(int index) const
{
    if (m_hub->writeQueue()->contains(index))
        return true;
    for (const Flight &flight : m_flights) {
        if (flight.index == index)
            return true;
    }
    return false;
}

void RemoteLink::applyValue(Node *node, const QJsonValue &value)
{
    if (auto *level = dynamic_cast<LevelNode *>(node)) {
        level->setFromBytes(floatToBytes(float(value.toDouble())));
        return;
    }
    if (auto *label = dynamic_cast<LabelNode *>(node)) {
        label->setFromBytes(labelToBytes(value.toString()));
        return;
    }
    if (auto *version = dynamic_cast<VersionNode *>(node)) {
        QByteArray bytes = value.toString().toUtf8().left(VersionBytes - 1);
        bytes.append(QByteArray(VersionBytes - bytes.size(), '\0'));
        version->setFromBytes(bytes);
        return;
    }
    ValueText::apply(node, value);
    node->markConfirmed();
}

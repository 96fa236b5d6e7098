/*
 * Carries out one ror-adadctl command line against a processor, either through a running server or
 * by opening the device itself. When the output count is not known, run() first checks the whole
 * command on a 16-output model; during that pass out() discards text and connectDevice() opens
 * nothing. It then picks a route: a server call for the command, or a device probe that tells 12
 * outputs from 16. A fresh model of the right size then runs the command for real. Each command
 * method resolves and checks its operands, then either sends a JSON request or writes through
 * CtlDevice and reports the failures recorded since it began.
 */
#include "tools/adadctl/ctlcommand.h"

#include "device/devicesequencer.h"
#include "device/hiddeviceinfo.h"
#include "dsp/eqimportplan.h"
#include "params/channelnodes.h"
#include "params/eqtextfile.h"
#include "params/filters/filterexporttext.h"
#include "params/filters/peqnode.h"
#include "params/filters/peqsnode.h"
#include "params/filters/xovernode.h"
#include "params/node.h"
#include "params/outputnode.h"
#include "params/parampath.h"
#include "params/paramtree.h"
#include "params/presetfile.h"
#include "params/settingnodes.h"
#include "params/valuetext.h"
#include "params/versionnode.h"
#include "protocol/protocol.h"
#include "protocol/requests.h"
#include "tools/adadctl/ctlmodel.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QTimer>

namespace {

// The two processors: Analog Output 13 exists only on the larger.
constexpr int SmallOutputCount = 12;
// Sixteen is the size every check runs at when the count is not known yet, so a path valid on
// either processor passes the check; SmallOutputCount also serves as the zero-based index of
// Analog Output 13.
constexpr int LargestOutputCount = 16;

// Loopback refuses at once when nothing listens; the wait is for a server
// that is busy starting. A server named on the command line may be further away.
constexpr int DefaultServerTimeoutMs = 500;
// Used when --server names a URL; the default address gets DefaultServerTimeoutMs instead.
constexpr int NamedServerTimeoutMs = 5000;
// A call waits behind other clients' writes, and a load writes everything.
constexpr int ServerCallTimeoutMs = 120000;
// A server that has just found its processor is still reading it.
constexpr int ServerReadAllTimeoutMs = 30000;
// Longest gap allowed between two levels notifications before levels fails with DeviceError.
constexpr int ServerLevelsTimeoutMs = 5000;

// Prefix of every stderr line written by fail(), the preamp note and the preset-summary note.
const QString programName = QStringLiteral("ror-adadctl");
// An operand of exactly this text makes dump write to standard output.
const QString standardStream = QStringLiteral("-");

// Picks one of three texts: NoAnswer from the sequencer, any status other than StatusOk, or an OK
// answer whose bytes the node did not take, which is the remaining case.
QString failureText(const CtlDevice::Failure &failure)
{
    const QString path = ParamPath::of(failure.node);
    const QString request = failure.write ? QStringLiteral("write") : QStringLiteral("read");
    if (failure.status == DeviceSequencer::NoAnswer)
        return QStringLiteral("%1: the device did not answer the %2").arg(path, request);
    if (failure.status != Protocol::StatusOk)
        return QStringLiteral("%1: the device refused the %2 (status %3)")
            .arg(path, request)
            .arg(failure.status);
    return QStringLiteral("%1: the device answered the %2 with a value that does not fit the "
                          "parameter")
        .arg(path, request);
}

// Whether `node` is one of `nodes` or lies below one of them.
bool isWithin(Node *node, const QList<Node *> &nodes)
{
    // Walks up the parent chain starting at the node itself, so a node listed in nodes counts as
    // within.
    for (; node; node = node->parent) {
        if (nodes.contains(node))
            return true;
    }
    return false;
}

} // namespace

// QTextStream cannot be copied, so both streams are held by reference and must outlive the
// command.
CtlCommand::CtlCommand(const CtlArguments &arguments, QTextStream &out, QTextStream &err)
    : m_arguments(arguments)
    , m_out(out)
    , m_err(err)
{ }

CtlCommand::~CtlCommand()
{
    // The device's sequencer works on the model: it goes first.
    m_device.reset();
}

// Zero until a model exists; afterwards the count of the model built last, which after run() is
// the one the command ran against.
int CtlCommand::outputs() const
{
    return m_model ? m_model->tree().analogOutputCount() : 0;
}

// A parse error stops at once. Eq-import without --apply and without --outputs runs once on a
// 16-output model. Otherwise a check pass may run, then the server route or the device route
// settles the count before the real run.
int CtlCommand::run()
{
    int code = Done;
    int count = m_arguments.outputs;
    if (!m_arguments.error.isEmpty()) {
        code = fail(UsageError, m_arguments.error);
    } else if (count == 0 && !needsDevice()) {
        // Nothing goes to a device: every output's path is good.
        count = LargestOutputCount;
    } else {
        // The check pass runs only when the count is unknown; with --outputs given, the real model
        // is built at once and each command's own checks still run before connectDevice opens
        // anything.
        if (count == 0) {
            // The whole command line is checked before anything is opened.
            m_model = std::make_unique<CtlModel>(LargestOutputCount);
            // While m_checking is set, out() discards, note() is silent, readModel() and
            // connectDevice() return without touching a device, and so each command returns Done
            // once its own checks pass.
            m_checking = true;
            code = runCommand();
            m_checking = false;
        }
        // The server route runs the command inside runThroughServer; count is zeroed so the device
        // run below is skipped.
        if (code == Done && openServer(&code)) {
            code = runThroughServer();
            count = 0;
        } else if (code == Done && count == 0) {
            // No server: the device is opened and probed; a failed probe leaves count 0 with code
            // set, which skips the run below.
            count = findOutputs(&code);
        } else if (code == Done) {
            note(QStringLiteral("%1 outputs, as --outputs says").arg(count));
        }
    }
    // Reached with a positive count on three paths: no device needed (16), --outputs given, or the
    // count findOutputs returned.
    if (code == Done && count > 0) {
        // A fresh model: the check above may have set values in the other.
        m_model = std::make_unique<CtlModel>(count);
        code = runCommand();
    }
    // Both streams are flushed before the exit code goes back, whichever path ended the run.
    m_out.flush();
    m_err.flush();
    return code;
}

// Each command method returns an exit code and also runs during the check pass, so all of them
// must honour m_checking.
int CtlCommand::runCommand()
{
    using Command = CtlArguments::Command;
    switch (m_arguments.command) {
    case Command::List:
        return list();
    case Command::Get:
        return get();
    case Command::Set:
        return set();
    case Command::Dump:
        return dump();
    case Command::Load:
        return load();
    case Command::Preset:
        return preset();
    case Command::Mute:
        return mute(true);
    case Command::Unmute:
        return mute(false);
    case Command::Levels:
        return levels();
    case Command::Versions:
        return versions();
    case Command::EqImport:
        return eqImport();
    case Command::EqExport:
        return eqExport();
    case Command::None:
        break;
    }
    // A line with no command and no parse error still ends here, as a usage error.
    return fail(UsageError, QStringLiteral("no command given"));
}

// Returns true only when a connection was made and m_server is set; on false, *code tells the
// caller whether to go on to the device (Done) or to stop.
bool CtlCommand::openServer(int *code)
{
    *code = Done;
    // --direct and --demo never use a server, and a command that needs no device has nothing to
    // send.
    if (m_arguments.direct || m_arguments.demo || !needsDevice())
        return false;
    const bool named = !m_arguments.serverUrl.isEmpty();
    const QUrl url = named ? QUrl(m_arguments.serverUrl) : m_defaultServer;
    // With no URL at all, no server is tried.
    if (url.isEmpty())
        return false;
    QByteArray token;
    // The token is read only when --token-file is given; an unreadable or empty file stops the run
    // with FileError instead of connecting without it.
    if (!m_arguments.tokenFile.isEmpty()) {
        QString error;
        token = CtlServer::readToken(m_arguments.tokenFile, &error);
        if (token.isEmpty()) {
            *code = fail(FileError, error);
            return false;
        }
    }
    auto server = std::make_unique<CtlServer>();
    QString error;
    switch (
        server->open(url, token, named ? NamedServerTimeoutMs : DefaultServerTimeoutMs, &error)) {
    case CtlServer::Opened::Connected:
        note(QStringLiteral("using the server at %1").arg(url.toString()));
        m_server = std::move(server);
        return true;
    // The server answered but would not take this client: that is final, and the device route is
    // not tried.
    case CtlServer::Opened::Refused:
        *code = fail(NoDevice, error);
        return false;
    case CtlServer::Opened::NoServer:
        break;
    }
    // A server that was named, or a token given for one, was meant to be used.
    if (named || !token.isEmpty()) {
        *code = fail(NoDevice, error);
        return false;
    }
    // Only the default address, tried without a token, falls back: verbose mode says why, and
    // run() goes on to probe the device.
    note(error + QStringLiteral("; opening the device"));
    return false;
}

// Builds the model at the server's output count unless --outputs overrides it, then runs the
// command once; with m_server set, every command method takes its server branch.
int CtlCommand::runThroughServer()
{
    // The command line was checked against the largest processor already.
    int code = Done;
    // Zero from chooseServerDevice means the choice failed and code already holds the exit code.
    const int count = chooseServerDevice(&code);
    if (count == 0)
        return code;
    if (m_arguments.outputs == 0)
        note(QStringLiteral("%1 outputs, as the server holds the processor").arg(count));
    m_model = std::make_unique<CtlModel>(m_arguments.outputs > 0 ? m_arguments.outputs : count);
    return runCommand();
}

// Returns the chosen processor's output count and sets m_serverDevice, or 0 with *code set.
// Example: a server holding two processors with no --device fails with NoDevice and lists both;
// with --device naming one of them, that one is taken.
int CtlCommand::chooseServerDevice(int *code)
{
    // Sent before m_serverDevice is set, so serverCall adds no device key to this request.
    const CtlServer::Reply reply = serverCall(QStringLiteral("devices"));
    if (!reply.ok()) {
        *code = serverFailure(reply);
        return 0;
    }
    const QJsonArray devices = reply.result.toArray();
    const QString where = m_server->url().toString();
    QStringList held;
    QJsonObject chosen;
    // Every entry is listed for the error texts; the one whose path equals --device is remembered,
    // the last match winning.
    for (const QJsonValue &entry : devices) {
        const QJsonObject device = entry.toObject();
        held << QStringLiteral("  %1 (%2 %3, serial %4)")
                    .arg(device.value(QStringLiteral("path")).toString(),
                         device.value(QStringLiteral("manufacturer")).toString(),
                         device.value(QStringLiteral("product")).toString(),
                         device.value(QStringLiteral("serial")).toString());
        if (device.value(QStringLiteral("path")).toString() == m_arguments.devicePath)
            chosen = device;
    }
    // Tested before devices.first() below is reached, so an empty list ends here with its own
    // message.
    if (devices.isEmpty()) {
        *code = fail(NoDevice, QStringLiteral("the server at %1 holds no processor").arg(where));
        return 0;
    }
    if (!m_arguments.devicePath.isEmpty() && chosen.isEmpty()) {
        *code = fail(NoDevice,
                     QStringLiteral("--device %1: the server at %2 holds no such device; it "
                                    "holds:\n%3")
                         .arg(m_arguments.devicePath, where, held.join(QLatin1Char('\n'))));
        return 0;
    }
    if (m_arguments.devicePath.isEmpty() && devices.size() > 1) {
        *code = fail(NoDevice,
                     QStringLiteral("the server at %1 holds %2 processors; choose one with "
                                    "--device PATH:\n%3")
                         .arg(where)
                         .arg(devices.size())
                         .arg(held.join(QLatin1Char('\n'))));
        return 0;
    }
    // Reached empty only when no --device was given and exactly one processor is held: that one is
    // used.
    if (chosen.isEmpty())
        chosen = devices.first().toObject();
    m_serverDevice = chosen.value(QStringLiteral("id")).toString();
    bool connected = chosen.value(QStringLiteral("connected")).toBool();
    bool verified = chosen.value(QStringLiteral("verified")).toBool();
    if (connected && !verified) {
        // Found a moment ago and still being read: its values are not known yet.
        note(QStringLiteral("waiting for the server to read the processor"));
        // Subscribes to state notifications only; the loop then takes each state update for this
        // device until it is verified or disconnected, or until no state notification comes within
        // 30 s. A failed subscription skips the loop.
        const CtlServer::Reply subscribed =
            serverCall(QStringLiteral("subscribe"),
                       {{QStringLiteral("changes"), false}, {QStringLiteral("state"), true}});
        QJsonObject state;
        while (subscribed.ok() && connected && !verified
               && m_server->nextNotification(QStringLiteral("state"), ServerReadAllTimeoutMs,
                                             &state)) {
            // State updates for other processors the server holds are skipped.
            if (state.value(QStringLiteral("device")).toString() != m_serverDevice)
                continue;
            connected = state.value(QStringLiteral("connected")).toBool();
            verified = state.value(QStringLiteral("verified")).toBool();
        }
    }
    // Covers both a processor that is held but disconnected and one still unread when the wait
    // ended.
    if (!verified) {
        *code = fail(
            NoDevice,
            QStringLiteral("the server at %1 holds the processor %2, but it is %3")
                .arg(where, m_serverDevice,
                     connected ? QStringLiteral("not read yet") : QStringLiteral("not connected")));
        return 0;
    }
    // The server reports the output count along with the device; it sizes the model unless
    // --outputs was given.
    return chosen.value(QStringLiteral("outputs")).toInt();
}

// Every request after the choice carries the chosen device's id, so a server with several
// processors knows which is meant; the long timeout lets a load wait behind other clients.
CtlServer::Reply CtlCommand::serverCall(const QString &method, const QJsonObject &params)
{
    QJsonObject withDevice = params;
    if (!m_serverDevice.isEmpty())
        withDevice.insert(QStringLiteral("device"), m_serverDevice);
    return m_server->call(method, withDevice, ServerCallTimeoutMs);
}

// Turns an error reply into messages and an exit code: parameter and volume-cap refusals are usage
// errors, a missing processor is NoDevice, and everything else is DeviceError.
int CtlCommand::serverFailure(const CtlServer::Reply &reply)
{
    const QJsonArray data = reply.data.toArray();
    switch (reply.code) {
    case CtlServer::InvalidParams:
        // Checked here before: the server's model differs, or its version does.
        for (const QJsonValue &entry : data) {
            const QJsonObject bad = entry.toObject();
            fail(UsageError,
                 QStringLiteral("%1: %2").arg(bad.value(QStringLiteral("path")).toString(),
                                              bad.value(QStringLiteral("error")).toString()));
        }
        return fail(UsageError,
                    QStringLiteral("the server refused the request: %1; nothing was "
                                   "written")
                        .arg(reply.message));
    case CtlServer::AboveVolumeLimit: {
        QStringList paths;
        // The paths over the cap come in data.paths and are joined into one message.
        for (const QJsonValue &path :
             reply.data.toObject().value(QStringLiteral("paths")).toArray())
            paths << path.toString();
        return fail(UsageError,
                    QStringLiteral("%1: %2 (the server's --max-volume); nothing was written")
                        .arg(paths.join(QStringLiteral(", ")), reply.message));
    }
    case CtlServer::NoDevice:
        return fail(
            NoDevice,
            QStringLiteral("the server at %1: %2").arg(m_server->url().toString(), reply.message));
    case CtlServer::DeviceFailed:
        // Each failed write is reported by path: NoAnswer means the server kept the value, and any
        // other status means a refusal.
        for (const QJsonValue &entry : data) {
            const QJsonObject failure = entry.toObject();
            const QString path = failure.value(QStringLiteral("path")).toString();
            const int status = failure.value(QStringLiteral("status")).toInt();
            fail(DeviceError,
                 status == DeviceSequencer::NoAnswer
                     ? QStringLiteral("%1: the device did not answer the write; the server "
                                      "keeps it for when the device answers")
                           .arg(path)
                     : QStringLiteral("%1: the device refused the write (status %2)")
                           .arg(path)
                           .arg(status));
        }
        // A DeviceFailed reply with no per-path data still prints its message.
        if (data.isEmpty())
            fail(DeviceError, reply.message);
        return DeviceError;
    default:
        return fail(DeviceError, reply.message);
    }
}

// Sends the path-to-value pairs in one set request; Done on success.
int CtlCommand::serverSet(const QJsonObject &values)
{
    const CtlServer::Reply reply =
        serverCall(QStringLiteral("set"), {{QStringLiteral("values"), values}});
    return reply.ok() ? Done : serverFailure(reply);
}

// Fills the model before dump and eq-export. During the check pass it returns false with Done, so
// the caller ends quietly. Through a server the model comes from the server's dump; otherwise
// connectDevice reads everything, and only unanswered requests and failures that concerns accepts
// fail the command.
bool CtlCommand::readModel(int *code, const Concerns &concerns)
{
    *code = Done;
    if (m_checking)
        return false;
    if (m_server) {
        // The server's model as a preset document: no read-all.
        const CtlServer::Reply reply = serverCall(QStringLiteral("dump"));
        if (!reply.ok()) {
            *code = serverFailure(reply);
            return false;
        }
        // readDocument takes the reply's object as if it were a preset file.
        model().tree().readDocument(QJsonDocument(reply.result.toObject()));
        return true;
    }
    if (!connectDevice(code))
        return false;
    *code = checkFailures(0, concerns);
    return *code == Done;
}

// False only for eq-import without --apply, which only reads a text file and prints a plan.
bool CtlCommand::needsDevice() const
{
    // list names the paths of the processor at hand, so it counts outputs too.
    return !(m_arguments.command == CtlArguments::Command::EqImport && !m_arguments.apply);
}

// Returns 12 or 16, or 0 with *code set. Any outcome of the second read short of an applied value
// means 12, so a refusal counts as the smaller processor, not as an error.
int CtlCommand::findOutputs(int *code)
{
    CtlDevice *device = openDevice(code);
    if (!device)
        return 0;
    // The window's probe first, then the volume of the first output only the
    // larger processor has.
    const ParamTree &largest = model().tree();
    const QByteArray probe =
        device->exchange(Requests::readParameter(largest.levelParams.first()->addressPath()));
    // No answer to the probe: list cannot go on without a count, so it gets a usage error that
    // asks for --outputs; other commands are told why no device was reached.
    if (!Requests::parseReadResponse(probe, false, {}).received) {
        if (m_arguments.command == CtlArguments::Command::List) {
            *code = fail(UsageError,
                         QStringLiteral("list: no device answered, so the output count is not "
                                        "known; give it with --outputs 12 or --outputs 16"));
            return 0;
        }
        *code = reportNoDevice();
        return 0;
    }
    // Recorded so that readOnly does not send the probe again for get.
    m_probed = true;
    // Index 12 in the 16-output model is Analog Output 13.
    Node *volume = largest.output(SmallOutputCount)->volume;
    const QByteArray answer = device->exchange(Requests::readParameter(volume->addressPath()));
    const Requests::ReadResult read = Requests::parseReadResponse(
        answer, true, [volume](const QByteArray &bytes) { return volume->setFromBytes(bytes); });
    const QString asked = ParamPath::of(volume);
    if (read.applied) {
        note(QStringLiteral("%1 outputs: the device has a value for %2")
                 .arg(LargestOutputCount)
                 .arg(asked));
        return LargestOutputCount;
    }
    QString why = QStringLiteral("no answer");
    if (read.received && !read.ok)
        why = QStringLiteral("refused, status %1").arg(int(qint8(answer.at(1))));
    else if (read.ok)
        why = QStringLiteral("a value that does not fit");
    note(QStringLiteral("%1 outputs: the device has no value for %2 (%3)")
             .arg(SmallOutputCount)
             .arg(asked, why));
    return SmallOutputCount;
}

// Lists every parameter of the model at hand; in JSON each describe object gains its path,
// otherwise each parameter gets one tab-separated line of path, kind, access and range.
int CtlCommand::list()
{
    QJsonArray described;
    for (const Node *node : model().tree().params) {
        const QString path = ParamPath::of(node);
        if (m_arguments.json) {
            QJsonObject object = ValueText::describe(node);
            object.insert(QStringLiteral("path"), path);
            described.append(object);
            continue;
        }
        out() << path << '\t' << ValueText::kindName(ValueText::kindOf(node)) << '\t'
              << ValueText::accessText(node) << '\t' << ValueText::rangeText(node) << '\n';
    }
    if (m_arguments.json)
        printJson(described);
    return Done;
}

// Resolves every operand first, so one bad path fails before any request. Values come from the
// server's get, or from reading only the parameters at or below the asked nodes. They print in
// operand order, one per line, or as a JSON object keyed by the operands as typed.
int CtlCommand::get()
{
    QList<Node *> nodes;
    for (const QString &path : m_arguments.operands) {
        Node *node = resolve(path);
        if (!node)
            return UsageError;
        nodes.append(node);
    }
    int code = Done;
    QJsonObject fromServer;
    if (m_server && !m_checking) {
        // The server's model answers: no exchange with the device.
        QJsonArray paths;
        for (const Node *node : qAsConst(nodes))
            paths.append(ParamPath::of(node));
        const CtlServer::Reply reply =
            serverCall(QStringLiteral("get"), {{QStringLiteral("paths"), paths}});
        if (!reply.ok())
            return serverFailure(reply);
        fromServer = reply.result.toObject();
    } else {
        // Only what is asked, after the probe: a read-all would cost the
        // whole tree's exchanges for one value.
        if (m_checking)
            return Done;
        CtlDevice *device = openDevice(&code);
        if (!device)
            return code;
        // The asked list keeps the tree's parameter order, not the operands' order, and a
        // parameter under two asked nodes is read once.
        QList<Node *> asked;
        for (Node *param : model().tree().params) {
            if (isWithin(param, nodes))
                asked.append(param);
        }
        code = readOnly(device, asked);
        if (code != Done)
            return code;
    }

    QJsonObject values;
    for (int i = 0; i < nodes.size(); ++i) {
        // The server's reply is looked up by ParamPath::of, the path the request sent, while the
        // JSON output keeps the operand text.
        const QJsonValue value = m_server ? fromServer.value(ParamPath::of(nodes.at(i)))
                                          : ValueText::current(nodes.at(i));
        if (m_arguments.json)
            values.insert(m_arguments.operands.at(i), value);
        else
            out() << ValueText::toText(value) << '\n';
    }
    if (m_arguments.json)
        printJson(values);
    return Done;
}

// Operands come in path-value pairs. Each path must resolve and be settable, and each text must
// parse for its node, before anything is sent; the first bad pair fails the whole command.
// Example: "set A 1 B x" writes nothing when x does not parse for B.
int CtlCommand::set()
{
    // Every value is checked before the device is even opened.
    QList<Node *> nodes;
    QList<QJsonValue> values;
    const QStringList &operands = m_arguments.operands;
    for (int i = 0; i + 1 < operands.size(); i += 2) {
        const QString &path = operands.at(i);
        const QString &text = operands.at(i + 1);
        Node *node = resolve(path);
        if (!node)
            return UsageError;
        QString reason;
        if (!ValueText::isSettable(node, &reason))
            return fail(UsageError,
                        QStringLiteral("%1: cannot set \"%2\": %3").arg(path, text, reason));
        const QJsonValue value = ValueText::parse(node, text, &reason);
        if (value.isUndefined())
            return fail(UsageError,
                        QStringLiteral("%1: bad value \"%2\": %3").arg(path, text, reason));
        nodes.append(node);
        values.append(value);
    }

    if (m_server && !m_checking) {
        // One request: the server checks them all, and its volume cap, before
        // it writes any. A path given twice keeps its last value.
        QJsonObject byPath;
        for (int i = 0; i < nodes.size(); ++i)
            byPath.insert(ParamPath::of(nodes.at(i)), values.at(i));
        return serverSet(byPath);
    }
    // Device route: connectDevice reads everything first, then the parsed values go into the model
    // and are written in one batch.
    int code = Done;
    CtlDevice *device = connectDevice(&code);
    if (!device)
        return code;
    // Only failures recorded from here on count, so those of the read-all are skipped; among them
    // every NoAnswer and every failure on the set nodes is reported.
    const int first = device->failures().size();
    for (int i = 0; i < nodes.size(); ++i)
        ValueText::apply(nodes.at(i), values.at(i));
    device->write(nodes);
    return checkFailures(first, [&nodes](Node *node) { return nodes.contains(node); });
}

// Reads the stored parameters and writes them as a preset file, or to standard output for "-".
// Failures on parameters that are not stored do not stop the dump, but an unanswered request does.
int CtlCommand::dump()
{
    const QString target = m_arguments.operands.constFirst();
    int code = Done;
    const QList<Node *> &stored = model().tree().storedParams;
    if (!readModel(&code, [&stored](Node *node) { return stored.contains(node); }))
        return code;

    if (target == standardStream) {
        out() << QString::fromUtf8(presetFileText(model().tree()));
        return Done;
    }
    QString why;
    if (!savePresetFile(model().tree(), target, &why))
        return fail(FileError, QStringLiteral("%1 was not written: %2").arg(target, why));
    return Done;
}

// Reads the preset file and judges it against this model first; a file that cannot load stops
// before any device or server request.
int CtlCommand::load()
{
    QJsonDocument document;
    PresetLoadReport report;
    const int code = readPresetDocument(m_arguments.operands.constFirst(), &document, &report);
    if (code != Done)
        return code;

    // A script must not take a load that left values behind for a whole one.
    const bool inPart =
        !report.skipped.isEmpty() || !report.clamped.isEmpty() || !report.leftOutOutputs.isEmpty();
    int written = Done;
    if (m_server && !m_checking) {
        // The server reads the document into its model and writes everything.
        const CtlServer::Reply reply =
            serverCall(QStringLiteral("load"), {{QStringLiteral("document"), document.object()}});
        written = reply.ok() ? Done : serverFailure(reply);
    } else {
        CtlDevice *device = connectDevice(&written);
        if (!device)
            return written;
        // Failures are indexed from here, so those of the read-all before it are not reported
        // again.
        const int first = device->failures().size();
        model().tree().readDocument(document);
        device->writeAll();
        const QList<Node *> &stored = model().tree().storedParams;
        written = checkFailures(first, [&stored](Node *node) { return stored.contains(node); });
    }
    // PartlyDone only when everything was written but the report skipped, clamped or left out
    // something; a write failure's code wins over it.
    return written == Done && inPart ? PartlyDone : written;
}

// Switches the processor to preset number m_arguments.number, which the argument parser checked.
int CtlCommand::preset()
{
    if (m_server && !m_checking) {
        const CtlServer::Reply reply =
            serverCall(QStringLiteral("preset"), {{QStringLiteral("number"), m_arguments.number}});
        return reply.ok() ? Done : serverFailure(reply);
    }
    int code = Done;
    CtlDevice *device = connectDevice(&code);
    if (!device)
        return code;
    Node *presetNode = model().tree().presetParam();
    const int first = device->failures().size();
    // The preset's item texts are its numbers.
    ValueText::apply(presetNode, QString::number(m_arguments.number));
    // switchPreset runs after the model holds the new number; only failures on the preset node, or
    // unanswered requests, fail the command.
    device->switchPreset();
    return checkFailures(first, [presetNode](Node *node) { return node == presetNode; });
}

// Sets one output's mute switch. Example: "mute 14" on a 12-output processor fails here as a usage
// error, although parsing, which knew only 16, accepted it.
int CtlCommand::mute(bool muted)
{
    // Checked against 16 before the count was known.
    const int outputCount = model().tree().analogOutputCount();
    if (m_arguments.number > outputCount)
        return fail(UsageError,
                    QStringLiteral("%1: output \"%2\" is not a number from 1 to %3: the "
                                   "processor has %3 outputs")
                        .arg(CtlArguments::commandName(m_arguments.command))
                        .arg(m_arguments.number)
                        .arg(outputCount));
    // The output's mute switch, as its key in the window toggles it.
    Node *muteNode = model().tree().output(m_arguments.number - 1)->mute;
    // The server gets the mute as a single path-value set, so its own checks apply.
    if (m_server && !m_checking)
        return serverSet({{ParamPath::of(muteNode), muted}});
    int code = Done;
    CtlDevice *device = connectDevice(&code);
    if (!device)
        return code;
    const int first = device->failures().size();
    ValueText::apply(muteNode, muted);
    device->write({muteNode});
    return checkFailures(first, [muteNode](Node *node) { return node == muteNode; });
}

// Prints each channel's level once, or repeatedly with --watch.
int CtlCommand::levels()
{
    if (m_server && !m_checking) {
        // The server reads the levels while a client wants them, at most as
        // often as asked.
        const double perSecond =
            m_arguments.watch && m_watchIntervalMs > 0 ? 1000.0 / m_watchIntervalMs : 20.0;
        // The rate asked is derived from the watch interval: 250 ms gives 4 per second; without
        // --watch, or with a zero interval, the rate is 20 per second.
        const CtlServer::Reply reply = serverCall(QStringLiteral("subscribe"),
                                                  {{QStringLiteral("changes"), false},
                                                   {QStringLiteral("state"), false},
                                                   {QStringLiteral("levels"), perSecond}});
        if (!reply.ok())
            return serverFailure(reply);
        const int passes = m_arguments.watch ? m_watchPasses : 1; // 0: until stopped
        // pass advances only on an update for this device, so other processors' notifications use
        // up no passes.
        for (int pass = 0; passes == 0 || pass < passes;) {
            QJsonObject update;
            if (!m_server->nextNotification(QStringLiteral("levels"), ServerLevelsTimeoutMs,
                                            &update))
                return fail(DeviceError,
                            QStringLiteral("no levels came from the server at %1")
                                .arg(m_server->url().toString()));
            if (update.value(QStringLiteral("device")).toString() != m_serverDevice)
                continue;
            const QJsonObject levels = update.value(QStringLiteral("levels")).toObject();
            printLevels(&levels);
            ++pass;
        }
        return Done;
    }
    // Device route: the read-all in connectDevice already read the levels, so the first pass
    // prints them without another exchange.
    int code = Done;
    CtlDevice *device = connectDevice(&code);
    if (!device)
        return code;
    const QList<Node *> &levelNodes = model().tree().levelParams;
    // Only failures on level parameters, or unanswered requests, stop the command.
    code = checkFailures(0, [&levelNodes](Node *node) { return levelNodes.contains(node); });
    if (code != Done)
        return code;
    printLevels();
    // pass starts at 1 because the first print is done; m_watchPasses of 0 loops until the process
    // is stopped.
    for (int pass = 1; m_arguments.watch && (m_watchPasses == 0 || pass < m_watchPasses); ++pass) {
        // A local event loop rather than a sleep, so events keep being processed during the wait.
        QEventLoop loop;
        QTimer::singleShot(m_watchIntervalMs, &loop, &QEventLoop::quit);
        loop.exec();
        // A false return from readLevels ends the watch with DeviceError.
        if (!device->readLevels())
            return fail(DeviceError, QStringLiteral("the device stopped answering"));
        printLevels();
    }
    return Done;
}

// Prints the firmware version, plugin version and DAC model, taken from the server's versions
// reply keyed by node name or from the device's read-all.
int CtlCommand::versions()
{
    const ParamTree &tree = model().tree();
    const QList<Node *> versionNodes {tree.firmwareVersion.get(), tree.pluginVersion.get(),
                                      tree.dacModel.get()};
    int code = Done;
    QJsonObject fromServer;
    if (m_server && !m_checking) {
        const CtlServer::Reply reply = serverCall(QStringLiteral("versions"));
        if (!reply.ok())
            return serverFailure(reply);
        fromServer = reply.result.toObject();
    } else {
        if (!connectDevice(&code))
            return code;
        code =
            checkFailures(0, [&versionNodes](Node *node) { return versionNodes.contains(node); });
        if (code != Done)
            return code;
    }
    QJsonObject texts;
    for (const Node *node : versionNodes) {
        const QString text = m_server ? fromServer.value(node->name).toString()
                                      : ValueText::toText(ValueText::current(node));
        if (m_arguments.json)
            texts.insert(node->name, text);
        else
            out() << node->name << '\t' << text << '\n';
    }
    if (m_arguments.json)
        printJson(texts);
    return Done;
}

// Reads an EQ text file and plans it onto a channel's PEQ; the plan's report is printed before
// anything is written, and only with --apply are the bands written. Without --apply no device is
// needed, so this runs on the 16-output model.
int CtlCommand::eqImport()
{
    const QString file = m_arguments.operands.at(0);
    const QString path = m_arguments.operands.at(1);
    Node *node = resolve(path);
    if (!node)
        return UsageError;
    auto *peq = dynamic_cast<PEQSNode *>(node);
    if (!peq)
        return fail(UsageError, QStringLiteral("%1: not a channel's PEQ node").arg(path));
    const EqTextDocument document = readEqTextFile(file);
    if (!document.refusal.isEmpty())
        return fail(FileError, QStringLiteral("%1: %2").arg(file, document.refusal));
    // The grid the bands keep their responses on, the window's: the report
    // matches the preview.
    const EqImportPlan plan = EqImportPlan::build(document, *peq->frequencyGrid());
    if (m_arguments.json)
        printJson(plan.reportJson());
    else
        out() << plan.reportText();
    if (!m_arguments.apply)
        return Done;
    // A plan that uses no band fails as a file error before anything is opened.
    if (plan.usedBandCount() == 0)
        return fail(FileError, QStringLiteral("%1: no filter this device can hold").arg(file));

    int code = Done;
    CtlDevice *device = nullptr;
    // During the check pass connectDevice returns null with Done, which ends here; through a
    // server no device is opened and device stays null.
    if (!m_server || m_checking) {
        device = connectDevice(&code);
        if (!device)
            return code;
    }
    const int first = device ? device->failures().size() : 0;
    QList<Node *> bands;
    QJsonObject byPath;
    // Every band the PEQ node returns is set from the plan's entry at the same index and written,
    // whether the file filled it or not.
    for (int k = 0; k < EqImportPlan::BandCount; ++k) {
        PEQNode *band = peq->band(k);
        if (!band)
            continue;
        band->set(plan.bands[k], designPEQ(plan.bands[k]));
        bands.append(band);
        // The value is taken after set, so the server gets the same band values the device route
        // writes.
        byPath.insert(ParamPath::of(band), ValueText::current(band));
    }
    if (device)
        device->write(bands);
    else
        code = serverSet(byPath);
    // The plan's preamp is never written; the user is told which Volume path to set.
    if (plan.hasPreamp)
        m_err << programName << ": the preamp was not applied; to apply it: set \""
              << ParamPath::of(peq->parent) << "/Volume\" VALUE\n";
    if (!device)
        return code;
    return checkFailures(first, [&bands](Node *n) { return bands.contains(n); });
}

// Prints a PEQ or crossover node's settings as text, as biquads with --biquad, after a read whose
// failures count only within that node or when unanswered.
int CtlCommand::eqExport()
{
    const QString path = m_arguments.operands.at(0);
    Node *node = resolve(path);
    if (!node)
        return UsageError;
    const auto *peq = dynamic_cast<PEQSNode *>(node);
    const auto *xover = dynamic_cast<XoverNode *>(node);
    if (!peq && !xover)
        return fail(UsageError, QStringLiteral("%1: not a PEQ or Xover node").arg(path));
    int code = Done;
    if (!readModel(&code, [node](Node *n) { return isWithin(n, {node}); }))
        return code;
    out() << (peq ? peqExportText(*peq, path, m_arguments.biquad)
                  : xoverExportText(*xover, path, m_arguments.biquad));
    return Done;
}

// Prints the message with the program's prefix and flushes at once; returns code unchanged, so
// callers can return fail(...) directly.
int CtlCommand::fail(int code, const QString &message)
{
    m_err << programName << ": " << message << '\n';
    m_err.flush();
    return code;
}

// Verbose notes go through fail() with Done, so they share the prefix and stream but never change
// an exit code.
void CtlCommand::note(const QString &message)
{
    if (m_arguments.verbose && !m_checking)
        fail(Done, message);
}

// During the check pass everything printed goes to m_discard.
QTextStream &CtlCommand::out()
{
    return m_checking ? m_discard : m_out;
}

// Resolves a path against the current model and prints the error itself, so callers only return
// UsageError on null. Example: a path in Analog Output 14 on a 12-output model gets ": the
// processor has 12 outputs" appended.
Node *CtlCommand::resolve(const QString &path)
{
    QString error;
    Node *node = ParamPath::resolve(model().tree(), path, &error);
    if (!node) {
        // The count came from the device: say so when the path is beyond it.
        const int count = model().tree().analogOutputCount();
        const QString output = path.section(ParamPath::Separator, 0, 0);
        const QString prefix = QStringLiteral("Analog Output ");
        if (output.startsWith(prefix) && output.mid(prefix.size()).toInt() > count)
            error += QStringLiteral(": the processor has %1 outputs").arg(count);
        fail(UsageError, error);
    }
    return node;
}

// Creates the CtlDevice once and returns the same object afterwards, so findOutputs' probe and the
// later reads share one device.
CtlDevice *CtlCommand::openDevice(int *code)
{
    if (m_device)
        return m_device.get();
    // With an empty path CtlDevice picks the device itself, and reportNoDevice explains when it
    // cannot.
    const QByteArray path = m_arguments.devicePath.toLocal8Bit();
    if (!path.isEmpty()) {
        // With one device attached the transport would take it whatever the
        // path: a mistyped path must not reach another processor.
        QStringList attached;
        bool found = false;
        // A given path must match one of the attached candidates exactly; otherwise the command
        // fails and lists what is attached.
        for (const HidDeviceInfo &device : enumerateProcessorCandidates()) {
            found |= device.path == path;
            attached << QStringLiteral("  ") + device.label();
        }
        if (!found) {
            const QString others = attached.isEmpty()
                ? QStringLiteral("; no device with the processor's USB ids is attached")
                : QStringLiteral("; attached with the processor's USB ids:\n")
                    + attached.join(QLatin1Char('\n'));
            *code = fail(NoDevice,
                         QStringLiteral("--device %1: no such device%2")
                             .arg(m_arguments.devicePath, others));
            return nullptr;
        }
    }
    m_device = std::make_unique<CtlDevice>(path);
    return m_device.get();
}

// Opens the device, attaches the model and reads everything; returns null with Done during the
// check pass, or null with the failure code when the device is lost or did not answer.
CtlDevice *CtlCommand::connectDevice(int *code)
{
    *code = Done;
    if (m_checking)
        return nullptr;
    CtlDevice *device = openDevice(code);
    if (!device)
        return nullptr;
    device->attach(model());
    const bool answered = device->connectAndReadAll();
    // Gone during the read-all: nothing further would be answered either.
    if (device->lost()) {
        *code = checkFailures(0, [](Node *) { return false; });
        return nullptr;
    }
    if (!answered) {
        *code = reportNoDevice();
        return nullptr;
    }
    return device;
}

// Reads params one exchange each, after a one-time probe. An unanswered read stops at once with
// DeviceError; a refusal or a value the node does not take is reported and the loop goes on,
// returning DeviceError at the end.
int CtlCommand::readOnly(CtlDevice *device, const QList<Node *> &params)
{
    if (!m_probed) {
        // The window's probe first: the first level.
        const QByteArray probe = device->exchange(
            Requests::readParameter(model().tree().levelParams.first()->addressPath()));
        if (!Requests::parseReadResponse(probe, false, {}).received)
            return reportNoDevice();
        m_probed = true;
    }
    int code = Done;
    for (Node *param : params) {
        const QByteArray answer = device->exchange(Requests::readParameter(param->addressPath()));
        const Requests::ReadResult read = Requests::parseReadResponse(
            answer, true, [param](const QByteArray &bytes) { return param->setFromBytes(bytes); });
        CtlDevice::Failure failure {param, false, Protocol::StatusOk};
        if (!read.received) {
            // Gone: the rest would each take the transport's whole retry time.
            failure.status = DeviceSequencer::NoAnswer;
            return fail(DeviceError, failureText(failure));
        }
        if (read.applied)
            continue;
        if (!read.ok)
            failure.status = int(qint8(answer.at(1)));
        code = fail(DeviceError, failureText(failure));
    }
    return code;
}

// Dereferences m_device, and every caller reaches it only after openDevice has created one.
// Reasons are tried in order: busy, several candidates, refusals, then plain absence with the USB
// ids.
int CtlCommand::reportNoDevice()
{
    // Two candidates are not guessed between: a write to the wrong board
    // could do harm, so the user names the processor.
    // Another program has it: it is not opened, and the user learns which.
    if (!m_device->busy().isEmpty()) {
        for (const QString &message : m_device->busy())
            fail(NoDevice, message);
        return NoDevice;
    }
    QStringList lines;
    for (const HidDeviceInfo &device : m_device->candidates())
        lines << QStringLiteral("  ") + device.label();
    if (!lines.isEmpty()) {
        return fail(NoDevice,
                    QStringLiteral("%1 devices with the processor's USB ids are "
                                   "attached; choose one with --device PATH:\n%2")
                        .arg(lines.size())
                        .arg(lines.join(QLatin1Char('\n'))));
    }
    for (const QString &refusal : m_device->refusals())
        fail(NoDevice, refusal);
    // The vendor and product ids print as four hex digits each.
    return fail(NoDevice,
                QStringLiteral("no device found (USB %1:%2)")
                    .arg(Protocol::VendorId, 4, 16, QLatin1Char('0'))
                    .arg(Protocol::ProductId, 4, 16, QLatin1Char('0')));
}

// Reports failures from index first on: every NoAnswer, and any other only when concerns accepts
// its node; returns DeviceError if any was reported. Example: with first 3 and five failures
// recorded, only the last two are looked at.
int CtlCommand::checkFailures(int first, const Concerns &concerns)
{
    const QList<CtlDevice::Failure> failures = m_device->failures();
    int code = Done;
    for (int i = first; i < failures.size(); ++i) {
        const CtlDevice::Failure &failure = failures.at(i);
        if (failure.status == DeviceSequencer::NoAnswer || concerns(failure.node))
            code = fail(DeviceError, failureText(failure));
    }
    return code;
}

// Reads the file, then analyses it against this model; a report that is not ok fails with
// FileError, while one that is ok but not clean prints its summary and goes on.
int CtlCommand::readPresetDocument(const QString &path, QJsonDocument *document,
                                   PresetLoadReport *report)
{
    // The window's reading and judging of a preset file, before anything is sent.
    *report = readPresetFile(path, document);
    if (report->ok())
        *report = analysePresetDocument(*document, model().tree());
    if (!report->ok())
        return fail(FileError, QStringLiteral("%1: %2").arg(path, report->summary()));
    // Said once, for the model of the processor at hand.
    if (!report->clean() && !m_checking)
        m_err << programName << ": " << path << ": " << report->summary() << '\n';
    return Done;
}

// Writes compact JSON on one line; only arrays and objects are expected, and anything else prints
// as an empty object.
void CtlCommand::printJson(const QJsonValue &value)
{
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    out() << QString::fromUtf8(document.toJson(QJsonDocument::Compact)) << '\n';
}

// Prints one level per channel, keyed by the level node's parent path; given supplies server
// values by parameter path, otherwise the model's current values are used.
void CtlCommand::printLevels(const QJsonObject *given)
{
    QJsonObject levels;
    for (const Node *node : model().tree().levelParams) {
        const QString channel = ParamPath::of(node->parent);
        const QJsonValue level =
            given ? given->value(ParamPath::of(node)) : ValueText::current(node);
        if (m_arguments.json)
            levels.insert(channel, level);
        else
            out() << channel << '\t' << ValueText::toText(level) << '\n';
    }
    if (m_arguments.json)
        printJson(levels);
    else if (m_arguments.watch)
        out() << '\n';
    out().flush();
}

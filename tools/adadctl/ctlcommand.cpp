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
#include "params/paramtree.h"
#include "params/presetfile.h"
#include "params/settingnodes.h"
#include "params/versionnode.h"
#include "protocol/protocol.h"
#include "protocol/requests.h"
#include "tools/adadctl/ctlmodel.h"
#include "tools/adadctl/parampath.h"
#include "tools/adadctl/valuetext.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QTimer>

namespace {

// The two processors: Analog Output 13 exists only on the larger.
constexpr int SmallOutputCount = 12;
constexpr int LargestOutputCount = 16;

const QString programName = QStringLiteral("ror-adadctl");
const QString standardStream = QStringLiteral("-");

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
    for (; node; node = node->parent) {
        if (nodes.contains(node))
            return true;
    }
    return false;
}

} // namespace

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

int CtlCommand::outputs() const
{
    return m_model ? m_model->tree().analogOutputCount() : 0;
}

int CtlCommand::run()
{
    int code = Done;
    int count = m_arguments.outputs;
    if (!m_arguments.error.isEmpty()) {
        code = fail(UsageError, m_arguments.error);
    } else if (count == 0 && !needsDevice()) {
        // Nothing goes to a device: every output's path is good.
        count = LargestOutputCount;
    } else if (count == 0) {
        // The whole command line is checked before anything is opened.
        m_model = std::make_unique<CtlModel>(LargestOutputCount);
        m_checking = true;
        code = runCommand();
        m_checking = false;
        if (code == Done)
            count = findOutputs(&code);
    } else {
        note(QStringLiteral("%1 outputs, as --outputs says").arg(count));
    }
    if (code == Done && count > 0) {
        // A fresh model: the check above may have set values in the other.
        m_model = std::make_unique<CtlModel>(count);
        code = runCommand();
    }
    m_out.flush();
    m_err.flush();
    return code;
}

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
    return fail(UsageError, QStringLiteral("no command given"));
}

bool CtlCommand::needsDevice() const
{
    // list names the paths of the processor at hand, so it counts outputs too.
    return !(m_arguments.command == CtlArguments::Command::EqImport && !m_arguments.apply);
}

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
    if (!connectDevice(&code))
        return code;
    code = checkFailures(0, [&nodes](Node *node) { return isWithin(node, nodes); });
    if (code != Done)
        return code;

    QJsonObject values;
    for (int i = 0; i < nodes.size(); ++i) {
        const QJsonValue value = ValueText::current(nodes.at(i));
        if (m_arguments.json)
            values.insert(m_arguments.operands.at(i), value);
        else
            out() << ValueText::toText(value) << '\n';
    }
    if (m_arguments.json)
        printJson(values);
    return Done;
}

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

    int code = Done;
    CtlDevice *device = connectDevice(&code);
    if (!device)
        return code;
    const int first = device->failures().size();
    for (int i = 0; i < nodes.size(); ++i)
        ValueText::apply(nodes.at(i), values.at(i));
    device->write(nodes);
    return checkFailures(first, [&nodes](Node *node) { return nodes.contains(node); });
}

int CtlCommand::dump()
{
    const QString target = m_arguments.operands.constFirst();
    int code = Done;
    if (!connectDevice(&code))
        return code;
    const QList<Node *> &stored = model().tree().storedParams;
    code = checkFailures(0, [&stored](Node *node) { return stored.contains(node); });
    if (code != Done)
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

int CtlCommand::load()
{
    QJsonDocument document;
    PresetLoadReport report;
    const int code = readPresetDocument(m_arguments.operands.constFirst(), &document, &report);
    if (code != Done)
        return code;

    int connectCode = Done;
    CtlDevice *device = connectDevice(&connectCode);
    if (!device)
        return connectCode;
    const int first = device->failures().size();
    model().tree().readDocument(document);
    device->writeAll();
    const QList<Node *> &stored = model().tree().storedParams;
    const int written =
        checkFailures(first, [&stored](Node *node) { return stored.contains(node); });
    // A script must not take a load that left values behind for a whole one.
    const bool inPart =
        !report.skipped.isEmpty() || !report.clamped.isEmpty() || !report.leftOutOutputs.isEmpty();
    return written == Done && inPart ? PartlyDone : written;
}

int CtlCommand::preset()
{
    int code = Done;
    CtlDevice *device = connectDevice(&code);
    if (!device)
        return code;
    Node *presetNode = model().tree().presetParam();
    const int first = device->failures().size();
    // The preset's item texts are its numbers.
    ValueText::apply(presetNode, QString::number(m_arguments.number));
    device->switchPreset();
    return checkFailures(first, [presetNode](Node *node) { return node == presetNode; });
}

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
    int code = Done;
    CtlDevice *device = connectDevice(&code);
    if (!device)
        return code;
    const int first = device->failures().size();
    ValueText::apply(muteNode, muted);
    device->write({muteNode});
    return checkFailures(first, [muteNode](Node *node) { return node == muteNode; });
}

int CtlCommand::levels()
{
    int code = Done;
    CtlDevice *device = connectDevice(&code);
    if (!device)
        return code;
    const QList<Node *> &levelNodes = model().tree().levelParams;
    code = checkFailures(0, [&levelNodes](Node *node) { return levelNodes.contains(node); });
    if (code != Done)
        return code;
    printLevels();
    for (int pass = 1; m_arguments.watch && (m_watchPasses == 0 || pass < m_watchPasses); ++pass) {
        QEventLoop loop;
        QTimer::singleShot(m_watchIntervalMs, &loop, &QEventLoop::quit);
        loop.exec();
        if (!device->readLevels())
            return fail(DeviceError, QStringLiteral("the device stopped answering"));
        printLevels();
    }
    return Done;
}

int CtlCommand::versions()
{
    int code = Done;
    CtlDevice *device = connectDevice(&code);
    if (!device)
        return code;
    const ParamTree &tree = model().tree();
    const QList<Node *> versionNodes {tree.firmwareVersion.get(), tree.pluginVersion.get(),
                                      tree.dacModel.get()};
    code = checkFailures(0, [&versionNodes](Node *node) { return versionNodes.contains(node); });
    if (code != Done)
        return code;
    QJsonObject texts;
    for (const Node *node : versionNodes) {
        const QString text = ValueText::toText(ValueText::current(node));
        if (m_arguments.json)
            texts.insert(node->name, text);
        else
            out() << node->name << '\t' << text << '\n';
    }
    if (m_arguments.json)
        printJson(texts);
    return Done;
}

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
    // The window's grid, so the report matches the preview.
    const QVector<FreqPair> grid = makeLogGrid(10.0, 30000.0, 0.01);
    const EqImportPlan plan = EqImportPlan::build(document, grid);
    if (m_arguments.json) {
        QJsonArray bands;
        for (const PEQSettings &b : plan.bands)
            bands.append(QJsonObject {{QStringLiteral("Type"), peqPresetToken(b.type)},
                                      {QStringLiteral("Freq"), b.frequency},
                                      {QStringLiteral("Gain"), b.gain},
                                      {QStringLiteral("Q"), b.q}});
        QJsonObject report {{QStringLiteral("bands"), bands},
                            {QStringLiteral("largestDifferenceDb"), plan.largestDifferenceDb},
                            {QStringLiteral("largestDifferenceHz"), plan.largestDifferenceHz},
                            {QStringLiteral("rmsDifferenceDb"), plan.rmsDifferenceDb},
                            {QStringLiteral("report"), plan.reportText()}};
        if (plan.hasPreamp)
            report.insert(QStringLiteral("preampDb"), plan.preampDb);
        printJson(report);
    } else {
        out() << plan.reportText();
    }
    if (!m_arguments.apply)
        return Done;
    if (plan.usedBandCount() == 0)
        return fail(FileError, QStringLiteral("%1: no filter this device can hold").arg(file));

    int code = Done;
    CtlDevice *device = connectDevice(&code);
    if (!device)
        return code;
    const int first = device->failures().size();
    QList<Node *> bands;
    for (int k = 0; k < EqImportPlan::BandCount; ++k) {
        PEQNode *band = peq->band(k);
        if (!band)
            continue;
        band->set(plan.bands[k], designPEQ(plan.bands[k]));
        bands.append(band);
    }
    device->write(bands);
    if (plan.hasPreamp)
        m_err << programName << ": the preamp was not applied; to apply it: set \""
              << ParamPath::of(peq->parent) << "/Volume\" VALUE\n";
    return checkFailures(first, [&bands](Node *n) { return bands.contains(n); });
}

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
    if (!connectDevice(&code))
        return code;
    code = checkFailures(0, [node](Node *n) { return isWithin(n, {node}); });
    if (code != Done)
        return code;
    out() << (peq ? peqExportText(*peq, path, m_arguments.biquad)
                  : xoverExportText(*xover, path, m_arguments.biquad));
    return Done;
}

int CtlCommand::fail(int code, const QString &message)
{
    m_err << programName << ": " << message << '\n';
    m_err.flush();
    return code;
}

void CtlCommand::note(const QString &message)
{
    if (m_arguments.verbose && !m_checking)
        fail(Done, message);
}

QTextStream &CtlCommand::out()
{
    return m_checking ? m_discard : m_out;
}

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

CtlDevice *CtlCommand::openDevice(int *code)
{
    if (m_device)
        return m_device.get();
    const QByteArray path = m_arguments.devicePath.toLocal8Bit();
    if (!path.isEmpty()) {
        // With one device attached the transport would take it whatever the
        // path: a mistyped path must not reach another processor.
        QStringList attached;
        bool found = false;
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
    return fail(NoDevice,
                QStringLiteral("no device found (USB %1:%2)")
                    .arg(Protocol::VendorId, 4, 16, QLatin1Char('0'))
                    .arg(Protocol::ProductId, 4, 16, QLatin1Char('0')));
}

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

void CtlCommand::printJson(const QJsonValue &value)
{
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    out() << QString::fromUtf8(document.toJson(QJsonDocument::Compact)) << '\n';
}

void CtlCommand::printLevels()
{
    QJsonObject levels;
    for (const Node *node : model().tree().levelParams) {
        const QString channel = ParamPath::of(node->parent);
        const QJsonValue level = ValueText::current(node);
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

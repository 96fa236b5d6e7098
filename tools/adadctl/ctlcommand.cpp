#include "tools/adadctl/ctlcommand.h"

#include "device/devicesequencer.h"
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

CtlCommand::CtlCommand(const CtlArguments &arguments, CtlModel &model, QTextStream &out,
                       QTextStream &err)
    : m_arguments(arguments)
    , m_model(model)
    , m_out(out)
    , m_err(err)
{ }

CtlCommand::~CtlCommand() = default;

int CtlCommand::run()
{
    using Command = CtlArguments::Command;
    if (!m_arguments.error.isEmpty())
        return fail(UsageError, m_arguments.error);
    int code = Done;
    switch (m_arguments.command) {
    case Command::List:
        code = list();
        break;
    case Command::Get:
        code = get();
        break;
    case Command::Set:
        code = set();
        break;
    case Command::Dump:
        code = dump();
        break;
    case Command::Load:
        code = load();
        break;
    case Command::Preset:
        code = preset();
        break;
    case Command::Mute:
        code = mute(true);
        break;
    case Command::Unmute:
        code = mute(false);
        break;
    case Command::Levels:
        code = levels();
        break;
    case Command::Versions:
        code = versions();
        break;
    case Command::EqImport:
        code = eqImport();
        break;
    case Command::EqExport:
        code = eqExport();
        break;
    case Command::None:
        code = fail(UsageError, QStringLiteral("no command given"));
        break;
    }
    m_out.flush();
    m_err.flush();
    return code;
}

int CtlCommand::list()
{
    QJsonArray described;
    for (const Node *node : m_model.tree().params) {
        const QString path = ParamPath::of(node);
        if (m_arguments.json) {
            QJsonObject object = ValueText::describe(node);
            object.insert(QStringLiteral("path"), path);
            described.append(object);
            continue;
        }
        m_out << path << '\t' << ValueText::kindName(ValueText::kindOf(node)) << '\t'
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
            m_out << ValueText::toText(value) << '\n';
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
    const QList<Node *> &stored = m_model.tree().storedParams;
    code = checkFailures(0, [&stored](Node *node) { return stored.contains(node); });
    if (code != Done)
        return code;

    if (target == standardStream) {
        m_out << QString::fromUtf8(presetFileText(m_model.tree()));
        return Done;
    }
    if (!savePresetFile(m_model.tree(), target))
        return fail(FileError, QStringLiteral("cannot write %1").arg(target));
    return Done;
}

int CtlCommand::load()
{
    QJsonDocument document;
    const int code = readPresetDocument(m_arguments.operands.constFirst(), &document);
    if (code != Done)
        return code;

    int connectCode = Done;
    CtlDevice *device = connectDevice(&connectCode);
    if (!device)
        return connectCode;
    const int first = device->failures().size();
    m_model.tree().readDocument(document);
    device->writeAll();
    const QList<Node *> &stored = m_model.tree().storedParams;
    return checkFailures(first, [&stored](Node *node) { return stored.contains(node); });
}

int CtlCommand::preset()
{
    int code = Done;
    CtlDevice *device = connectDevice(&code);
    if (!device)
        return code;
    Node *presetNode = m_model.tree().presetParam();
    const int first = device->failures().size();
    // The preset's item texts are its numbers.
    ValueText::apply(presetNode, QString::number(m_arguments.number));
    device->switchPreset();
    return checkFailures(first, [presetNode](Node *node) { return node == presetNode; });
}

int CtlCommand::mute(bool muted)
{
    // The output's mute switch, as its key in the window toggles it.
    Node *muteNode = m_model.tree().output(m_arguments.number - 1)->mute;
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
    const QList<Node *> &levelNodes = m_model.tree().levelParams;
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
    const ParamTree &tree = m_model.tree();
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
            m_out << node->name << '\t' << text << '\n';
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
        m_out << plan.reportText();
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
    m_out << (peq ? peqExportText(*peq, path, m_arguments.biquad)
                  : xoverExportText(*xover, path, m_arguments.biquad));
    return Done;
}

int CtlCommand::fail(int code, const QString &message)
{
    m_err << programName << ": " << message << '\n';
    m_err.flush();
    return code;
}

Node *CtlCommand::resolve(const QString &path)
{
    QString error;
    Node *node = ParamPath::resolve(m_model.tree(), path, &error);
    if (!node)
        fail(UsageError, error);
    return node;
}

CtlDevice *CtlCommand::connectDevice(int *code)
{
    m_device = std::make_unique<CtlDevice>(m_model);
    const bool answered = m_device->connectAndReadAll();
    // Gone during the read-all: nothing further would be answered either.
    if (m_device->lost()) {
        *code = checkFailures(0, [](Node *) { return false; });
        return nullptr;
    }
    if (!answered) {
        *code = fail(NoDevice,
                     QStringLiteral("no device found (USB %1:%2)")
                         .arg(Protocol::VendorId, 4, 16, QLatin1Char('0'))
                         .arg(Protocol::ProductId, 4, 16, QLatin1Char('0')));
        return nullptr;
    }
    return m_device.get();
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

int CtlCommand::readPresetDocument(const QString &path, QJsonDocument *document)
{
    // The window's reading and judging of a preset file, before anything is sent.
    PresetLoadReport report = readPresetFile(path, document);
    if (report.ok())
        report = analysePresetDocument(*document, m_model.tree());
    if (!report.ok())
        return fail(FileError, QStringLiteral("%1: %2").arg(path, report.summary()));
    if (!report.clean())
        m_err << programName << ": " << path << ": " << report.summary() << '\n';
    return Done;
}

void CtlCommand::printJson(const QJsonValue &value)
{
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    m_out << QString::fromUtf8(document.toJson(QJsonDocument::Compact)) << '\n';
}

void CtlCommand::printLevels()
{
    QJsonObject levels;
    for (const Node *node : m_model.tree().levelParams) {
        const QString channel = ParamPath::of(node->parent);
        const QJsonValue level = ValueText::current(node);
        if (m_arguments.json)
            levels.insert(channel, level);
        else
            m_out << channel << '\t' << ValueText::toText(level) << '\n';
    }
    if (m_arguments.json)
        printJson(levels);
    else if (m_arguments.watch)
        m_out << '\n';
    m_out.flush();
}

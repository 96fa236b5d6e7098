// The equaliser's text import and export, as the command line's eq-import and
// eq-export do them, apart from the other methods.
#include "server/rpcmethods.h"

#include "device/devicesequencer.h"
#include "dsp/eqimportplan.h"
#include "dsp/eqtextparser.h"
#include "dsp/peqdesign.h"
#include "params/filters/filterexporttext.h"
#include "params/filters/peqnode.h"
#include "params/filters/peqsnode.h"
#include "params/filters/xovernode.h"
#include "params/node.h"
#include "params/parampath.h"
#include "params/valuetext.h"
#include "server/jsonrpcerror.h"
#include "server/serverdevice.h"

#include <QJsonArray>

namespace {

// Shapes the parameter errors of both methods. Each is InvalidParams with a message prefixed
// "Invalid params: " and data holding one {path, error} object, e.g. the path "text" and the
// parser's refusal.
JsonRpcError badParam(const QString &path, const QString &error)
{
    return JsonRpcError(JsonRpcError::InvalidParams, QStringLiteral("Invalid params: ") + error,
                        QJsonArray {QJsonObject {{QStringLiteral("path"), path},
                                                 {QStringLiteral("error"), error}}});
}

} // namespace

// Checks run in order: the path must resolve to a PEQSNode, text must be a string no larger than
// EqTextParser::MaxBytes once encoded as UTF-8, apply must be a boolean if given, and the parser
// must not refuse the text. With apply absent or false, only the plan's report is returned as a
// preview, and nothing is written.
void RpcMethods::eqImport(int client, ServerDevice *device, const QJsonObject &params, Done done)
{
    const QString path = params.value(QStringLiteral("path")).toString();
    const QJsonValue text = params.value(QStringLiteral("text"));
    const QJsonValue apply = params.value(QStringLiteral("apply"));
    QString error;
    Node *node = ParamPath::resolve(device->tree(), path, &error);
    if (!node)
        return done({}, badParam(path, error));
    auto *peq = dynamic_cast<PEQSNode *>(node);
    if (!peq)
        return done({}, badParam(path, QStringLiteral("not a channel's PEQ node")));
    if (!text.isString())
        return done(
            {},
            badParam(QStringLiteral("text"), QStringLiteral("\"text\" must be the filter text")));
    if (!apply.isUndefined() && !apply.isBool())
        return done(
            {},
            badParam(QStringLiteral("apply"), QStringLiteral("\"apply\" must be true or false")));
    const QByteArray bytes = text.toString().toUtf8();
    if (bytes.size() > EqTextParser::MaxBytes)
        return done(
            {}, badParam(QStringLiteral("text"), QStringLiteral("too large for a filter text")));
    const EqTextDocument document = EqTextParser::parse(bytes);
    if (!document.refusal.isEmpty())
        return done({}, badParam(QStringLiteral("text"), document.refusal));
    // The grid the bands keep their responses on, the window's: the report
    // matches its preview and the command line's.
    const EqImportPlan plan = EqImportPlan::build(document, *peq->frequencyGrid());
    QJsonObject report = plan.reportJson();
    if (!apply.toBool())
        return done(report, {});
    // A plan with no usable band is refused only when applying, so a preview still returns its
    // report.
    if (plan.usedBandCount() == 0)
        return done(
            {}, badParam(QStringLiteral("text"), QStringLiteral("no filter this device can hold")));

    QList<Node *> bands;
    QJsonArray written;
    // Every band the node has is set from the plan's entry at the same index, not only the used
    // ones. This happens inside applyAs, with the client's number as the origin. Band indexes the
    // node lacks are skipped and left out of written.
    device->applyAs(QString::number(client), [&] {
        for (int k = 0; k < EqImportPlan::BandCount; ++k) {
            PEQNode *band = peq->band(k);
            if (!band)
                continue;
            band->set(plan.bands[k], designPEQ(plan.bands[k]));
            bands.append(band);
            written.append(ParamPath::of(band));
        }
    });
    // The answer waits for the device. Any failed band turns the reply into DeviceFailed, listing
    // each band's path, status and reason, with NoAnswer described as kept for later. Otherwise
    // the reply is the report plus the written paths.
    device->write(
        bands, [done, report, written](const QList<ServerDevice::WriteFailure> &failures) {
            if (!failures.isEmpty()) {
                QJsonArray data;
                for (const ServerDevice::WriteFailure &failure : failures)
                    data.append(QJsonObject {
                        {QStringLiteral("path"), ParamPath::of(failure.node)},
                        {QStringLiteral("status"), failure.status},
                        {QStringLiteral("reason"),
                         failure.status == DeviceSequencer::NoAnswer
                             ? QStringLiteral("no answer; kept and sent when the device answers")
                             : QStringLiteral("refused with status %1").arg(failure.status)}});
                return done({},
                            JsonRpcError(JsonRpcError::DeviceFailed,
                                         QStringLiteral("the device did not take every band"),
                                         data));
            }
            QJsonObject result = report;
            result.insert(QStringLiteral("written"), written);
            done(result, {});
        });
}

// Exports a channel's PEQ or a crossover as text, passing the requested path on to the writer.
// biquad is false when absent and selects the export form the writer produces. It only reads the
// model.
void RpcMethods::eqExport(ServerDevice *device, const QJsonObject &params, Done done) const
{
    const QString path = params.value(QStringLiteral("path")).toString();
    const QJsonValue biquad = params.value(QStringLiteral("biquad"));
    QString error;
    const Node *node = ParamPath::resolve(device->tree(), path, &error);
    if (!node)
        return done({}, badParam(path, error));
    const auto *peq = dynamic_cast<const PEQSNode *>(node);
    const auto *xover = dynamic_cast<const XoverNode *>(node);
    if (!peq && !xover)
        return done({}, badParam(path, QStringLiteral("not a PEQ or Xover node")));
    if (!biquad.isUndefined() && !biquad.isBool())
        return done(
            {},
            badParam(QStringLiteral("biquad"), QStringLiteral("\"biquad\" must be true or false")));
    done(peq ? peqExportText(*peq, path, biquad.toBool())
             : xoverExportText(*xover, path, biquad.toBool()),
         {});
}

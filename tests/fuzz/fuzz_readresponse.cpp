// Read responses applied to every node kind of a 16-output tree, through the
// same check the sequencer uses. A node either refuses the bytes and keeps its
// value, or takes them and then holds a value it would itself send back.
#include "dsp/response.h"
#include "params/filters/peqnode.h"
#include "params/filters/xoverfilternode.h"
#include "params/numbernode.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "protocol/protocol.h"
#include "protocol/requests.h"
#include "tests/fuzz/fuzzapplication.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QMap>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <typeinfo>

namespace {

struct Rig
{
    Rig()
        : hub(std::make_unique<ParamHub>())
        , tree(std::make_unique<ParamTree>(
              hub.get(), std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 20000.0, 0.5)), 16))
    {
        // One bucket per node kind, so that every kind is picked as often as
        // any other however many nodes of it the tree holds.
        QMap<QByteArray, QList<Node *>> byKind;
        for (Node *node : qAsConst(tree->params))
            byKind[typeid(*node).name()].append(node);
        kinds = byKind.values();
    }

    std::unique_ptr<ParamHub> hub;
    std::unique_ptr<ParamTree> tree;
    QList<QList<Node *>> kinds;
};

// Never destroyed, like the application object it needs (fuzzapplication.cpp).
Rig &rig()
{
    static Rig *instance = new Rig;
    return *instance;
}

bool finite(const BiquadSection &s)
{
    return std::isfinite(s.a1) && std::isfinite(s.a2) && std::isfinite(s.b0) && std::isfinite(s.b1)
        && std::isfinite(s.b2);
}

// No NaN (nor a value outside its range) reaches a node.
void checkValue(Node *node)
{
    if (auto *number = dynamic_cast<NumberNode *>(node)) {
        const double value = number->value();
        FUZZ_CHECK(std::isfinite(value));
        FUZZ_CHECK(value >= number->parameters().minimum && value <= number->parameters().maximum);
    } else if (auto *xover = dynamic_cast<XoverFilterNode *>(node)) {
        FUZZ_CHECK(std::isfinite(xover->settings().frequency));
        for (const BiquadSection &section : xover->coefficients())
            FUZZ_CHECK(finite(section));
    } else if (auto *band = dynamic_cast<PEQNode *>(node)) {
        const PEQSettings settings = band->settings();
        FUZZ_CHECK(std::isfinite(settings.frequency) && std::isfinite(settings.gain)
                   && std::isfinite(settings.q));
        FUZZ_CHECK(finite(band->coefficients()));
    }
}

// Filter nodes keep a record as it came (no redesign): their record reads back
// byte for byte, but for the high-pass flag, where anything but 1 means low-pass.
void checkFilterRecord(Node *node, const QByteArray &record)
{
    QByteArray expected = record;
    if (dynamic_cast<XoverFilterNode *>(node))
        expected[1] = char(expected.at(1) == 1 ? 1 : 0);
    else if (!dynamic_cast<PEQNode *>(node))
        return;
    FUZZ_CHECK(node->valueBytes() == expected);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    silenceQtMessages();
    ensureFuzzApplication();
    rig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const QList<QList<Node *>> &kinds = rig().kinds;
    const QList<Node *> &nodes = kinds.at(data.ConsumeIntegralInRange<int>(0, kinds.size() - 1));
    Node *node = nodes.at(data.ConsumeIntegralInRange<int>(0, nodes.size() - 1));
    // Mostly answers with a good header, so the value bytes get the attention.
    QByteArray response;
    if (data.ConsumeBool())
        response = QByteArray::fromRawData("\x01\x00", 2);
    const std::string rest = data.ConsumeRemainingBytesAsString();
    response.append(rest.data(), int(rest.size()));

    const QByteArray before = node->valueBytes();
    const Requests::ReadResult result = Requests::parseReadResponse(
        response, true, [node](const QByteArray &value) { return node->setFromBytes(value); });

    FUZZ_CHECK(result.received
               == (response.size() >= 2 && quint8(response.at(0)) == Protocol::CmdReadParam));
    FUZZ_CHECK(!result.ok || result.received);
    FUZZ_CHECK(!result.applied || result.ok);
    FUZZ_CHECK(result.ok == (result.received && response.at(1) == Protocol::StatusOk));
    checkValue(node);
    if (!result.applied) {
        FUZZ_CHECK(node->valueBytes() == before);
        return 0;
    }
    checkFilterRecord(node, response.mid(2));

    // What the node holds now is a value it takes again unchanged: a read-all
    // right after this one shows the same and writes nothing different.
    const QByteArray held = node->valueBytes();
    const bool retaken = node->setFromBytes(held);
    const QByteArray again = node->valueBytes();
    if (!retaken || again != held)
        std::fprintf(stderr, "%s \"%s\": took %s, holds %s, then %s\n", typeid(*node).name(),
                     qPrintable(node->name), response.mid(2).toHex().constData(),
                     held.toHex().constData(), again.toHex().constData());
    FUZZ_CHECK(retaken);
    FUZZ_CHECK(again == held);
    checkValue(node);
    return 0;
}

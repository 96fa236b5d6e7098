// Preset documents loaded into an 8-output tree (the cheapest to rebuild
// values in; the keys of outputs 9-16 are then unknown keys). Whatever the file
// holds, no value outside its range or not a number reaches a node, and what
// the tree then saves loads back to the same document.
#include "dsp/response.h"
#include "params/filters/peqnode.h"
#include "params/filters/xoverfilternode.h"
#include "params/numbernode.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "params/presetfile.h"
#include "tests/fuzz/fuzzapplication.h"

#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

struct Rig
{
    Rig()
        : hub(std::make_unique<ParamHub>())
        , tree(std::make_unique<ParamTree>(
              hub.get(), std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 20000.0, 0.5)), 8))
    { }

    std::unique_ptr<ParamHub> hub;
    std::unique_ptr<ParamTree> tree;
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

void checkValues(const ParamTree &tree)
{
    for (Node *node : tree.params) {
        if (auto *number = dynamic_cast<NumberNode *>(node)) {
            const double value = number->value();
            FUZZ_CHECK(std::isfinite(value));
            FUZZ_CHECK(value >= number->parameters().minimum
                       && value <= number->parameters().maximum);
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
    ParamTree &tree = *rig().tree;
    // The same parse as a preset file's.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), int(size)), &error);
    if (error.error != QJsonParseError::NoError)
        return 0;

    if (!document.isObject()) {
        const QJsonDocument before = tree.writeDocument();
        tree.readDocument(document);
        FUZZ_CHECK(tree.writeDocument() == before);
        return 0;
    }
    tree.readDocument(document);
    checkValues(tree);

    // A saved preset loads back to what was saved. Only the entries this
    // document touched are read again: reloading all of them for every input
    // would cost most of the time.
    const QJsonObject saved = QJsonDocument::fromJson(presetFileText(tree), &error).object();
    FUZZ_CHECK(error.error == QJsonParseError::NoError && !saved.isEmpty());
    QJsonObject touched;
    for (const QString &key : document.object().keys())
        if (saved.contains(key))
            touched.insert(key, saved.value(key));
    tree.readDocument(QJsonDocument(touched));
    FUZZ_CHECK(tree.writeDocument().object() == saved);
    return 0;
}

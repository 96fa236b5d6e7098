#include "params/dacnodes.h"

#include "protocol/addressids.h"

Ak449xFilterNode::Ak449xFilterNode(const BuildContext &context, int pair)
    : ChoiceNode(context, QStringLiteral("Ch %1-%2 Filter").arg(2 * pair + 1).arg(2 * pair + 2),
                 NodeAddress(AddressId::Ak449xFilterFirst + pair),
                 {"Sharp roll-off", "Slow roll-off", "Short delay sharp roll-off",
                  "Short delay Slow roll-off"},
                 2)
{ }

SabreFilterNode::SabreFilterNode(const BuildContext &context)
    : ChoiceNode(context, QStringLiteral("Filter"), NodeAddress(AddressId::SabreFilter),
                 // "Brick  wall " is spelled as the device and stored presets spell it.
                 {"Fast roll-off minimum phase", "Slow roll-off minimum phase",
                  "Slow roll-off linear phase", "Fast roll-off linear phase", "Brick  wall ",
                  "Hybrid fast minimum phase", "Apodizing fast linear phase"},
                 0)
{ }

SabreHarmonicNode::SabreHarmonicNode(const BuildContext &context, int harmonic)
    : NumberNode(
        context, harmonic == 2 ? QStringLiteral("2nd Harmonic") : QStringLiteral("3rd Harmonic"),
        NodeAddress(harmonic == 2 ? AddressId::SabreSecondHarmonic : AddressId::SabreThirdHarmonic),
        {-100.0, 100.0, 1.0, 0.0, QString(), 0})
{ }

SabreAddFilterNode::SabreAddFilterNode(const BuildContext &context)
    : NumberNode(context, QStringLiteral("ADD Filter"), NodeAddress(AddressId::SabreAddFilter),
                 {0.0, 4.0, 1.0, 0.0, QString(), 0})
{ }

DacAk449xNode::DacAk449xNode(const BuildContext &context)
    : Node(context, QStringLiteral("DAC AK449X"), NodeAddress(AddressId::DacAk449x))
{
    for (int pair = 0; pair < PairCount; ++pair)
        m_filters[size_t(pair)] = makeChild<Ak449xFilterNode>(pair);
}

std::shared_ptr<Ak449xFilterNode> DacAk449xNode::filter(int pair) const
{
    if (pair < 0 || pair >= PairCount)
        return nullptr;
    return m_filters[size_t(pair)];
}

DacSabreNode::DacSabreNode(const BuildContext &context)
    : Node(context, QStringLiteral("DAC SABRE"), NodeAddress(AddressId::DacSabre))
    , m_filter(makeChild<SabreFilterNode>())
    , m_secondHarmonic(makeChild<SabreHarmonicNode>(2))
    , m_thirdHarmonic(makeChild<SabreHarmonicNode>(3))
    , m_addFilter(makeChild<SabreAddFilterNode>())
{ }

std::shared_ptr<SabreHarmonicNode> DacSabreNode::harmonic(int harmonic) const
{
    if (harmonic == 2)
        return m_secondHarmonic;
    if (harmonic == 3)
        return m_thirdHarmonic;
    return nullptr;
}

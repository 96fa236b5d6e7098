#pragma once

// The settings of the processor's two possible DAC chips and their containers.

#include "params/choicenode.h"
#include "params/numbernode.h"

#include <array>
#include <memory>

class Ak449xFilterNode : public ChoiceNode
{
public:
    // pair 0..3: channels 1-2 .. 7-8.
    Ak449xFilterNode(const BuildContext &context, int pair);
};

class SabreFilterNode : public ChoiceNode
{
public:
    explicit SabreFilterNode(const BuildContext &context);
};

class SabreHarmonicNode : public NumberNode
{
public:
    // harmonic 2 or 3.
    SabreHarmonicNode(const BuildContext &context, int harmonic);
};

class SabreAddFilterNode : public NumberNode
{
public:
    explicit SabreAddFilterNode(const BuildContext &context);
};

// "DAC AK449X": the digital filter of each channel pair.
class DacAk449xNode : public Node
{
public:
    static constexpr int PairCount = 4;

    explicit DacAk449xNode(const BuildContext &context);

    std::shared_ptr<Ak449xFilterNode> filter(int pair) const;

private:
    std::array<std::shared_ptr<Ak449xFilterNode>, PairCount> m_filters;
};

// "DAC SABRE": the filter, the harmonic compensation and the ADD filter.
class DacSabreNode : public Node
{
public:
    explicit DacSabreNode(const BuildContext &context);

    std::shared_ptr<SabreFilterNode> filter() const { return m_filter; }
    // harmonic 2 or 3; null otherwise.
    std::shared_ptr<SabreHarmonicNode> harmonic(int harmonic) const;
    std::shared_ptr<SabreAddFilterNode> addFilter() const { return m_addFilter; }

private:
    std::shared_ptr<SabreFilterNode> m_filter;
    std::shared_ptr<SabreHarmonicNode> m_secondHarmonic;
    std::shared_ptr<SabreHarmonicNode> m_thirdHarmonic;
    std::shared_ptr<SabreAddFilterNode> m_addFilter;
};

#pragma once

#include "params/node.h"
#include "protocol/biquadsection.h"

// Display-only rows "A1", "A2", "B0", "B1", "B2" for one section of a filter.
// Never registered, never addressed on the wire, no preset entry of its own.
class IIRCoeffsNode : public Node
{
public:
    IIRCoeffsNode(const BuildContext &context, const QString &name);
    Kind kind() const override { return Kind::Coefficients; }

    // Takes the section the rows show.
    void show(const BiquadSection &section);
    BiquadSection section() const { return m_section; }
    // The five values in "g" format with 6 significant digits.
    QList<Detail> details() const override;

private:
    BiquadSection m_section;
};

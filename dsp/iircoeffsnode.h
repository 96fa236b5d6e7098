#pragma once

#include "dsp/biquadsection.h"
#include "params/node.h"

#include <array>

// Display-only rows "A1", "A2", "B0", "B1", "B2" for one section of a filter.
// Never registered, never addressed on the wire, no preset entry of its own.
class IIRCoeffsNode : public Node
{
public:
    IIRCoeffsNode(const BuildContext &context, const QString &name);

    // Writes the five values into column 1 ("g" format, 6 significant digits).
    void show(const BiquadSection &section);

    std::array<QTreeWidgetItem *, 5> rows {};
};

#pragma once

#include "params/node.h"

class SourceNode;

// "Sources" of an output: one routing switch per input, digital inputs first.
class SourcesNode : public Node
{
public:
    SourcesNode(const BuildContext &context, int digitalInputs, int analogInputs);

    // The i-th routing switch; null when i is out of range.
    SourceNode *source(int i) const { return sources.value(i); }

    QList<SourceNode *> sources;
};

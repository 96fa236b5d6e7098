#pragma once

#include "params/node.h"

class CustomCheckBox;
class SourceNode;

// "Sources" of an output: one routing switch per input, digital inputs first.
class SourcesNode : public Node
{
public:
    SourcesNode(const BuildContext &context, int digitalInputs, int analogInputs);

    // Binds the i-th routing switch; ignored when i is out of range.
    void bindWidgets(int i, CustomCheckBox *mirror);

    QList<SourceNode *> sources;
};

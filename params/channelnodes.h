#pragma once

// The value nodes inside input and output channels (the level and label nodes
// have their own kinds).

#include "params/checkboxnode.h"
#include "params/doublespinboxnode.h"

class VolumeNode : public DoubleSpinBoxNode
{
public:
    explicit VolumeNode(const BuildContext &context);
};

class DelayNode : public DoubleSpinBoxNode
{
public:
    explicit DelayNode(const BuildContext &context);
};

class MuteNode : public CheckBoxNode
{
public:
    explicit MuteNode(const BuildContext &context);
};

class InvertNode : public CheckBoxNode
{
public:
    explicit InvertNode(const BuildContext &context);
};

class SubwooferChannelNode : public CheckBoxNode
{
public:
    explicit SubwooferChannelNode(const BuildContext &context);
};

// Routes one input into the output whose "Sources" holds it.
class SourceNode : public CheckBoxNode
{
public:
    SourceNode(const BuildContext &context, bool digital, int inputNumber);
};

// "Digital Input 2", "Analog Output 3"...
QString channelName(bool digital, bool output, int number);

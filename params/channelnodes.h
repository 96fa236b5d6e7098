#pragma once

// The value nodes inside input and output channels (the level and label nodes
// have their own kinds).

#include "params/numbernode.h"
#include "params/switchnode.h"

class VolumeNode : public NumberNode
{
public:
    explicit VolumeNode(const BuildContext &context);
};

class DelayNode : public NumberNode
{
public:
    explicit DelayNode(const BuildContext &context);
};

class MuteNode : public SwitchNode
{
public:
    explicit MuteNode(const BuildContext &context);
};

class InvertNode : public SwitchNode
{
public:
    explicit InvertNode(const BuildContext &context);
};

class SubwooferChannelNode : public SwitchNode
{
public:
    explicit SubwooferChannelNode(const BuildContext &context);
};

// Routes one input into the output whose "Sources" holds it.
class SourceNode : public SwitchNode
{
public:
    SourceNode(const BuildContext &context, bool digital, int inputNumber);
};

// "Digital Input 2", "Analog Output 3"...
QString channelName(bool digital, bool output, int number);

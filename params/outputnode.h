#pragma once

#include "params/node.h"

class DelayNode;
class InvertNode;
class LabelNode;
class LevelNode;
class MuteNode;
class PEQSNode;
class SourcesNode;
class SubwooferChannelNode;
class VolumeNode;
class XoverNode;

// One output channel: "Label", "Level", "Volume", "Mute", "Invert",
// "Subwoofer Channel", "Xover", "PEQ", "Delay" (analog only), "Sources".
class OutputNode : public Node
{
public:
    enum Kind { Analog = 0, Digital = 1 };

    OutputNode(const BuildContext &context, Kind kind, int number, int digitalInputs,
               int analogInputs);

    Kind kind;
    XoverNode *xover = nullptr;
    PEQSNode *peq = nullptr;
    MuteNode *mute = nullptr;
    InvertNode *invert = nullptr;
    SubwooferChannelNode *subwooferChannel = nullptr;
    VolumeNode *volume = nullptr;
    LevelNode *level = nullptr;
    DelayNode *delay = nullptr; // null for digital outputs
    SourcesNode *sources = nullptr;
    LabelNode *label = nullptr;
};

class AnalogOutputNode : public OutputNode
{
public:
    AnalogOutputNode(const BuildContext &context, int number, int digitalInputs, int analogInputs);
};

class DigitalOutputNode : public OutputNode
{
public:
    DigitalOutputNode(const BuildContext &context, int number, int digitalInputs, int analogInputs);
};

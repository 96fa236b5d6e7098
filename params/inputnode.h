#pragma once

#include "params/node.h"

class LevelNode;
class MuteNode;
class PEQSNode;
class VolumeNode;

// One input channel: "Level", "Volume", "Mute", "PEQ".
class InputNode : public Node
{
public:
    enum Kind { Analog = 0, Digital = 1 };

    InputNode(const BuildContext &context, Kind kind, int number);

    Kind kind;
    PEQSNode *peq = nullptr;
    MuteNode *mute = nullptr;
    VolumeNode *volume = nullptr;
    LevelNode *level = nullptr;
};

class DigitalInputNode : public InputNode
{
public:
    DigitalInputNode(const BuildContext &context, int number);
};

class AnalogInputNode : public InputNode
{
public:
    AnalogInputNode(const BuildContext &context, int number);
};

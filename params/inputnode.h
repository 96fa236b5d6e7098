#pragma once

#include "params/node.h"

class CustomDoubleSpinBox;
class CustomPushButton;
class LevelNode;
class MuteNode;
class PEQSNode;
class VolumeNode;
class VolumeSlider;

// One input channel: "Level", "Volume", "Mute", "PEQ".
class InputNode : public Node
{
public:
    enum Kind { Analog = 0, Digital = 1 };

    InputNode(const BuildContext &context, Kind kind, int number);

    // The channel strip's mute button, volume spin box and fader (which also
    // shows the level).
    void bindWidgets(CustomPushButton *muteButton, CustomDoubleSpinBox *volumeSpinBox,
                     VolumeSlider *volumeSlider);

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

#include "params/inputnode.h"

#include "params/channelnodes.h"
#include "params/filters/peqsnode.h"
#include "params/levelnode.h"
#include "protocol/addressids.h"

InputNode::InputNode(const BuildContext &context, Kind kind, int number)
    : Node(context, channelName(kind == Digital, false, number),
           NodeAddress(kind == Digital ? AddressId::DigitalInput : AddressId::AnalogInput, number))
    , kind(kind)
{
    level = makeChild<LevelNode>().get();
    volume = makeChild<VolumeNode>().get();
    mute = makeChild<MuteNode>().get();
    peq = makeChild<PEQSNode>().get();
}

DigitalInputNode::DigitalInputNode(const BuildContext &context, int number)
    : InputNode(context, Digital, number)
{ }

AnalogInputNode::AnalogInputNode(const BuildContext &context, int number)
    : InputNode(context, Analog, number)
{ }

#include "params/outputnode.h"

#include "params/channelnodes.h"
#include "params/filters/peqsnode.h"
#include "params/filters/xovernode.h"
#include "params/labelnode.h"
#include "params/levelnode.h"
#include "params/sourcesnode.h"
#include "protocol/addressids.h"

OutputNode::OutputNode(const BuildContext &context, Kind kind, int number, int digitalInputs,
                       int analogInputs)
    : Node(
        context, channelName(kind == Digital, true, number),
        NodeAddress(kind == Digital ? AddressId::DigitalOutput : AddressId::AnalogOutput, number))
    , kind(kind)
{
    label = makeChild<LabelNode>().get();
    level = makeChild<LevelNode>().get();
    volume = makeChild<VolumeNode>().get();
    mute = makeChild<MuteNode>().get();
    invert = makeChild<InvertNode>().get();
    subwooferChannel = makeChild<SubwooferChannelNode>().get();
    subwooferChannel->savable = false;
    xover = makeChild<XoverNode>(number).get();
    peq = makeChild<PEQSNode>().get();
    if (kind == Analog)
        delay = makeChild<DelayNode>().get();
    sources = makeChild<SourcesNode>(digitalInputs, analogInputs).get();
}

AnalogOutputNode::AnalogOutputNode(const BuildContext &context, int number, int digitalInputs,
                                   int analogInputs)
    : OutputNode(context, Analog, number, digitalInputs, analogInputs)
{ }

DigitalOutputNode::DigitalOutputNode(const BuildContext &context, int number, int digitalInputs,
                                     int analogInputs)
    : OutputNode(context, Digital, number, digitalInputs, analogInputs)
{ }

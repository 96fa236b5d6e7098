#include "params/channelnodes.h"

#include "params/limits.h"
#include "protocol/addressids.h"

QString channelName(bool digital, bool output, int number)
{
    return (output ? QStringLiteral("%1 Output %2") : QStringLiteral("%1 Input %2"))
        .arg(digital ? QStringLiteral("Digital") : QStringLiteral("Analog"))
        .arg(number);
}

VolumeNode::VolumeNode(const BuildContext &context)
    : NumberNode(context, QStringLiteral("Volume"), NodeAddress(AddressId::Volume),
                 {ParamLimits::VolumeMinDb, ParamLimits::VolumeMaxDb, ParamLimits::VolumeStepDb,
                  0.0, QStringLiteral(" dB"), ParamLimits::VolumeDecimals})
{ }

DelayNode::DelayNode(const BuildContext &context)
    : NumberNode(context, QStringLiteral("Delay"), NodeAddress(AddressId::Delay),
                 {0.0, 15.0, 0.01, 0.0, QStringLiteral(" ms"), 2})
{ }

MuteNode::MuteNode(const BuildContext &context)
    : SwitchNode(context, QStringLiteral("Mute"), NodeAddress(AddressId::Mute))
{ }

InvertNode::InvertNode(const BuildContext &context)
    : SwitchNode(context, QStringLiteral("Invert"), NodeAddress(AddressId::Invert))
{ }

SubwooferChannelNode::SubwooferChannelNode(const BuildContext &context)
    : SwitchNode(context, QStringLiteral("Subwoofer Channel"),
                 NodeAddress(AddressId::SubwooferChannel))
{ }

SourceNode::SourceNode(const BuildContext &context, bool digital, int inputNumber)
    : SwitchNode(
        context, channelName(digital, false, inputNumber),
        NodeAddress(digital ? AddressId::DigitalInput : AddressId::AnalogInput, inputNumber))
{ }

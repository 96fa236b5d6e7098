#include "params/settingnodes.h"

#include "params/limits.h"
#include "params/paramhub.h"
#include "protocol/addressids.h"

namespace {
const SpinBoxParameters VolumeRange {ParamLimits::VolumeMinDb,  ParamLimits::VolumeMaxDb,
                                     ParamLimits::VolumeStepDb, 0.0,
                                     QStringLiteral(" dB"),     ParamLimits::VolumeDecimals};
} // namespace

PresetNode::PresetNode(const BuildContext &context)
    : ChoiceNode(context, QStringLiteral("Preset"), NodeAddress(AddressId::Preset),
                 {"1", "2", "3", "4"}, 0)
{ }

void PresetNode::edited()
{
    if (ParamHub *paramHub = hub())
        emit paramHub->presetChanged();
}

PresetSourceNode::PresetSourceNode(const BuildContext &context)
    : ChoiceNode(context, QStringLiteral("Preset Source"), NodeAddress(AddressId::PresetSource),
                 {"USB/Remote", "Switch"}, 0)
{ }

MasterVolumeNode::MasterVolumeNode(const BuildContext &context)
    : NumberNode(context, QStringLiteral("Master Volume"), NodeAddress(AddressId::MasterVolume),
                 VolumeRange)
{ }

VolumeSourceNode::VolumeSourceNode(const BuildContext &context)
    : ChoiceNode(context, QStringLiteral("Volume Source"), NodeAddress(AddressId::VolumeSource),
                 {"USB/Remote", "Pot", "MOST"}, 0)
{ }

SubwooferVolumeNode::SubwooferVolumeNode(const BuildContext &context)
    : NumberNode(context, QStringLiteral("Subwoofer Volume"),
                 NodeAddress(AddressId::SubwooferVolume),
                 {-16.0, 16.0, 0.5, 0.0, QStringLiteral(" dB"), 1})
{ }

SubwooferModeNode::SubwooferModeNode(const BuildContext &context)
    : ChoiceNode(context, QStringLiteral("Subwoofer Mode"), NodeAddress(AddressId::SubwooferMode),
                 {"Classic", "Parametric"}, 0)
{ }

SpdifCableNode::SpdifCableNode(const BuildContext &context)
    : ChoiceNode(context, QStringLiteral("SPDIF Cable"), NodeAddress(AddressId::SpdifCable),
                 {"Optic", "Coaxial"}, 0)
{ }

InputSourceNode::InputSourceNode(const BuildContext &context)
    : ChoiceNode(context, QStringLiteral("Input Source"), NodeAddress(AddressId::InputSource),
                 {"Digital", "USB", "Analog", "Extender"}, 0)
{ }

AutoInputNode::AutoInputNode(const BuildContext &context)
    : SwitchNode(context, QStringLiteral("Auto Input"), NodeAddress(AddressId::AutoInput))
{ }

RemoteControlScreenNode::RemoteControlScreenNode(const BuildContext &context)
    : ChoiceNode(context, QStringLiteral("RC Screen"), NodeAddress(AddressId::RemoteScreen),
                 {"Original", "Rotated"}, 0)
{ }

FirmwareVersionNode::FirmwareVersionNode(const BuildContext &context)
    : VersionNode(context, QStringLiteral("Firmware Version"),
                  NodeAddress(AddressId::FirmwareVersion))
{ }

PluginVersionNode::PluginVersionNode(const BuildContext &context)
    : VersionNode(context, QStringLiteral("Plugin Version"), NodeAddress(AddressId::PluginVersion))
{ }

DacModelNode::DacModelNode(const BuildContext &context)
    : VersionNode(context, QStringLiteral("DAC Model"), NodeAddress(AddressId::DacModel))
{ }

#pragma once

// The device-wide settings: the direct value children of the parameter tree.

#include "params/choicenode.h"
#include "params/numbernode.h"
#include "params/switchnode.h"
#include "params/versionnode.h"

// The device's active preset. Choosing another is no parameter write of its
// own: the sequencer switches the preset and reads everything back.
class PresetNode : public ChoiceNode
{
public:
    explicit PresetNode(const BuildContext &context);

protected:
    void edited() override;
};

class PresetSourceNode : public ChoiceNode
{
public:
    explicit PresetSourceNode(const BuildContext &context);
};

class MasterVolumeNode : public NumberNode
{
public:
    explicit MasterVolumeNode(const BuildContext &context);
};

class VolumeSourceNode : public ChoiceNode
{
public:
    explicit VolumeSourceNode(const BuildContext &context);
};

class SubwooferVolumeNode : public NumberNode
{
public:
    explicit SubwooferVolumeNode(const BuildContext &context);
};

class SubwooferModeNode : public ChoiceNode
{
public:
    explicit SubwooferModeNode(const BuildContext &context);
};

class SpdifCableNode : public ChoiceNode
{
public:
    explicit SpdifCableNode(const BuildContext &context);
};

class InputSourceNode : public ChoiceNode
{
public:
    explicit InputSourceNode(const BuildContext &context);
};

class AutoInputNode : public SwitchNode
{
public:
    explicit AutoInputNode(const BuildContext &context);
};

class RemoteControlScreenNode : public ChoiceNode
{
public:
    explicit RemoteControlScreenNode(const BuildContext &context);
};

class FirmwareVersionNode : public VersionNode
{
public:
    explicit FirmwareVersionNode(const BuildContext &context);
};

class PluginVersionNode : public VersionNode
{
public:
    explicit PluginVersionNode(const BuildContext &context);
};

class DacModelNode : public VersionNode
{
public:
    explicit DacModelNode(const BuildContext &context);
};

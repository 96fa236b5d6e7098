#pragma once

// The device-wide settings: the direct value children of the parameter tree.

#include "params/checkboxnode.h"
#include "params/comboboxnode.h"
#include "params/doublespinboxnode.h"
#include "params/versionnode.h"

// The device's active preset. Choosing another is no parameter write of its
// own: the sequencer switches the preset and reads everything back.
class PresetNode : public ComboBoxNode
{
public:
    explicit PresetNode(const BuildContext &context);

protected:
    void edited() override;
};

class PresetSourceNode : public ComboBoxNode
{
public:
    explicit PresetSourceNode(const BuildContext &context);
};

class MasterVolumeNode : public DoubleSpinBoxNode
{
public:
    explicit MasterVolumeNode(const BuildContext &context);
};

class VolumeSourceNode : public ComboBoxNode
{
public:
    explicit VolumeSourceNode(const BuildContext &context);
};

class SubwooferVolumeNode : public DoubleSpinBoxNode
{
public:
    explicit SubwooferVolumeNode(const BuildContext &context);
};

class SubwooferModeNode : public ComboBoxNode
{
public:
    explicit SubwooferModeNode(const BuildContext &context);
};

class SpdifCableNode : public ComboBoxNode
{
public:
    explicit SpdifCableNode(const BuildContext &context);
};

class InputSourceNode : public ComboBoxNode
{
public:
    explicit InputSourceNode(const BuildContext &context);
};

class AutoInputNode : public CheckBoxNode
{
public:
    explicit AutoInputNode(const BuildContext &context);
};

class RemoteControlScreenNode : public ComboBoxNode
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

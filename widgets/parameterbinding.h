#pragma once

// Ties widgets to the parameter model. Each bound widget shows its node's
// value and follows every change of it silently (an edit in another view, a
// device read, a preset load); a user edit in the widget goes to the node as
// an edit, which queues it for writing. A null node or widget is skipped.

class SwitchNode;
class ChoiceNode;
class CustomCheckBox;
class CustomComboBox;
class CustomDoubleSpinBox;
class CustomPushButton;
class CustomSlider;
class NumberNode;
class InputNode;
class LevelNode;
class OutputNode;
class ParamTree;
class QLabel;
class SourcesNode;
class VersionNode;
class VolumeSlider;

namespace ParameterBinding {

// The spin box takes the node's range, step, suffix and decimals.
void bind(NumberNode *node, CustomDoubleSpinBox *spinBox);
void bind(NumberNode *node, VolumeSlider *fader);
// An integer slider shows the value truncated toward zero.
void bind(NumberNode *node, CustomSlider *slider);
void bind(SwitchNode *node, CustomCheckBox *checkBox);
void bind(SwitchNode *node, CustomPushButton *button);
// The list is filled with the node's items.
void bind(ChoiceNode *node, CustomComboBox *comboBox);
// The fader's meter follows the level read from the device.
void bind(LevelNode *node, VolumeSlider *meter);
// The label keeps its own text until the device reports one.
void bind(VersionNode *node, QLabel *label);

// A channel strip's mute button, volume spin box and fader (which also shows the level).
void bindInputStrip(InputNode *node, CustomPushButton *mute, CustomDoubleSpinBox *volume,
                    VolumeSlider *fader);
// The same and the invert button and delay spin box.
void bindOutputStrip(OutputNode *node, CustomPushButton *mute, CustomPushButton *invert,
                     CustomDoubleSpinBox *volume, VolumeSlider *fader, CustomDoubleSpinBox *delay);
// The i-th routing switch of an output; ignored when i is out of range.
void bindRoutingSwitch(SourcesNode *node, int i, CustomCheckBox *checkBox);

// The main window's controls of the device-wide settings.
void bindMasterVolume(ParamTree &tree, CustomDoubleSpinBox *spinBox, VolumeSlider *fader,
                      CustomComboBox *volumeSource, CustomComboBox *spdifCable);
void bindPresetAndInputSource(ParamTree &tree, CustomComboBox *preset, CustomComboBox *inputSource);
void bindSettings(ParamTree &tree, CustomComboBox *volumeSource, CustomComboBox *presetSource,
                  CustomComboBox *remoteScreen, CustomComboBox *subwooferMode,
                  CustomDoubleSpinBox *subwooferVolume);
// Ignored when i is out of range.
void bindSubwooferChannel(ParamTree &tree, int i, CustomCheckBox *checkBox);
void bindVersionLabels(ParamTree &tree, QLabel *firmware, QLabel *plugin, QLabel *dacModel);

} // namespace ParameterBinding

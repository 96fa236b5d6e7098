#include "widgets/parameterbinding.h"

#include "params/channelnodes.h"
#include "params/inputnode.h"
#include "params/levelnode.h"
#include "params/outputnode.h"
#include "params/paramtree.h"
#include "params/settingnodes.h"
#include "params/sourcesnode.h"
#include "widgets/customcheckbox.h"
#include "widgets/customcombobox.h"
#include "widgets/customdoublespinbox.h"
#include "widgets/custompushbutton.h"
#include "widgets/customslider.h"
#include "widgets/volumeslider.h"

#include <QLabel>
#include <QSignalBlocker>

namespace {

const char HeldChangeProperty[] = "heldChange";

// A change from elsewhere (another window on the same server) does not move
// a slider under the user's hand: it shows when the slider is let go, unless
// the user's own later move has replaced it by then.
bool holdWhileDragged(QSlider *slider)
{
    if (!slider->isSliderDown())
        return false;
    slider->setProperty(HeldChangeProperty, true);
    return true;
}

// Whether a change was held back during the drag that just ended.
bool releaseHeld(QSlider *slider)
{
    const bool held = slider->property(HeldChangeProperty).toBool();
    slider->setProperty(HeldChangeProperty, false);
    return held;
}

} // namespace

namespace ParameterBinding {

void bind(NumberNode *node, CustomDoubleSpinBox *spinBox)
{
    if (!node || !spinBox)
        return;
    const SpinBoxParameters &parameters = node->parameters();
    {
        const QSignalBlocker blocker(spinBox);
        spinBox->setRange(parameters.minimum, parameters.maximum);
        spinBox->setSingleStep(parameters.step);
        spinBox->setSuffix(parameters.suffix);
        spinBox->setDecimals(parameters.decimals);
    }
    spinBox->setValueSilently(node->value());
    node->addListener(spinBox,
                      [node, spinBox](ChangeOrigin) { spinBox->setValueSilently(node->value()); });
    QObject::connect(spinBox, &CustomDoubleSpinBox::editingFinishedWithValue, spinBox,
                     [node, spinBox](double value) { node->setValue(value, spinBox); });
}

void bind(NumberNode *node, VolumeSlider *fader)
{
    if (!node || !fader)
        return;
    fader->setValueSilently(node->value());
    node->addListener(fader, [node, fader](ChangeOrigin) {
        if (!holdWhileDragged(fader->slider()))
            fader->setValueSilently(node->value());
    });
    QObject::connect(fader->slider(), &QSlider::sliderReleased, fader, [node, fader] {
        if (releaseHeld(fader->slider()))
            fader->setValueSilently(node->value());
    });
    QObject::connect(fader, &VolumeSlider::editingFinishedWithValue, fader,
                     [node, fader](double value) { node->setValue(value, fader); });
}

void bind(NumberNode *node, CustomSlider *slider)
{
    if (!node || !slider)
        return;
    slider->setValueSilently(truncateToInt(node->value()));
    node->addListener(slider, [node, slider](ChangeOrigin) {
        if (!holdWhileDragged(slider))
            slider->setValueSilently(truncateToInt(node->value()));
    });
    QObject::connect(slider, &QSlider::sliderReleased, slider, [node, slider] {
        if (releaseHeld(slider))
            slider->setValueSilently(truncateToInt(node->value()));
    });
    QObject::connect(slider, &CustomSlider::editingFinishedWithValue, slider,
                     [node, slider](double value) { node->setValue(value, slider); });
}

void bind(SwitchNode *node, CustomCheckBox *checkBox)
{
    if (!node || !checkBox)
        return;
    checkBox->setCheckedSilently(node->isChecked());
    node->addListener(checkBox, [node, checkBox](ChangeOrigin) {
        checkBox->setCheckedSilently(node->isChecked());
    });
    QObject::connect(checkBox, &QAbstractButton::toggled, checkBox,
                     [node, checkBox](bool checked) { node->setChecked(checked, checkBox); });
}

void bind(SwitchNode *node, CustomPushButton *button)
{
    if (!node || !button)
        return;
    button->setCheckedSilently(node->isChecked());
    node->addListener(
        button, [node, button](ChangeOrigin) { button->setCheckedSilently(node->isChecked()); });
    QObject::connect(button, &QAbstractButton::toggled, button,
                     [node, button](bool checked) { node->setChecked(checked, button); });
}

void bind(ChoiceNode *node, CustomComboBox *comboBox)
{
    if (!node || !comboBox)
        return;
    {
        const QSignalBlocker blocker(comboBox);
        comboBox->addItems(node->items());
        comboBox->setCurrentIndex(node->currentIndex());
    }
    node->addListener(comboBox, [node, comboBox](ChangeOrigin) {
        comboBox->setCurrentIndexSilently(node->currentIndex());
    });
    QObject::connect(comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), comboBox,
                     [node, comboBox](int index) { node->setCurrentIndex(index, comboBox); });
}

void bind(LevelNode *node, VolumeSlider *meter)
{
    if (!node || !meter)
        return;
    node->addListener(
        meter, [node, meter](ChangeOrigin) { meter->setLevelSilently(double(node->level())); });
}

void bind(VersionNode *node, QLabel *label)
{
    if (!node || !label)
        return;
    // The device's text, shown as sent: never as markup.
    label->setTextFormat(Qt::PlainText);
    if (!node->text().isEmpty())
        label->setText(node->text());
    node->addListener(label, [node, label](ChangeOrigin) { label->setText(node->text()); });
}

void bindInputStrip(InputNode *node, CustomPushButton *mute, CustomDoubleSpinBox *volume,
                    VolumeSlider *fader)
{
    if (!node)
        return;
    bind(node->mute, mute);
    bind(node->volume, volume);
    bind(node->volume, fader);
    bind(node->level, fader);
}

void bindOutputStrip(OutputNode *node, CustomPushButton *mute, CustomPushButton *invert,
                     CustomDoubleSpinBox *volume, VolumeSlider *fader, CustomDoubleSpinBox *delay)
{
    if (!node)
        return;
    bind(node->mute, mute);
    bind(node->invert, invert);
    bind(node->volume, volume);
    bind(node->volume, fader);
    bind(node->level, fader);
    bind(node->delay, delay);
}

void bindRoutingSwitch(SourcesNode *node, int i, CustomCheckBox *checkBox)
{
    if (node)
        bind(node->source(i), checkBox);
}

void bindMasterVolume(ParamTree &tree, CustomDoubleSpinBox *spinBox, VolumeSlider *fader,
                      CustomComboBox *volumeSource, CustomComboBox *spdifCable)
{
    bind(tree.masterVolume, spinBox);
    bind(tree.masterVolume, fader);
    bind(tree.volumeSource, volumeSource);
    bind(tree.spdifCable, spdifCable);
}

void bindPresetAndInputSource(ParamTree &tree, CustomComboBox *preset, CustomComboBox *inputSource)
{
    bind(tree.preset, preset);
    bind(tree.inputSource.get(), inputSource);
}

void bindSettings(ParamTree &tree, CustomComboBox *volumeSource, CustomComboBox *presetSource,
                  CustomComboBox *remoteScreen, CustomComboBox *subwooferMode,
                  CustomDoubleSpinBox *subwooferVolume)
{
    bind(tree.volumeSource, volumeSource);
    bind(tree.presetSource, presetSource);
    bind(tree.remoteScreen.get(), remoteScreen);
    bind(tree.subwooferMode.get(), subwooferMode);
    bind(tree.subwooferVolume.get(), subwooferVolume);
}

void bindSubwooferChannel(ParamTree &tree, int i, CustomCheckBox *checkBox)
{
    if (OutputNode *output = tree.output(i))
        bind(output->subwooferChannel, checkBox);
}

void bindVersionLabels(ParamTree &tree, QLabel *firmware, QLabel *plugin, QLabel *dacModel)
{
    bind(tree.firmwareVersion.get(), firmware);
    bind(tree.pluginVersion.get(), plugin);
    bind(tree.dacModel.get(), dacModel);
}

} // namespace ParameterBinding

#pragma once

class CustomComboBox;
class CustomDoubleSpinBox;
class CustomSlider;
class ParamTree;

// The DAC pages' controls tied to the tree's DAC nodes, as ParameterBinding
// ties the generic ones.
namespace DacBinding {

// The filter of each channel pair.
void bindAk449xFilters(ParamTree &tree, CustomComboBox *pair12, CustomComboBox *pair34,
                       CustomComboBox *pair56, CustomComboBox *pair78);
// The filter and the 2nd and 3rd harmonic corrections, each a field and a
// slider.
void bindSabre(ParamTree &tree, CustomComboBox *filter, CustomDoubleSpinBox *secondHarmonic,
               CustomSlider *secondSlider, CustomDoubleSpinBox *thirdHarmonic,
               CustomSlider *thirdSlider);

} // namespace DacBinding

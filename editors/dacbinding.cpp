#include "editors/dacbinding.h"

#include "params/dacnodes.h"
#include "params/paramtree.h"
#include "widgets/parameterbinding.h"

namespace DacBinding {

void bindAk449xFilters(ParamTree &tree, CustomComboBox *pair12, CustomComboBox *pair34,
                       CustomComboBox *pair56, CustomComboBox *pair78)
{
    CustomComboBox *combos[DacAk449xNode::PairCount] = {pair12, pair34, pair56, pair78};
    for (int pair = 0; pair < DacAk449xNode::PairCount; ++pair)
        ParameterBinding::bind(tree.dacAk449x->filter(pair).get(), combos[pair]);
}

void bindSabre(ParamTree &tree, CustomComboBox *filter, CustomDoubleSpinBox *secondHarmonic,
               CustomSlider *secondSlider, CustomDoubleSpinBox *thirdHarmonic,
               CustomSlider *thirdSlider)
{
    ParameterBinding::bind(tree.dacSabre->filter().get(), filter);
    ParameterBinding::bind(tree.dacSabre->harmonic(2).get(), secondHarmonic);
    ParameterBinding::bind(tree.dacSabre->harmonic(2).get(), secondSlider);
    ParameterBinding::bind(tree.dacSabre->harmonic(3).get(), thirdHarmonic);
    ParameterBinding::bind(tree.dacSabre->harmonic(3).get(), thirdSlider);
}

} // namespace DacBinding

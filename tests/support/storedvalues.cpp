#include "support/storedvalues.h"

#include "params/choicenode.h"
#include "params/filters/peqnode.h"
#include "params/filters/xoverfilternode.h"
#include "params/numbernode.h"
#include "params/paramtree.h"
#include "params/switchnode.h"

#include <QDebug>

bool scrambleStoredParams(ParamTree &tree, int salt)
{
    for (int i = 0; i < tree.storedParams.size(); ++i) {
        Node *node = tree.storedParams.at(i);
        const int k = i + salt;
        if (auto *check = dynamic_cast<SwitchNode *>(node)) {
            check->setCheckedSilently(!check->isChecked());
        } else if (auto *spin = dynamic_cast<NumberNode *>(node)) {
            const SpinBoxParameters &p = spin->parameters();
            spin->setValueSilently(p.minimum + (p.maximum - p.minimum) * (k % 9 + 1) / 11.0);
        } else if (auto *combo = dynamic_cast<ChoiceNode *>(node)) {
            const int count = combo->items().size();
            if (count > 1)
                combo->setCurrentIndexSilently((combo->currentIndex() + 1 + k % (count - 1))
                                               % count);
        } else if (auto *xover = dynamic_cast<XoverFilterNode *>(node)) {
            XoverFilterSettings settings = xover->settings();
            settings.type = 1 + quint32(k % 10);
            settings.frequency = 20.0 + (k * 37) % 15000;
            xover->set(settings, designXoverFilter(settings));
        } else if (auto *band = dynamic_cast<PEQNode *>(node)) {
            PEQSettings settings;
            settings.type = 1 + quint32(k % 7);
            settings.frequency = 30.0 + (k * 53) % 18000;
            settings.gain = -19.5 + (k % 31);
            settings.q = 0.5 + (k % 40) * 0.25;
            band->set(settings, designPEQ(settings));
        } else {
            qWarning() << "no way to change" << node->parentName() << node->name;
            return false;
        }
    }
    return true;
}

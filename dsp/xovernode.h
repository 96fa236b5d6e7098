#pragma once

#include "dsp/response.h"
#include "dsp/xoverdesign.h"
#include "params/node.h"

#include <QVector>

class QPushButton;
class XoverFilterNode;

// The crossover of one output channel: a high-pass ("HP") and a low-pass ("LP")
// filter, and a "..." button in the tree that opens the crossover editor.
class XoverNode : public Node
{
public:
    // `channelNumber` counts from 1; the button carries channelNumber - 1.
    XoverNode(const BuildContext &context, int channelNumber);

    XoverFilterSettings filterSettings(bool highpass) const;
    // Stores into the high-pass filter when `highpass` is set, else into the low-pass one.
    void setFilter(bool highpass, const XoverFilterSettings &settings,
                   const XoverCoefficients &coefficients);
    int filterParamIndex(bool highpass) const;
    const QVector<FreqPair> &filterResponse(bool highpass) const;
    // Clicks the tree's button, so every way of opening the editor takes one path.
    void trigger();

    XoverFilterNode *highpass = nullptr;
    XoverFilterNode *lowpass = nullptr;
    QPushButton *editButton = nullptr;

private:
    XoverFilterNode *filter(bool highpass) const;
};

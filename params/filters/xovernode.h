#pragma once

#include "dsp/response.h"
#include "dsp/xoverdesign.h"
#include "params/node.h"

#include <QVector>

class XoverFilterNode;

// The crossover of one output channel: a high-pass ("HP") and a low-pass ("LP") filter.
class XoverNode : public Node
{
public:
    // `channelNumber` counts from 1.
    XoverNode(const BuildContext &context, int channelNumber);

    XoverFilterSettings filterSettings(bool highpass) const;
    // Stores into the high-pass filter when `highpass` is set, else into the
    // low-pass one, without writing it.
    void setFilter(bool highpass, const XoverFilterSettings &settings,
                   const XoverCoefficients &coefficients);
    // A user edit of that filter: stored and queued for writing.
    void editFilter(bool highpass, const XoverFilterSettings &settings,
                    const XoverCoefficients &coefficients);
    int filterParamIndex(bool highpass) const;
    // As the device runs the filter, and as its settings design it.
    const QVector<FreqPair> &filterResponse(bool highpass) const;
    const QVector<FreqPair> &filterDesignedResponse(bool highpass) const;
    // The zero-based output number.
    int channelIndex() const { return m_channelNumber - 1; }

    XoverFilterNode *highpass = nullptr;
    XoverFilterNode *lowpass = nullptr;

private:
    XoverFilterNode *filter(bool highpass) const;

    int m_channelNumber;
};

#pragma once

#include "dsp/peqdesign.h"
#include "dsp/response.h"
#include "params/node.h"

#include <QVector>

class PEQNode;

// The five-band parametric equaliser of one channel, "PEQ": the bands "EQ1".."EQ5"
// and the sum of their responses.
class PEQSNode : public Node
{
public:
    static constexpr int bandCount = 5;

    explicit PEQSNode(const BuildContext &context);

    // The child at `index` when it exists and is a band, else null.
    PEQNode *band(int index) const;
    // The defaults (0, 10.0, 0.0, 0.5) when there is no such band.
    PEQSettings bandSettings(int index) const;
    // -1 when there is no such band.
    int bandParamIndex(int index) const;
    // Ignored when there is no such band; not written to the device.
    void setBand(int index, const PEQSettings &settings, const BiquadSection &section);
    // A user edit of the band: stored and queued for writing. Ignored when
    // there is no such band.
    void editBand(int index, const PEQSettings &settings, const BiquadSection &section);
    // Empty when there is no such band.
    QVector<FreqPair> bandResponse(int index) const;

    // The sums are taken again when next asked for: a band changed, or the
    // children did.
    void sumResponses() { m_sumsStale = true; }
    // Element-wise sum of the bands' responses as the device runs them; a
    // band whose response does not match the grid is left out.
    const QVector<FreqPair> &sum() const;
    // The bands as their settings design them.
    const QVector<FreqPair> &designedSum() const;

private:
    void addUpResponses() const;

    FrequencyGrid m_grid;
    mutable bool m_sumsStale = true;
    mutable QVector<FreqPair> m_sum;
    mutable QVector<FreqPair> m_designedSum;
};

#pragma once

#include "dsp/peqdesign.h"
#include "dsp/response.h"
#include "params/node.h"

#include <QVector>

class PEQNode;
class QPushButton;

// The five-band parametric equaliser of one channel, "PEQ": the bands "EQ1".."EQ5",
// the sum of their responses, and a "..." button in the tree that opens the
// equaliser editor.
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
    // Ignored when there is no such band.
    void setBand(int index, const PEQSettings &settings, const BiquadSection &section);
    // Empty when there is no such band.
    QVector<FreqPair> bandResponse(int index) const;

    // Element-wise sum of the bands' responses; a band whose response does not
    // match the grid is left out.
    void sumResponses();
    const QVector<FreqPair> &sum() const { return m_sum; }

    // Clicks the tree's button, so every way of opening the editor takes one path.
    void trigger();

    QPushButton *editButton = nullptr;

private:
    FrequencyGrid m_grid;
    QVector<FreqPair> m_sum;
};

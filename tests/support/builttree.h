#pragma once

#include "dsp/response.h"
#include "params/paramhub.h"
#include "params/paramtree.h"

#include <memory>

// A parameter tree and the hub its edits and events go to, in the order the
// main window keeps them, on a coarse frequency grid so that building one
// stays quick.
struct BuiltTree
{
    static FrequencyGrid coarseGrid()
    {
        return std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 20000.0, 0.25));
    }

    explicit BuiltTree(int outputs)
        : hub(std::make_unique<ParamHub>())
        , tree(std::make_unique<ParamTree>(hub.get(), coarseGrid(), outputs))
    { }

    WriteQueue *queue() const { return hub->writeQueue(); }

    std::unique_ptr<ParamHub> hub;
    std::unique_ptr<ParamTree> tree;
};

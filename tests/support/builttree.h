#pragma once

#include "dsp/response.h"
#include "params/paramtree.h"
#include "params/treewidget.h"

#include <memory>

// A parameter tree and the view it fills, in the order the main window keeps
// them, on a coarse frequency grid so that building one stays quick.
struct BuiltTree
{
    static FrequencyGrid coarseGrid()
    {
        return std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 20000.0, 0.25));
    }

    explicit BuiltTree(int outputs)
        : view(std::make_unique<TreeWidget>())
        , tree(std::make_unique<ParamTree>(view.get(), coarseGrid(), outputs))
    { }

    std::unique_ptr<TreeWidget> view;
    std::unique_ptr<ParamTree> tree;
};

/*
 * Builds the crossover node of one output channel: two child filter nodes, "HP" then "LP", under
 * XoverId, and an edit button placed as the node's editor in the tree. Every accessor picks one of
 * the two children by a bool and forwards to it, so the node holds no filter state of its own.
 */
#include "dsp/xovernode.h"

#include "dsp/xoverfilternode.h"
#include "params/treewidget.h"

#include <QPushButton>

namespace {
constexpr int XoverId = 13;
}

XoverNode::XoverNode(const BuildContext &context, int channelNumber)
    : Node(context, "Xover", NodeAddress(XoverId))
{
    // The high-pass child is made first, then the low-pass one; only raw pointers to them are kept
    // here.
    highpass = makeChild<XoverFilterNode>(QString("HP")).get();
    lowpass = makeChild<XoverFilterNode>(QString("LP")).get();

    editButton = new QPushButton("...");
    // The editor gets a zero-based index: channel 1 carries 0.
    editButton->setProperty("channelIndex", channelNumber - 1);
    placeEditor(editButton);
    // Without a tree widget the button is still placed, but no click handler is connected here.
    if (TreeWidget *tree = treeWidget())
        QObject::connect(editButton, &QPushButton::clicked, tree,
                         &TreeWidget::onXoverButtonClicked);
}

XoverFilterNode *XoverNode::filter(bool highpassFilter) const
{
    return highpassFilter ? highpass : lowpass;
}

XoverFilterSettings XoverNode::filterSettings(bool highpassFilter) const
{
    return filter(highpassFilter)->settings();
}

void XoverNode::setFilter(bool highpassFilter, const XoverFilterSettings &settings,
                          const XoverCoefficients &coefficients)
{
    filter(highpassFilter)->set(settings, coefficients);
}

int XoverNode::filterParamIndex(bool highpassFilter) const
{
    return filter(highpassFilter)->paramIndex;
}

const QVector<FreqPair> &XoverNode::filterResponse(bool highpassFilter) const
{
    return filter(highpassFilter)->response();
}

void XoverNode::trigger()
{
    editButton->click();
}

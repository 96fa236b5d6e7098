#include "params/filters/xovernode.h"

#include "params/filters/xoverfilternode.h"
#include "params/paramhub.h"
#include "protocol/addressids.h"

XoverNode::XoverNode(const BuildContext &context, int channelNumber)
    : Node(context, "Xover", NodeAddress(AddressId::Xover))
    , m_channelNumber(channelNumber)
{
    highpass = makeChild<XoverFilterNode>(QString("HP")).get();
    lowpass = makeChild<XoverFilterNode>(QString("LP")).get();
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

void XoverNode::editFilter(bool highpassFilter, const XoverFilterSettings &settings,
                           const XoverCoefficients &coefficients)
{
    filter(highpassFilter)->edit(settings, coefficients);
}

int XoverNode::filterParamIndex(bool highpassFilter) const
{
    return filter(highpassFilter)->paramIndex;
}

const QVector<FreqPair> &XoverNode::filterResponse(bool highpassFilter) const
{
    return filter(highpassFilter)->response();
}

const QVector<FreqPair> &XoverNode::filterDesignedResponse(bool highpassFilter) const
{
    return filter(highpassFilter)->designedResponse();
}

#include "params/sourcesnode.h"

#include "params/channelnodes.h"
#include "protocol/addressids.h"

SourcesNode::SourcesNode(const BuildContext &context, int digitalInputs, int analogInputs)
    : Node(context, QStringLiteral("Sources"), NodeAddress(AddressId::Sources))
{
    for (int n = 1; n <= digitalInputs; ++n)
        sources.append(makeChild<SourceNode>(true, n).get());
    for (int n = 1; n <= analogInputs; ++n)
        sources.append(makeChild<SourceNode>(false, n).get());
}

#include "support/parameterwrites.h"

#include "emulator/virtualprocessor.h"
#include "protocol/protocol.h"

ParameterWrites parameterWrites(const VirtualProcessor &processor)
{
    ParameterWrites result;
    for (const VirtualRequest &request : processor.requestLog()) {
        if (request.command == Protocol::CmdWriteParam)
            result.append({request.path, request.data});
    }
    return result;
}

int parameterWriteCount(const VirtualProcessor &processor)
{
    int count = 0;
    for (const VirtualRequest &request : processor.requestLog())
        count += request.command == Protocol::CmdWriteParam ? 1 : 0;
    return count;
}

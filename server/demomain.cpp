#include "emulator/virtualhidbackend.h"
#include "server/servermain.h"

// The server on the virtual processor, which --demo plugs in.
int main(int argc, char *argv[])
{
    const int result =
        runAdadd(argc, argv, [](int outputs) { VirtualHidBackend::attachDemo(outputs); });
    VirtualHidBackend::detach();
    return result;
}

#include "emulator/virtualhidbackend.h"
#include "tools/adadctl/ctlmain.h"

// The command line on the virtual processor, which --demo plugs in: the same
// processor the window's demo shows.
int main(int argc, char *argv[])
{
    const int result =
        runAdadctl(argc, argv, [](int outputs) { VirtualHidBackend::attachDemo(outputs); });
    VirtualHidBackend::detach();
    return result;
}

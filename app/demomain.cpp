#include "app/startup.h"
#include "emulator/virtualhidbackend.h"

// The demo: the same application, linked with the virtual processor instead of
// the system hidapi. The processor reports a Sabre DAC and moving levels.
int main(int argc, char *argv[])
{
    VirtualHidBackend::attachDemo(16);
    const int result = runRorAdad(argc, argv);
    VirtualHidBackend::detach();
    return result;
}

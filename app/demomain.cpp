#include "app/startup.h"

// The demo: the same application, linked with the virtual processor instead of
// the system hidapi.
int main(int argc, char *argv[])
{
    return runRorAdad(argc, argv);
}

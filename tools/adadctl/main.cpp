#include "tools/adadctl/ctlmain.h"

int main(int argc, char *argv[])
{
    return runAdadctl(argc, argv, nullptr);
}

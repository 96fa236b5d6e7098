#include "server/servermain.h"

int main(int argc, char *argv[])
{
    return runAdadd(argc, argv, {});
}

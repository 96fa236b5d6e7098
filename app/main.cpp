#include "app/startup.h"

int main(int argc, char *argv[])
{
    return runRorAdad(argc, argv);
}

#include "startup.h"

#include <QApplication>

int runRorAdad(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return 0;
}

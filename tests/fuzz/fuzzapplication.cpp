#include "fuzzapplication.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg)
        std::abort();
}
} // namespace

void silenceQtMessages()
{
    qInstallMessageHandler(quietHandler);
}

void ensureFuzzApplication()
{
    // Lives until the process ends: libFuzzer never returns from its loop.
    static std::unique_ptr<QApplication> application;
    if (application)
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzzer";
    static char *argv[] = {name, nullptr};
    application = std::make_unique<QApplication>(argc, argv);
}

void invariantBroken(const char *what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

#include "tests/fuzz/fuzzapplication.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <sanitizer/lsan_interface.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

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
    // Never destroyed: at exit Qt's own global objects are gone before a
    // static of ours would be, and the application's destructor needs them.
    static QCoreApplication *application = nullptr;
    if (application)
        return;
    static int argc = 1;
    static char name[] = "fuzzer";
    static char *argv[] = {name, nullptr};
    application = new QCoreApplication(argc, argv);
}

void invariantBroken(const char *what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// Qt 5.15's JSON parser leaks the value it drops when an object repeats a key
// ({"":{"":5},"":5} loses 109 bytes a parse). tests/lsan.supp names
// QJsonDocument::fromJson for the test suite, but that frame only shows with
// slow unwinding (Qt has no frame pointers), which would cut the fuzzers' speed
// tenfold. Here the executable's definition takes the place of Qt's and calls it
// with leak detection off for its own allocations only; every other leak is
// still reported.
QJsonDocument QJsonDocument::fromJson(const QByteArray &json, QJsonParseError *error)
{
    using FromJson = QJsonDocument (*)(const QByteArray &, QJsonParseError *);
    static const auto qtFromJson = reinterpret_cast<FromJson>(
        dlsym(RTLD_NEXT, "_ZN13QJsonDocument8fromJsonERK10QByteArrayP15QJsonParseError"));
    if (!qtFromJson)
        invariantBroken("Qt's QJsonDocument::fromJson not found");
    __lsan_disable();
    QJsonDocument document = qtFromJson(json, error);
    __lsan_enable();
    return document;
}

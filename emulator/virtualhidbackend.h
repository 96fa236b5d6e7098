#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class VirtualForeignDevice;
class VirtualProcessor;

// The registry behind the virtual hidapi functions. hidapi is a C API without
// context, so the devices on the virtual bus are kept here; it is the only
// global of the emulator. Typical use in a test:
//
//     auto processor = std::make_shared<VirtualProcessor>(16);
//     VirtualHidBackend::attach(processor);
//     ... drive HIDThread; inspect processor->requestLog(), ->value(path) ...
//     processor->setSilent(true);      // faults live on the processor
//     VirtualHidBackend::detach();     // no device: hid_enumerate finds nothing
//
// Every device has a path and the strings hid_enumerate reports; reports
// written to each are recorded by path.
class VirtualHidBackend
{
public:
    struct Counters
    {
        int init = 0;
        int exit = 0;
        int openAttempts = 0;
        int opened = 0;
        int closed = 0;
        int writes = 0;
        int reads = 0;
        int enumerations = 0; // calls of hid_enumerate
        int listsOut = 0; // non-empty lists it handed out
        int listsFreed = 0; // lists given back to hid_free_enumeration
    };

    struct Strings
    {
        QString manufacturer;
        QString product;
        QString serial;
    };

    static const char *const ProcessorPath; // the path attach() gives

    // Plugs the processor in as the only device on the bus; hid_enumerate
    // finds it from now on.
    static void attach(std::shared_ptr<VirtualProcessor> processor);
    // Plugs in one more processor at the path, beside what is attached.
    static void attachAt(const QByteArray &path, std::shared_ptr<VirtualProcessor> processor,
                         const Strings &strings = {});
    // Plugs in a board that shares the ids but is no processor; it is listed
    // before the devices already attached, so "the first device" is the wrong one.
    static void attachForeign(const QByteArray &path, std::shared_ptr<VirtualForeignDevice> device,
                              const Strings &strings = {});
    // Plugs in the processor the demos show: a Sabre DAC, versions, moving
    // levels and full-speed USB timing.
    static void attachDemo(int outputCount);
    // Unplugs and removes every device: open handles fail with -1.
    static void detach();
    // Unplugs and removes the device at the path.
    static void detachPath(const QByteArray &path);
    // The processor attach() plugged in (or the first one attached).
    static std::shared_ptr<VirtualProcessor> processor();

    // The output reports written to the device at the path, in order.
    static QVector<QByteArray> reportsWritten(const QByteArray &path);

    // Called on the writing thread with every output report, as hid_write
    // takes it, before the device sees it (benchmarks time it); null for none.
    using WriteObserver = std::function<void(const QByteArray &path, const QByteArray &report)>;
    static void setWriteObserver(WriteObserver observer);

    static Counters counters();
    static void resetCounters();
};

#pragma once

#include <memory>

class VirtualProcessor;

// The registry behind the virtual hidapi functions. hidapi is a C API without
// context, so one processor per process is attached here; it is the only
// global of the emulator. Typical use in a test:
//
//     auto processor = std::make_shared<VirtualProcessor>(16);
//     VirtualHidBackend::attach(processor);
//     ... drive HIDThread; inspect processor->requestLog(), ->value(path) ...
//     processor->setSilent(true);      // faults live on the processor
//     VirtualHidBackend::detach();     // no device: hid_open returns null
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
    };

    // Plugs the processor in; hid_open finds it from now on.
    static void attach(std::shared_ptr<VirtualProcessor> processor);
    // Plugs in the processor the demos show: a Sabre DAC, versions, moving
    // levels and full-speed USB timing.
    static void attachDemo(int outputCount);
    // Unplugs and removes it: open handles fail with -1, hid_open finds nothing.
    static void detach();
    static std::shared_ptr<VirtualProcessor> processor();

    static Counters counters();
    static void resetCounters();
};

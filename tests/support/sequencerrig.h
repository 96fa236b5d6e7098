#pragma once

#include "dsp/response.h"
#include "params/buildcontext.h"
#include "support/testsettings.h"

#include <functional>
#include <memory>

class DeviceSequencer;
class DeviceSession;
class ParamTree;
class ParamHub;
class VirtualProcessor;

// The request sequencer end to end, as the main window has it: a virtual
// processor attached to the virtual hidapi, the parameter tree with its hub,
// and a device session on them (the real HIDThread and the sequencer). The
// probe ticks only when a test asks. Settings stay in a temporary directory.
//
// Keep one per test (create it in init(), destroy it in cleanup()); the
// destructor joins the HID thread before the processor is detached.
struct SequencerRig
{
    // The start-up frequency grid of the tool.
    static FrequencyGrid defaultGrid();

    explicit SequencerRig(int outputs, FrequencyGrid grid = defaultGrid());
    ~SequencerRig();
    SequencerRig(const SequencerRig &) = delete;
    SequencerRig &operator=(const SequencerRig &) = delete;

    // Nothing in flight and nothing pending.
    bool isIdle() const;
    // Runs the event loop until the sequencer is idle after a response, or
    // the time is up; whether it is idle. Replaces afterResponse meanwhile.
    bool waitIdle(int timeoutMs);

    TestSettings settings;
    std::shared_ptr<VirtualProcessor> processor;
    FrequencyGrid grid;
    std::unique_ptr<ParamHub> hub;
    std::unique_ptr<ParamTree> tree;
    std::unique_ptr<DeviceSession> session;
    DeviceSequencer *sequencer = nullptr; // the session's
    // Run just before and just after each response reaches the sequencer, to
    // act at an exact point of a sequence.
    std::function<void()> beforeResponse;
    std::function<void()> afterResponse;
    // What the sequencer last said about taking edits (the hidden tree view
    // follows it in the main window).
    bool editingBlocked = false;
};

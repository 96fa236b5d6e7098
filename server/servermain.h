#pragma once

#include <functional>

// Plugs a virtual processor with the given output count in; only the demo
// build, which links the virtual hidapi, has one.
using ServerDemoAttach = std::function<void(int outputs)>;

// Runs ror-adadd until it is stopped; returns the exit code. Shared by the
// program and its demo, which differ only in the hidapi they link.
int runAdadd(int argc, char *argv[], const ServerDemoAttach &attachDemo);

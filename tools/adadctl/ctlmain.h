#pragma once

#include <functional>

// Plugs a virtual processor with the given output count in; only the demo
// build, which links the virtual hidapi, has one.
using DemoAttach = std::function<void(int outputs)>;

// Runs ror-adadctl: reads the command line, runs the command, returns the
// exit code. Shared by the program and its demo, which differ only in the
// hidapi they link; `attachDemo` is empty in the program.
int runAdadctl(int argc, char *argv[], const DemoAttach &attachDemo);

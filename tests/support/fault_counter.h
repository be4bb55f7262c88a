// Faults in the plug-in's code, counted as they happen: a vectored exception handler sees every
// exception first, also those that Wine then swallows (an access violation in a window
// procedure's WM_PAINT under DispatchMessage) or that end only a thread (a stack overflow).
#pragma once

#include <string>

// Installs the handler, once per process. It counts the exceptions (access violation, stack
// overflow, illegal instruction, divide by zero, ...) whose address lies inside the image of any
// loaded copy of the plug-in, whatever file it was loaded from; it handles none of them.
void CountPluginFaults();
// Faults counted since the handler was installed.
long PluginFaults();
// The faults from number `from` on: "exception 0xC0000005 at QELSIM_DD8.dll+0x1A2B, ...".
std::string DescribePluginFaults(long from);

#pragma once
// The last word of a program that crashes: on a fatal signal (a segmentation fault after an endless
// recursion, say) one "[!]" line on the diagnostics channel says so before the process ends with that
// signal, so the IDE and the command line do not report a silent end.

namespace runtime {

// Installs the handlers (on an alternate stack, so a full stack can still be reported). Once per process.
void InstallCrashReport();

} // namespace runtime

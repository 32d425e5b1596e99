#pragma once
// Standard descriptors at start-up. A program started with standard input, output or error closed
// (`prog 2>&-`, some launchers) would hand that number to the first file it opens, and whatever it
// later writes to "standard error" would land in that file. Each closed descriptor of 0, 1 and 2 is
// therefore opened on /dev/null before anything else is opened.

namespace platform {

// Opens /dev/null on each of descriptors 0-2 that is closed. Returns how many were opened. Call it
// first thing in main().
int OpenClosedStandardFds();

} // namespace platform

#pragma once
// Unattended mode: with SCRIVEL_UNATTENDED=1 in the environment both programs run without a person.
// Message boxes print "caption: text" to standard error and answer as if OK (or Yes) was pressed, the
// folder browser returns an empty choice and shell actions print "open: {target}" instead of starting
// anything.

namespace platform {

// True when the environment holds SCRIVEL_UNATTENDED=1. Read on every call, so tests may change it.
bool IsUnattended();

} // namespace platform

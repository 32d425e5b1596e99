#pragma once
// The diagnostics channel of a running program: every message the log does not record but that names
// a problem or the script's output goes to standard error as one line (embedded line breaks become
// blanks), in the order the messages happen. The IDE reads this stream while the program runs.
//
// A problem ("[:]", "[x]", "[!]", "[?]") is written at once. Output lines ("[>]") are gathered and
// written together, at the latest kMaxDelayMs after the first of them or once kMaxPending bytes wait,
// and always before any later problem line, message box or other line the runtime writes to standard
// error: a write costs the same for one line as for a thousand, and a script that prints 100,000
// lines must not take several times as long as one whose channel is closed. A crash writes what waits
// before its own line. A channel that is closed or whose reader has gone is given up for the rest of
// the process (the program ignores SIGPIPE).

#include <cstddef>
#include <string_view>

namespace runtime::diag {

inline constexpr int kMaxDelayMs = 20;
inline constexpr std::size_t kMaxPending = 16 * 1024;

// Offers one message to the channel.
void Line(std::string_view message);
// Writes what waits; before anything else that writes to standard error, and at the end of the run.
void Flush();
// The same from a signal handler: no lock, no allocation; what waits may be cut at a line being added.
void FlushFromSignal();

} // namespace runtime::diag

#pragma once
// Error texts of the engine bounded for the diagnostics line and the message box. An uncaught error
// from an endless recursion carries a stack trace of thousands of frames (700 KB and more), which
// would make one diagnostics line, and one message box, of that size. Free of Qt.

#include <cstddef>
#include <string>
#include <string_view>

namespace runtime {

inline constexpr std::size_t kTraceHeadFrames = 10;
inline constexpr std::size_t kTraceTailFrames = 5;
inline constexpr std::size_t kMaxErrorText = 16 * 1024;

// `text` with a stack trace ("#0 file(line): call()" lines) of more than kTraceHeadFrames +
// kTraceTailFrames + 1 frames cut to its first and last frames and a line "#... (N frames not shown)"
// between them; then, when still longer than kMaxErrorText bytes, cut there (at a character boundary)
// with " ... (N bytes not shown)" after it. Shorter texts are returned unchanged.
std::string BoundedErrorText(std::string_view text);

} // namespace runtime

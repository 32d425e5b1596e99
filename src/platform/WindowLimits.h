#pragma once
// The largest width and height a window or control takes. Beyond any screen made so far, and small
// enough that a top-level window's backing store stays within 256 MiB: a window of 100,000 x 100,000
// pixels would need 40 GB, fail to get one and crash at its first paint. Free of Qt.

#include <algorithm>
#include <cstdint>

namespace platform {

inline constexpr int kMaxWindowExtent = 8192;

// A requested width or height held within 0 .. kMaxWindowExtent.
constexpr int BoundedExtent(std::int64_t extent) {
    return static_cast<int>(std::clamp<std::int64_t>(extent, 0, kMaxWindowExtent));
}

} // namespace platform

// Any byte string as a DEFLATE stream. The first two bytes choose the output capacity (in units of 16
// bytes, so that both dropped and written window flushes occur); the rest is the stream.
#include "shared/archive/Inflate.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::size_t capacity =
        (static_cast<std::size_t>(data[0]) | (static_cast<std::size_t>(data[1]) << 8)) * 16;
    std::vector<std::uint8_t> out(capacity, 0x3F);
    TInflater inflater;
    const int result = inflater.Inflate(data + 2, size - 2, out.data(), out.size());
    if (result < 0 || result > 3 || inflater.OutputWritten() > capacity)
        std::abort();
    return 0;
}

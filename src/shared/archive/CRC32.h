#pragma once
// CRC-32 as stored in ZIP archives (reflected polynomial 0xEDB88320, initial value and final
// complement 0xFFFFFFFF).

#include <cstddef>
#include <cstdint>

class TStream;

class TCRC32 {
public:
    TCRC32() { Reset(); }

    void Reset() { fValue = 0xFFFFFFFFu; }
    // Folds len bytes into the running value.
    void Update(const void* data, std::size_t len);
    // Folds the whole stream in, from position 0 to its end, reading 32 KiB at a time. The running
    // value is not reset first. Stops early if the stream gives fewer bytes than its size promised.
    void UpdateFromStream(TStream& stream);
    // The CRC of everything folded in since the last Reset.
    std::uint32_t Value() const { return ~fValue; }

    // The CRC-32 of one buffer.
    static std::uint32_t Of(const void* data, std::size_t len);

private:
    std::uint32_t fValue;
};

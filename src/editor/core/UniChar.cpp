// Unicode character properties from generated range tables.

#include "editor/core/UniChar.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

struct TUniRange {
    std::uint32_t First, Last;
};

// Every Stride-th code point from First to Last maps to itself plus Delta.
struct TCaseRun {
    std::uint32_t First, Last;
    std::int32_t Delta;
    std::uint8_t Stride;
};

#include "editor/core/UniData.inc"

template <class T, std::size_t N> const T* FindRange(const T (&table)[N], char32_t c) {
    // The first range whose end is not below c.
    const T* it = std::lower_bound(std::begin(table), std::end(table), c,
                                   [](const T& r, char32_t v) { return r.Last < v; });
    return it != std::end(table) && it->First <= c ? it : nullptr;
}

template <std::size_t N> char32_t MapCase(const TCaseRun (&runs)[N], char32_t c) {
    const TCaseRun* r = FindRange(runs, c);
    if (!r || (c - r->First) % r->Stride != 0)
        return c;
    return static_cast<char32_t>(static_cast<std::int64_t>(c) + r->Delta);
}

} // namespace

bool UniIsLetterOrDigit(char32_t c) {
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return FindRange(kWordRanges, c) != nullptr;
}

char32_t UniToUpper(char32_t c) {
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - 32 : c;
    return MapCase(kToUpperRuns, c);
}

char32_t UniToLower(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return MapCase(kToLowerRuns, c);
}

bool UniIsUpper(char32_t c) {
    return UniToLower(c) != c;
}

#pragma once
// The list of libraries that a one-file program carries in its package: written by the IDE's builder,
// read by the loader before it loads any of them (runtime/loader/CarriedLibs.h).
//
// Each library is the package entry "scrivel.lib/{name}"; the entry "scrivel.libs" lists them, one
// line per library: "{name}\t{size in bytes, decimal}\t{CRC-32, 8 lower-case hex digits}\n". A name is
// a plain file name (no "/").

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace carriedlibs {

// Entry name prefix of a carried library, and the entry that lists them.
inline constexpr char kEntryPrefix[] = "scrivel.lib/";
inline constexpr char kListEntry[] = "scrivel.libs";

struct TCarriedLib {
    std::string Name;
    std::uint64_t Size = 0;
    std::uint32_t Crc32 = 0;
};

inline bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && name.find('\t') == std::string::npos &&
           name.find('\n') == std::string::npos;
}

inline std::string FormatList(const std::vector<TCarriedLib>& libs) {
    std::string text;
    for (const TCarriedLib& lib : libs) {
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(lib.Crc32));
        text += lib.Name + "\t" + std::to_string(lib.Size) + "\t" + crc + "\n";
    }
    return text;
}

// The list read back; false (and `libs` empty) when any line is malformed.
inline bool ParseList(const std::string& text, std::vector<TCarriedLib>& libs) {
    libs.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        bool good = end != std::string::npos && tab2 != std::string::npos;
        TCarriedLib lib;
        if (good) {
            lib.Name = line.substr(0, tab1);
            const std::string size = line.substr(tab1 + 1, tab2 - tab1 - 1);
            const std::string crc = line.substr(tab2 + 1);
            good = PlainName(lib.Name) && !size.empty() && size.size() <= 12 &&
                   size.find_first_not_of("0123456789") == std::string::npos && crc.size() == 8 &&
                   crc.find_first_not_of("0123456789abcdef") == std::string::npos;
            if (good) {
                lib.Size = std::strtoull(size.c_str(), nullptr, 10);
                lib.Crc32 = static_cast<std::uint32_t>(std::strtoul(crc.c_str(), nullptr, 16));
            }
        }
        if (!good) {
            libs.clear();
            return false;
        }
        libs.push_back(std::move(lib));
        at = end + 1;
    }
    return true;
}

} // namespace carriedlibs

#pragma once
// Letter case of ASCII text. Names of resources, attributes, keys, classes and methods are compared
// ignoring the case of ASCII letters only: other bytes (the rest of an 8-bit code page, UTF-8) compare
// exactly, whatever the process locale says.

#include <string>
#include <string_view>

namespace ascii {

constexpr char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = Lower(c);
    return out;
}

constexpr bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

} // namespace ascii

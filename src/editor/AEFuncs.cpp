/*
 * Byte-level text helpers for the editor: word lookup around a position, field extraction,
 * replacing, wrapping, trimming, 8-bit case conversion, tab expansion and line-break search. The
 * functions keep no state and return new strings, bounds or positions, leaving their input
 * untouched. The word functions share IsDelimiter and count positions from 1 through At and Len,
 * while the wrapping functions count lengths from 0. SplitAtSpace builds on WrapCut, and the
 * string case functions build on the single-character ones.
 */
#include "AEFuncs.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool IsDelimiter(unsigned char c) {
    switch (c) {
    case 0:
    case '\n':
    case '\r':
    case ' ':
    case '%':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case '\\':
    case ']':
    case '{':
    case '}':
        return true;
    default:
        return false;
    }
}

bool IsCompletionWordChar(unsigned char c) {
    return c == 8 || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           c >= 0xC0 || c == 0xA8 || c == 0xB8;
}

std::string Spaces(int n) {
    return n > 0 ? std::string(static_cast<std::size_t>(n), ' ') : std::string();
}

bool CharIn(char c, std::string_view s) {
    return s.find(c) != std::string_view::npos;
}

namespace {
// 1-based character access.
char At(std::string_view s, int p) {
    // There is no range check here: callers must keep p within 1..Len(s), which their loops do by
    // testing the bound before the character.
    return s[static_cast<std::size_t>(p - 1)];
}
int Len(std::string_view s) {
    return static_cast<int>(s.size());
}
} // namespace

// Walks outwards from p in both directions. In "ab cd" position 4 gives start 4 and end 6, hence
// "cd"; position 3 is the space itself, so end does not pass start and the space alone is
// returned.
std::string WordBefore(std::string_view s, int p) {
    const int n = Len(s);
    if (p < 1 || p > n)
        return {};
    int start = p; // first character of the word
    while (start >= 1 && !IsDelimiter(At(s, start)))
        --start;
    ++start;     // after the nearest delimiter at or before p (or 1)
    int end = p; // first delimiter at or after p
    while (end <= n && !IsDelimiter(At(s, end)))
        ++end;
    if (end <= start)
        return std::string(1, At(s, p));
    return std::string(s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(end - start)));
}

TWordBounds WordBounds(std::string_view s, int p) {
    const int n = Len(s);
    TWordBounds r;
    if (p < 1 || p > n)
        return r;
    int from = p;
    // On a delimiter the word that ends just before it is preferred: in "ab cd" position 3 gives
    // Start 1, End 3 and "ab". With a delimiter before it as well, the start lands beyond the end
    // and the fallback returns the single character at p.
    if (IsDelimiter(At(s, p))) {
        const bool beforeIsDelim = p == 1 || IsDelimiter(At(s, p - 1));
        from = beforeIsDelim ? p + 1 : p - 1;
    }
    int start = std::min(from, n + 1);
    while (start > 1 && !IsDelimiter(At(s, start - 1)))
        --start;
    int end = p;
    while (end <= n && !IsDelimiter(At(s, end)))
        ++end;
    if (start < end) {
        r.Start = start;
        r.End = end;
        r.Word =
            std::string(s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(end - start)));
    } else {
        r.Start = p;
        r.End = p + 1;
        r.Word = std::string(1, At(s, p));
    }
    return r;
}

std::string ExtractField(std::string_view s, int n, std::string_view sep) {
    if (n < 0)
        return {};
    // An empty separator cannot split anything, so the whole string counts as field 0 and no other
    // field exists.
    if (sep.empty())
        return n == 0 ? std::string(s) : std::string();
    std::size_t pos = 0;
    for (int k = 0;; ++k) {
        // Field k starts at pos; the next separator is searched from its second character (a
        // one-character separator at the very start ends an empty field 0).
        const std::size_t from = (k == 0 && sep.size() == 1) ? 0 : pos + 1;
        if (k == n) {
            if (k > 0 && s.substr(pos, sep.size()) == sep)
                return {};
            const std::size_t next = from <= s.size() ? s.find(sep, from) : std::string_view::npos;
            return std::string(
                s.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos));
        }
        const std::size_t next = from <= s.size() ? s.find(sep, from) : std::string_view::npos;
        if (next == std::string_view::npos)
            return {};
        // Field 1 of "a,b,c" is found by moving pos to 2 here and then cutting up to the comma at
        // index 3. After a trailing separator pos equals s.size(), which substr still accepts and
        // answers with an empty string.
        pos = next + sep.size();
    }
}

std::string ReplaceAll(std::string_view s, std::string_view find, std::string_view with) {
    // An empty search string would match at every position without moving pos forward, so the loop
    // below would not end.
    if (find.empty())
        return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = s.find(find, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(s.substr(pos, hit - pos));
        out.append(with);
        // Continuing behind the match means inserted text is not searched again: "aaa" with "aa"
        // replaced by "b" becomes "ba".
        pos = hit + find.size();
    }
    out.append(s.substr(pos));
    return out;
}

int WrapCut(std::string_view s, int w) {
    const int n = Len(s);
    if (w < 1 || n <= w)
        return n;
    // For "hello world" and w = 8 the last space in reach is at index 5, so the cut is 6 and the
    // space stays with the head. The search stops at index 1 because a cut after a leading space
    // would leave a head of just that space.
    for (int i = w - 1; i >= 1; --i)
        if (s[static_cast<std::size_t>(i)] == ' ')
            return i + 1;
    return w;
}

// Head and Rest together are exactly s: the space at the cut is kept, not dropped.
TSplitAtSpace SplitAtSpace(std::string_view s, int w) {
    const int a = WrapCut(s, w);
    return {std::string(s.substr(0, static_cast<std::size_t>(a))),
            std::string(s.substr(static_cast<std::size_t>(a)))};
}

std::string TrimLeftSpaces(std::string_view s) {
    const std::size_t i = s.find_first_not_of(' ');
    return i == std::string_view::npos ? std::string() : std::string(s.substr(i));
}

std::string TrimRightSpaces(std::string_view s) {
    const std::size_t i = s.find_last_not_of(' ');
    return i == std::string_view::npos ? std::string() : std::string(s.substr(0, i + 1));
}

std::string TrimSpaces(std::string_view s) {
    return TrimLeftSpaces(TrimRightSpaces(s));
}

namespace {
// The signs 0xD7 and 0xF7 sit inside the letter ranges but have no case, so both tests leave them
// out; 0xDF belongs to neither range.
bool IsAnsiUpper(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9F ||
           (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}
bool IsAnsiLower(unsigned char c) {
    return (c >= 'a' && c <= 'z') || c == 0x9A || c == 0x9C || c == 0x9E || c == 0xFF ||
           (c >= 0xE0 && c <= 0xFE && c != 0xF7);
}
} // namespace

char AnsiUpper(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    if (!IsAnsiLower(c))
        return ch;
    if (c == 0xFF)
        return static_cast<char>(0x9F);
    // Only 0x9A, 0x9C and 0x9E get here, and their capitals lie 0x10 below; the remaining letters
    // differ by 0x20, as 0xE9 and 0xC9 do. 0xFF pairs with 0x9F and fits neither distance, so it
    // is handled first.
    if (c >= 0x9A && c <= 0x9E)
        return static_cast<char>(c - 0x10);
    return static_cast<char>(c - 0x20);
}

char AnsiLower(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    if (!IsAnsiUpper(c))
        return ch;
    if (c == 0x9F)
        return static_cast<char>(0xFF);
    if (c >= 0x8A && c <= 0x8E)
        return static_cast<char>(c + 0x10);
    return static_cast<char>(c + 0x20);
}

std::string AnsiUpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = AnsiUpper(c);
    return r;
}

std::string AnsiLowerCase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = AnsiLower(c);
    return r;
}

std::string ToggleCase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = IsAnsiUpper(static_cast<unsigned char>(c)) ? AnsiLower(c) : AnsiUpper(c);
    return r;
}

std::string ExpandTabs(std::string_view s, int tabWidth) {
    if (s.find('\t') == std::string_view::npos)
        return std::string(s);
    std::string r;
    r.reserve(s.size() + 16);
    for (char c : s) {
        // Tab stops are not considered: a TAB adds the full width whatever its column, so "a\tb"
        // at width 4 gets four spaces. A negative width counts as 0.
        if (c == '\t')
            r.append(static_cast<std::size_t>(std::max(tabWidth, 0)), ' ');
        else
            r.push_back(c);
    }
    return r;
}

const char* FindLineBreak(const char* p, const char* end) {
#if defined(__SSE2__)
    // Sixteen bytes at a time: compare with CR and with LF, take the first hit.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    // A block is loaded only while 16 bytes remain, so nothing past end is read; the plain loop
    // below finishes the tail.
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
        // Bit i of the mask stands for byte i, so the lowest set bit is the first break. The zero
        // test comes first because __builtin_ctz is undefined for 0.
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

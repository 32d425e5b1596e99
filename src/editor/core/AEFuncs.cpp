// Text helpers of the code editor: word rules, fields, wrapping cuts, trimming, case, tabs, breaks.

#include "editor/core/AEFuncs.h"

#include "editor/core/UniChar.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Works out words, fields, wrap positions, case changes, tab expansion and line ends on strings,
// keeping no state between calls. The delimiter switch below alone decides where WordBefore and
// WordBounds stop; TAB is not in it and so belongs to a word. WrapCut picks the cut for
// SplitAtSpace and for the row breaks of the line store, which also relies on ExpandTabs and
// FindLineBreak when it takes in text. Word positions are 1-based, while wrap cuts and string
// indexes are 0-based, so conversions sit at the calls between them.
bool IsDelimiter(char32_t c) {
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

bool IsCompletionWordChar(char32_t c) {
    // Not the inverse of IsDelimiter: '$' is no delimiter yet fails here, so "$foo" is one word
    // for WordBounds while completion sees only "foo".
    return c == 8 || c == '_' || UniIsLetterOrDigit(c);
}

TCompactString Spaces(int n) {
    return n > 0 ? TCompactString(static_cast<std::size_t>(n), U' ') : TCompactString();
}

bool CharIn(char32_t c, TCompactView s) {
    return s.find(c) != TCompactView::npos;
}

namespace {
// 1-based character access.
char32_t At(TCompactView s, int p) {
    // No range check here: p = 0 would wrap to a huge index, so the loops test the position before
    // they call this.
    return s[static_cast<std::size_t>(p - 1)];
}
int Len(TCompactView s) {
    return static_cast<int>(s.size());
}
// Unlike At, from is 0-based, which is why callers pass start - 1.
TCompactString Sub(TCompactView s, int from, int n) {
    return s.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(n));
}
} // namespace

// Scans both ways from p. In "ab cd", p = 4 gives "cd"; p = 3 is the space, so start becomes 4
// while end stays 3, and the delimiter itself is returned.
TCompactString WordBefore(TCompactView s, int p) {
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
        return Sub(s, p - 1, 1);
    return Sub(s, start - 1, end - start);
}

TWordBounds WordBounds(TCompactView s, int p) {
    const int n = Len(s);
    TWordBounds r;
    if (p < 1 || p > n)
        return r;
    int from = p;
    if (IsDelimiter(At(s, p))) {
        const bool beforeIsDelim = p == 1 || IsDelimiter(At(s, p - 1));
        // On a delimiter right after a word, that word is taken: in "ab cd", p = 3 gives Start 1,
        // End 3 and "ab", where WordBefore gives the space. After another delimiter, start ends up
        // past end and the single character at p is the result.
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
        r.Word = Sub(s, start - 1, end - start);
    } else {
        r.Start = p;
        r.End = p + 1;
        r.Word = Sub(s, p - 1, 1);
    }
    return r;
}

// Walks field by field up to n. For "a,b,c" and n = 1, the first separator is at 0, 1 moves pos to
// 2, the next is at 3, and "b" is returned. A field that does not exist gives an empty string,
// just like an empty one.
TCompactString ExtractField(TCompactView s, int n, TCompactView sep) {
    constexpr std::size_t npos = TCompactView::npos;
    if (n < 0)
        return {};
    if (sep.empty())
        return n == 0 ? TCompactString(s) : TCompactString();
    std::size_t pos = 0;
    for (int k = 0;; ++k) {
        // Field k starts at pos; the next separator is searched from its second character (a
        // one-character separator at the very start ends an empty field 0).
        const std::size_t from = (k == 0 && sep.size() == 1) ? 0 : pos + 1;
        // When s ends with a separator, pos equals s.size() and from lies one past it; the test
        // skips the search and the last field comes out empty.
        const std::size_t next = from <= s.size() ? s.find(sep, from) : npos;
        if (k == n) {
            if (k > 0 && s.substr(pos, sep.size()) == sep)
                return {};
            return s.substr(pos, next == npos ? npos : next - pos);
        }
        if (next == npos)
            return {};
        pos = next + sep.size();
    }
}

TCompactString ReplaceAll(TCompactView s, TCompactView find, TCompactView with) {
    // An empty pattern would match at pos each time without moving it, and the loop would never
    // end.
    if (find.empty())
        return s;
    TCompactString out;
    out.reserve(s.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = s.find(find, pos);
        if (hit == TCompactView::npos)
            break;
        out.append(s.substr(pos, hit - pos));
        out.append(with);
        // Continuing behind the match keeps replacements from being matched again: "aaa" with "aa"
        // replaced by "a" gives "aa".
        pos = hit + find.size();
    }
    out.append(s.substr(pos));
    return out;
}

int WrapCut(TCompactView s, int w) {
    const int n = Len(s);
    if (w < 1 || n <= w)
        return n;
    // The last space at a 0-based index from 1 to w - 1.
    const std::size_t hit =
        w >= 2 ? s.substr(1, static_cast<std::size_t>(w - 1)).rfind(U' ') : TCompactView::npos;
    // hit counts from index 1, so + 2 turns it into a length that includes the space: "hello
    // world" with w = 8 gives hit 4 and cut 6. The cut is between 1 and w here, and the wrapping
    // loops of the line store need that minimum of 1 to advance.
    return hit == TCompactView::npos ? w : static_cast<int>(hit) + 2;
}

TSplitAtSpace SplitAtSpace(TCompactView s, int w) {
    const auto a = static_cast<std::size_t>(WrapCut(s, w));
    // The space stays at the end of Head, so Head and Rest joined give s again.
    return {s.substr(0, a), s.substr(a)};
}

int LeadingSpaces(TCompactView s) {
    const std::size_t i = s.find_first_not_of(U' ');
    return static_cast<int>(i == TCompactView::npos ? s.size() : i);
}

TCompactString TrimLeftSpaces(TCompactView s) {
    const std::size_t i = s.find_first_not_of(U' ');
    return i == TCompactView::npos ? TCompactString() : TCompactString(s.substr(i));
}

TCompactString TrimRightSpaces(TCompactView s) {
    const std::size_t i = s.find_last_not_of(U' ');
    return i == TCompactView::npos ? TCompactString() : TCompactString(s.substr(0, i + 1));
}

TCompactString TrimSpaces(TCompactView s) {
    const std::size_t a = s.find_first_not_of(U' ');
    if (a == TCompactView::npos)
        return {};
    // A non-space exists at this point, so the backward search cannot return npos.
    return s.substr(a, s.find_last_not_of(U' ') + 1 - a);
}

namespace {
// Maps one character to one, so indexes stay valid while r is changed in place.
template <class F> TCompactString MapChars(TCompactView s, F f) {
    TCompactString r(s);
    for (std::size_t i = 0; i < r.size(); ++i) {
        const char32_t c = r[i];
        const char32_t m = f(c);
        if (m != c)
            r.Set(i, m);
    }
    return r;
}
} // namespace

TCompactString UpperCase(TCompactView s) {
    return MapChars(s, UniToUpper);
}

TCompactString LowerCase(TCompactView s) {
    return MapChars(s, UniToLower);
}

TCompactString ToggleCase(TCompactView s) {
    return MapChars(s, [](char32_t c) { return UniIsUpper(c) ? UniToLower(c) : UniToUpper(c); });
}

TCompactString ExpandTabs(TCompactView s, int tabWidth) {
    if (s.find(U'\t') == TCompactView::npos)
        return s;
    TCompactString r;
    r.reserve(s.size() + 16);
    std::size_t from = 0;
    for (std::size_t tab = s.find(U'\t'); tab != TCompactView::npos; tab = s.find(U'\t', from)) {
        r.append(s.substr(from, tab - from));
        // A fixed number of spaces, not a jump to the next tab stop: with width 4, "a" TAB "b"
        // gets four spaces. A negative width would become a huge count in the cast, hence the max.
        r.append(static_cast<std::size_t>(std::max(tabWidth, 0)), U' ');
        from = tab + 1;
    }
    r.append(s.substr(from));
    return r;
}

const unsigned char* FindLineBreak(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
    // Sixteen bytes at a time: compare with CR and with LF, take the first hit.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    // Full blocks only, so nothing is read past end; the loop after the block handles the last 0
    // to 15 bytes.
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
        // Bit k of the mask stands for byte k, so the lowest set bit is the earliest break.
        // __builtin_ctz is undefined for 0, so the test must come first.
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

const char16_t* FindLineBreak(const char16_t* p, const char16_t* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16('\r');
    const __m128i lf = _mm_set1_epi16('\n');
    while (end - p >= 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(chunk, cr), _mm_cmpeq_epi16(chunk, lf)));
        // Compared as 16-bit units, since U+010D holds the byte of CR without being one. Each
        // match sets two mask bits: a break in unit 3 sets bits 6 and 7, and 6 / 2 gives 3.
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
        p += 8;
    }
#endif
    while (p < end && *p != u'\r' && *p != u'\n')
        ++p;
    return p;
}

const char32_t* FindLineBreak(const char32_t* p, const char32_t* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi32('\r');
    const __m128i lf = _mm_set1_epi32('\n');
    while (end - p >= 4) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi32(chunk, cr), _mm_cmpeq_epi32(chunk, lf)));
        // Four mask bits per character here: a break in character 2 sets bits 8 to 11, and 8 / 4
        // gives 2.
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask)) / 4;
        p += 4;
    }
#endif
    while (p < end && *p != U'\r' && *p != U'\n')
        ++p;
    return p;
}

// The PHP/HTML/CSS/JavaScript highlighter: the line scanner and the remembered end states.

#include "editor/highlight/PhpHighlighter.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// ---- Character classes ------------------------------------------------------------------------

enum : std::uint8_t {
    kIdent = 1,     // letter, digit or '_'
    kLetter = 2,    // letter or '_' (starts a script or style word)
    kNumStart = 4,  // a digit after this character starts a number
    kPHPNum = 8,    // continues a PHP or script number
    kCSSNum = 16,   // continues a CSS number
    kDefSpace = 32, // default kind ccSpace although not an identifier character (controls)
    kPHPInert = 64, // no rule of PHP code looks at it (outside strings, comments, words, numbers)
    kJSInert = 128, // no rule of script code looks at it (likewise)
};

constexpr std::array<std::uint8_t, 128> MakeAsciiClasses() {
    std::array<std::uint8_t, 128> t{};
    for (int c = 0; c < 32; ++c) {
        t[c] |= kDefSpace;
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        t[c] |= kIdent | kLetter;
        t[c + 32] |= kIdent | kLetter;
    }
    t['_'] |= kIdent | kLetter;
    for (int c = '0'; c <= '9'; ++c) {
        t[c] |= kIdent | kPHPNum | kCSSNum;
    }
    for (char c : std::string_view(" %(*+,-/:<=>[^{")) {
        t[static_cast<unsigned char>(c)] |= kNumStart;
    }
    for (char c : std::string_view(".ABCDEFabcdefx")) {
        t[static_cast<unsigned char>(c)] |= kPHPNum;
    }
    for (char c : std::string_view("%.ABCDEFabcdefptx")) {
        t[static_cast<unsigned char>(c)] |= kCSSNum;
    }
    // Characters that only take their default kind: never identifier characters (which continue or
    // start words) and never one a rule of that code looks for.
    for (int c = 0; c < 128; ++c) {
        if (!(t[c] & kIdent)) {
            if (std::string_view("/#?>*\"'$").find(static_cast<char>(c)) == std::string_view::npos) {
                t[c] |= kPHPInert;
            }
            if (std::string_view("/\"'<>").find(static_cast<char>(c)) == std::string_view::npos) {
                t[c] |= kJSInert;
            }
        }
    }
    return t;
}
constexpr std::array<std::uint8_t, 128> kAscii = MakeAsciiClasses();

// Code points from U+0100 that are not letters: symbols, punctuation, spaces, surrogates (the
// editor's raw bytes live in U+DC00..U+DCFF), private use and specials. Sorted.
struct TRange {
    char32_t First;
    char32_t Last;
};
constexpr TRange kNonLetters[] = {
    {0x1680, 0x1680},    {0x2000, 0x206F}, {0x20A0, 0x214F}, {0x2190, 0x245F}, {0x2500, 0x2BFF},
    {0x2E00, 0x2E7F},    {0x3000, 0x3004}, {0x3008, 0x3020}, {0x3030, 0x3030}, {0xD800, 0xF8FF},
    {0xFE10, 0xFE1F},    {0xFE30, 0xFE6F}, {0xFEFF, 0xFEFF}, {0xFF00, 0xFF0F}, {0xFF1A, 0xFF20},
    {0xFF3B, 0xFF3E},    {0xFF40, 0xFF40}, {0xFF5B, 0xFF65}, {0xFFF0, 0xFFFF}, {0x1F000, 0x1FBFF},
    {0xE0000, 0x10FFFF},
};

bool IsWideLetter(char32_t c) {
    if (c < 0x100) {
        // Latin-1: the letters from U+00C0 except × and ÷, and ª µ º.
        if (c >= 0xC0) {
            return c != 0xD7 && c != 0xF7;
        }
        return c == 0xAA || c == 0xB5 || c == 0xBA;
    }
    if (c > 0x10FFFF) {
        return false;
    }
    const TRange* r = std::upper_bound(std::begin(kNonLetters), std::end(kNonLetters), c,
                                       [](char32_t v, const TRange& x) { return v < x.First; });
    return r == std::begin(kNonLetters) || c > std::prev(r)->Last;
}

inline bool IsIdent(char32_t c) {
    return c < 128 ? (kAscii[c] & kIdent) != 0 : IsWideLetter(c);
}
inline bool IsWordStart(char32_t c) {
    return c < 128 ? (kAscii[c] & kLetter) != 0 : IsWideLetter(c);
}
inline bool Has(char32_t c, std::uint8_t cls) {
    return c < 128 && (kAscii[c] & cls) != 0;
}
inline bool IsDigit(char32_t c) {
    return c >= '0' && c <= '9';
}
inline char32_t LowerAscii(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}
// Whether the n characters at p equal the lower-case ASCII word w, ignoring case.
bool EqualsIgnoringCase(const char32_t* p, std::string_view w) {
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (LowerAscii(p[i]) != static_cast<unsigned char>(w[i])) {
            return false;
        }
    }
    return true;
}

// ---- The line scanner -----------------------------------------------------------------------

struct TLists {
    const TWordList& PHP;
    const TWordList& HTML;
    const TWordList& JS;
    const TWordList& CSS;
};

// One scan of one line. With Paint false only the end state is computed (no kinds, no lookups of
// words that do not change the state). With Runs true, runs of characters that cannot change anything
// but their own kind (inside strings, comments, words, plain text) are passed over in tight loops;
// the result is the same as scanning them one by one (Runs false), which tests compare.
template <bool Paint, bool Runs> class TLineScan {
public:
    TLineScan(const TLists& lists, std::u32string_view text, const TScanState& state, std::uint8_t* kinds)
        : lists_(lists), t_(text.data()), n_(text.size()), s_(state), k_(kinds) {}

    [[gnu::always_inline]] void Run() {
        for (p_ = 0; p_ < n_; ++p_) {
            if constexpr (Runs) {
                const std::size_t end = RunEnd();
                if (end > p_) {
                    PassRun(end);
                    continue;
                }
            }
            c_ = t_[p_];
            if (c_ == '<') {
                NoteLessThan(p_);
            }
            w0_ = w1_;
            w1_ = w2_;
            w2_ = c_;
            ident_ = IsIdent(c_);
            Put(p_, (ident_ || Has(c_, kDefSpace) || c_ == 0xB7 || c_ == 0xAC) ? ccSpace : ccSym);
            asX_ = false;
            EndRuns();
            if (s_.InPHP) {
                PHPChar();
            } else {
                HTMLChar();
            }
            prev_ = asX_ ? U'x' : c_;
            if (asX_) {
                w2_ = U'x';
            }
        }
        // The end of the line ends every word (its last character included).
        if (word_ == kTagName) {
            EndTagName(n_, false);
        } else if (word_ != kNoWord) {
            EndWord(n_);
        }
        s_.ScriptWord = 0;
    }

    [[gnu::always_inline]] const TScanState& State() const { return s_; }

private:
    enum TWord : std::uint8_t { kNoWord, kPHPWord, kTagName, kScriptWord, kCSSWord };
    enum TNum : std::uint8_t { kNoNum, kPHPNumber, kCSSNumber };
    enum TRunKind : std::uint8_t {
        kRunPlain,
        kRunDefault,
        kRunSpace,
        kRunVar,
        kRunCmt,
        kRunStr,
        kRunAttrVal
    };

    // ---- Runs ----
    // The end of the run of characters from p_ that no rule looks at except to give them a kind
    // (p_ when there is none); runKind_ says which kind.
    [[gnu::always_inline]] std::size_t RunEnd() {
        if (s_.InPHP) {
            if (strQuote_) {
                if (strEscape_) {
                    return p_;
                }
                runKind_ = kRunStr;
                return Until(strQuote_, U'\\');
            }
            if (lineComment_) {
                runKind_ = kRunCmt;
                return n_;
            }
            if (s_.InBlockComment) {
                // Only a '/' can end the comment.
                runKind_ = kRunCmt;
                return Until(U'/', U'/');
            }
            if (word_ == kPHPWord) {
                runKind_ = kRunSpace;
                return AsciiIdentEnd();
            }
            if (inVar_) {
                runKind_ = kRunVar;
                return AsciiIdentEnd();
            }
            if (num_ == kNoNum) {
                runKind_ = kRunDefault;
                return ClassEnd(kPHPInert);
            }
            return p_;
        }
        // In HTML runs stop before every '<', and the rules that look back (the PHP opening tags,
        // the comment opener) need a "<?" or "<!" among the last four characters.
        if (p_ < runsFrom_) {
            return p_;
        }
        if (s_.InHTMLComment) {
            if ((s_.StyleTag && !s_.InTag) || s_.InScript) {
                return p_;
            }
            runKind_ = kRunCmt;
            return Until(U'<', U'>');
        }
        if (s_.InScript) {
            if (scriptQuote_) {
                if (scriptEscape_) {
                    return p_;
                }
                runKind_ = kRunStr;
                const std::size_t q = Until(scriptQuote_, U'\\');
                return std::min(q, Until(U'<', U'>'));
            }
            if (scriptComment_) {
                runKind_ = kRunCmt;
                return Until(U'<', U'>');
            }
            if (word_ == kScriptWord) {
                runKind_ = kRunSpace;
                return AsciiIdentEnd();
            }
            if (word_ == kNoWord && num_ == kNoNum) {
                runKind_ = kRunDefault;
                return ClassEnd(kJSInert);
            }
            return p_;
        }
        if (word_ == kTagName && !s_.InTag) {
            runKind_ = kRunSpace;
            return AsciiIdentEnd();
        }
        if (word_ != kNoWord) {
            return p_;
        }
        if (!s_.InTag) {
            runKind_ = kRunPlain;
            return Until(U'<', U'>');
        }
        if (s_.InAttrValue) {
            runKind_ = kRunStr;
            return Until(s_.InAttrValue, U'<');
        }
        if (s_.AttrName) {
            // One pass to the first '=', '<' or '>': a scan to the tag's end for every attribute
            // would make a long tag cost the square of its length.
            runKind_ = kRunVar;
            std::size_t q = p_;
            while (q < n_ && t_[q] != '=' && t_[q] != '<' && t_[q] != '>') {
                ++q;
            }
            return q;
        }
        // An unquoted value runs to a blank, a quote or the tag's end.
        runKind_ = kRunAttrVal;
        std::size_t q = p_;
        while (q < n_ && t_[q] != ' ' && t_[q] != '"' && t_[q] != '\'' && t_[q] != '<' && t_[q] != '>') {
            ++q;
        }
        return q;
    }

    // The rules that look back (the PHP opening tags, the comment opener) fire within four
    // characters after a "<?" or "<!": no run starts there. Those patterns hold no "?>", so all of
    // their characters are scanned in HTML, where runs stop before every '<'.
    [[gnu::always_inline]] void NoteLessThan(std::size_t i) {
        if (i + 1 < n_ && (t_[i + 1] == '?' || t_[i + 1] == '!')) {
            runsFrom_ = i + 5;
        }
    }

    // The first position from p_ holding a or b, or the line's end.
    [[gnu::always_inline]] std::size_t Until(char32_t a, char32_t b) const {
        std::size_t q = p_;
        while (q < n_ && t_[q] != a && t_[q] != b) {
            ++q;
        }
        return q;
    }
    [[gnu::always_inline]] std::size_t AsciiIdentEnd() const { return ClassEnd(kIdent); }
    // The first position from p_ whose character is not ASCII of class cls, or the line's end.
    [[gnu::always_inline]] std::size_t ClassEnd(std::uint8_t cls) const {
        std::size_t q = p_;
        while (q < n_ && t_[q] < 128 && (kAscii[t_[q]] & cls)) {
            ++q;
        }
        return q;
    }

    // Gives the characters [p_, end) their kind and moves on to end - 1 (the loop steps past it).
    [[gnu::always_inline]] void PassRun(std::size_t end) {
        if constexpr (Paint) {
            switch (runKind_) {
            case kRunPlain:
                for (std::size_t i = p_; i < end; ++i) {
                    const char32_t c = t_[i];
                    const bool blank = c < 128 ? (kAscii[c] & (kIdent | kDefSpace)) != 0
                                               : (c == 0xB7 || c == 0xAC || IsWideLetter(c));
                    k_[i] = blank ? ccSpace : ccSym;
                }
                break;
            case kRunDefault: // ASCII without identifier characters
                for (std::size_t i = p_; i < end; ++i) {
                    k_[i] = (kAscii[t_[i]] & kDefSpace) ? ccSpace : ccSym;
                }
                break;
            case kRunSpace:
                PutRange(p_, end, ccSpace);
                break;
            case kRunVar:
                PutRange(p_, end, ccVar);
                break;
            case kRunCmt:
                PutRange(p_, end, ccCmt);
                break;
            case kRunStr:
                PutRange(p_, end, ccStr);
                break;
            case kRunAttrVal:
                PutRange(p_, end, ccAttrVal);
                break;
            }
        }
        // The characters before the next one, as the one-by-one scan leaves them.
        w1_ = end - p_ >= 2 ? t_[end - 2] : w2_;
        w2_ = t_[end - 1];
        prev_ = t_[end - 1];
        p_ = end - 1;
    }

    [[gnu::always_inline]] void Put(std::size_t p, std::uint8_t kind) {
        if constexpr (Paint) {
            k_[p] = kind;
        }
    }
    [[gnu::always_inline]] void PutRange(std::size_t from, std::size_t to, std::uint8_t kind) {
        if constexpr (Paint) {
            std::fill(k_ + from, k_ + to, kind);
        }
    }
    [[gnu::always_inline]] std::uint8_t DefaultKind() const {
        return (ident_ || Has(c_, kDefSpace) || c_ == 0xB7 || c_ == 0xAC) ? ccSpace : ccSym;
    }

    // Variables, numbers and words end at the first character that does not continue them; the
    // character is then scanned by the ordinary rules.
    [[gnu::always_inline]] void EndRuns() {
        if (inVar_ && !ident_) {
            inVar_ = false;
        }
        if (num_ == kPHPNumber && !Has(c_, kPHPNum)) {
            num_ = kNoNum;
        } else if (num_ == kCSSNumber && !Has(c_, kCSSNum)) {
            num_ = kNoNum;
        }
        switch (word_) {
        case kPHPWord:
        case kScriptWord:
            if (!ident_) {
                EndWord(p_);
            }
            break;
        case kCSSWord:
            if (!ident_ && c_ != '-') {
                EndWord(p_);
            }
            break;
        case kTagName:
            // A tag name only ever ends in the tag rules; any other mode drops it.
            if (s_.InPHP || s_.InHTMLComment || s_.InScript) {
                word_ = kNoWord;
            }
            break;
        case kNoWord:
            break;
        }
    }

    [[gnu::always_inline]] void EndWord(std::size_t end) {
        if constexpr (Paint) {
            const TWordList& list =
                word_ == kPHPWord ? lists_.PHP : (word_ == kScriptWord ? lists_.JS : lists_.CSS);
            if (list.Contains(std::u32string_view(t_ + wordStart_, end - wordStart_))) {
                PutRange(wordStart_, end, ccKey);
            }
        }
        if (word_ != kPHPWord) {
            s_.ScriptWord = 0;
        }
        word_ = kNoWord;
    }

    // ---- PHP ----
    [[gnu::always_inline]] void PHPChar() {
        if (strQuote_) {
            Put(p_, ccStr);
            if (strEscape_) {
                strEscape_ = false;
            } else if (c_ == '\\') {
                strEscape_ = true;
            } else if (c_ == strQuote_) {
                strQuote_ = 0;
            }
            return;
        }
        if ((c_ == '"' || c_ == '\'') && !lineComment_ && !s_.InBlockComment) {
            strQuote_ = c_;
            Put(p_, ccStr);
            return;
        }
        if (lineComment_) {
            Put(p_, ccCmt);
            return;
        }
        if (s_.InBlockComment) {
            Put(p_, ccCmt);
            if (prev_ == '*' && c_ == '/') {
                s_.InBlockComment = 0;
                asX_ = true;
            }
            return;
        }
        if (prev_ == '/' && c_ == '/') {
            lineComment_ = true;
            PutRange(p_ - 1, p_ + 1, ccCmt);
            return;
        }
        if (c_ == '#') {
            lineComment_ = true;
            Put(p_, ccCmt);
            return;
        }
        if (prev_ == '/' && c_ == '*') {
            s_.InBlockComment = 1;
            PutRange(p_ - 1, p_ + 1, ccCmt);
            asX_ = true;
            return;
        }
        if (prev_ == '?' && c_ == '>') {
            s_.InPHP = 0;
            PutRange(p_ - 1, p_ + 1, ccKey);
            return;
        }
        if (inVar_) { // an identifier character: EndRuns ended the variable otherwise
            Put(p_, ccVar);
            return;
        }
        if (c_ == '$') {
            inVar_ = true;
            Put(p_, ccVar);
            return;
        }
        if (num_ != kNoNum) {
            Put(p_, ccNum);
            return;
        }
        if (IsDigit(c_) && Has(prev_, kNumStart) && word_ == kNoWord) {
            num_ = kPHPNumber;
            Put(p_, ccNum);
            return;
        }
        if (word_ == kNoWord && ident_) {
            word_ = kPHPWord;
            wordStart_ = p_;
        }
    }

    // ---- HTML ----
    [[gnu::always_inline]] void HTMLChar() {
        if (LowerAscii(prev_) == 'h' && LowerAscii(c_) == 'p' && p_ >= 4 &&
            EqualsIgnoringCase(t_ + p_ - 4, "<?php")) {
            EnterPHP(p_ - 4);
            return;
        }
        if (prev_ == '<' && c_ == '?') {
            if (!(n_ - p_ >= 4 && EqualsIgnoringCase(t_ + p_, "?php"))) {
                EnterPHP(p_ - 1);
                return;
            }
            // The '<' of "<?php" opens no tag: its PHP block is recognised at the 'p'.
            if (word_ == kTagName && wordStart_ + 1 == p_) {
                word_ = kNoWord;
            }
        }
        if (s_.InHTMLComment) {
            Put(p_, ccCmt);
            if (w0_ == '-' && w1_ == '-' && c_ == '>') {
                s_.InHTMLComment = 0;
            }
            bool claimed = false;
            if (s_.StyleTag && !s_.InTag) {
                claimed = CSSChar();
            }
            if (!claimed && s_.InScript) {
                ScriptChar();
            }
            return;
        }
        if (c_ == '-' && w0_ == '!' && w1_ == '-' && p_ >= 3 && t_[p_ - 3] == '<') {
            s_.InHTMLComment = 1;
            s_.InTag = 0;
            PutRange(p_ - 3, p_ + 1, ccCmt);
            asX_ = true;
            return;
        }
        if (s_.InScript) {
            ScriptChar();
            return;
        }
        TagChar();
    }

    [[gnu::always_inline]] void EnterPHP(std::size_t from) {
        s_.InPHP = 1;
        PutRange(from, p_ + 1, ccKey);
        if (word_ != kNoWord) {
            if (word_ != kPHPWord && word_ != kTagName) {
                s_.ScriptWord = 0;
            }
            word_ = kNoWord;
        }
    }

    [[gnu::always_inline]] void TagChar() {
        if (word_ == kTagName) {
            if (ident_ || c_ == '/') {
                if (s_.InTag) {
                    InTagChar();
                }
                return;
            }
            const bool gt = c_ == '>';
            EndTagName(gt ? p_ + 1 : p_, gt);
            if (gt) {
                return;
            }
        }
        if (s_.InTag && s_.InAttrValue) {
            // A quoted value runs to its closing quote, '<' and '>' included.
            Put(p_, ccStr);
            if (c_ == s_.InAttrValue) {
                s_.InAttrValue = 0;
            }
            return;
        }
        if (c_ == '<') {
            word_ = kTagName;
            wordStart_ = p_;
            if (s_.InTag) {
                InTagChar();
            }
            return;
        }
        if (c_ == '>') {
            Put(p_, ccKey);
            s_.InTag = 0;
            if (s_.ScriptTag) {
                s_.InScript = 1;
            }
            return;
        }
        if (s_.InTag) {
            InTagChar();
        }
    }

    [[gnu::always_inline]] void InTagChar() {
        if (s_.AttrName) {
            if (c_ == '=') {
                s_.AttrName = 0;
            } else {
                Put(p_, ccVar);
            }
        } else if (s_.InAttrValue) {
            Put(p_, ccStr);
            if (c_ == s_.InAttrValue) {
                s_.InAttrValue = 0;
            }
        } else if (c_ == '"' || c_ == '\'') {
            s_.InAttrValue = static_cast<std::uint8_t>(c_);
            Put(p_, ccStr);
        } else {
            Put(p_, ccAttrVal);
            if (c_ == ' ') {
                s_.AttrName = 1;
            }
        }
    }

    // The tag name collected from wordStart_ ends before end (gt: at a '>' that belongs to it).
    [[gnu::always_inline]] void EndTagName(std::size_t end, bool gt) {
        word_ = kNoWord;
        s_.InTag = gt ? 0 : 1;
        s_.AttrName = 1;
        std::size_t from = wordStart_ + 1; // after the '<'
        if (from < end && t_[from] == '/') {
            ++from;
        }
        std::size_t to = end;
        if (to > from && t_[to - 1] == '>') {
            --to;
        }
        const std::u32string_view name(t_ + from, to - from);
        if (!lists_.HTML.Contains(name)) {
            return;
        }
        const bool closing = end - wordStart_ >= 2 && t_[wordStart_ + 1] == '/';
        if (closing) {
            s_.ScriptTag = 0;
            s_.StyleTag = 0;
        } else {
            const bool script = name.size() == 6 && EqualsIgnoringCase(name.data(), "script");
            s_.ScriptTag = script ? 1 : 0;
            s_.StyleTag = name.size() == 5 && EqualsIgnoringCase(name.data(), "style") ? 1 : 0;
            if (script && gt) {
                s_.InScript = 1;
            }
        }
        PutRange(wordStart_, end, ccKey);
    }

    // ---- Script body ----
    [[gnu::always_inline]] void ScriptChar() {
        Put(p_, DefaultKind());
        if (c_ == '>' && p_ >= 8 && EqualsIgnoringCase(t_ + p_ - 8, "</script>")) {
            // The end of the script body; the last known tag is now a closing one.
            s_.InScript = 0;
            s_.ScriptTag = 0;
            PutRange(p_ - 8, p_ + 1, ccKey);
            scriptQuote_ = 0;
            scriptEscape_ = false;
            scriptComment_ = false;
            return;
        }
        if (scriptQuote_) {
            Put(p_, ccStr);
            if (scriptEscape_) {
                scriptEscape_ = false;
            } else if (c_ == '\\') {
                scriptEscape_ = true;
            } else if (c_ == scriptQuote_) {
                scriptQuote_ = 0;
            }
            return;
        }
        if ((c_ == '"' || c_ == '\'') && !scriptComment_) {
            scriptQuote_ = c_;
            Put(p_, ccStr);
            return;
        }
        if (scriptComment_) {
            Put(p_, ccCmt);
            return;
        }
        if (prev_ == '/' && c_ == '/') {
            scriptComment_ = true;
            PutRange(p_ - 1, p_ + 1, ccCmt);
            return;
        }
        if (num_ == kPHPNumber) {
            Put(p_, ccNum);
            return;
        }
        if (IsDigit(c_) && Has(prev_, kNumStart) && word_ == kNoWord) {
            num_ = kPHPNumber;
            Put(p_, ccNum);
            return;
        }
        if (word_ == kNoWord && IsWordStart(c_)) {
            word_ = kScriptWord;
            wordStart_ = p_;
            s_.ScriptWord = 1;
        }
    }

    // ---- Style body (inside an HTML comment) ----
    // Returns whether the character belongs to something CSS knows: a number, a word, the end tag.
    [[gnu::always_inline]] bool CSSChar() {
        Put(p_, DefaultKind());
        if (c_ == '>' && p_ >= 7 && EqualsIgnoringCase(t_ + p_ - 7, "</style>")) {
            s_.StyleTag = 0;
            PutRange(p_ - 7, p_ + 1, ccKey);
            return true;
        }
        if (num_ == kCSSNumber) {
            Put(p_, ccNum);
            return true;
        }
        if ((IsDigit(c_) || c_ == '#') && Has(prev_, kNumStart) && word_ == kNoWord) {
            num_ = kCSSNumber;
            Put(p_, ccNum);
            return true;
        }
        if (word_ == kCSSWord) {
            return true;
        }
        if (word_ == kNoWord && IsWordStart(c_)) {
            word_ = kCSSWord;
            wordStart_ = p_;
            s_.ScriptWord = 1;
            return true;
        }
        return false;
    }

    const TLists& lists_;
    const char32_t* t_;
    std::size_t n_;
    // A copy of the state, so that writing kinds (bytes may alias anything) does not make the
    // compiler reload it after every character.
    TScanState s_;
    std::uint8_t* k_;

    std::size_t p_ = 0;
    TRunKind runKind_ = kRunPlain;
    std::size_t runsFrom_ = 0; // no run in HTML before this position (4 after the last '<')
    char32_t c_ = 0;
    bool ident_ = false;
    bool asX_ = false;                  // the character counts as 'x' for the next pair and window
    char32_t prev_ = U' ';              // the previous character
    char32_t w0_ = 0, w1_ = 0, w2_ = 0; // the last three characters, w2_ the current one

    // PHP
    bool lineComment_ = false;
    char32_t strQuote_ = 0;
    bool strEscape_ = false;
    bool inVar_ = false;
    // Script
    char32_t scriptQuote_ = 0;
    bool scriptEscape_ = false;
    bool scriptComment_ = false;
    // Shared by PHP, script and CSS
    TNum num_ = kNoNum;
    TWord word_ = kNoWord;
    std::size_t wordStart_ = 0;
};

TScanState InitialFor(THighlightMode mode) {
    TScanState s;
    s.AttrName = 1;
    if (mode == THighlightMode::Css) {
        s.InHTMLComment = 1;
        s.StyleTag = 1;
    } else if (mode == THighlightMode::Js) {
        s.InScript = 1;
    }
    return s;
}

} // namespace

// ---- Free functions -----------------------------------------------------------------------------

std::optional<THighlightMode> HighlightModeForFile(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    std::string ext;
    for (char c : name.substr(dot)) {
        ext.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    }
    if (ext == ".php" || ext == ".inc" || ext == ".htm" || ext == ".html" || ext == ".php5" ||
        ext == ".php4") {
        return THighlightMode::Html;
    }
    if (ext == ".css") {
        return THighlightMode::Css;
    }
    if (ext == ".js") {
        return THighlightMode::Js;
    }
    return std::nullopt;
}

bool IsHighlightIdentChar(char32_t c) {
    return IsIdent(c);
}

// ---- TPHPHighLight --------------------------------------------------------------------------------

TPHPHighLight::TPHPHighLight(const ISyntaxDocument& lines, THighlightMode mode)
    : lines_(lines), php_(TWordList::FromResource("PHPWrd")), html_(TWordList::FromResource("HTMLTags")),
      js_(TWordList::FromResource("JSWrd")), css_(TWordList::FromResource("CSSWrd")),
      initial_(InitialFor(mode)) {
    ResetStates();
}

void TPHPHighLight::SetCSSMode() {
    initial_ = InitialFor(THighlightMode::Css);
    ResetStates();
}

void TPHPHighLight::SetJSMode() {
    initial_ = InitialFor(THighlightMode::Js);
    ResetStates();
}

void TPHPHighLight::ScanLine(std::u32string_view text, TScanState& state, std::uint8_t* kinds) const {
    const TLists lists{php_, html_, js_, css_};
    if (kinds) {
        TLineScan<true, true> scan(lists, text, state, kinds);
        scan.Run();
        state = scan.State();
    } else {
        TLineScan<false, true> scan(lists, text, state, nullptr);
        scan.Run();
        state = scan.State();
    }
}

void TPHPHighLight::ScanLineCharByChar(std::u32string_view text, TScanState& state,
                                       std::uint8_t* kinds) const {
    const TLists lists{php_, html_, js_, css_};
    if (kinds) {
        TLineScan<true, false> scan(lists, text, state, kinds);
        scan.Run();
        state = scan.State();
    } else {
        TLineScan<false, false> scan(lists, text, state, nullptr);
        scan.Run();
        state = scan.State();
    }
}

std::uint16_t TPHPHighLight::Pack(const TScanState& s) {
    const unsigned quote = s.InAttrValue == 0 ? 0 : (s.InAttrValue == '"' ? 1 : 2);
    return static_cast<std::uint16_t>((s.InBlockComment ? 1 : 0) | (s.InPHP ? 2 : 0) |
                                      (s.InHTMLComment ? 4 : 0) | (s.InTag ? 8 : 0) | (s.AttrName ? 16 : 0) |
                                      quote << 5 | (s.ScriptTag ? 128 : 0) | (s.StyleTag ? 256 : 0) |
                                      (s.InScript ? 512 : 0) | (s.ScriptWord ? 1024 : 0));
}

TScanState TPHPHighLight::Unpack(std::uint16_t v) {
    TScanState s;
    s.InBlockComment = v & 1;
    s.InPHP = (v >> 1) & 1;
    s.InHTMLComment = (v >> 2) & 1;
    s.InTag = (v >> 3) & 1;
    s.AttrName = (v >> 4) & 1;
    const unsigned quote = (v >> 5) & 3;
    s.InAttrValue = quote == 0 ? 0 : (quote == 1 ? '"' : '\'');
    s.ScriptTag = (v >> 7) & 1;
    s.StyleTag = (v >> 8) & 1;
    s.InScript = (v >> 9) & 1;
    s.ScriptWord = (v >> 10) & 1;
    return s;
}

void TPHPHighLight::ResetStates() {
    states_.clear();
    stale_.clear();
    lineCount_ = lines_.LineCount();
}

int TPHPHighLight::LastValid() const {
    const int known = static_cast<int>(states_.size());
    return (stale_.empty() ? known : std::min(stale_.front().first, known)) - 1;
}

void TPHPHighLight::MarkStale(int begin, int end) {
    end = std::min(end, static_cast<int>(states_.size()));
    begin = std::max(begin, 0);
    if (begin >= end) {
        return;
    }
    // Insert [begin, end) and merge it with the ranges it touches.
    auto it = std::lower_bound(stale_.begin(), stale_.end(), begin,
                               [](const std::pair<int, int>& r, int v) { return r.second < v; });
    auto last = it;
    while (last != stale_.end() && last->first <= end) {
        begin = std::min(begin, last->first);
        end = std::max(end, last->second);
        ++last;
    }
    it = stale_.erase(it, last);
    stale_.insert(it, {begin, end});
}

void TPHPHighLight::LinesChanged(int first, int count) {
    if (count > 0) {
        MarkStale(first, first + count);
    }
}

void TPHPHighLight::LinesInserted(int at, int count) {
    if (count <= 0 || at < 0) {
        return;
    }
    lineCount_ += count;
    const int known = static_cast<int>(states_.size());
    if (at >= known) {
        return; // after the scanned part: nothing remembered moves
    }
    states_.insert(states_.begin() + at, static_cast<std::size_t>(count), 0);
    std::vector<std::pair<int, int>> moved;
    moved.reserve(stale_.size() + 1);
    for (const auto& r : stale_) {
        if (r.second <= at) {
            moved.push_back(r);
        } else if (r.first >= at) {
            moved.push_back({r.first + count, r.second + count});
        } else {
            moved.push_back({r.first, at});
            moved.push_back({at + count, r.second + count});
        }
    }
    stale_ = std::move(moved);
    // The new lines and the line after them (its line before changed).
    MarkStale(at, at + count + 1);
}

void TPHPHighLight::LinesDeleted(int at, int count) {
    if (count <= 0 || at < 0) {
        return;
    }
    lineCount_ -= count;
    const int known = static_cast<int>(states_.size());
    if (at >= known) {
        return;
    }
    const int end = std::min(at + count, known);
    states_.erase(states_.begin() + at, states_.begin() + end);
    const int removed = end - at;
    std::vector<std::pair<int, int>> moved;
    moved.reserve(stale_.size());
    auto map = [&](int v) { return v <= at ? v : (v >= end ? v - removed : at); };
    for (const auto& r : stale_) {
        const std::pair<int, int> m{map(r.first), map(r.second)};
        if (m.first < m.second) {
            if (!moved.empty() && moved.back().second >= m.first) {
                moved.back().second = std::max(moved.back().second, m.second);
            } else {
                moved.push_back(m);
            }
        }
    }
    stale_ = std::move(moved);
    // The line that now follows the removed ones has a new line before it.
    MarkStale(at, at + 1);
}

void TPHPHighLight::SyncLineCount() {
    // A host that changed the number of lines without telling gets a full rescan rather than
    // states of other lines.
    const int count = lines_.LineCount();
    if (count != lineCount_) {
        ResetStates();
    }
}

TScanState TPHPHighLight::StartState(int line) const {
    return line <= 0 ? initial_ : Unpack(states_[static_cast<std::size_t>(line - 1)]);
}

int TPHPHighLight::Commit(int k, const TScanState& s) {
    const std::uint16_t packed = Pack(s);
    const int known = static_cast<int>(states_.size());
    if (k >= known) {
        states_.push_back(packed);
        return k + 1;
    }
    std::uint16_t& stored = states_[static_cast<std::size_t>(k)];
    const bool same = stored == packed;
    stored = packed;
    if (!stale_.empty() && stale_.front().first == k) {
        if (++stale_.front().first == stale_.front().second) {
            stale_.erase(stale_.begin());
        }
    }
    if (same) {
        // Every line up to the next stale one follows from this state as it did before.
        return stale_.empty() ? known : stale_.front().first;
    }
    MarkStale(k + 1, k + 2);
    return k + 1;
}

void TPHPHighLight::EnsureStates(int line) {
    SyncLineCount();
    line = std::min(line, lineCount_ - 1);
    int k = LastValid() + 1;
    while (k <= line) {
        TScanState s = StartState(k);
        ScanLine(lines_.Line(k), s, nullptr);
        ++rescanned_;
        k = Commit(k, s);
    }
}

TScanState TPHPHighLight::EndState(int line) {
    if (line < 0) {
        return initial_;
    }
    EnsureStates(line);
    if (line >= static_cast<int>(states_.size())) {
        return initial_;
    }
    return Unpack(states_[static_cast<std::size_t>(line)]);
}

void TPHPHighLight::HighlightLine(int line, std::vector<std::uint8_t>& kinds) {
    kinds.clear();
    SyncLineCount();
    if (line < 0 || line >= lineCount_) {
        return;
    }
    EnsureStates(line - 1);
    const std::u32string_view text = lines_.Line(line);
    kinds.resize(text.size());
    TScanState s = StartState(line);
    ScanLine(text, s, kinds.data());
    // The scan gives this line's end state from a trusted start: keep it, and when it differs
    // from the remembered one the lines after are rescanned before they are used.
    if (line <= LastValid() + 1) {
        Commit(line, s);
    }
}

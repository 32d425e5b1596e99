#pragma once
// What the code editor knows of a syntax highlighter: the kinds it gives characters, the colour each
// kind is painted in, the text it reads, and the operations the editor drives it with.
//
// The editor hands the highlighter its text through ISyntaxDocument (logical lines of code points),
// tells it which lines changed, and asks for the kinds of a line when it paints that line.

#include <cstdint>
#include <string_view>
#include <vector>

// The class the scanner gives a character (one byte per character).
enum TCharCtx : std::uint8_t {
    ccSpace = 0,   // identifier characters, control characters, the markers U+00B7 and U+00AC
    ccSym = 1,     // every other character: operators, punctuation, blanks
    ccVar = 2,     // PHP variables; attribute names inside HTML tags
    ccCmt = 3,     // comments
    ccNum = 4,     // numbers
    ccStr = 5,     // strings; quoted attribute values
    ccKey = 6,     // keywords, known HTML tags, PHP and comment delimiters
    ccFunc = 7,    // not produced
    ccAttr = 8,    // not produced
    ccAttrVal = 9, // unquoted attribute values and the rest of a tag after an equals sign
};
constexpr int kCharCtxCount = 10;

// How a kind is painted. Colours are platform colour values (red in the lowest byte, then green,
// then blue). A highlighter sets only the text colour: background, font style and the attribute's
// Kind keep the defaults the editor filled in.
struct TKindPaint {
    std::uint32_t Color;
};
constexpr TKindPaint kKindPaint[kCharCtxCount] = {
    {0x000000}, // ccSpace   black
    {0x008000}, // ccSym     green
    {0x800080}, // ccVar     purple
    {0x808080}, // ccCmt     gray
    {0x000080}, // ccNum     maroon
    {0x800000}, // ccStr     navy
    {0x808000}, // ccKey     teal
    {0x000000}, // ccFunc    black
    {0x800080}, // ccAttr    purple
    {0x800000}, // ccAttrVal navy
};
// The text colour of a kind; kinds out of range get the colour of ccSpace.
inline std::uint32_t KindColor(std::uint8_t kind) {
    return kKindPaint[kind < kCharCtxCount ? kind : 0].Color;
}

// The text a highlighter reads: the editor's logical lines, each a run of code points without its
// line break. The view Line(i) returns is used before the next call of Line and before the text
// changes, so an adapter may hand out a view of one reused buffer.
class ISyntaxDocument {
public:
    virtual ~ISyntaxDocument() = default;
    virtual int LineCount() const = 0;
    virtual std::u32string_view Line(int i) const = 0;
};

class TSyntaxHighLight {
public:
    virtual ~TSyntaxHighLight() = default;

    // kinds becomes one kind per character of line `line` of the document (empty for a line index
    // outside the document).
    virtual void HighlightLine(int line, std::vector<std::uint8_t>& kinds) = 0;
    // Every remembered scanner state is distrusted (after a new text was loaded).
    virtual void ResetStates() = 0;

    // Edits of the document, told after they happened, so that no remembered state goes stale.
    // The text of lines [first, first + count) changed.
    virtual void LinesChanged(int first, int count) = 0;
    // count lines were inserted before line at (at = the old line count: appended).
    virtual void LinesInserted(int at, int count) = 0;
    // Lines [at, at + count) were removed.
    virtual void LinesDeleted(int at, int count) = 0;
};

#pragma once
// Small record types shared by the code editor's modules: character attributes, selection marks,
// caret positions, bookmarks and the editor's error types.

#include "editor/core/CompactString.h"
#include "editor/core/LazyVector.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Colour and style of one character as the highlighter leaves it. Colours are 32-bit values with red
// in the lowest byte, then green, then blue (top byte 0), or a system colour index (top byte 0xFF).
struct TCharAttr {
    std::uint32_t Color = 0;
    std::uint32_t BkColor = 0;
    std::uint8_t Style = 0; // bit 0 bold, bit 1 italic, bit 2 underline, bit 3 strike-out
    std::uint8_t Kind = 0;  // token class for hosts; 0 unless a highlighter sets it

    friend bool operator==(const TCharAttr&, const TCharAttr&) = default;
};

constexpr std::uint8_t fsBold = 1;
constexpr std::uint8_t fsItalic = 2;
constexpr std::uint8_t fsUnderline = 4;
constexpr std::uint8_t fsStrikeOut = 8;

// The colours of each character of a line as the highlighter hook fills them (OnHighlight).
using TLineAttrs = std::vector<TCharAttr>;
// What a line keeps of them: per character one index into the editor's small table of distinct
// attributes (index 0 is the default), so that colours cost one byte per character.
using TLineIndexAttrs = TLazyVector<std::uint8_t>;
// One flag per character position of the row being drawn: true where it is selected. Kept as bytes
// (not a bit vector) so that hosts can take references to elements.
using TSelAttrs = std::vector<std::uint8_t>;

// Completion's automatic word replacement: word (lower case) and its replacement.
struct TAutoChangeWord {
    TCompactString Word;
    TCompactString Replacement;
};

// A caret position in display coordinates: column within the display row, and the display row.
struct TCellPos {
    int Col = 0;
    int Row = 0;

    friend bool operator==(const TCellPos&, const TCellPos&) = default;
};

// Ordering of positions: rows first, then columns.
inline bool CellBefore(const TCellPos& a, const TCellPos& b) {
    return a.Row < b.Row || (a.Row == b.Row && a.Col < b.Col);
}

// A logical position: line index and column within the line.
struct TLineCol {
    int Line = 0;
    int Col = 0;

    friend bool operator==(const TLineCol&, const TLineCol&) = default;
};

// Result of a row lookup: the line that holds a row and the row's index within the line.
struct TRowLine {
    int Line = -1;
    int Piece = -1;

    friend bool operator==(const TRowLine&, const TRowLine&) = default;
};

struct TBookmark {
    int Col = 0;
    int Row = 0;
    bool IsSet = false;
};

// Linear position in the whole text (every line followed by CR LF).
using TTextPos = std::int64_t;

// Errors the editor raises to its host.
class EAdvEditError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Index outside a list: "List index out of bounds (%d)".
class EListError : public std::out_of_range {
public:
    explicit EListError(long long index);
    long long Index() const { return index_; }

private:
    long long index_;
};

// A file that cannot be opened or read.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

#pragma once
// The highlighter of PHP files: HTML with PHP blocks, script blocks and style blocks, or a whole file
// of CSS or of JavaScript. It remembers the scanner state at the end of every line, so that a line is
// coloured without rescanning the file from its top, and after an edit rescans only from the first
// changed line until the states agree again with the remembered ones.

#include "editor/highlight/SyntaxHL.h"
#include "editor/highlight/WordList.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// The scanner state between lines, one byte per flag.
struct TScanState {
    std::uint8_t InBlockComment = 0; // inside a PHP block comment
    std::uint8_t InPHP = 0;          // inside a PHP block
    std::uint8_t InHTMLComment = 0;  // inside an HTML comment
    std::uint8_t InTag = 0;          // inside an HTML tag after its name
    std::uint8_t AttrName = 0;       // inside a tag, reading an attribute name
    std::uint8_t InAttrValue = 0;    // inside a quoted attribute value: the quote character, else 0
    std::uint8_t ScriptTag = 0;      // the last known tag was an opening SCRIPT
    std::uint8_t StyleTag = 0;       // the last known tag was an opening STYLE
    std::uint8_t InScript = 0;       // inside a script body
    std::uint8_t ScriptWord = 0;     // a script or style keyword is being collected (within a line)
    bool operator==(const TScanState&) const = default;
};

enum class THighlightMode {
    Html, // HTML with PHP, script and style blocks
    Css,  // a whole file of CSS
    Js,   // a whole file of JavaScript
};

// The highlighter mode for a file, by its extension compared ignoring case: .php .inc .htm .html .php5
// .php4 give Html, .css Css, .js Js; any other file has no highlighter.
std::optional<THighlightMode> HighlightModeForFile(std::string_view path);

// Whether the scanner counts c as an identifier character: ASCII letters, digits and '_', and every
// code point from U+0080 that is a letter or digit. Non-ASCII code points count as letters unless
// they lie in a symbol, punctuation, space, surrogate (raw byte), private-use or special range.
bool IsHighlightIdentChar(char32_t c);

class TPHPHighLight : public TSyntaxHighLight {
public:
    // Loads the four compiled-in word lists (std::runtime_error when one is missing). The document
    // is not owned and must outlive the highlighter.
    explicit TPHPHighLight(const ISyntaxDocument& lines, THighlightMode mode = THighlightMode::Html);

    // Change the state before the first line (call right after creation; remembered states reset).
    void SetCSSMode();
    void SetJSMode();
    const TScanState& InitialState() const { return initial_; }

    void HighlightLine(int line, std::vector<std::uint8_t>& kinds) override;
    void ResetStates() override;
    void LinesChanged(int first, int count) override;
    void LinesInserted(int at, int count) override;
    void LinesDeleted(int at, int count) override;

    // Make the end states of lines 0..line trustworthy: rescan from the first stale line, skipping
    // ahead whenever a rescanned line ends in the state it ended in before.
    void EnsureStates(int line);
    // The last line whose remembered end state is trusted; -1 when none.
    int LastValid() const;
    // The end state of a line (after EnsureStates(line)); the initial state for a line before 0.
    TScanState EndState(int line);

    // Scans text starting in state (which becomes the end state); when kinds is not null it receives
    // one kind per character of text.
    void ScanLine(std::u32string_view text, TScanState& state, std::uint8_t* kinds) const;
    // The same scan taking every character on its own, without passing over runs of characters
    // that only take a kind: the reference that ScanLine is tested against.
    void ScanLineCharByChar(std::u32string_view text, TScanState& state, std::uint8_t* kinds) const;

    // How many lines were scanned for states since creation (rescans only, not HighlightLine's
    // own scan of the line it colours).
    std::uint64_t RescannedLines() const { return rescanned_; }

    const TWordList& HTMLTags() const { return html_; }

private:
    static std::uint16_t Pack(const TScanState& s);
    static TScanState Unpack(std::uint16_t v);
    TScanState StartState(int line) const;
    // Stores s as the end state of line k (k = LastValid() + 1 or a trusted line) and returns the
    // next line that needs a scan.
    int Commit(int k, const TScanState& s);
    void MarkStale(int begin, int end);
    void SyncLineCount();

    const ISyntaxDocument& lines_;
    TWordList php_;
    TWordList html_;
    TWordList js_;
    TWordList css_;
    TScanState initial_;

    // End states of lines [0, states_.size()), packed into 16 bits each. Every line in that range
    // that is not stale ended in its state when scanned from the state stored for the line before.
    std::vector<std::uint16_t> states_;
    // Sorted, disjoint ranges [first, second) of lines whose stored state may not follow from the
    // line before (their text changed, or the line before them was inserted or removed).
    std::vector<std::pair<int, int>> stale_;
    // The document's line count as the notifications describe it.
    int lineCount_ = 0;
    std::uint64_t rescanned_ = 0;
};

#pragma once
// Where F1 leads from a word of the code: the entry of the script library's reference that describes
// it (a global function, a native class or method, an attribute of the window description, an event),
// else the library method's own comment, else the PHP engine's function with its signature. Display-
// free; the help window shows what this finds.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct THelpEntry {
    enum class TKind { None, Reference, Page };
    TKind Kind = TKind::None;
    // Reference: the 0-based line of the reference text where the entry stands.
    int Line = 0;
    // Page: a short page in Markdown (a library method's comment, a PHP function's signature).
    std::string Page;
};

class THelpIndex {
public:
    // `reference`: the reference in Markdown. `libraryFiles`: the script library's PHP files (name and
    // text). `phpFunctions`: the engine's functions, one "name<TAB>signature" line each.
    THelpIndex(std::string reference, std::vector<std::pair<std::string, std::string>> libraryFiles,
               std::string_view phpFunctions);

    const std::string& Reference() const { return reference_; }
    // What F1 on `word` shows (letter case ignored, as PHP ignores it for names of functions, methods
    // and classes, and the window description for attribute names).
    THelpEntry Find(std::string_view word) const;
    // The line of the heading a link "#fragment" of the reference leads to (the heading's text in
    // lower case, spaces as "-", other punctuation left out); -1 when there is none.
    int HeadingLine(std::string_view fragment) const;

private:
    int ReferenceLine(std::string_view word) const;
    std::string LibraryPage(std::string_view word) const;
    std::string PhpFunctionPage(std::string_view word) const;

    std::string reference_;
    std::vector<std::string_view> lines_;
    std::vector<std::pair<std::string, std::string>> library_;
    std::vector<std::pair<std::string, std::string>> phpFunctions_;
};

// The identifier at or just before `column` (0-based, in code points) of `line`, without a leading
// `$`; empty when there is none.
std::string WordAt(std::u32string_view line, int column);

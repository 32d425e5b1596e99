/*
 * Looks a word up in three sources held in memory and gives back either a line number in the
 * reference or a small Markdown page. WordAt cuts the word out of an editor line; Find then tries
 * ReferenceLine, LibraryPage and PhpFunctionPage in that order and stops at the first hit. The
 * constructor splits the reference and the function list once, while library files are kept whole
 * and split again during each search. ReferenceLine and HeadingLine number lines by the same
 * split.
 */
#include "ide/codenav/HelpIndex.h"

#include "editor/core/TextCodec.h"
#include "shared/text/AsciiText.h"

namespace {

bool IsWordChar(char32_t c) {
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           c >= 0x80;
}

bool IsNameChar(char c) {
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The views point into `text`, so they hold only while its buffer lives unchanged. The loop also
// runs when start equals the size, so a final line feed yields a last empty line: "a\r\nb\n" gives
// "a", "b" and "".
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos)
            lf = text.size();
        std::string_view line = text.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = lf + 1;
    }
    return lines;
}

// True when `text` holds the code span `word` as a name: "`word`", "`word(...", "`word, ", "`word->"
// or "`$this->word(" (letter case ignored).
bool NamesInCode(std::string_view text, std::string_view word) {
    for (std::size_t tick = text.find('`'); tick != std::string_view::npos; tick = text.find('`', tick + 1)) {
        std::size_t at = tick + 1;
        // The longer prefix must be tried first: "$" also matches "$this->Rem(" and would leave
        // "this->Rem(" to be compared with the word.
        for (std::string_view prefix : {"$this->", "$"})
            if (text.substr(at, prefix.size()) == prefix) {
                at += prefix.size();
                break;
            }
        if (!ascii::SameText(text.substr(at, word.size()), word))
            continue;
        // "`Calc.exe`" names a file, not Calc.
        const std::size_t after = at + word.size();
        // The next character must end the name, so that Rem does not match at the start of
        // "`Remove(`".
        if (after >= text.size() || (!IsNameChar(text[after]) && text[after] != '.'))
            return true;
    }
    return false;
}

// The first cell of a table row ("| `Rem($text)` | ..."); empty for any other line.
std::string_view FirstCell(std::string_view line) {
    if (line.size() < 2 || line[0] != '|')
        return {};
    const std::size_t end = line.find('|', 1);
    return end == std::string_view::npos ? std::string_view() : line.substr(1, end - 1);
}

} // namespace

THelpIndex::THelpIndex(std::string reference, std::vector<std::pair<std::string, std::string>> libraryFiles,
                       std::string_view phpFunctions)
    : reference_(std::move(reference)), library_(std::move(libraryFiles)) {
    // Split from the member, not from the parameter, which has been moved from. lines_ holds views
    // into reference_, so that string must stay unchanged as long as lines_ is used.
    lines_ = SplitLines(reference_);
    for (std::string_view line : SplitLines(phpFunctions)) {
        const std::size_t tab = line.find('\t');
        // A line without a tab, or with nothing before it, is left out. Both halves are copied, so
        // the caller's text is needed only during construction.
        if (tab != std::string_view::npos && tab > 0)
            phpFunctions_.emplace_back(std::string(line.substr(0, tab)), std::string(line.substr(tab + 1)));
    }
}

int THelpIndex::ReferenceLine(std::string_view word) const {
    // A table row that lists the word first (functions, attributes, events), then a heading, then any
    // mention as code. Code blocks (examples) do not count.
    for (int pass = 0; pass < 3; ++pass) {
        bool inCode = false;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const std::string_view line = lines_[i];
            if (line.rfind("```", 0) == 0) {
                inCode = !inCode;
                continue;
            }
            if (inCode)
                continue;
            const bool found = pass == 0   ? NamesInCode(FirstCell(line), word)
                               : pass == 1 ? line.rfind("#", 0) == 0 && NamesInCode(line, word)
                                           : NamesInCode(line, word);
            if (found)
                return static_cast<int>(i);
        }
    }
    return -1;
}

// Takes the first declaration in file order, so a method of the same name in a later class is not
// reached. The word "function", one blank, the name and "(" must stand together on one line.
std::string THelpIndex::LibraryPage(std::string_view word) const {
    for (const auto& [name, text] : library_) {
        const std::vector<std::string_view> lines = SplitLines(text);
        std::string owner;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string_view line = lines[i];
            const std::size_t first = line.find_first_not_of(" \t");
            if (first == std::string_view::npos)
                continue;
            line.remove_prefix(first);
            if (line.rfind("class ", 0) == 0 || line.rfind("abstract class ", 0) == 0) {
                const std::size_t at = line.find("class ") + 6;
                std::size_t end = at;
                while (end < line.size() && IsNameChar(line[end]))
                    ++end;
                owner = std::string(line.substr(at, end - at));
                continue;
            }
            const std::size_t fn = line.find("function ");
            if (fn == std::string_view::npos || line.rfind("//", 0) == 0 || line.rfind("*", 0) == 0)
                continue;
            const std::size_t at = fn + 9;
            if (!ascii::SameText(line.substr(at, word.size()), word) || at + word.size() >= line.size() ||
                line[at + word.size()] != '(')
                continue;
            // The signature up to the body, and the doc comment above it.
            std::string_view signature = line.substr(at);
            // "function Rem($text) {" becomes "Rem($text)"; the loop below also drops the ";" of a
            // method without a body.
            if (const std::size_t brace = signature.find('{'); brace != std::string_view::npos)
                signature = signature.substr(0, brace);
            while (!signature.empty() && (signature.back() == ' ' || signature.back() == ';'))
                signature.remove_suffix(1);
            std::vector<std::string> comment;
            for (std::size_t j = i; j-- > 0;) {
                std::string_view c = lines[j];
                const std::size_t f = c.find_first_not_of(" \t");
                if (f == std::string_view::npos)
                    break;
                c.remove_prefix(f);
                if (c.rfind("/**", 0) == 0 || c.rfind("*/", 0) == 0 || c.rfind("*", 0) == 0) {
                    c.remove_prefix(c.rfind("/**", 0) == 0 ? 3 : c.rfind("*/", 0) == 0 ? 2 : 1);
                    if (const std::size_t end = c.rfind("*/"); end != std::string_view::npos)
                        c = c.substr(0, end);
                    while (!c.empty() && c.front() == ' ')
                        c.remove_prefix(1);
                    comment.insert(comment.begin(), std::string(c));
                    if (lines[j].find("/**") != std::string_view::npos)
                        break;
                    continue;
                }
                break;
            }
            std::string page =
                "## " + (owner.empty() ? std::string() : owner + "::") + std::string(signature) + "\n\n";
            for (const std::string& c : comment)
                if (!c.empty())
                    page += c + "\n";
            page += "\n*From the script library, " + name + ".*\n";
            return page;
        }
    }
    return {};
}

std::string THelpIndex::PhpFunctionPage(std::string_view word) const {
    for (const auto& [name, signature] : phpFunctions_)
        if (ascii::SameText(name, word))
            return "## " + signature +
                   "\n\nA function of the PHP engine. Its manual page: " + "<https://www.php.net/function." +
                   ascii::Lower(name) + ">\n";
    return {};
}

int THelpIndex::HeadingLine(std::string_view fragment) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        std::string_view line = lines_[i];
        if (line.empty() || line[0] != '#')
            continue;
        line.remove_prefix(std::min(line.find_first_not_of('#'), line.size()));
        // "## The `Rem` function" becomes "-the-rem-function" and, once the leading "-" is
        // dropped, "the-rem-function". The comparison is exact, so the fragment must come in lower
        // case; of equal headings the first wins.
        std::string slug;
        for (char c : line) {
            if (c == ' ')
                slug += '-';
            else if (c == '-' || c == '_' || IsNameChar(c) || static_cast<unsigned char>(c) >= 0x80)
                slug += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        while (!slug.empty() && slug.front() == '-')
            slug.erase(0, 1);
        if (slug == fragment)
            return static_cast<int>(i);
    }
    return -1;
}

THelpEntry THelpIndex::Find(std::string_view word) const {
    THelpEntry entry;
    if (word.empty())
        return entry;
    if (const int line = ReferenceLine(word); line >= 0) {
        entry.Kind = THelpEntry::TKind::Reference;
        entry.Line = line;
    } else if (std::string page = LibraryPage(word); !page.empty()) {
        entry.Kind = THelpEntry::TKind::Page;
        entry.Page = std::move(page);
    } else if (std::string php = PhpFunctionPage(word); !php.empty()) {
        entry.Kind = THelpEntry::TKind::Page;
        entry.Page = std::move(php);
    }
    return entry;
}

std::string WordAt(std::u32string_view line, int column) {
    if (column < 0)
        return {};
    // A caret beyond the line's end counts as just past its last character.
    std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(column), line.size());
    // On the `$` of a variable: its name.
    if (end + 1 < line.size() && line[end] == '$' && IsWordChar(line[end + 1]))
        ++end;
    // On the word, or just past its end.
    else if ((end >= line.size() || !IsWordChar(line[end])) && end > 0 && IsWordChar(line[end - 1]))
        --end;
    // In "$foo = 1", columns 0 to 4 all give "foo": 0 steps over the "$" and 4 steps back from the
    // blank. Column 5, the "=", has a blank before it and ends here.
    if (end >= line.size() || !IsWordChar(line[end]))
        return {};
    std::size_t start = end;
    while (start > 0 && IsWordChar(line[start - 1]))
        --start;
    while (end < line.size() && IsWordChar(line[end]))
        ++end;
    return textcodec::EncodeUtf8(line.substr(start, end - start));
}

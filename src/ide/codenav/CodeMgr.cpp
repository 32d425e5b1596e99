#include "ide/codenav/CodeMgr.h"

#include <algorithm>

namespace {

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

// PHP folds the letter case of names in ASCII only; so does the search.
bool SameIgnoringCase(std::string_view text, std::size_t at, std::string_view word) {
    if (at + word.size() > text.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (Upper(text[at + i]) != Upper(word[i]))
            return false;
    return true;
}

// The character column of a byte offset of UTF-8 text.
int ColumnOf(std::string_view text, std::size_t offset) {
    int column = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++column;
    return column;
}

// The keyword `word` at byte `at` of `line`, standing alone on its left.
bool KeywordAt(std::string_view line, std::size_t at, std::string_view word) {
    return SameIgnoringCase(line, at, word) && (at == 0 || !IdentifierChar(line[at - 1]));
}

std::size_t SkipBlanks(std::string_view line, std::size_t at) {
    while (at < line.size() && Blank(line[at]))
        ++at;
    return at;
}

// True when `at` lies in a line comment ("//" or "#") or the line is a comment line of a block comment
// (it starts with "/*" or "*").
bool InComment(std::string_view line, std::size_t at) {
    const std::size_t first = SkipBlanks(line, 0);
    if (SameIgnoringCase(line, first, "/*") || SameIgnoringCase(line, first, "*"))
        return true;
    for (std::size_t i = 0; i < at && i < line.size(); ++i) {
        if (line[i] == '#' || (line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/'))
            return true;
    }
    return false;
}

} // namespace

bool TCodeManager::IsIdentifier(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
        if (!IdentifierChar(c))
            return false;
    return true;
}

std::vector<std::string> TCodeManager::Lines() const {
    std::vector<std::string> lines;
    const int count = editor_.LineCount();
    lines.reserve(static_cast<std::size_t>(std::max(0, count)));
    for (int i = 0; i < count; ++i)
        lines.push_back(editor_.LineText(i));
    return lines;
}

bool TCodeManager::FindText(std::string_view text) {
    const int count = editor_.LineCount();
    for (int i = 0; i < count; ++i) {
        const std::string line = editor_.LineText(i);
        for (std::size_t at = 0; at + text.size() <= line.size(); ++at) {
            if (SameIgnoringCase(line, at, text)) {
                foundLine_ = i;
                foundColumn_ = ColumnOf(line, at);
                return true;
            }
        }
    }
    return false;
}

TCodeManager::TPlace TCodeManager::FindFunction(const std::vector<std::string>& lines,
                                                std::string_view name) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        for (std::size_t at = 0; at < line.size(); ++at) {
            if (!KeywordAt(line, at, "function"))
                continue;
            std::size_t pos = at + 8;
            const std::size_t afterKeyword = pos;
            pos = SkipBlanks(line, pos);
            if (pos == afterKeyword)
                continue;
            if (pos < line.size() && line[pos] == '&')
                pos = SkipBlanks(line, pos + 1);
            if (!SameIgnoringCase(line, pos, name))
                continue;
            const std::size_t namePos = pos;
            pos = SkipBlanks(line, pos + name.size());
            if (pos < line.size() && line[pos] == '(' && !InComment(line, at))
                return {static_cast<int>(i), ColumnOf(line, namePos)};
        }
    }
    return {};
}

TCodeManager::TPlace TCodeManager::FindClass(const std::vector<std::string>& lines, std::string_view name) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        for (std::size_t at = 0; at < line.size(); ++at) {
            if (!KeywordAt(line, at, "class"))
                continue;
            const std::size_t afterKeyword = at + 5;
            const std::size_t pos = SkipBlanks(line, afterKeyword);
            if (pos == afterKeyword || !SameIgnoringCase(line, pos, name))
                continue;
            const std::size_t end = pos + name.size();
            if ((end < line.size() && IdentifierChar(line[end])) || InComment(line, at))
                continue;
            return {static_cast<int>(i), ColumnOf(line, at)};
        }
    }
    return {};
}

TCodeManager::TPlace TCodeManager::FindBodyStart(const std::vector<std::string>& lines, TPlace classPlace) {
    if (!classPlace.Found())
        return {};
    for (std::size_t i = static_cast<std::size_t>(classPlace.Line); i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        std::size_t at = 0;
        if (static_cast<int>(i) == classPlace.Line) {
            // From the byte of the class keyword's column on.
            int column = 0;
            while (at < line.size() && column < classPlace.Column) {
                ++at;
                while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80)
                    ++at;
                ++column;
            }
        }
        for (; at < line.size(); ++at) {
            if (line[at] == '#' || (line[at] == '/' && at + 1 < line.size() && line[at + 1] == '/'))
                break; // the rest of the line is a comment
            if (line[at] == '{')
                return {static_cast<int>(i), ColumnOf(line, at)};
            // A statement ended, a block closed or the PHP code ended before any body opened.
            if (line[at] == ';' || line[at] == '}' || line.substr(at, 2) == "?>")
                return {};
        }
    }
    return {};
}

std::vector<std::string> TCodeManager::HandlerLines(const std::string& name) {
    return {"  function " + name + "(){", "      ", "  }", ""};
}

TCodeManager::TResult TCodeManager::GoToHandler(const std::string& className, const std::string& handler) {
    // The designer composes "name()"; the method's name is what comes before the parentheses.
    std::string name = handler;
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, "()") == 0)
        name.resize(name.size() - 2);
    if (!IsIdentifier(name))
        return TResult::BadName;

    const std::vector<std::string> lines = Lines();
    const TPlace existing = FindFunction(lines, name);
    if (existing.Found()) {
        foundLine_ = existing.Line;
        foundColumn_ = existing.Column;
        editor_.MoveCaret(4, std::min(existing.Line + 1, static_cast<int>(lines.size()) - 1));
        editor_.SetOrigin(0, existing.Line);
        return TResult::Found;
    }

    const TPlace classPlace = FindClass(lines, className);
    if (!classPlace.Found())
        return TResult::NoClass;
    const TPlace brace = FindBodyStart(lines, classPlace);
    if (!brace.Found())
        return TResult::NoBody;
    foundLine_ = classPlace.Line;
    foundColumn_ = classPlace.Column;

    // The handler becomes the first method: on the line after the body's opening brace. When more
    // follows the brace on its line ("{}" of an empty class), the brace's line is broken after it.
    const std::vector<std::string> written = HandlerLines(name);
    std::string text;
    for (const std::string& line : written)
        text += line + "\n";
    const std::string& braceLine = lines[static_cast<std::size_t>(brace.Line)];
    std::size_t braceByte = 0;
    for (int column = 0; braceByte < braceLine.size(); ++braceByte) {
        if ((static_cast<unsigned char>(braceLine[braceByte]) & 0xC0) == 0x80)
            continue;
        if (column++ == brace.Column)
            break;
    }
    const std::string_view rest = std::string_view(braceLine).substr(braceByte + 1);
    // A comment after the brace stays with it.
    const std::size_t restStart = SkipBlanks(rest, 0);
    const bool restBlank =
        restStart == rest.size() || rest[restStart] == '#' || rest.substr(restStart, 2) == "//";
    const int first = brace.Line + 1; // the handler's declaration line
    if (restBlank && first < static_cast<int>(lines.size())) {
        editor_.MoveCaret(0, first);
        editor_.SetOrigin(0, classPlace.Line);
        editor_.InsertText(0, first, text);
    } else {
        if (restBlank) // the brace's line ends the text: the handler is appended after it
            text.pop_back();
        const int column = brace.Column + 1 + (restBlank ? ColumnOf(rest, rest.size()) : 0);
        editor_.MoveCaret(column, brace.Line);
        editor_.SetOrigin(0, classPlace.Line);
        editor_.InsertText(column, brace.Line, "\n" + text);
    }
    editor_.MoveCaret(4, first + 1);
    return TResult::Written;
}

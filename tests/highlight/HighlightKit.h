#pragma once
// Helpers of the highlighter tests: a document over a vector of lines, and kinds as digit strings.

#include "editor/core/TextCodec.h"
#include "editor/highlight/PhpHighlighter.h"

#include <string>
#include <string_view>
#include <vector>

class TVectorDocument : public ISyntaxDocument {
public:
    std::vector<std::u32string> Lines;
    int LineCount() const override { return static_cast<int>(Lines.size()); }
    std::u32string_view Line(int i) const override { return Lines[static_cast<std::size_t>(i)]; }
};

// The lines of a UTF-8 text cut at '\n'.
inline std::vector<std::u32string> SplitLines(std::string_view utf8) {
    std::vector<std::u32string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = utf8.find('\n', start);
        lines.push_back(textcodec::DecodeUtf8(utf8.substr(start, nl - start)));
        if (nl == std::string_view::npos) {
            return lines;
        }
        start = nl + 1;
    }
}

inline std::string Digits(const std::vector<std::uint8_t>& kinds) {
    std::string s;
    for (std::uint8_t k : kinds) {
        s.push_back(static_cast<char>('0' + k));
    }
    return s;
}

// Kinds of every line scanned from the initial state down, without the remembered states: the
// reference the incremental highlighting must agree with. Lines joined by '\n'.
inline std::string ScanFromScratch(const TPHPHighLight& hl, const std::vector<std::u32string>& lines) {
    std::string out;
    TScanState s = hl.InitialState();
    std::vector<std::uint8_t> kinds;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        kinds.assign(lines[i].size(), 0xFF);
        hl.ScanLine(lines[i], s, kinds.data());
        if (i) {
            out.push_back('\n');
        }
        out += Digits(kinds);
    }
    return out;
}

// Kinds of every line through HighlightLine, lines joined by '\n'.
inline std::string HighlightAll(TPHPHighLight& hl, const ISyntaxDocument& doc) {
    std::string out;
    std::vector<std::uint8_t> kinds;
    for (int i = 0; i < doc.LineCount(); ++i) {
        hl.HighlightLine(i, kinds);
        if (i) {
            out.push_back('\n');
        }
        out += Digits(kinds);
    }
    return out;
}

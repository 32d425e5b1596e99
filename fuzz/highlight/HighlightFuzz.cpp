// Drives the highlighter with arbitrary bytes: a mode, a document, then a sequence of edits (lines
// inserted, removed, replaced, typed into, cut) each told to the highlighter, with lines painted in
// between. Every painted line must get exactly one kind from 0 to 9 per character, and after the
// edits every line's kinds must equal those of a character-by-character scan of the final text from
// its first line.
//
// Input: [mode] [text length: 2 bytes, big-endian, 12 bits] [text ...] then commands: one byte, then
// the bytes the command reads (line index, column, length, text).
#include "editor/core/TextCodec.h"
#include "editor/highlight/PhpHighlighter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool ok, int line) {
    if (!ok) {
        std::fprintf(stderr, "highlighter invariant failed at line %d\n", line);
        std::abort();
    }
}
#define check(ok) Check((ok), __LINE__)

class TInput {
public:
    TInput(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    bool Empty() const { return p_ >= end_; }
    std::uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
    std::string Bytes(std::size_t n) {
        n = std::min(n, static_cast<std::size_t>(end_ - p_));
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return s;
    }
    // Text of a line: code points of the bytes, line breaks left out.
    std::u32string Text(std::size_t n) {
        std::u32string t = textcodec::DecodeUtf8(Bytes(n));
        std::erase_if(t, [](char32_t c) { return c == U'\r' || c == U'\n'; });
        return t;
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

class TDoc : public ISyntaxDocument {
public:
    std::vector<std::u32string> Lines;
    int LineCount() const override { return static_cast<int>(Lines.size()); }
    std::u32string_view Line(int i) const override { return Lines[static_cast<std::size_t>(i)]; }
};

void Paint(TPHPHighLight& hl, const TDoc& doc, int line, std::vector<std::uint8_t>& kinds) {
    hl.HighlightLine(line, kinds);
    check(kinds.size() == doc.Lines[static_cast<std::size_t>(line)].size());
    for (std::uint8_t k : kinds) {
        check(k < kCharCtxCount);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One highlighter per mode for the whole run (making the word lists costs more than most
    // inputs); each input starts with a new text and ResetStates, as after opening a file.
    static TDoc doc;
    static TPHPHighLight highlighters[] = {TPHPHighLight(doc, THighlightMode::Html),
                                           TPHPHighLight(doc, THighlightMode::Css),
                                           TPHPHighLight(doc, THighlightMode::Js)};
    TInput in(data, size);
    TPHPHighLight& hl = highlighters[in.Byte() % 3];
    const std::size_t textLength = ((in.Byte() << 8) | in.Byte()) & 0xFFF;
    doc.Lines = textcodec::DecodeFile(in.Bytes(textLength)).Lines;
    hl.ResetStates();
    std::vector<std::uint8_t> kinds;

    for (int step = 0; step < 200 && !in.Empty(); ++step) {
        const int count = doc.LineCount();
        const std::uint8_t op = in.Byte();
        const int at = in.Byte() % (count + 1);
        switch (op % 6) {
        case 0: { // insert a line
            doc.Lines.insert(doc.Lines.begin() + at, in.Text(in.Byte() % 32));
            hl.LinesInserted(at, 1);
            break;
        }
        case 1: { // remove lines; one line always stays
            const int n = std::min(1 + in.Byte() % 4, count - std::min(at, count - 1));
            const int from = std::min(at, count - 1);
            if (count - n >= 1) {
                doc.Lines.erase(doc.Lines.begin() + from, doc.Lines.begin() + from + n);
                hl.LinesDeleted(from, n);
            }
            break;
        }
        case 2: { // replace a line
            const int line = std::min(at, count - 1);
            doc.Lines[static_cast<std::size_t>(line)] = in.Text(in.Byte() % 32);
            hl.LinesChanged(line, 1);
            break;
        }
        case 3: { // type into a line
            const int line = std::min(at, count - 1);
            std::u32string& text = doc.Lines[static_cast<std::size_t>(line)];
            const std::size_t col = in.Byte() % (text.size() + 1);
            text.insert(col, in.Text(in.Byte() % 8));
            hl.LinesChanged(line, 1);
            break;
        }
        case 4: { // cut characters of a line
            const int line = std::min(at, count - 1);
            std::u32string& text = doc.Lines[static_cast<std::size_t>(line)];
            const std::size_t col = in.Byte() % (text.size() + 1);
            text.erase(col, in.Byte() % 8);
            hl.LinesChanged(line, 1);
            break;
        }
        default: { // paint some lines
            const int first = std::min(at, count - 1);
            const int last = std::min(count - 1, first + in.Byte() % 16);
            for (int i = first; i <= last; ++i) {
                Paint(hl, doc, i, kinds);
            }
            break;
        }
        }
    }

    // Every line as painted now against a scan from the top of the final text, taking every
    // character on its own.
    TScanState s = hl.InitialState();
    std::vector<std::uint8_t> fresh;
    for (int i = 0; i < doc.LineCount(); ++i) {
        const std::u32string& line = doc.Lines[static_cast<std::size_t>(i)];
        fresh.assign(line.size(), 0xFF);
        hl.ScanLineCharByChar(line, s, fresh.data());
        Paint(hl, doc, i, kinds);
        check(kinds == fresh);
        check(hl.EndState(i) == s);
    }
    return 0;
}

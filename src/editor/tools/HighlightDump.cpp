// scrivel-highlight: prints the kinds the editor's highlighter gives a file, one digit (0-9) per
// character and one output line per logical line of the file, as the editor colours the file after
// opening it. Usage: scrivel-highlight [--css|--js] FILE
//
// Without an option the mode follows the file's extension the way the editor picks its highlighter;
// a file that gets no highlighter prints kind 0 for every character (it shows in one colour).

#include "editor/core/AdvLines.h"
#include "editor/core/TextCodec.h"
#include "editor/highlight/PhpHighlighter.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

// The editor's tab width: a TAB in a loaded file becomes this many spaces wherever it stands.
constexpr int kTabWidth = 4;

std::u32string ExpandTabs(std::u32string line) {
    if (line.find(U'\t') == std::u32string::npos) {
        return line;
    }
    std::u32string out;
    out.reserve(line.size() + 3 * kTabWidth);
    for (char32_t c : line) {
        if (c == U'\t') {
            out.append(kTabWidth, U' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

class TLinesDocument : public ISyntaxDocument {
public:
    explicit TLinesDocument(std::vector<std::u32string> lines) : lines_(std::move(lines)) {}
    int LineCount() const override { return static_cast<int>(lines_.size()); }
    std::u32string_view Line(int i) const override { return lines_[static_cast<std::size_t>(i)]; }

private:
    std::vector<std::u32string> lines_;
};

int Usage(const char* message) {
    std::cerr << "scrivel-highlight: " << message << "\nusage: scrivel-highlight [--css|--js] FILE\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<THighlightMode> forced;
    const char* path = nullptr;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--css") {
            forced = THighlightMode::Css;
        } else if (options && arg == "--js") {
            forced = THighlightMode::Js;
        } else if (options && arg == "--") {
            options = false;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return Usage(("unknown option " + arg).c_str());
        } else if (path) {
            return Usage("only one file can be given");
        } else {
            path = argv[i];
        }
    }
    if (!path) {
        return Usage("no file given");
    }

    std::string bytes;
    try {
        bytes = TAdvLines::ReadFileBytes(path);
    } catch (const EFileError& e) {
        std::cerr << "scrivel-highlight: " << e.what() << "\n";
        return 1;
    }
    textcodec::TDecodedFile file = textcodec::DecodeFile(bytes);
    for (std::u32string& line : file.Lines) {
        line = ExpandTabs(std::move(line));
    }
    const TLinesDocument doc(std::move(file.Lines));

    const std::optional<THighlightMode> mode = forced ? forced : HighlightModeForFile(path);
    std::optional<TPHPHighLight> highlighter;
    if (mode) {
        highlighter.emplace(doc, *mode);
    }
    std::string out;
    std::vector<std::uint8_t> kinds;
    for (int i = 0; i < doc.LineCount(); ++i) {
        if (highlighter) {
            highlighter->HighlightLine(i, kinds);
            for (std::uint8_t k : kinds) {
                out.push_back(static_cast<char>('0' + k));
            }
        } else {
            out.append(doc.Line(i).size(), '0');
        }
        out.push_back('\n');
        if (out.size() >= (1u << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0) {
        std::cerr << "scrivel-highlight: cannot write the output\n";
        return 1;
    }
    return 0;
}

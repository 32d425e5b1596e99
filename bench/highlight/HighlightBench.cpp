// Measures the highlighter on a generated 250,000-line PHP file that mixes HTML, PHP blocks, script
// blocks and style blocks:
//   - scanner throughput: every line scanned with kinds, state carried from line to line;
//   - from-scratch highlighting: a new highlighter colouring every line in order (HighlightLine);
//   - typing "/*" on line 1: painting the first screen afterwards, and bringing every end state up
//     to date (every line's state changes); then an edit that changes no state;
//   - one HTML tag with many attributes (with and without values), at 10,000 to 80,000 attributes:
//     the time of each size against the size before it (2.0 per doubling: linear growth).
// The reference is decoding the same bytes into lines (textcodec::DecodeFile), which the editor does
// once when it opens the file: the ratios say how the highlighter's work compares with that pass
// over the same characters (above 1.0: the highlighter is faster).

#include "editor/core/TextCodec.h"
#include "editor/highlight/PhpHighlighter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

// The machine is shared: time is the CPU time of this thread, so other programs do not count.
struct Clock {
    using time_point = std::chrono::duration<double>;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9);
    }
};

constexpr int kLines = 250000;

std::string MakeFile() {
    std::mt19937 rng(7);
    std::string s;
    int lines = 0;
    auto line = [&](const std::string& l) {
        s += l;
        s += '\n';
        ++lines;
    };
    int id = 0;
    // A PHP block first, so that typing on line 1 types PHP code. The file has no "*/": a "/*"
    // typed on line 1 turns the rest of the file into one comment (every later state changes).
    line("<?php $title = 'Seite'; $n = 0;");
    line("$count = 12; // line 1");
    line("?>");
    while (lines < kLines) {
        const std::string n = std::to_string(++id);
        switch (rng() % 5) {
        case 0:
            line("<div class=\"row\" id=\"r" + n + "\"><span title='Zeile " + n + "'>Grüße, " + n +
                 "</span>");
            line("  <a href=\"page.php?id=<?php echo $item" + n + "->Id; ?>\">Seite <?= $n ?></a></div>");
            line("<!-- block " + n + " --><br><img src=\"x.png\" width=32 height=32>");
            break;
        case 1:
            line("<?php");
            line("class TWindow" + n + " extends TWin32Wnd {");
            line("    // Handler of the button: it reads the caption");
            line("    # and writes it to the log");
            line("    public function Ctl_Button" + n + "_onClick($sender) {");
            line("        $text = $this->GetProperty(\"Caption\", " + std::to_string(rng() % 1000) + ");");
            line("        if (strlen($text) > 0x1F && $count <= 12.5) { Rem('value ' . $text); } // log");
            line("        $list = array_map(fn($x) => $x * 2, [1, 2, 3]); # doubled");
            line("    }");
            line("}");
            line("?>");
            break;
        case 2:
            line("<script type=\"text/javascript\">");
            line("function update" + n + "(form) {");
            line("  var el = document.getElementById('f" + n + "'); // the field");
            line("  if (el.value.length < 10) { alert(\"too short: \" + el.value); return false; }");
            line("  window.setTimeout(function () { el.focus(); }, 250);");
            line("}");
            line("</script>");
            break;
        case 3:
            line("<style type=\"text/css\"><!--");
            line("  body { font-family: Verdana, sans-serif; margin: 0 10px; color: #333333; }");
            line("  .row" + n + " a:hover { text-decoration: underline; background-color: #FFEECC; }");
            line("--></style>");
            break;
        default:
            line("<table border=1><tr><td width=\"50%\">" + n + "</td><td>" + n +
                 " × 2 — ok</td></tr></table>");
            break;
        }
    }
    return s;
}

class TDoc : public ISyntaxDocument {
public:
    std::vector<std::u32string> Lines;
    int LineCount() const override { return static_cast<int>(Lines.size()); }
    std::u32string_view Line(int i) const override { return Lines[static_cast<std::size_t>(i)]; }
};

template <typename F> double BestSeconds(int rounds, F&& f) {
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, (Clock::now() - t0).count());
    }
    return best;
}

} // namespace

int main() {
    const std::string bytes = MakeFile();
    const double mb = static_cast<double>(bytes.size()) / 1e6;

    TDoc doc;
    std::size_t sink = 0;
    const double decode = BestSeconds(5, [&] {
        textcodec::TDecodedFile f = textcodec::DecodeFile(bytes);
        sink += f.Lines.size();
        doc.Lines = std::move(f.Lines);
    });
    std::size_t chars = 0;
    for (const auto& l : doc.Lines) {
        chars += l.size();
    }
    std::printf("file: %d lines, %.1f MB, %.1f M characters\n", doc.LineCount(), mb, chars / 1e6);
    std::printf("reference  decode into lines         %8.1f ms  %7.1f MB/s\n", decode * 1e3, mb / decode);

    TPHPHighLight hl(doc);
    std::vector<std::uint8_t> kinds;
    const double scan = BestSeconds(5, [&] {
        TScanState s = hl.InitialState();
        for (const auto& l : doc.Lines) {
            kinds.resize(l.size());
            hl.ScanLine(l, s, kinds.data());
            sink += kinds.empty() ? 0 : kinds[0];
        }
    });
    std::printf("scanner    kinds of every line       %8.1f ms  %7.1f MB/s  ratio %.2f\n", scan * 1e3,
                mb / scan, decode / scan);

    const double states = BestSeconds(5, [&] {
        TScanState s = hl.InitialState();
        for (const auto& l : doc.Lines) {
            hl.ScanLine(l, s, nullptr);
        }
        sink += s.InPHP;
    });
    std::printf("scanner    end states only           %8.1f ms  %7.1f MB/s  ratio %.2f\n", states * 1e3,
                mb / states, decode / states);

    const double scratch = BestSeconds(5, [&] {
        TPHPHighLight fresh(doc);
        for (int i = 0; i < doc.LineCount(); ++i) {
            fresh.HighlightLine(i, kinds);
            sink += kinds.size();
        }
    });
    std::printf("highlight  every line from scratch   %8.1f ms  %7.1f MB/s  ratio %.2f\n", scratch * 1e3,
                mb / scratch, decode / scratch);

    // Typing "/*" on line 1 (inside the first lines of the file): every later state changes.
    hl.ResetStates();
    hl.EnsureStates(doc.LineCount() - 1);
    const std::u32string original = doc.Lines[1];
    double screen = 0;
    double rest = 0;
    double undo = 0;
    double quiet = 0;
    std::uint64_t rescanned = 0;
    const int rounds = 5;
    for (int r = 0; r < rounds; ++r) {
        doc.Lines[1] = U"/*" + original;
        hl.LinesChanged(1, 1);
        const std::uint64_t before = hl.RescannedLines();
        auto t0 = Clock::now();
        for (int i = 0; i < 60; ++i) {
            hl.HighlightLine(i, kinds);
        }
        auto t1 = Clock::now();
        hl.EnsureStates(doc.LineCount() - 1);
        auto t2 = Clock::now();
        rescanned = hl.RescannedLines() - before;
        doc.Lines[1] = original;
        hl.LinesChanged(1, 1);
        hl.EnsureStates(doc.LineCount() - 1);
        auto t3 = Clock::now();
        doc.Lines[1] = original + U" ";
        hl.LinesChanged(1, 1);
        hl.EnsureStates(doc.LineCount() - 1);
        auto t4 = Clock::now();
        doc.Lines[1] = original;
        hl.LinesChanged(1, 1);
        hl.EnsureStates(doc.LineCount() - 1);
        screen += (t1 - t0).count();
        rest += (t2 - t1).count();
        undo += (t3 - t2).count();
        quiet += (t4 - t3).count();
    }
    std::printf("type /*    paint lines 0..59         %8.3f ms\n", screen / rounds * 1e3);
    std::printf("type /*    states of all lines       %8.1f ms  (%llu lines rescanned)  ratio %.2f\n",
                rest / rounds * 1e3, static_cast<unsigned long long>(rescanned), decode / (rest / rounds));
    std::printf("remove /*  states of all lines       %8.1f ms\n", undo / rounds * 1e3);
    std::printf("type blank states of all lines       %8.3f ms  (state unchanged: one line)\n",
                quiet / rounds * 1e3);

    // One tag on one line with n attributes: each doubling of n should double the time.
    for (const bool values : {true, false}) {
        double previous = 0;
        for (int n = 10000; n <= 80000; n *= 2) {
            std::u32string tag = U"<input";
            for (int i = 0; i < n; ++i) {
                tag += U" a" + std::u32string(1, U'a' + static_cast<char32_t>(i % 26));
                if (values)
                    tag += U"=\"v\"";
            }
            tag += U">";
            kinds.resize(tag.size());
            const double t = BestSeconds(3, [&] {
                TScanState s = hl.InitialState();
                s.InPHP = 0;
                hl.ScanLine(tag, s, kinds.data());
                sink += kinds[0];
            });
            if (previous > 0)
                std::printf("one tag    %6d attributes%s %8.2f ms  ratio per doubling %.2f\n", n,
                            values ? " =\"v\"" : "      ", t * 1e3, t / previous);
            else
                std::printf("one tag    %6d attributes%s %8.2f ms\n", n, values ? " =\"v\"" : "      ",
                            t * 1e3);
            previous = t;
        }
    }
    return sink == 42 ? 1 : 0;
}

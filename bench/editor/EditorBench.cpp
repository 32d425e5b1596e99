// Measures the code editor against QPlainTextEdit doing the same work in the same run, on a generated
// PHP file of 250,000 lines (about 10 MB): loading the file, typing one character in the middle,
// Enter, Backspace, pasting 1 MB, one undo of each edit, Ctrl+End, and painting one full screen.
// Keys go through each widget's own key handling (QTest key clicks). Prints a table with the ratios
// (ours / reference; below 1 means faster) and flags every command or undo step above 16 ms.
// A second table times the whole-document operations on the same file: copy all, block indent and
// unindent of every line, select all + delete, and the undo of each. Each subject's memory is measured
// too: the resident size it added once the file was loaded, and the peak it reached over its run.
// A third table opens one file that is a single line of 50 MB (with spaces, and without any) and times
// a keystroke, Backspace and Enter in the middle of it, each with the repaint that follows, against
// the goal of 100 ms; and the peak memory against the file's size (goal: at most 10 times).
//
// A fourth table compares the IDE's editor with highlighting on (TMegaEditor with its PHP highlighter)
// against QScintilla with its HTML lexer (which colours embedded PHP) on the same 250,000-line file,
// each editor in a process of its own: open + Ctrl+End (every line coloured), "/*" typed on line 1
// and Ctrl+End (every scanner state changes), painting one coloured screen, keys in the middle of the
// file, and the peak memory after opening. QPlainTextEdit's paint of one screen is measured there too.
//
// Usage: bench_editor [lines] [--ours-only] [--rounds N] [--line-mb N] [--no-line] [--line-only]
//                     [--no-highlight] [--highlight-only]
// (runs with the offscreen platform unless QT_QPA_PLATFORM is set)

#include "BenchPhp.h"
#include "editor/MegaEditor.h"
#include "editor/view/AdvEdit.h"

#if SCRIVEL_HAVE_QSCINTILLA
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>
#endif

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double TimeMs(const std::function<void()>& f) {
    const auto t0 = Clock::now();
    f();
    const auto t1 = Clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Resident memory of the process (kB) now and at its peak, from /proc; the peak can be reset (Linux 4.0
// and later), so that each subject's own peak is measured.
long ProcStatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::atol(line.c_str() + key.size());
    return -1;
}
long RssKb() {
    return ProcStatusKb("VmRSS");
}
long PeakKb() {
    return ProcStatusKb("VmHWM");
}
// Returns freed memory to the system and starts a new peak; the resident size now is the baseline.
long StartMemoryProbe() {
    QCoreApplication::processEvents();
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return RssKb();
}

struct Memory {
    long loadedKb = -1; // added by loading the file
    long peakKb = -1;   // peak over the whole run, above the baseline
};

struct Row {
    const char* name;
    bool isStep; // a single command or undo step: must stay within 16 ms
    std::vector<double> ours, ref, core;
};

double Median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double Max(const std::vector<double>& v) {
    return v.empty() ? -1 : *std::max_element(v.begin(), v.end());
}

enum Step {
    sLoad,
    sChar,
    sEnter,
    sBackspace,
    sPaste,
    sUndo1,
    sUndo2,
    sUndo3,
    sUndo4,
    sCtrlEnd,
    sPaint,
    sCount
};

// One subject (our widget, QPlainTextEdit, or the core alone): how it loads the file, puts the caret
// in the middle of the text (not timed; `round` moves the place a little), runs a step, and paints.
struct Driver {
    std::function<void()> load;
    std::function<void(int round)> toMiddle;
    std::function<void(Step)> step;
    std::function<void()> paint; // empty: not measured
};

void Run(Driver& d, std::vector<Row>& rows, std::vector<double> Row::*column, int rounds) {
    auto settle = [] { QCoreApplication::processEvents(); };
    (rows[sLoad].*column).push_back(TimeMs(d.load));
    settle();
    for (int r = 0; r < rounds; ++r) {
        d.toMiddle(r);
        settle();
        for (int s = sChar; s <= sCtrlEnd; ++s) {
            (rows[static_cast<std::size_t>(s)].*column).push_back(TimeMs([&] {
                d.step(static_cast<Step>(s));
            }));
            if (s == sPaste || s == sUndo4)
                settle(); // lets deferred work finish between the groups of steps
        }
        if (d.paint)
            (rows[sPaint].*column).push_back(TimeMs(d.paint));
        settle();
    }
}

// Key presses through the widget's own key handling.
std::function<void(Step)> KeySteps(QWidget* w) {
    return [w](Step s) {
        switch (s) {
        case sChar:
            QTest::keyClick(w, Qt::Key_X);
            break;
        case sEnter:
            QTest::keyClick(w, Qt::Key_Return);
            break;
        case sBackspace:
            QTest::keyClick(w, Qt::Key_Backspace);
            break;
        case sPaste:
            QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
            break;
        case sCtrlEnd:
            QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
            break;
        default: // the four undo steps
            QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
            break;
        }
    };
}

// The whole-document operations, in the order they run in each round. The text is back to the file
// after every round. Selecting everything before an operation is not timed.
enum WholeOp { wCopy, wIndent, wUndoIndent, wUnindent, wUndoUnindent, wDelete, wUndoDelete, wCount };

struct WholeDriver {
    std::function<void()> selectAll;
    std::function<void(WholeOp)> op;
    std::function<bool(WholeOp)> has; // false for an operation the subject lacks
};

void RunWhole(WholeDriver& d, std::vector<Row>& rows, std::vector<double> Row::*column, int rounds) {
    auto settle = [] { QCoreApplication::processEvents(); };
    for (int r = 0; r < rounds; ++r) {
        for (int o = 0; o < wCount; ++o) {
            const auto op = static_cast<WholeOp>(o);
            if (!d.has(op))
                continue;
            if (op == wCopy || op == wIndent || op == wUnindent || op == wDelete) {
                d.selectAll();
                settle();
            }
            (rows[static_cast<std::size_t>(o)].*column).push_back(TimeMs([&] { d.op(op); }));
            settle();
        }
    }
}

// Prints one table; clears ok when a step row is above 16 ms.
void PrintTable(const std::vector<Row>& rows, bool& ok) {
    std::printf("\n%-20s %10s %10s %16s %8s %12s\n", "operation (ms)", "ours med", "ours max",
                "QPlainTextEdit", "ratio", "core alone");
    for (const Row& r : rows) {
        const double med = Median(r.ours), mx = Max(r.ours), ref = Median(r.ref), core = Median(r.core);
        const bool slow = r.isStep && mx > 16.0;
        ok = ok && !slow;
        char refText[32] = "-", ratioText[32] = "-", coreText[32] = "-";
        if (ref >= 0) {
            std::snprintf(refText, sizeof refText, "%.2f", ref);
            std::snprintf(ratioText, sizeof ratioText, "%.2f", ref > 0 ? med / ref : 0.0);
        }
        if (core >= 0)
            std::snprintf(coreText, sizeof coreText, "%.2f", core);
        std::printf("%-20s %10.2f %10.2f %16s %8s %12s%s\n", r.name, med, mx, refText, ratioText, coreText,
                    slow ? "  > 16 ms" : "");
    }
}

} // namespace

namespace {

// 1 MB of PHP to paste, with LF line breaks as a clipboard usually holds them.
std::string PasteText() {
    std::string paste = MakePhp(26000);
    paste.resize(1 << 20);
    std::string pasteLf;
    pasteLf.reserve(paste.size());
    for (char c : paste)
        if (c != '\r')
            pasteLf += c;
    return pasteLf;
}

// Runs this program again to measure one subject's memory in a fresh process; see MemoryProbe.
Memory ProbeInChild(const char* subject, const QString& path) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--memory-probe", subject, path});
    Memory m;
    if (!child.waitForFinished(-1))
        return m;
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    if (words.size() == 3 && words[0] == "PROBE") {
        m.loadedKb = words[1].toLong();
        m.peakKb = words[2].toLong();
    }
    return m;
}

// In the child: the subject is made, then the resident size it adds by loading the file, and the
// peak over the load and one round of the editing steps, are printed as "PROBE loaded peak" (kB).
int MemoryProbe(const std::string& subject, const QString& path) {
    QApplication::clipboard()->setText(QString::fromUtf8(PasteText()));
    const QSize screen(1024, 768);
    std::unique_ptr<TAdvEditorCore> core;
    std::unique_ptr<TAdvancedEditor> ours;
    std::unique_ptr<QPlainTextEdit> ref;
    QWidget* widget = nullptr;
    if (subject == "core") {
        core = std::make_unique<TAdvEditorCore>();
        core->SetVisibleArea(120, 40);
        static_cast<TBasicEditorView&>(core->View()).Clipboard = TCompactString::FromUtf8(PasteText());
    } else if (subject == "ours") {
        ours = std::make_unique<TAdvancedEditor>();
        widget = ours.get();
    } else {
        ref = std::make_unique<QPlainTextEdit>();
        ref->setFont(QFont("Courier New", 10));
        widget = ref.get();
    }
    if (widget) {
        widget->resize(screen);
        widget->show();
        widget->setFocus();
    }
    const long base = StartMemoryProbe();
    if (core)
        core->Lines().LoadFromFile(path.toStdString());
    else if (ours)
        ours->LoadFromFile(path.toStdString());
    else {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            ref->setPlainText(QString::fromUtf8(f.readAll()));
    }
    QCoreApplication::processEvents();
    const long loaded = RssKb() - base;
    if (core) {
        core->MoveCaret(10, core->Lines().TotalRows() / 2);
        for (int c :
             {int{'x'}, ecLineBreak, ecBackspace, ecPaste, ecUndo, ecUndo, ecUndo, ecUndo, ecEditorBottom})
            core->ExecuteCommand(c);
    } else {
        if (ours)
            ours->MoveCaret(10, ours->Lines().TotalRows() / 2);
        else {
            QTextCursor c(ref->document()->findBlockByNumber(ref->document()->blockCount() / 2));
            ref->setTextCursor(c);
        }
        const auto step = KeySteps(widget);
        for (int s = sChar; s <= sCtrlEnd; ++s)
            step(static_cast<Step>(s));
        QImage img(screen, QImage::Format_RGB32);
        widget->render(&img);
    }
    QCoreApplication::processEvents();
    std::printf("PROBE %ld %ld\n", loaded, PeakKb() - base);
    return 0;
}

// The 250,000-line file: every subject, every step, the whole-document operations and memory.
void LargeFileBench(int lines, int rounds, bool withReference) {
    QTemporaryDir dir;
    const QString path = dir.filePath("big.php");
    const std::string text = MakePhp(lines);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), static_cast<qint64>(text.size())) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return;
        }
    }
    const std::string pasteLf = PasteText();
    QApplication::clipboard()->setText(
        QString::fromUtf8(pasteLf.data(), static_cast<qsizetype>(pasteLf.size())));

    std::printf("file: %d lines, %.1f MB; paste: %.2f MB; %d rounds of the editing steps\n", lines,
                text.size() / 1048576.0, pasteLf.size() / 1048576.0, rounds);

    std::vector<Row> rows = {
        {"load file", false, {}, {}, {}},
        {"type char (middle)", true, {}, {}, {}},
        {"Enter", true, {}, {}, {}},
        {"Backspace", true, {}, {}, {}},
        {"paste 1 MB", true, {}, {}, {}},
        {"undo paste", true, {}, {}, {}},
        {"undo Backspace", true, {}, {}, {}},
        {"undo Enter", true, {}, {}, {}},
        {"undo char", true, {}, {}, {}},
        {"Ctrl+End", true, {}, {}, {}},
        {"paint one screen", true, {}, {}, {}},
    };
    const QSize screen(1024, 768);
    std::vector<Row> whole = {
        {"copy all", false, {}, {}, {}},        {"indent all lines", false, {}, {}, {}},
        {"undo indent", false, {}, {}, {}},     {"unindent all lines", false, {}, {}, {}},
        {"undo unindent", false, {}, {}, {}},   {"delete all", false, {}, {}, {}},
        {"undo delete all", false, {}, {}, {}},
    };
    // The editor's commands for the whole-document operations (undo for the undo rows).
    auto wholeCommand = [](WholeOp op) {
        switch (op) {
        case wCopy:
            return ecCopy;
        case wIndent:
            return ecBlockIndent;
        case wUnindent:
            return ecBlockUnindent;
        case wDelete:
            return ecDeleteChar;
        default:
            return ecUndo;
        }
    };
    auto always = [](WholeOp) { return true; };

    // The core alone, driven by commands, shows how much of each step is the text core's own work.
    // It runs first, so it also pays for the fresh heap that the runs after it reuse.
    {
        TAdvEditorCore core;
        core.SetVisibleArea(120, 40);
        static_cast<TBasicEditorView&>(core.View()).Clipboard = TCompactString::FromUtf8(pasteLf);
        const int commands[] = {0,      'x',    ecLineBreak, ecBackspace, ecPaste,
                                ecUndo, ecUndo, ecUndo,      ecUndo,      ecEditorBottom};
        Driver d{[&] { core.Lines().LoadFromFile(path.toStdString()); },
                 [&](int r) { core.MoveCaret(10, core.Lines().TotalRows() / 2 + 1000 * r); },
                 [&](Step s) { core.ExecuteCommand(commands[s]); },
                 {}};
        Run(d, rows, &Row::core, rounds);
        WholeDriver w{[&] { core.ExecuteCommand(ecSelectAll); },
                      [&](WholeOp op) { core.ExecuteCommand(wholeCommand(op)); }, always};
        RunWhole(w, whole, &Row::core, rounds);
    }
    {
        TAdvancedEditor ed;
        ed.resize(screen);
        ed.show();
        ed.setFocus();
        QCoreApplication::processEvents();
        QImage img(screen, QImage::Format_RGB32);
        Driver d{[&] { ed.LoadFromFile(path.toStdString()); },
                 [&](int r) { ed.MoveCaret(10, ed.Lines().TotalRows() / 2 + 1000 * r); }, KeySteps(&ed),
                 [&] { ed.render(&img); }};
        Run(d, rows, &Row::ours, rounds);
        WholeDriver w{[&] { ed.ExecuteCommand(ecSelectAll); },
                      [&](WholeOp op) { ed.ExecuteCommand(wholeCommand(op)); }, always};
        RunWhole(w, whole, &Row::ours, rounds);
    }
    if (withReference) {
        QPlainTextEdit ref;
        ref.setFont(QFont("Courier New", 10));
        ref.setLineWrapMode(QPlainTextEdit::WidgetWidth); // it has no fixed wrap column
        ref.resize(screen);
        ref.show();
        ref.setFocus();
        QCoreApplication::processEvents();
        QImage img(screen, QImage::Format_RGB32);
        Driver d{[&] {
                     QFile f(path);
                     if (!f.open(QIODevice::ReadOnly))
                         return;
                     const QByteArray bytes = f.readAll();
                     ref.setPlainText(QString::fromUtf8(bytes));
                 },
                 [&](int r) {
                     QTextCursor c(
                         ref.document()->findBlockByNumber(ref.document()->blockCount() / 2 + 1000 * r));
                     c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 10);
                     ref.setTextCursor(c);
                 },
                 KeySteps(&ref), [&] { ref.render(&img); }};
        Run(d, rows, &Row::ref, rounds);
        // QPlainTextEdit has no block indent: those rows stay empty.
        WholeDriver w{[&] { ref.selectAll(); },
                      [&](WholeOp op) {
                          if (op == wCopy)
                              ref.copy();
                          else if (op == wDelete)
                              QTest::keyClick(&ref, Qt::Key_Delete);
                          else
                              QTest::keyClick(&ref, Qt::Key_Z, Qt::ControlModifier);
                      },
                      [](WholeOp op) { return op == wCopy || op == wDelete || op == wUndoDelete; }};
        RunWhole(w, whole, &Row::ref, rounds);
    }

    bool ok = true;
    PrintTable(rows, ok);
    std::printf("\nwhole-document operations (%d rounds; not part of the 16 ms check):\n", rounds);
    bool wholeOk = true;
    PrintTable(whole, wholeOk);
    std::printf("\nratio = ours (median) / QPlainTextEdit (median); below 1 is faster.\n");
    if (withReference)
        std::printf("loading %s QPlainTextEdit; ",
                    Median(rows[sLoad].ours) <= Median(rows[sLoad].ref) ? "no slower than" : "SLOWER than");
    std::printf("every step within 16 ms: %s\n", ok ? "yes" : "NO");
    // Memory, each subject in a process of its own (a heap that earlier runs left behind would hide
    // what a subject takes).
    const Memory coreMem = ProbeInChild("core", path), oursMem = ProbeInChild("ours", path),
                 refMem = withReference ? ProbeInChild("ref", path) : Memory{};
    std::printf("\nmemory (MB; file %.1f MB; steps: one round)%12s %12s %16s %8s\n", text.size() / 1048576.0,
                "core alone", "ours", "QPlainTextEdit", "ratio");
    auto mb = [](long kb) { return kb < 0 ? -1.0 : kb / 1024.0; };
    std::printf("%-30s %12.1f %12.1f %16.1f %8.2f\n", "after loading", mb(coreMem.loadedKb),
                mb(oursMem.loadedKb), mb(refMem.loadedKb),
                refMem.loadedKb > 0 ? static_cast<double>(oursMem.loadedKb) / refMem.loadedKb : 0.0);
    std::printf("%-30s %12.1f %12.1f %16.1f %8.2f\n", "peak over load and steps", mb(coreMem.peakKb),
                mb(oursMem.peakKb), mb(refMem.peakKb),
                refMem.peakKb > 0 ? static_cast<double>(oursMem.peakKb) / refMem.peakKb : 0.0);
}

// One line of about `bytes` bytes of UTF-8: PHP data written on one line (words, spaces, a few
// non-ASCII letters) or, without spaces, an encoded blob.
std::string MakeLongLine(std::size_t bytes, bool spaces) {
    std::string s = "<?php $rows = [";
    s.reserve(bytes + 128);
    for (int k = 0; s.size() < bytes; ++k) {
        if (spaces)
            s += "['id' => " + std::to_string(k) +
                 ", 'name' => 'Gr\xC3\xBC\xC3\x9F"
                 "e " +
                 std::to_string(k % 97) + "', 'tags' => 'alpha beta gamma'], ";
        else
            s += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0NTY3ODk" +
                 std::to_string(k % 10);
    }
    return s;
}

// A file that is one long line: load, then Enter, a character and Backspace in the middle of it, each
// timed with the repaint that follows; the peak memory against the file's size.
bool LongLineBench(std::size_t megabytes, int rounds) {
    const QSize screen(1024, 768);
    std::vector<Row> rows = {
        {"load (words)", false, {}, {}, {}},         {"type char (words)", true, {}, {}, {}},
        {"Backspace (words)", true, {}, {}, {}},     {"Enter (words)", true, {}, {}, {}},
        {"undo Enter (words)", false, {}, {}, {}},   {"load (no spaces)", false, {}, {}, {}},
        {"type char (no spaces)", true, {}, {}, {}}, {"Backspace (no spaces)", true, {}, {}, {}},
        {"Enter (no spaces)", true, {}, {}, {}},     {"undo Enter (no spaces)", false, {}, {}, {}},
    };
    double worst = 0, worstMemory = 0;
    QTemporaryDir dir;
    for (int variant = 0; variant < 2; ++variant) {
        const std::string text = MakeLongLine(megabytes << 20, variant == 0);
        const QString path = dir.filePath("line.php");
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), static_cast<qint64>(text.size())) < 0)
                return false;
        }
        const double fileMb = text.size() / 1048576.0;
        const std::size_t r0 = static_cast<std::size_t>(variant) * 5;
        const long base = StartMemoryProbe();
        {
            TAdvancedEditor ed;
            ed.resize(screen);
            ed.show();
            ed.setFocus();
            QCoreApplication::processEvents();
            rows[r0].ours.push_back(TimeMs([&] { ed.LoadFromFile(path.toStdString()); }));
            QCoreApplication::processEvents();
            // A key press and the paint it causes.
            auto keyed = [&](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
                return TimeMs([&] {
                    QTest::keyClick(&ed, key, mods);
                    ed.viewport()->repaint();
                });
            };
            for (int r = 0; r < rounds; ++r) {
                // The middle of the (first) line, a little further each round.
                const int row = ed.Lines().FirstRow(0) + ed.Lines().Paragraph(0).RowCount / 2 + 100 * r;
                ed.MoveCaret(10, row);
                QCoreApplication::processEvents();
                rows[r0 + 1].ours.push_back(keyed(Qt::Key_X));
                rows[r0 + 2].ours.push_back(keyed(Qt::Key_Backspace));
                rows[r0 + 3].ours.push_back(keyed(Qt::Key_Return));
                rows[r0 + 4].ours.push_back(keyed(Qt::Key_Z, Qt::ControlModifier));
                QCoreApplication::processEvents();
            }
            const double peakMb = (PeakKb() - base) / 1024.0;
            worstMemory = std::max(worstMemory, peakMb / fileMb);
            std::printf(
                "%s: %.1f MB in one line, %d rows; peak memory %.1f MB = %.2f x the file (goal <= 10)\n",
                variant == 0 ? "words" : "no spaces", fileMb, ed.Lines().TotalRows(), peakMb,
                peakMb / fileMb);
        }
        for (std::size_t k = 1; k < 4; ++k)
            worst = std::max(worst, Max(rows[r0 + k].ours));
    }
    std::printf("\n%-26s %10s %10s\n", "one long line (ms)", "median", "max");
    for (const Row& r : rows)
        std::printf("%-26s %10.2f %10.2f%s\n", r.name, Median(r.ours), Max(r.ours),
                    r.isStep && Max(r.ours) > 100 ? "  > 100 ms" : "");
    const bool ok = worst <= 100 && worstMemory <= 10;
    std::printf(
        "every keystroke within 100 ms: %s (worst %.1f ms); memory within 10 x the file: %s (%.2f x)\n",
        worst <= 100 ? "yes" : "NO", worst, worstMemory <= 10 ? "yes" : "NO", worstMemory);
    return ok;
}

// ---- Highlighted editors ------------------------------------------------------------------------

// The figures of one highlighted editor, measured in a process of its own.
struct HlFigures {
    double open = -1;      // open the file, Ctrl+End, paint (every line coloured)
    double comment = -1;   // "/*" typed on line 1, Ctrl+End, paint (every state changes)
    double typeSlash = -1; // the first key of "/*" with its repaint
    double paint = -1;     // one screen, colours known (median)
    double key = -1;       // a character typed in the middle, with its repaint (median)
    double enter = -1;     // Enter in the middle, with its repaint (median)
    double backspace = -1; // Backspace in the middle, with its repaint (median)
    double worstKey = -1;  // the slowest of these keys
    double scan = -1;      // ours: every line's end state computed anew (the scanner alone)
    long loadedKb = -1;    // resident size added by opening (after Ctrl+End)
    long peakKb = -1;      // peak from before opening until the file is shown
};

// In the child: subject "ours" (TMegaEditor with the IDE's look), "qsci" (QScintilla with its HTML
// lexer, the same font) or "plain" (QPlainTextEdit, paint only). Prints "HL" and the figures.
int HighlightProbe(const std::string& subject, const QString& path, int rounds) {
    const QSize screen(1024, 768);
    HlFigures f;
    std::unique_ptr<TMegaEditor> ours;
    std::unique_ptr<QPlainTextEdit> plain;
#if SCRIVEL_HAVE_QSCINTILLA
    std::unique_ptr<QsciScintilla> qsci;
    QsciLexerHTML* lexer = nullptr;
#endif
    QWidget* widget = nullptr;
    QWidget* paintTarget = nullptr;
    if (subject == "ours") {
        ours = std::make_unique<TMegaEditor>();
        ours->ApplyLook();
        widget = ours.get();
        paintTarget = ours->viewport();
    } else if (subject == "plain") {
        plain = std::make_unique<QPlainTextEdit>();
        QFont font(TMegaEditor::FixedFamily(), 12);
        font.setBold(true);
        plain->setFont(font);
        plain->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        widget = plain.get();
        paintTarget = plain->viewport();
    }
#if SCRIVEL_HAVE_QSCINTILLA
    else if (subject == "qsci") {
        qsci = std::make_unique<QsciScintilla>();
        qsci->setUtf8(true);
        lexer = new QsciLexerHTML(qsci.get());
        QFont font(TMegaEditor::FixedFamily(), 12);
        font.setBold(true);
        lexer->setDefaultFont(font);
        lexer->setFont(font, -1); // every style
        qsci->setLexer(lexer);
        // Without wrapping, its fastest way (wrapping every line at the window's width takes it
        // about a minute on this file); ours wraps at the right margin.
        qsci->setWrapMode(QsciScintilla::WrapNone);
        qsci->setMarginLineNumbers(0, true);
        qsci->setMarginWidth(0, "000000");
        widget = qsci.get();
        paintTarget = qsci->viewport();
    }
#endif
    if (!widget) {
        std::printf("HL none\n");
        return 0;
    }
    widget->resize(screen);
    widget->show();
    widget->setFocus();
    QCoreApplication::processEvents();
    QImage img(paintTarget->size(), QImage::Format_RGB32);
    auto paint = [&] { paintTarget->render(&img); };
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        return TimeMs([&] {
            QTest::keyClick(widget, k, mods);
            paintTarget->repaint();
        });
    };

    const long base = StartMemoryProbe();
    f.open = TimeMs([&] {
        if (ours) {
            ours->OpenFile(path.toStdString());
        } else {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return;
            const QByteArray bytes = file.readAll();
            if (plain)
                plain->setPlainText(QString::fromUtf8(bytes));
#if SCRIVEL_HAVE_QSCINTILLA
            if (qsci)
                qsci->setText(QString::fromUtf8(bytes));
#endif
        }
        QTest::keyClick(widget, Qt::Key_End, Qt::ControlModifier);
        paint();
    });
    QCoreApplication::processEvents();
    f.peakKb = PeakKb() - base;
    f.loadedKb = RssKb() - base;
#if SCRIVEL_HAVE_QSCINTILLA
    if (qsci) {
        // Every line must be coloured by now, as ours are.
        const long styled = qsci->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);
        const long length = qsci->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        if (styled < length)
            std::fprintf(stderr, "qscintilla styled %ld of %ld bytes\n", styled, length);
    }
#endif

    if (ours && ours->Highlighter()) {
        TPHPHighLight& hl = *ours->Highlighter();
        f.scan = TimeMs([&] {
            hl.ResetStates();
            hl.EnsureStates(ours->Lines().Count() - 1);
        });
        ours->MarkAllForHighlight();
    }

    // One screen in the middle of the file, its colours known: painted `rounds` times.
    auto toMiddle = [&](int round) {
        if (ours) {
            ours->MoveCaret(10, ours->Lines().TotalRows() / 2 + 1000 * round);
        } else if (plain) {
            QTextCursor c(
                plain->document()->findBlockByNumber(plain->document()->blockCount() / 2 + 1000 * round));
            c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 10);
            plain->setTextCursor(c);
        }
#if SCRIVEL_HAVE_QSCINTILLA
        else if (qsci) {
            qsci->setCursorPosition(qsci->lines() / 2 + 1000 * round, 10);
            qsci->ensureCursorVisible();
        }
#endif
        QCoreApplication::processEvents();
        paint(); // colours of the new screen computed here, outside the timed paints
    };
    std::vector<double> paints, keys, enters, backspaces;
    for (int r = 0; r < rounds; ++r) {
        toMiddle(r);
        for (int i = 0; i < 3; ++i)
            paints.push_back(TimeMs(paint));
        if (plain)
            continue;
        keys.push_back(key(Qt::Key_X));
        enters.push_back(key(Qt::Key_Return));
        backspaces.push_back(key(Qt::Key_Backspace));
        backspaces.push_back(key(Qt::Key_Backspace));
        QCoreApplication::processEvents();
    }
    f.paint = Median(paints);
    f.key = Median(keys);
    f.enter = Median(enters);
    f.backspace = Median(backspaces);
    f.worstKey = std::max({Max(keys), Max(enters), Max(backspaces)});

    if (!plain) {
        // "/*" at the start of line 1 (the second line, inside the file's PHP block): every line after
        // it becomes comment.
        if (ours)
            ours->SetCaret(0, 1);
#if SCRIVEL_HAVE_QSCINTILLA
        if (qsci)
            qsci->setCursorPosition(1, 0);
#endif
        QCoreApplication::processEvents();
        paint();
        f.typeSlash = key(Qt::Key_Slash);
        f.comment = TimeMs([&] {
            QTest::keyClick(widget, Qt::Key_Asterisk);
            QTest::keyClick(widget, Qt::Key_End, Qt::ControlModifier);
            paint();
        });
    }
    std::printf("HL %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %ld %ld\n", f.scan, f.open, f.comment,
                f.typeSlash, f.paint, f.key, f.enter, f.backspace, f.worstKey, f.loadedKb, f.peakKb);
    return 0;
}

HlFigures HighlightInChild(const char* subject, const QString& path, int rounds) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--highlight-probe", subject, path, QString::number(rounds)});
    HlFigures f;
    if (!child.waitForFinished(-1))
        return f;
    const QList<QByteArray> w = child.readAllStandardOutput().trimmed().split(' ');
    if (w.size() == 12 && w[0] == "HL") {
        f.scan = w[1].toDouble();
        f.open = w[2].toDouble();
        f.comment = w[3].toDouble();
        f.typeSlash = w[4].toDouble();
        f.paint = w[5].toDouble();
        f.key = w[6].toDouble();
        f.enter = w[7].toDouble();
        f.backspace = w[8].toDouble();
        f.worstKey = w[9].toDouble();
        f.loadedKb = w[10].toLong();
        f.peakKb = w[11].toLong();
    }
    return f;
}

// Runs each highlighted editor `runs` times, each run in a fresh process, and prints the medians.
bool HighlightBench(int lines, int rounds, int runs) {
    QTemporaryDir dir;
    const QString path = dir.filePath("big.php");
    const std::string text = MakePhp(lines);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), static_cast<qint64>(text.size())) < 0)
            return false;
    }
    const double mb = text.size() / 1048576.0;
    std::vector<HlFigures> ours, qsci, plain;
    for (int r = 0; r < runs; ++r) {
        ours.push_back(HighlightInChild("ours", path, rounds));
#if SCRIVEL_HAVE_QSCINTILLA
        qsci.push_back(HighlightInChild("qsci", path, rounds));
#endif
        plain.push_back(HighlightInChild("plain", path, rounds));
    }
    auto med = [](const std::vector<HlFigures>& v, double HlFigures::*field) {
        std::vector<double> x;
        for (const HlFigures& f : v)
            if (f.*field >= 0)
                x.push_back(f.*field);
        return Median(x);
    };
    auto medKb = [](const std::vector<HlFigures>& v, long HlFigures::*field) {
        std::vector<double> x;
        for (const HlFigures& f : v)
            if (f.*field >= 0)
                x.push_back(static_cast<double>(f.*field) / 1024.0);
        return Median(x);
    };
    std::printf("\nhighlighted editors on %d lines (%.1f MB), each in its own process, median of %d runs\n",
                lines, mb, runs);
#if !SCRIVEL_HAVE_QSCINTILLA
    std::printf("(QScintilla not found at build time: install libqscintilla2-qt6-dev for its column)\n");
#endif
    std::printf("%-34s %10s %12s %8s %16s %8s\n", "operation (ms; memory MB)", "ours", "QScintilla", "ratio",
                "QPlainTextEdit", "ratio");
    bool ok = true;
    auto row = [&](const char* name, double o, double q, double p, bool step) {
        char qt[32] = "-", qr[32] = "-", pt[32] = "-", pr[32] = "-";
        if (q >= 0) {
            std::snprintf(qt, sizeof qt, "%.2f", q);
            std::snprintf(qr, sizeof qr, "%.2f", q > 0 ? o / q : 0.0);
            ok = ok && o <= q;
        }
        if (p >= 0) {
            std::snprintf(pt, sizeof pt, "%.2f", p);
            std::snprintf(pr, sizeof pr, "%.2f", p > 0 ? o / p : 0.0);
        }
        const bool slow = step && o > 16.0;
        ok = ok && !slow;
        std::printf("%-34s %10.2f %12s %8s %16s %8s%s\n", name, o, qt, qr, pt, pr, slow ? "  > 16 ms" : "");
    };
    const double openMs = med(ours, &HlFigures::open), commentMs = med(ours, &HlFigures::comment),
                 scanMs = med(ours, &HlFigures::scan);
    row("open + Ctrl+End (all coloured)", openMs, med(qsci, &HlFigures::open), -1, false);
    row("\"/*\" on line 1 + Ctrl+End", commentMs, med(qsci, &HlFigures::comment), -1, false);
    row("type \"/\" on line 1 (+ repaint)", med(ours, &HlFigures::typeSlash),
        med(qsci, &HlFigures::typeSlash), -1, true);
    row("paint one coloured screen", med(ours, &HlFigures::paint), med(qsci, &HlFigures::paint),
        med(plain, &HlFigures::paint), true);
    row("type char, middle (+ repaint)", med(ours, &HlFigures::key), med(qsci, &HlFigures::key), -1, true);
    row("Enter, middle (+ repaint)", med(ours, &HlFigures::enter), med(qsci, &HlFigures::enter), -1, true);
    row("Backspace, middle (+ repaint)", med(ours, &HlFigures::backspace), med(qsci, &HlFigures::backspace),
        -1, true);
    row("slowest of these keys", med(ours, &HlFigures::worstKey), med(qsci, &HlFigures::worstKey), -1, true);
    row("memory after opening", medKb(ours, &HlFigures::loadedKb), medKb(qsci, &HlFigures::loadedKb), -1,
        false);
    row("peak memory after opening", medKb(ours, &HlFigures::peakKb), medKb(qsci, &HlFigures::peakKb), -1,
        false);
    std::printf("ratio = ours / reference; below 1 is faster or smaller.\nOur scanner alone over the whole "
                "file: %.1f ms, "
                "%.1f MB/s (the two Ctrl+End rows: %.1f and %.1f MB/s of file).\n",
                scanMs, scanMs > 0 ? mb * 1000 / scanMs : 0.0, openMs > 0 ? mb * 1000 / openMs : 0.0,
                commentMs > 0 ? mb * 1000 / commentMs : 0.0);
    std::printf("every ratio <= 1.0 and every single key within 16 ms: %s\n", ok ? "yes" : "NO");
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--memory-probe")
        return MemoryProbe(argv[2], QString::fromLocal8Bit(argv[3]));
    if (argc == 4 && std::string(argv[1]) == "--write-php") { // the generated file, for profiling
        const std::string text = MakePhp(std::max(100, std::atoi(argv[2])));
        std::ofstream(argv[3], std::ios::binary) << text;
        return 0;
    }
    if (argc == 5 && std::string(argv[1]) == "--highlight-probe")
        return HighlightProbe(argv[2], QString::fromLocal8Bit(argv[3]), std::max(1, std::atoi(argv[4])));
    int lines = 250000, rounds = 3, lineMb = 50;
    bool withReference = true, largeFile = true, longLine = true, highlight = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--ours-only")
            withReference = false;
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--line-mb" && i + 1 < argc)
            lineMb = std::max(1, std::atoi(argv[++i]));
        else if (a == "--no-line")
            longLine = false;
        else if (a == "--line-only")
            largeFile = highlight = false;
        else if (a == "--no-highlight")
            highlight = false;
        else if (a == "--highlight-only")
            largeFile = longLine = false;
        else if (a == "--long-line-here")
            return LongLineBench(static_cast<std::size_t>(lineMb), rounds) ? 0 : 1;
        else
            lines = std::max(100, std::atoi(argv[i]));
    }
    if (largeFile)
        LargeFileBench(lines, rounds, withReference);
    if (highlight)
        HighlightBench(lines, rounds, rounds);
    if (longLine) {
        // In a process of its own, so that its memory is its own.
        std::printf("\n");
        std::fflush(stdout);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(
            QCoreApplication::applicationFilePath(),
            {"--line-mb", QString::number(lineMb), "--rounds", QString::number(rounds), "--long-line-here"});
        child.waitForFinished(-1);
    }
    return 0;
}

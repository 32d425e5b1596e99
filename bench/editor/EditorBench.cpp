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
// Usage: bench_editor [lines] [--ours-only] [--rounds N] [--line-mb N] [--no-line] [--line-only]
// (runs with the offscreen platform unless QT_QPA_PLATFORM is set)

#include "AdvEdit.h"
#include "BenchPhp.h"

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

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--memory-probe")
        return MemoryProbe(argv[2], QString::fromLocal8Bit(argv[3]));
    int lines = 250000, rounds = 3, lineMb = 50;
    bool withReference = true, largeFile = true, longLine = true;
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
            largeFile = false;
        else if (a == "--long-line-here")
            return LongLineBench(static_cast<std::size_t>(lineMb), rounds) ? 0 : 1;
        else
            lines = std::max(100, std::atoi(argv[i]));
    }
    if (largeFile)
        LargeFileBench(lines, rounds, withReference);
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

// Measures the code editor against QPlainTextEdit doing the same work in the same run, on a generated
// PHP file of 250,000 lines (about 10 MB): loading the file, typing one character in the middle,
// Enter, Backspace, pasting 1 MB, one undo of each edit, Ctrl+End, and painting one full screen.
// Keys go through each widget's own key handling (QTest key clicks). Prints a table with the ratios
// (ours / reference; below 1 means faster) and flags every command or undo step above 16 ms.
// A second table times the whole-document operations on the same file: copy all, block indent and
// unindent of every line, select all + delete, and the undo of each.
//
// Usage: bench_editor [lines] [--ours-only]   (runs with the offscreen platform unless QT_QPA_PLATFORM is
// set)

#include "AdvEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// A PHP file of `lines` lines: classes with methods, comments, strings and every 40th line long
// enough to wrap at the editor's margin.
std::string MakePhp(int lines) {
    std::string s;
    s.reserve(static_cast<std::size_t>(lines) * 42);
    s += "<?php\r\n";
    int n = 1, k = 0;
    while (n < lines) {
        const std::string id = std::to_string(k++);
        const char* body[] = {
            "class WidgetController",
            " extends BaseController {\r\n",
            "    public function runAction",
            "($request, $response) {\r\n",
            "        $total = $request->get('a') + $response->count(); // sum ",
            "\r\n",
            "        $message = \"text value number ",
            " for the current user\";\r\n",
            "        return strlen($message) * $total + ",
            ";\r\n",
            "    }",
            "\r\n",
            "}",
            "\r\n",
        };
        for (int i = 0; i < 14 && n < lines; i += 2, ++n) {
            s += body[i];
            s += (i == 0 || i == 2 || i == 4 || i == 6 || i == 8) ? id : "";
            s += body[i + 1];
        }
        if (n < lines && k % 6 == 0) {
            s += "$long" + id +
                 " = array('alpha', 'beta', 'gamma', 'delta', 'epsilon', 'zeta', 'eta', 'theta', 'iota', "
                 "'kappa', 'lambda');\r\n";
            ++n;
        }
    }
    return s;
}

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

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int lines = 250000, rounds = 3;
    bool withReference = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--ours-only")
            withReference = false;
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            lines = std::max(100, std::atoi(argv[i]));
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("big.php");
    const std::string text = MakePhp(lines);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), static_cast<qint64>(text.size())) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    // 1 MB of PHP to paste, LF line breaks as a clipboard usually holds them.
    std::string paste = MakePhp(26000);
    paste.resize(1 << 20);
    std::string pasteLf;
    pasteLf.reserve(paste.size());
    for (char c : paste)
        if (c != '\r')
            pasteLf += c;
    QApplication::clipboard()->setText(
        QString::fromLatin1(pasteLf.data(), static_cast<qsizetype>(pasteLf.size())));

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
        static_cast<TBasicEditorView&>(core.View()).Clipboard = pasteLf;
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
                     ref.setPlainText(QString::fromLatin1(bytes));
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
    return 0;
}

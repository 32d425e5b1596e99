// Measures the editor's coding aids against references doing the same work in the same run:
//  - completion: opening the list with thousands of identifiers (a generated project, the script
//    library, the PHP engine's functions) and re-matching it per typed character, list repaint
//    included, against a QCompleter popup over the same names; goal: at most 16 ms per character;
//  - replace-all of about 100,000 matches in the generated 250,000-line PHP file and its undo,
//    against QScintilla's find/replace loop over the same matches (as one undo action).
// Prints milliseconds and ratios (ours / reference; below 1 means faster).
//
// Usage: bench_coding_aids [lines] [--rounds N]   (offscreen platform unless QT_QPA_PLATFORM is set)

#include "BenchPhp.h"
#include "editor/completion/Completion.h"
#include "editor/completion/CompletionList.h"
#include "editor/completion/PhpCompletion.h"
#include "editor/search/EditorSearch.h"
#include "editor/view/AdvEdit.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCompleter>
#include <QPlainTextEdit>
#include <QStringListModel>
#include <QTest>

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
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double Max(const std::vector<double>& v) {
    return v.empty() ? -1 : *std::max_element(v.begin(), v.end());
}

void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void PrintRow(const char* name, double ours, double ref, const char* note = "") {
    std::printf("  %-44s %10.2f %10.2f %8.2f  %s\n", name, ours, ref, ref > 0 ? ours / ref : 0.0, note);
}

// ---- Completion ---------------------------------------------------------------------------------

void BenchCompletion(int rounds) {
    const std::string project = MakePhp(20000);
    const TIdentifierCollector ids = CollectIdentifiers(
        {TIdentifierSource::PhpSource(project, "Big.php"),
         TIdentifierSource::Library(SCRIVEL_SOURCE_DIR "/data/KM.Inc"), TIdentifierSource::Engine()});
    const std::string word = "WidgetController1234";

    TAdvancedEditor ed;
    ed.resize(900, 600);
    ed.show();
    QApplication::setActiveWindow(&ed);
    ed.setFocus();
    SetupPhpCompletion(ed, ids);
    ed.Completion().Enabled = true;
    Settle();

    QPlainTextEdit plain;
    plain.resize(900, 600);
    plain.show();
    QStringList names;
    for (const TCompletionEntry& e : ids.Entries())
        names << QString::fromStdString(e.Name);
    names.sort(Qt::CaseInsensitive);
    QStringListModel model(names);
    QCompleter completer(&model);
    completer.setCaseSensitivity(Qt::CaseInsensitive);
    completer.setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    completer.setWidget(&plain);
    Settle();

    std::vector<double> openOurs, openRef, charOurs, charRef;
    for (int r = 0; r < rounds; ++r) {
        ed.Lines().SetTextStr(U"");
        ed.setFocus();
        Settle();
        openOurs.push_back(TimeMs([&] {
            ed.ExecuteCommand(ecCompleteIdentifier);
            Settle();
        }));
        if (!ed.CompletionList().isVisible())
            std::fprintf(stderr, "completion list did not open\n");
        for (char c : word)
            charOurs.push_back(TimeMs([&] {
                QTest::keyClick(&ed, c);
                Settle();
            }));
        ed.Completion().Close(false);

        openRef.push_back(TimeMs([&] {
            completer.setCompletionPrefix(QString());
            completer.complete(QRect(0, 0, 300, 20));
            Settle();
        }));
        QString prefix;
        for (char c : word) {
            prefix += QLatin1Char(c);
            charRef.push_back(TimeMs([&] {
                completer.setCompletionPrefix(prefix);
                completer.complete(QRect(0, 0, 300, 20));
                Settle();
            }));
        }
        completer.popup()->hide();
        Settle();
    }
    const int row = ed.Completion().SelectedIndex();
    std::printf("Completion: %zu identifiers (project of 20,000 lines, script library, engine functions); "
                "typed \"%s\"\n",
                ids.Entries().size(), word.c_str());
    std::printf("  %-44s %10s %10s %8s\n", "", "ours ms", "QCompleter", "ratio");
    PrintRow("open the list (median)", Median(openOurs), Median(openRef));
    PrintRow("re-match per typed character (median)", Median(charOurs), Median(charRef));
    PrintRow("re-match per typed character (max)", Max(charOurs), Max(charRef),
             Max(charOurs) <= 16 ? "within 16 ms" : "ABOVE 16 ms");
    (void)row;
}

// ---- Replace all ----------------------------------------------------------------------------------

struct TReplaceCase {
    const char* Term;
    const char* With;
    bool Regex;
};

void BenchReplaceAll(int lines) {
    const std::string text = MakePhp(lines);
    TAdvancedEditor ed;
    ed.resize(1000, 700);
    ed.show();
    QsciScintilla sci;
    sci.resize(1000, 700);
    sci.setUtf8(true);
    sci.show();

    // A plain text with two matches in every class of the file (about 134,000 at 250,000 lines), and
    // a regular expression with three (about 100,000).
    const TReplaceCase cases[] = {{"$re", "$xy", false}, {"\\$total|Widget", "Gadget", true}};
    std::printf("\nReplace all in %d lines (%.1f MB), case-sensitive\n", lines,
                static_cast<double>(text.size()) / 1e6);
    std::printf("  %-44s %10s %10s %8s\n", "", "ours ms", "QScintilla", "ratio");
    for (const TReplaceCase& c : cases) {
        ed.Lines().LoadFromBytes(text, true);
        sci.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        Settle();
        TEditorSearch search({TCompactString::FromUtf8(c.Term), true, false, c.Regex});
        const std::string before = ed.Lines().SaveToBytes();
        int replaced = 0;
        const double oursReplace = TimeMs([&] {
            replaced = ReplaceAll(ed.Core(), search, TCompactString::FromUtf8(c.With));
            Settle();
        });
        const double oursUndo = TimeMs([&] {
            ed.ExecuteCommand(ecUndo);
            Settle();
        });
        const bool restored = ed.Lines().SaveToBytes() == before;
        const double oursRedo = TimeMs([&] {
            ed.ExecuteCommand(ecRedo);
            Settle();
        });

        // Scintilla's own replace-all loop: search in the target from the last replacement on, replace
        // the target, all inside one undo action. Modification notices to the widget are off during the
        // bulk operations (and their undo and redo): QsciScintilla's handler of each one makes the loop
        // quadratic (2,148 replacements took 4.3 s with them, 16 ms without).
        const auto quiet = [&](bool on) {
            sci.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK,
                              on ? 0 : static_cast<unsigned long>(QsciScintillaBase::SC_MODEVENTMASKALL));
        };
        const std::string term = c.Term, with = c.With;
        int sciReplaced = 0;
        const double refReplace = TimeMs([&] {
            quiet(true);
            sci.beginUndoAction();
            int flags = QsciScintillaBase::SCFIND_MATCHCASE;
            if (c.Regex)
                flags |= QsciScintillaBase::SCFIND_REGEXP | QsciScintillaBase::SCFIND_CXX11REGEX;
            sci.SendScintilla(QsciScintillaBase::SCI_SETSEARCHFLAGS, flags);
            const unsigned replaceMsg =
                c.Regex ? QsciScintillaBase::SCI_REPLACETARGETRE : QsciScintillaBase::SCI_REPLACETARGET;
            long pos = 0;
            for (;;) {
                const long end = sci.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
                sci.SendScintilla(QsciScintillaBase::SCI_SETTARGETSTART, pos);
                sci.SendScintilla(QsciScintillaBase::SCI_SETTARGETEND, end);
                if (sci.SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET, term.size(), term.c_str()) < 0)
                    break;
                sci.SendScintilla(replaceMsg, static_cast<unsigned long>(-1), with.c_str());
                pos = sci.SendScintilla(QsciScintillaBase::SCI_GETTARGETEND);
                ++sciReplaced;
            }
            sci.endUndoAction();
            quiet(false);
            Settle();
        });
        const double refUndo = TimeMs([&] {
            quiet(true);
            sci.undo();
            quiet(false);
            Settle();
        });
        const bool sciRestored = sci.text().toUtf8().toStdString() == text;
        const double refRedo = TimeMs([&] {
            quiet(true);
            sci.redo();
            quiet(false);
            Settle();
        });
        std::printf("  \"%s\" -> \"%s\"%s: %d matches (QScintilla: %d)%s%s\n", c.Term, c.With,
                    c.Regex ? " (regular expression)" : "", replaced, sciReplaced,
                    restored ? "" : "; OUR UNDO DID NOT RESTORE THE TEXT",
                    sciRestored ? "" : "; QScintilla's undo did not restore the text");
        PrintRow("    replace all (one undo step)", oursReplace, refReplace);
        PrintRow("    undo of the replace-all", oursUndo, refUndo);
        PrintRow("    redo of the replace-all", oursRedo, refRedo);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int lines = 250000, rounds = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            lines = std::max(1000, std::atoi(argv[i]));
    }
    BenchCompletion(rounds);
    BenchReplaceAll(lines);
    return 0;
}

#pragma once
// The rules of the main window that need no display: which page a tab shows, the colours of the tabs'
// texts, the caption, finding tabs by text, the ids and class files of new windows and the texts of the
// status-bar notices. Plain text in, plain text out; the widgets in Main.cpp only apply them.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mainrules {

enum TPage { kWelcomePage = 0, kProjectPage = 1, kSourcePage = 2, kDesignerPage = 3 };

// The extension of a tab text, from its last "." on (".php"); empty when it has none.
std::string Extension(const std::string& tabText);
// The page a tab shows: "Projects" the welcome page, ".php" the source page, ".ksp" the project page,
// anything else the designer page (all compared ignoring letter case).
TPage PageForTab(const std::string& tabText);
// Text colour of a tab as a colour value (red in the lowest byte): black for tab 0 and project files,
// purple for PHP files, teal for everything else.
unsigned TabTextColour(int index, const std::string& tabText);
// "Scrivel - Project {file name} - {tab}".
std::string ProjectCaption(const std::string& projectFile, const std::string& selectedTab);
// The index of the last text equal to `text` ignoring letter case; -1 when there is none.
int FindText(const std::vector<std::string>& texts, const std::string& text);
// The first of NewWnd01, NewWnd02, ... for which `taken` is false.
std::string NewWindowId(const std::function<bool(const std::string&)>& taken);
// The class file written for a new window.
std::string NewWindowClassText(const std::string& id);
// A window's class file with its first class declaration "class {from}" (letter case ignored) renamed
// to `to`, every other byte kept; nullopt when the text declares no class of that name.
std::optional<std::string> RenamedClassText(const std::string& text, const std::string& from,
                                            const std::string& to);
// Whether `text` names `id` in quotes ("MainWnd" or 'MainWnd'), as $App->Run("MainWnd") does.
bool NamesInQuotes(const std::string& text, const std::string& id);

// The notice for `missing` windows of the window file `file` that have no id and so no tab; empty when
// none is missing.
std::string WindowNotice(int missing, const std::string& file);
// The notice for window ids of `file` that are not class names and so are not used (the first one is
// named); empty when there are none.
std::string UnusableIdNotice(const std::vector<std::string>& ids, const std::string& file);

// How a run ended, as the status bar tells it.
struct TRunEnd {
    bool Ran = false;     // the project was saved and built, and a start was tried
    bool Started = false; // the program started
    bool Exited = false;  // it ended by itself (else by a signal)
    int Signal = 0;
    int ExitCode = 0;
    bool Stopped = false; // ended by the Stop command
};
std::string RunEndText(const TRunEnd& end);
// What the program reported on its diagnostics channel, counted for the status bar: "2 errors,
// 1 warning", "1 error", "3 warnings"; empty when there was neither.
std::string DiagCountText(std::size_t errors, std::size_t warnings);
// The first line of the execution log when the log's `earlier` first lines are not shown; choosing it
// opens the whole file.
std::string EarlierLinesNote(std::size_t earlier);
bool IsEarlierLinesNote(const std::string& line);
// The sentence added to the status bar for the entries a standalone package left out (the count, then
// the first note); empty when there are none.
std::string LeftOutText(const std::vector<std::string>& notes);

} // namespace mainrules

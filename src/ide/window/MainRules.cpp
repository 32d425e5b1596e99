// The main window's display-free rules (see MainRules.h).
#include "ide/window/MainRules.h"

#include <cstdio>

#include "shared/text/AsciiText.h"

namespace mainrules {

// The last dot counts only when no slash or backslash follows it. In "a.b/readme" the dot is at 1
// and the slash at 3, so the dot belongs to the folder and the result is empty. A name that ends
// in a dot gives just ".".
std::string Extension(const std::string& tabText) {
    const auto dot = tabText.rfind('.');
    const auto slash = tabText.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot))
        return {};
    return tabText.substr(dot);
}

TPage PageForTab(const std::string& tabText) {
    const std::string ext = ascii::Lower(Extension(tabText));
    // The whole text is compared here, not its extension, so "Projects.php" still goes to the
    // source page.
    if (ascii::Lower(tabText) == "projects")
        return kWelcomePage;
    if (ext == ".php")
        return kSourcePage;
    if (ext == ".ksp")
        return kProjectPage;
    return kDesignerPage;
}

// The index is tested before the extension, so tab 0 stays black whatever its text is. With red in
// the lowest byte, 0x808000 is green and blue at half strength, which gives teal.
unsigned TabTextColour(int index, const std::string& tabText) {
    constexpr unsigned black = 0x000000, teal = 0x808000, purple = 0x800080;
    if (index == 0)
        return black;
    const std::string ext = ascii::Lower(Extension(tabText));
    if (ext == ".ksp")
        return black;
    if (ext == ".php")
        return purple;
    return teal;
}

std::string ProjectCaption(const std::string& projectFile, const std::string& selectedTab) {
    // Only a forward slash separates folders here; a path without one is used whole as the name.
    const auto slash = projectFile.rfind('/');
    const std::string name = slash == std::string::npos ? projectFile : projectFile.substr(slash + 1);
    return "Scrivel - Project " + name + " - " + selectedTab;
}

int FindText(const std::vector<std::string>& texts, const std::string& text) {
    int found = -1;
    const std::string wanted = ascii::Lower(text);
    // The loop runs to the end without a break so that a later match replaces an earlier one: for
    // "a.php" in {"A.php", "b.php", "a.PHP"} the result is 2.
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (ascii::Lower(texts[i]) == wanted)
            found = static_cast<int>(i);
    return found;
}

std::string NewWindowId(const std::function<bool(const std::string&)>& taken) {
    // The loop has no upper bound and ends only when the callback returns false for some id.
    for (int n = 1;; ++n) {
        char id[32];
        // The precision pads to at least two digits but cuts nothing off: 7 gives NewWnd07 and 100
        // gives NewWnd100.
        std::snprintf(id, sizeof id, "NewWnd%.2d", n);
        if (!taken(id))
            return id;
    }
}

// The id goes into the PHP text unchanged, so it must already be usable as a class name.
std::string NewWindowClassText(const std::string& id) {
    return "<?php\r\n\r\nclass " + id + " extends Win32Wnd{}\r\n?>";
}

namespace {

bool IsNameByte(char c) {
    // Bytes from 0x80 up count as part of a name, so a multi-byte UTF-8 letter is never taken for
    // the end of one. The cast is needed because plain char may be signed.
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           static_cast<unsigned char>(c) >= 0x80;
}

} // namespace

std::optional<std::string> RenamedClassText(const std::string& text, const std::string& from,
                                            const std::string& to) {
    for (std::size_t at = text.find("class"); at != std::string::npos; at = text.find("class", at + 1)) {
        // A name byte before the match means the tail of a longer word, as in "subclass"; a match
        // that ends the text has no name after it.
        if ((at > 0 && IsNameByte(text[at - 1])) || at + 5 >= text.size())
            continue;
        std::size_t name = at + 5;
        while (name < text.size() &&
               (text[name] == ' ' || text[name] == '\t' || text[name] == '\r' || text[name] == '\n'))
            ++name;
        // At least one blank must follow the keyword, so "classMain" is passed over. Near the end
        // of the text the substring comes out shorter than the wanted name and does not match.
        if (name == at + 5 || !ascii::SameText(std::string_view(text).substr(name, from.size()), from))
            continue;
        const std::size_t end = name + from.size();
        // Without this test, renaming "Wnd" would also hit the start of "class Wnd2".
        if (end < text.size() && IsNameByte(text[end]))
            continue;
        // Renaming Main to Home in "class Main extends" has the name at 6 and its end at 10; the
        // text before and after is copied as it is.
        return text.substr(0, name) + to + text.substr(end);
    }
    return std::nullopt;
}

bool NamesInQuotes(const std::string& text, const std::string& id) {
    // The same quote must stand on both sides, so searching for MainWnd does not find "MainWnd2".
    for (const char quote : {'"', '\''}) {
        const std::string quoted = quote + id + quote;
        if (text.find(quoted) != std::string::npos)
            return true;
    }
    return false;
}

std::string WindowNotice(int missing, const std::string& file) {
    if (missing <= 0)
        return {};
    if (missing == 1)
        return "A window in " + file + " has no id and is not shown as a tab.";
    return std::to_string(missing) + " windows in " + file + " have no id and are not shown as tabs.";
}

std::string UnusableIdNotice(const std::vector<std::string>& ids, const std::string& file) {
    if (ids.empty())
        return {};
    std::string text = "The window id \"" + ids.front() + "\" in " + file + " is not a class name";
    // The first id is already named, so three ids read "(and 2 more)".
    if (ids.size() > 1)
        text += " (and " + std::to_string(ids.size() - 1) + " more)";
    return text + ": such windows are not shown.";
}

// The order of the tests matters, because each message assumes that the earlier ones did not
// apply. Stopped comes before Exited so that a stopped program is not reported as ended by a
// signal.
std::string RunEndText(const TRunEnd& end) {
    if (!end.Ran)
        return "The program was not run.";
    if (!end.Started)
        return "The program could not be started.";
    if (end.Stopped)
        return "The program was stopped.";
    if (!end.Exited)
        return "The program was ended by signal " + std::to_string(end.Signal) + ".";
    if (end.ExitCode != 0)
        return "The program has ended with exit code " + std::to_string(end.ExitCode) + ".";
    return "The program has ended.";
}

std::string DiagCountText(std::size_t errors, std::size_t warnings) {
    // Only a count of 1 takes the singular; zero counts are sorted out below before they reach
    // this.
    auto count = [](std::size_t n, const char* word) {
        return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
    };
    if (errors == 0 && warnings == 0)
        return {};
    if (warnings == 0)
        return count(errors, "error");
    if (errors == 0)
        return count(warnings, "warning");
    return count(errors, "error") + ", " + count(warnings, "warning");
}

std::string EarlierLinesNote(std::size_t earlier) {
    return "[...] " + std::to_string(earlier) + (earlier == 1 ? " earlier line" : " earlier lines") +
           " not shown; double-click here to open the whole log";
}

bool IsEarlierLinesNote(const std::string& line) {
    // This must stay identical to the ending that EarlierLinesNote writes, or its notes are no
    // longer recognised.
    const std::string end = " not shown; double-click here to open the whole log";
    // The size test keeps the unsigned subtraction from wrapping below zero. The ending has to
    // match too, since the closing note of TRunOutput also starts with "[...] ".
    return line.rfind("[...] ", 0) == 0 && line.size() > end.size() &&
           line.compare(line.size() - end.size(), end.size(), end) == 0;
}

std::string LeftOutText(const std::vector<std::string>& notes) {
    if (notes.empty())
        return {};
    // The emptiness test above is what makes front() valid here.
    return std::to_string(notes.size()) + (notes.size() == 1 ? " entry" : " entries") +
           " left out of the package. " + notes.front();
}

} // namespace mainrules

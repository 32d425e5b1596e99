/*
 * Keeps the process's single link to the window module and offers dialogs that still give an
 * answer without it. Calls that need a window go through Require(), which opens the module once
 * and remembers a failure; the title and program arguments are held here until then. Each dialog
 * first flushes the diagnostic channel, then asks the module or falls back to a line on standard
 * error and a fixed result.
 */
#include "runtime/gui/GuiLink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ProgramPath.h"
#include "runtime/engine/PhpCore.h"
#include "runtime/loader/DiagChannel.h"
#include "shared/progdata/LoaderIcon.h"

namespace runtime::gui {

namespace {

// The window side of the process and what it needs before it exists.
struct TState {
    // Only pointers are kept, so the caller's argc and argv must stay valid until the module is
    // opened and for as long as it uses them.
    int* argc = nullptr;
    char** argv = nullptr;
    std::unique_ptr<IGuiModule> module;
    // Set after the first failed opening and not cleared here, so later calls return nullptr
    // without another attempt or message.
    bool failed = false;
    std::string title = platform::FileNameOf(platform::ProgramFile());
};

// Made on first use, so the default title is worked out then and not during static initialisation.
TState& State() {
    static TState state;
    return state;
}

IGuiModule* Open(TState& s) {
    if (s.module == nullptr && !s.failed) {
        std::string error;
        s.module = TGuiBinding::Open(s.argc, s.argv, error);
        if (s.module == nullptr) {
            // Set before the failure is reported, so a call that comes back here while logging
            // does not try to open the module again.
            s.failed = true;
            const std::string message =
                std::string("Required library \"") + kGuiModuleName + "\" is not found (" + error + ").";
            diag::Flush();
            std::fprintf(stderr, "%s: %s\n", s.title.c_str(), message.c_str());
            std::fflush(stderr);
            if (PHPCore != nullptr) {
                PHPCore->Log(std::string("[x] No window library found (") + kGuiModuleName + ")");
            }
            return nullptr;
        }
        // Hands over a title that may have been set while no module existed.
        s.module->SetTitle(s.title);
    }
    return s.module.get();
}

} // namespace

void SetArguments(int& argc, char** argv) {
    State().argc = &argc;
    State().argv = argv;
}

IGuiModule* IfLoaded() {
    TState& s = State();
    // A linked-in module needs no loading from a file, so it may be made here; otherwise this only
    // reports what Require() has already opened.
    if (s.module == nullptr && TGuiBinding::LinkedIn()) {
        return Open(s);
    }
    return s.module.get();
}

IGuiModule* Require() {
    return Open(State());
}

void Release() {
    // Destroys the module object but keeps the rest of the state, so Title() still works
    // afterwards.
    State().module.reset();
}

void SetTitle(const std::string& title) {
    TState& s = State();
    // Stored first, because IfLoaded() may make a linked-in module, which takes its title from the
    // state.
    s.title = title;
    if (IGuiModule* m = IfLoaded()) {
        m->SetTitle(title);
    }
}

const std::string& Title() {
    return State().title;
}

void ShowMessage(const std::string& text, const std::string& caption) {
    // Output waiting for the channel comes before the box (which may print to standard error).
    diag::Flush();
    if (IGuiModule* m = Require()) {
        m->ShowMessage(text, caption);
        return;
    }
    // An empty caption is replaced by the title here; the module gets it unchanged and does this
    // itself.
    std::fprintf(stderr, "%s: %s\n", (caption.empty() ? Title() : caption).c_str(), text.c_str());
    std::fflush(stderr);
}

namespace {

// What a dialog says when the window side is missing: its unattended line.
void PrintInstead(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

} // namespace

bool Confirm(const std::string& text, const std::string& caption) {
    diag::Flush();
    if (IGuiModule* m = Require()) {
        return m->Confirm(text, caption);
    }
    PrintInstead(caption.empty() ? Title() : caption, text);
    // With nobody to ask, the answer is Yes, so the script goes on.
    return true;
}

std::optional<std::string> Prompt(const std::string& text, const std::string& proposed,
                                  const std::string& caption) {
    diag::Flush();
    if (IGuiModule* m = Require()) {
        return m->Prompt(text, proposed, caption);
    }
    PrintInstead(caption.empty() ? Title() : caption, text);
    return proposed;
}

std::string OpenFileDialog(const std::string& filter, const std::string& folder) {
    diag::Flush();
    if (IGuiModule* m = Require()) {
        return m->OpenFileDialog(filter, folder);
    }
    // There is no question text to print, so the line shows the filter, and the empty result reads
    // as a cancelled dialog.
    PrintInstead("Open", filter);
    return {};
}

std::string SaveFileDialog(const std::string& filter, const std::string& name) {
    diag::Flush();
    if (IGuiModule* m = Require()) {
        return m->SaveFileDialog(filter, name);
    }
    PrintInstead("Save As", name);
    return {};
}

const std::uint8_t* ProgramIconBytes() {
    return loadericon::LoaderIconBytes();
}

bool DebugConsoleAtStart() {
    const char* v = std::getenv("SCRIVEL_DEBUG_CONSOLE");
    // Only the exact value "1" counts; "true" or "01" leaves the console hidden.
    return v != nullptr && std::strcmp(v, "1") == 0;
}

} // namespace runtime::gui

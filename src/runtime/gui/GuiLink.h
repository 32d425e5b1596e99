#pragma once
// The window side of the runtime: windows, controls, message boxes, the clipboard, the shell, the
// message pump and the debug console, all of which need Qt. The loader does not link it: it opens the
// module "libscrivel_gui.so" (beside the program, then in the system's library path) the first time a
// script needs one of those things, so a program that only computes and logs never loads Qt. Tests link
// the window side into the process instead; it is then always available.
//
// Everything here is free of Qt.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "runtime/engine/EngineApi.h"

namespace runtime {

class TKestrumClass;
class TKestrumClasses;
class TPHPCore;

class IGuiModule {
public:
    virtual ~IGuiModule() = default;

    // Caption of message boxes.
    virtual void SetTitle(const std::string& title) = 0;
    // A modal box; an empty caption means the title.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // Dispatches the pending window events, when a widget application exists.
    virtual void ProcessMessages() = 0;
    // True when no window made by a script is visible.
    virtual bool NoScriptWindowVisible() = 0;
    // The folder chooser; empty when cancelled or when no window can be made.
    virtual std::string BrowseForFolder(const std::string& initial) = 0;
    // A question with Yes and No (an empty caption means the title); true for Yes.
    virtual bool Confirm(const std::string& text, const std::string& caption) = 0;
    // A question for one line of text; nullopt when cancelled.
    virtual std::optional<std::string> Prompt(const std::string& text, const std::string& proposed,
                                              const std::string& caption) = 0;
    // The file choosers (see platform/Dialogs.h); empty when cancelled.
    virtual std::string OpenFileDialog(const std::string& filter, const std::string& folder) = 0;
    virtual std::string SaveFileDialog(const std::string& filter, const std::string& name) = 0;
    virtual void SetClipboardText(const std::string& text) = 0;
    virtual std::string ClipboardText() = 0;
    // The shell's default action on a file, folder or address.
    virtual void ShellOpen(const std::string& target) = 0;

    // Window handles (see platform::THandleRegistry).
    virtual std::int64_t SendMessage(std::int64_t handle, int msg, const TRawArg& wParam,
                                     const TRawArg& lParam) = 0;
    virtual bool SetWindowText(std::int64_t handle, const std::string& text) = 0;
    virtual void SetWindowPos(std::int64_t handle, int x, int y) = 0;
    virtual void SetWindowSize(std::int64_t handle, int width, int height) = 0;

    // The native class named `name` whose methods act on widgets, its methods defined; nullptr for a
    // name the window side does not know.
    virtual std::unique_ptr<TKestrumClass> CreateClass(const std::string& name, TKestrumClasses& owner) = 0;
    // Gives the core its debug console (see AttachDebugConsole).
    virtual void AttachDebugConsole(TPHPCore& core) = 0;
};

// The module's entry point: makes the window side. `argc` and `argv` (the program's, they must outlive
// the object) are for the widget application it makes when first needed; nullptr uses whatever
// application the process has. nullptr when `apiVersion` is not the module's.
inline constexpr char kGuiModuleName[] = "libscrivel_gui.so";
inline constexpr char kGuiOpenSymbol[] = "scrivel_gui_open";
inline constexpr int kGuiApiVersion = 2;
using TGuiOpenFunc = IGuiModule* (*)(int* argc, char** argv, int apiVersion);

namespace gui {

// Remembers the program's arguments for the widget application (main, before anything else).
void SetArguments(int& argc, char** argv);
// The window side when it is loaded (or linked in); nullptr otherwise. Never loads it.
IGuiModule* IfLoaded();
// The window side, loaded on the first call. nullptr when it cannot be loaded: the first failure prints
// a message to standard error and offers an "[x]" line to the run's log.
IGuiModule* Require();
// Ends the window side: its windows and its widget application (the end of main).
void Release();

// The caption of message boxes; kept here while the window side is not loaded and handed to it.
void SetTitle(const std::string& title);
const std::string& Title();
// A modal box; without the window side the box becomes the line "caption: text" on standard error.
void ShowMessage(const std::string& text, const std::string& caption = {});
// The dialogs of IGuiModule. Without the window side each prints the line its unattended form prints
// and gives the same answer (Yes, the proposed text, no file).
bool Confirm(const std::string& text, const std::string& caption = {});
std::optional<std::string> Prompt(const std::string& text, const std::string& proposed,
                                  const std::string& caption = {});
std::string OpenFileDialog(const std::string& filter, const std::string& folder = {});
std::string SaveFileDialog(const std::string& filter, const std::string& name);

// The program's icon image (see loadericon::LoaderIconBytes): the bytes of the running program's file,
// which a build overwrites with the project's icon.
const std::uint8_t* ProgramIconBytes();

// True when the environment asks for the debug console at start (SCRIVEL_DEBUG_CONSOLE=1).
bool DebugConsoleAtStart();

} // namespace gui

// How this build reaches the window side: linked in (LinkedIn true, Open makes it) or loaded by Open
// from the module file. Open sets `error` when it fails.
struct TGuiBinding {
    static bool LinkedIn();
    static std::unique_ptr<IGuiModule> Open(int* argc, char** argv, std::string& error);
};

} // namespace runtime

/*
 * Gives scripts the application's services. The program's path, resources and diagnostics come
 * from PHPCore, with empty strings or no output when there is no core; dialogs and the title go
 * through the gui functions. The message pump and the window check use gui::IfLoaded, so neither
 * brings in a window side that is not there yet.
 */
#include "runtime/classes/KMC_Win32App.h"

#include <chrono>
#include <thread>

#include "runtime/engine/PhpCore.h"
#include "runtime/gui/GuiLink.h"

namespace runtime {

void TKMC_Win32App::DefineMethods() {
    AddMethod("ProcessMessages", [this] { ProcessMessages(); });
    AddMethod("AllWindowsHidden", [this] { AllWindowsHidden(); });
    AddMethod("get_ExeName", [this] { GetExeName(); });
    AddMethod("get_ExePath", [this] { GetExePath(); });
    AddMethod("GetResource", [this] { GetResource(); });
    AddMethod("Diag", [this] { Diag(); });
    AddMethod("Confirm", [this] { Confirm(); });
    AddMethod("Prompt", [this] { Prompt(); });
    AddMethod("OpenFileDialog", [this] { OpenFileDialog(); });
    AddMethod("SaveFileDialog", [this] { SaveFileDialog(); });
}

// Returns true only for a name handled here; case does not matter, so "Title" works as well as
// "title".
bool TKMC_Win32App::SetProp(const std::string& name, const std::string& value) {
    if (!ascii::SameText(name, "title")) {
        return false;
    }
    // The title alone needs no window side.
    gui::SetTitle(value);
    return true;
}

void TKMC_Win32App::ProcessMessages() {
    // Without the window side there is no window and so no event to dispatch.
    if (IGuiModule* gui = gui::IfLoaded()) {
        gui->ProcessMessages();
    }
    // The pause comes with or without a window side, so a script loop polling this method does not
    // spin: at 30 ms a call it makes at most about 33 rounds a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

void TKMC_Win32App::AllWindowsHidden() {
    IGuiModule* gui = gui::IfLoaded();
    // No window side counts as all hidden, so a script waiting for its windows to close does not
    // wait forever.
    ReturnBool(gui == nullptr || gui->NoScriptWindowVisible());
}

void TKMC_Win32App::GetExeName() {
    ReturnString(PHPCore != nullptr ? PHPCore->GetExeName() : std::string());
}

void TKMC_Win32App::GetExePath() {
    ReturnString(PHPCore != nullptr ? PHPCore->GetExePath() : std::string());
}

void TKMC_Win32App::Diag() {
    if (PHPCore != nullptr) {
        PHPCore->Log("[?] " + GetArgText(0));
    }
}

void TKMC_Win32App::Confirm() {
    const std::string text = GetArgString(0);
    const std::string caption = GetArgString(1);
    ReturnBool(gui::Confirm(text, caption));
}

void TKMC_Win32App::Prompt() {
    const std::string text = GetArgString(0);
    const std::string proposed = GetArgString(1);
    const std::string caption = GetArgString(2);
    const std::optional<std::string> answer = gui::Prompt(text, proposed, caption);
    // Tests whether there is an answer, not whether it has text: an empty line that was confirmed
    // returns "", and only a missing answer returns null.
    if (answer) {
        ReturnString(*answer);
    } else {
        Call().ReturnNull();
    }
}

void TKMC_Win32App::OpenFileDialog() {
    const std::string filter = GetArgString(0);
    const std::string folder = GetArgString(1);
    ReturnString(gui::OpenFileDialog(filter, folder));
}

void TKMC_Win32App::SaveFileDialog() {
    const std::string filter = GetArgString(0);
    const std::string name = GetArgString(1);
    ReturnString(gui::SaveFileDialog(filter, name));
}

void TKMC_Win32App::GetResource() {
    const std::string name = GetArgString(0);
    ReturnString(PHPCore != nullptr ? PHPCore->GetResource(name) : std::string());
}

} // namespace runtime

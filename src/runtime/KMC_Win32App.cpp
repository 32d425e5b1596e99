/*
 * Gives scripts their application-level calls: event dispatch, window visibility, program paths,
 * resources and logging. DefineMethods binds the script names to members. Window matters go
 * through gui::IfLoaded() and the others through PHPCore; the methods check either for null before
 * using it.
 */
#include "KMC_Win32App.h"

#include <chrono>
#include <thread>

#include "GuiLink.h"
#include "PhpCore.h"

namespace runtime {

void TKMC_Win32App::DefineMethods() {
    AddMethod("ProcessMessages", [this] { ProcessMessages(); });
    AddMethod("AllWindowsHidden", [this] { AllWindowsHidden(); });
    AddMethod("get_ExeName", [this] { GetExeName(); });
    AddMethod("get_ExePath", [this] { GetExePath(); });
    AddMethod("GetResource", [this] { GetResource(); });
    AddMethod("Diag", [this] { Diag(); });
}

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
    // Sleeps with or without windows, so a script looping on this call does not spin the
    // processor; it gets at most about 33 passes a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

void TKMC_Win32App::AllWindowsHidden() {
    IGuiModule* gui = gui::IfLoaded();
    // With no window side nothing can be visible, so the answer is true.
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

void TKMC_Win32App::GetResource() {
    const std::string name = GetArgString(0);
    ReturnString(PHPCore != nullptr ? PHPCore->GetResource(name) : std::string());
}

} // namespace runtime

/*
 * Passes clipboard text between scripts and the window side got from gui::Require(); without a
 * window side Set does nothing and Get returns an empty string.
 */
#include "runtime/classes/KMC_ClipBoard.h"

#include "runtime/gui/GuiLink.h"

namespace runtime {

void TKMC_Clipboard::DefineMethods() {
    AddMethod("Set", [this] { Set(); });
    AddMethod("Get", [this] { Get(); });
}

void TKMC_Clipboard::Set() {
    const std::string text = GetArgString(0);
    if (IGuiModule* gui = gui::Require()) {
        gui->SetClipboardText(text);
    }
}

void TKMC_Clipboard::Get() {
    IGuiModule* gui = gui::Require();
    ReturnString(gui != nullptr ? gui->ClipboardText() : std::string());
}

} // namespace runtime

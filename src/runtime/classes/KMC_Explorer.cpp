#include "runtime/classes/KMC_Explorer.h"

#include <filesystem>
#include <system_error>

#include "runtime/engine/PhpCore.h"
#include "runtime/gui/GuiLink.h"
#include "runtime/loader/DiagChannel.h"

namespace runtime {

std::string MissingFileMessage(const std::string& path) {
    return "File \"" + path + "\" does not exists.";
}

void TKMC_Explorer::DefineMethods() {
    AddMethod("Execute", [this] { OpenFile(); });
    AddMethod("OpenFile", [this] { OpenFile(); });
    AddMethod("OpenLink", [this] { OpenLink(); });
    AddMethod("OpenFolder", [this] { OpenFolder(); });
}

void TKMC_Explorer::OpenFile() {
    const std::string path = GetArgString(0);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // A modal box: control events may run nested in it; the path was read before.
        if (PHPCore != nullptr) {
            PHPCore->ShowAlert(MissingFileMessage(path));
        } else {
            gui::ShowMessage(MissingFileMessage(path));
        }
    }
    ShellOpen(path);
}

void TKMC_Explorer::OpenLink() {
    ShellOpen(GetArgString(0));
}

void TKMC_Explorer::OpenFolder() {
    ShellOpen(GetArgString(0));
}

void TKMC_Explorer::ShellOpen(const std::string& target) {
    // The shell reports its own failure; the script is not told. Unattended, it prints instead.
    diag::Flush();
    if (IGuiModule* gui = gui::Require()) {
        gui->ShellOpen(target);
    }
}

} // namespace runtime

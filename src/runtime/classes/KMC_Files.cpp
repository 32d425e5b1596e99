/*
 * Lets scripts pick a folder and read or write whole files. The folder dialog goes to the window
 * side, the file work to TSystemFunctions. An EInOutError from the file work ends here as a PHP
 * warning, so the script runs on.
 */
#include "runtime/classes/KMC_Files.h"

#include <memory>
#include <new>

#include "runtime/gui/GuiLink.h"
#include "shared/files/SysFuncs.h"

namespace runtime {

namespace {

// The run's system functions; a private one when none exists (a core made without them).
const TSystemFunctions& System(std::unique_ptr<TSystemFunctions>& own) {
    if (SystemFunctions != nullptr) {
        return *SystemFunctions;
    }
    // The caller holds this object through own, which must therefore outlive the returned
    // reference; own stays empty when the run has its system functions.
    own = std::make_unique<TSystemFunctions>();
    return *own;
}

} // namespace

void TKMC_Files::DefineMethods() {
    AddMethod("SelectFolder", [this] { SelectFolder(); });
    AddMethod("ReadFromFile", [this] { ReadFromFile(); });
    AddMethod("WriteToFile", [this] { WriteToFile(); });
}

void TKMC_Files::SelectFolder() {
    const std::string initial = GetArgString(0);
    IGuiModule* gui = gui::Require();
    ReturnString(gui != nullptr ? gui->BrowseForFolder(initial) : std::string());
}

void TKMC_Files::ReadFromFile() {
    const std::string name = GetArgString(0);
    std::unique_ptr<TSystemFunctions> own;
    try {
        ReturnString(System(own).ReadFileData(name, kMaxReadBytes));
    } catch (const EInOutError& e) {
        Call().Warning("Files::ReadFromFile: " + std::string(e.what()));
        ReturnString("");
    } catch (const std::bad_alloc&) {
        // Even a file within the size limit can need more memory than is left.
        Call().Warning("Files::ReadFromFile: not enough memory to read \"" + name + "\"");
        ReturnString("");
    }
}

void TKMC_Files::WriteToFile() {
    const std::string name = GetArgString(0);
    const std::string data = GetArgString(1);
    std::unique_ptr<TSystemFunctions> own;
    try {
        System(own).WriteFileData(name, data);
    } catch (const EInOutError& e) {
        Call().Warning("Files::WriteToFile: " + std::string(e.what()));
    }
}

} // namespace runtime

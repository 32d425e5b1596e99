// The loader's way to the window side: the module file, opened on first need.

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

#include "platform/ProgramPath.h"
#include "runtime/gui/GuiLink.h"

namespace runtime {

bool TGuiBinding::LinkedIn() {
    return false;
}

std::unique_ptr<IGuiModule> TGuiBinding::Open(int* argc, char** argv, std::string& error) {
    const std::string beside = platform::ProgramFolder() + kGuiModuleName;
    std::error_code ec;
    const bool there = std::filesystem::is_regular_file(beside, ec);
    // Never closed: Qt and the module's objects stay until the process ends.
    void* module = dlopen(there ? beside.c_str() : kGuiModuleName, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* e = dlerror();
        error = e != nullptr ? e : "unknown error";
        return nullptr;
    }
    auto open = reinterpret_cast<TGuiOpenFunc>(dlsym(module, kGuiOpenSymbol));
    IGuiModule* gui = open != nullptr ? open(argc, argv, kGuiApiVersion) : nullptr;
    if (gui == nullptr) {
        error = open == nullptr ? "not the runtime's window library" : "window library of another version";
    }
    return std::unique_ptr<IGuiModule>(gui);
}

} // namespace runtime

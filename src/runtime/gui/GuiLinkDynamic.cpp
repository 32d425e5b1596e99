// The loader's way to the window side: the module file, opened on first need.

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

#include "platform/ProgramPath.h"
#include "runtime/engine/PhpCore.h"
#include "runtime/gui/GuiLink.h"
#include "runtime/loader/CarriedLibs.h"

namespace runtime {

bool TGuiBinding::LinkedIn() {
    return false;
}

std::unique_ptr<IGuiModule> TGuiBinding::Open(int* argc, char** argv, std::string& error) {
    const std::string beside = platform::ProgramFolder() + kGuiModuleName;
    std::error_code ec;
    std::string path = kGuiModuleName;
    if (std::filesystem::is_regular_file(beside, ec)) {
        path = beside;
    } else if (PHPCore != nullptr && PHPCore->CarriedLibs().Carries(kGuiModuleName)) {
        // A one-file program's own copy, when nothing beside the program has one.
        const TCarriedLibs::TResult carried = PHPCore->CarriedLibs().Prepare(kGuiModuleName);
        if (carried.Status != TCarriedLibs::TStatus::Ready) {
            error = carried.Error;
            return nullptr;
        }
        path = carried.Path;
    }
    // Never closed: Qt and the module's objects stay until the process ends.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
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

#include "Php5Lib.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace runtime {

namespace {

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::string DlError() {
    const char* e = dlerror();
    return e != nullptr ? e : "unknown error";
}

// The engine's build id: the module API it serves (PHP 8.2) and the non-thread-safe, non-debug build.
// Extensions are checked against the same text; the engine library carries it as a string.
constexpr char kBuildId[] = "API20220829,NTS";

bool FileHoldsString(const char* path, const char* text, std::size_t length) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    bool found = false;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        void* map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            found = memmem(map, static_cast<std::size_t>(st.st_size), text, length) != nullptr;
            munmap(map, static_cast<std::size_t>(st.st_size));
        }
    }
    close(fd);
    return found;
}

// True when `library` is the PHP engine the module is built for. Nothing of the engine runs before
// this check: an engine of another version or build would misread our structures.
bool IsExpectedEngine(void* library, std::string& why) {
    void* startup = dlsym(library, "php_module_startup");
    Dl_info info{};
    if (startup == nullptr || dladdr(startup, &info) == 0 || info.dli_fname == nullptr) {
        why = "not a PHP engine library";
        return false;
    }
    // The id with its terminating NUL, so that a debug build ("...,NTS,debug") does not match.
    if (!FileHoldsString(info.dli_fname, kBuildId, sizeof(kBuildId))) {
        why = "engine of another version or build";
        return false;
    }
    return true;
}

} // namespace

TPHP5Lib::TPHP5Lib(std::string programFolder) : programFolder_(std::move(programFolder)) {}

TPHP5Lib::~TPHP5Lib() {
    if (engine_ != nullptr && destroy_ != nullptr) {
        destroy_(engine_);
    }
    engine_ = nullptr;
    if (module_ != nullptr) {
        dlclose(module_);
    }
    if (library_ != nullptr) {
        dlclose(library_);
    }
}

void TPHP5Lib::Load() {
    if (loaded_) {
        return;
    }
    error_.clear();
    if (library_ == nullptr) {
        const char* named = std::getenv(kLibraryVariable);
        std::string path;
        if (named != nullptr && *named != '\0') {
            path = named;
        } else if (FileExists(programFolder_ + kLibraryName)) {
            path = programFolder_ + kLibraryName;
        } else {
            path = kLibraryName;
        }
        // Global, so that the module and the engine's own extensions find the engine's symbols.
        library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (library_ == nullptr) {
            error_ = DlError();
            return;
        }
    }
    if (!IsExpectedEngine(library_, error_)) {
        return;
    }
    if (module_ == nullptr) {
        const std::string beside = programFolder_ + kModuleName;
        module_ = dlopen(FileExists(beside) ? beside.c_str() : kModuleName, RTLD_NOW | RTLD_LOCAL);
        if (module_ == nullptr) {
            error_ = DlError();
            return;
        }
    }
    create_ = reinterpret_cast<TEngineCreateFunc>(dlsym(module_, kEngineCreateSymbol));
    destroy_ = reinterpret_cast<TEngineDestroyFunc>(dlsym(module_, kEngineDestroySymbol));
    if (create_ == nullptr || destroy_ == nullptr) {
        error_ = "engine module without entry points";
        return;
    }
    loaded_ = true;
}

IEngine* TPHP5Lib::Engine(IEngineHost& host) {
    if (!loaded_) {
        return nullptr;
    }
    if (engine_ == nullptr) {
        engine_ = create_(&host, kEngineApiVersion);
    }
    return engine_;
}

} // namespace runtime

#include "runtime/engine/Php5Lib.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "runtime/loader/CarriedLibs.h"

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

bool BufferHolds(const char* data, std::size_t size, const char* text, std::size_t length) {
    return memmem(data, size, text, length) != nullptr;
}

// Reads `size` bytes at `offset`; false on a short read.
bool ReadAt(int fd, void* buffer, std::size_t size, off_t offset) {
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = pread(fd, p, size, offset);
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

// The file range of the ELF section `name` (a 64-bit little-endian shared object); false when the file
// has no such section or is not such a file.
bool FindSection(int fd, const char* name, off_t& offset, std::size_t& size) {
    Elf64_Ehdr eh{};
    if (!ReadAt(fd, &eh, sizeof eh, 0) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 ||
        eh.e_shnum > 4096 || eh.e_shstrndx >= eh.e_shnum) {
        return false;
    }
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    if (!ReadAt(fd, sections.data(), sections.size() * sizeof(Elf64_Shdr), static_cast<off_t>(eh.e_shoff))) {
        return false;
    }
    const Elf64_Shdr& names = sections[eh.e_shstrndx];
    if (names.sh_size == 0 || names.sh_size > (1u << 20)) {
        return false;
    }
    std::string table(names.sh_size, '\0');
    if (!ReadAt(fd, table.data(), table.size(), static_cast<off_t>(names.sh_offset))) {
        return false;
    }
    for (const Elf64_Shdr& sh : sections) {
        if (sh.sh_name < table.size() && std::strcmp(table.c_str() + sh.sh_name, name) == 0 &&
            sh.sh_type == SHT_PROGBITS) {
            offset = static_cast<off_t>(sh.sh_offset);
            size = sh.sh_size;
            return true;
        }
    }
    return false;
}

// True when the file holds `text`. The engine keeps such constant strings in its read-only data, so
// that section alone is searched when the file has one; otherwise the whole file.
bool FileHoldsString(const char* path, const char* text, std::size_t length) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool found = false;
    off_t offset = 0;
    std::size_t size = 0;
    struct stat st {};
    if (FindSection(fd, ".rodata", offset, size) && fstat(fd, &st) == 0 && offset >= 0 &&
        static_cast<std::uint64_t>(offset) + size <= static_cast<std::uint64_t>(st.st_size)) {
        std::vector<char> data(size);
        found = ReadAt(fd, data.data(), size, offset) && BufferHolds(data.data(), size, text, length);
    } else if (fstat(fd, &st) == 0 && st.st_size > 0) {
        void* map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            found = BufferHolds(static_cast<const char*>(map), static_cast<std::size_t>(st.st_size), text,
                                length);
            munmap(map, static_cast<std::size_t>(st.st_size));
        }
    }
    close(fd);
    return found;
}

// True when every C library variable that the engine uses directly lives in the C library itself, as
// it does unless the program holds copies of them (copy relocations). Only then may the engine bind to
// its own dependencies first: it then reaches the same variables as everyone else.
bool EngineMayBindToItsOwnFirst() {
    void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (libc == nullptr) {
        return false;
    }
    bool same = true;
    for (const char* name : {"environ", "__environ", "stdin", "stdout", "stderr"}) {
        if (dlsym(RTLD_DEFAULT, name) != dlsym(libc, name)) {
            same = false;
        }
    }
    dlclose(libc);
    return same;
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

std::string TPHP5Lib::CarriedOrSystem(const char* name) {
    if (carried_ == nullptr || !carried_->Carries(name)) {
        return name;
    }
    const TCarriedLibs::TResult carried = carried_->Prepare(name);
    switch (carried.Status) {
    case TCarriedLibs::TStatus::Ready:
        return carried.Path;
    case TCarriedLibs::TStatus::NotCarried:
        return name;
    case TCarriedLibs::TStatus::Damaged:
        damaged_ = true;
        break;
    case TCarriedLibs::TStatus::Failed:
        break;
    }
    error_ = carried.Error;
    return {};
}

void TPHP5Lib::Load() {
    if (loaded_) {
        return;
    }
    error_.clear();
    damaged_ = false;
    if (library_ == nullptr) {
        const char* named = std::getenv(kLibraryVariable);
        std::string path;
        if (named != nullptr && *named != '\0') {
            path = named;
        } else if (FileExists(programFolder_ + kLibraryName)) {
            path = programFolder_ + kLibraryName;
        } else {
            path = CarriedOrSystem(kLibraryName);
            if (path.empty()) {
                return;
            }
        }
        // Global, so that the module and the engine's own extensions find the engine's symbols. The
        // engine resolves its own references in itself and its dependencies first (as it loads its
        // extensions): that spares it a walk through every library of the program (Qt's among them)
        // for each of its many symbols.
        const int deep = EngineMayBindToItsOwnFirst() ? RTLD_DEEPBIND : 0;
        library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL | deep);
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
        const std::string path = FileExists(beside) ? beside : CarriedOrSystem(kModuleName);
        if (path.empty()) {
            return;
        }
        module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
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

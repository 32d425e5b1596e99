#pragma once
// The binding to the PHP engine. The loader does not link the engine: it loads the engine library at
// run time, checks that it is the engine it was built for (PHP 8.2, module API 20220829, the
// non-thread-safe build), and then loads our engine module, whose code talks to the engine. All engine
// work of the runtime goes through the IEngine that the module hands out.
//
// Where the engine library is looked for: the file named by SCRIVEL_PHP_LIBRARY when that is set and
// not empty (nothing else then); otherwise "libphp8.2.so" beside the program, then the system's library
// path. The module "libscrivel_php.so" is looked for beside the program, then in the system's path.
// A one-file program carries both in its package (CarriedLibs.h): a carried library is used when none
// is found beside the program, before the system's path; one whose carried bytes are damaged is never
// loaded, and Load then fails with Damaged() set.

#include <string>

#include "runtime/engine/EngineApi.h"

namespace runtime {

class TCarriedLibs;

class TPHP5Lib {
public:
    static constexpr const char* kLibraryName = "libphp8.2.so";
    static constexpr const char* kModuleName = "libscrivel_php.so";
    static constexpr const char* kLibraryVariable = "SCRIVEL_PHP_LIBRARY";

    // `programFolder` (ending with "/") is where the library and the module are looked for first.
    explicit TPHP5Lib(std::string programFolder);
    // Destroys the engine object, then unloads the module and the library.
    ~TPHP5Lib();
    TPHP5Lib(const TPHP5Lib&) = delete;
    TPHP5Lib& operator=(const TPHP5Lib&) = delete;

    // The libraries the program carries (not owned; nullptr for none). Set before Load.
    void SetCarried(TCarriedLibs* carried) { carried_ = carried; }
    // Loads and checks the library and the module; does nothing once it has succeeded.
    void Load();
    // True only when the library is the expected engine and the module answered.
    bool Loaded() const { return loaded_; }
    // Why the last Load failed (for diagnostics); empty after success.
    const std::string& Error() const { return error_; }
    // True when the last Load failed because a carried library is damaged.
    bool Damaged() const { return damaged_; }

    // The engine; made on first use and owned by this object. nullptr when not loaded.
    IEngine* Engine(IEngineHost& host);

private:
    // Where library `name` is opened from when nothing beside the program has it: the carried copy, or
    // the bare name (the system's path). Empty, with error_ and damaged_ set, when the carried copy
    // cannot be used.
    std::string CarriedOrSystem(const char* name);

    std::string programFolder_;
    TCarriedLibs* carried_ = nullptr;
    bool damaged_ = false;
    void* library_ = nullptr;
    void* module_ = nullptr;
    TEngineCreateFunc create_ = nullptr;
    TEngineDestroyFunc destroy_ = nullptr;
    IEngine* engine_ = nullptr;
    bool loaded_ = false;
    std::string error_;
};

} // namespace runtime

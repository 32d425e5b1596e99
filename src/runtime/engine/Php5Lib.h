#pragma once
// The binding to the PHP engine. The loader does not link the engine: it loads the engine library at
// run time, checks that it is the engine it was built for (PHP 8.2, module API 20220829, the
// non-thread-safe build), and then loads our engine module, whose code talks to the engine. All engine
// work of the runtime goes through the IEngine that the module hands out.
//
// Where the engine library is looked for: the file named by SCRIVEL_PHP_LIBRARY when that is set and
// not empty (nothing else then); otherwise "libphp8.2.so" beside the program, then the system's library
// path. The module "libscrivel_php.so" is looked for beside the program, then in the system's path.

#include <string>

#include "runtime/engine/EngineApi.h"

namespace runtime {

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

    // Loads and checks the library and the module; does nothing once it has succeeded.
    void Load();
    // True only when the library is the expected engine and the module answered.
    bool Loaded() const { return loaded_; }
    // Why the last Load failed (for diagnostics); empty after success.
    const std::string& Error() const { return error_; }

    // The engine; made on first use and owned by this object. nullptr when not loaded.
    IEngine* Engine(IEngineHost& host);

private:
    std::string programFolder_;
    void* library_ = nullptr;
    void* module_ = nullptr;
    TEngineCreateFunc create_ = nullptr;
    TEngineDestroyFunc destroy_ = nullptr;
    IEngine* engine_ = nullptr;
    bool loaded_ = false;
    std::string error_;
};

} // namespace runtime

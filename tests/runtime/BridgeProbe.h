#pragma once
// A running engine inside the test process with the runtime's classes plus "Probe", a native class
// whose methods expose what the bridge hands to native code. Used by the bridge tests and benchmark.

#include <memory>
#include <string>
#include <vector>

#include "RuntimeKit.h"
#include "runtime/engine/PhpCore.h"

namespace rtkit {

class TEngineRun {
public:
    // Starts the engine (request, INI settings, global objects); the program lives in a temp folder.
    TEngineRun();
    ~TEngineRun();
    TEngineRun(const TEngineRun&) = delete;
    TEngineRun& operator=(const TEngineRun&) = delete;

    bool Started() const { return started_; }
    // Runs `php` (a complete code text) and returns the messages it recorded with Rem.
    std::vector<std::string> Run(const std::string& php);
    runtime::TPHPCore& Core() { return *core_; }

private:
    TTempDir dir_;
    std::unique_ptr<runtime::TPHPCore> core_;
    bool started_ = false;
};

} // namespace rtkit

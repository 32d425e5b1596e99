#pragma once
// The core of a run of ScrivelLdr: creates the run's single objects in a fixed order, starts the PHP
// engine, runs the project's Main.php to its end, shuts the engine down, and owns the execution log.
// Only lines that scripts write with Rem ("[#]") are recorded; the log file beside the program is
// rewritten after every recorded line and once more at the end.

#include <functional>
#include <memory>
#include <string>

#include "PhpExec.h"
#include "ResMgr.h"

class TSystemFunctions;

namespace runtime {

class TPHPCore final : public IRuntimeCore {
public:
    struct TOptions {
        // Full path of the program; the running program when empty.
        std::string ExeName;
        // Native classes registered at engine start; the runtime's own classes when empty.
        TPHPExecutor::TClassFactory Classes;
        // The user's documents folder ending with "/"; the system's when empty.
        std::string DocumentsFolder;
    };

    TPHPCore();
    explicit TPHPCore(TOptions options);
    ~TPHPCore() override;
    TPHPCore(const TPHPCore&) = delete;
    TPHPCore& operator=(const TPHPCore&) = delete;

    // Offers one message to the log: only messages beginning with "[#]" are recorded.
    void Log(const std::string& message) override;
    // Rewrites the log file from LogText, followed by one more CR LF. Failures are ignored.
    void FlushLog();
    void ShowAlert(const std::string& text) override;
    void ShowBox(const std::string& caption, const std::string& text) override;
    std::string GetExeName() const override { return exeName_; }
    std::string GetExePath() const override;
    // Program path with its extension replaced by ".log" (appended when it has none).
    std::string LogFileName() const;

    // Loads the engine and runs Main.php to its end. False when the engine library is missing; the
    // program then ends at once (EndWithoutEngine).
    bool StartProject();
    void StopProject();
    // Includes the script unit `unitName` (the resource `unitName`.php), every time it is named.
    void Uses(const std::string& unitName) override;
    std::string GetResource(const std::string& name);
    // Runs code that a control event produced, under the script name "EvalCallback".
    void EvalCallback(const std::string& code);

    const std::string& LogText() const { return logText_; }
    TResManager& ResManager() { return *resManager_; }
    TPHPExecutor& Executor() { return *executor_; }

    // Told the whole log text after each recorded line (the debug console).
    std::function<void(const std::string&)> OnLogText;
    // Told when a script starts (true) and ends (false) running (the debug console's Stop button).
    std::function<void(bool)> OnScriptRunning;

    // Ends the process at once with exit code 0, without any shutdown step (missing engine).
    [[noreturn]] static void EndWithoutEngine();

private:
    std::string ProgramFileName() const;

    std::string exeName_;
    std::string logText_;
    std::unique_ptr<TSystemFunctions> systemFunctions_;
    std::unique_ptr<TPHPExecutor> executor_;
    std::unique_ptr<TResManager> resManager_;
};

// The core of the running program; nullptr outside its life.
extern TPHPCore* PHPCore;

// The runtime's own native classes, in their registration order.
void RegisterRuntimeClasses(TKestrumClasses& classes);

} // namespace runtime

#pragma once
// The core of a run of ScrivelLdr: creates the run's single objects in a fixed order, starts the PHP
// engine, runs the project's Main.php to its end, shuts the engine down, and owns the execution log.
// Only lines that scripts write with Rem ("[#]") are recorded. The previous run's log file beside the
// program is removed once the engine is there, before any script runs (a run that crashes before its
// first line leaves none); each recorded line is appended to the file with O_APPEND (so that after a
// fork both processes' lines are kept), and the end of the run appends one empty line. The text is not kept
// in memory: the file is the log. Every other message that names a problem or the script's output ("[>]",
// "[:]", "[x]", "[!]", "[?]") goes to the diagnostics channel, the program's standard error (DiagChannel).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/loader/CarriedLibs.h"
#include "runtime/loader/PhpExec.h"
#include "runtime/loader/ResMgr.h"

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
        // The arguments the program was started with, after its own path; scripts see them in $argv
        // (after the program's full path) and $argc.
        std::vector<std::string> Arguments;
    };

    TPHPCore();
    explicit TPHPCore(TOptions options);
    ~TPHPCore() override;
    TPHPCore(const TPHPCore&) = delete;
    TPHPCore& operator=(const TPHPCore&) = delete;

    // Offers one message to the log: only messages beginning with "[#]" are recorded; those with a
    // prefix of the diagnostics channel are written there (see IsDiagnostic).
    void Log(const std::string& message) override;
    // Ends the log: appends the final empty line (in the process that made this core, not in a copy
    // made by fork). Failures are ignored.
    void FlushLog();
    // The script's unfinished output line goes to the log (before a fork).
    void FlushOutput();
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
    // The status the program ends with: the script's exit status (see TPHPExecutor::ExitStatus), or
    // non-zero when the run could not start its script.
    int ExitStatus() const { return exitStatus_; }
    // Includes the script unit `unitName` (the resource `unitName`.php), every time it is named.
    void Uses(const std::string& unitName) override;
    std::string GetResource(const std::string& name);
    // Runs code that a control event produced, under the script name "EvalCallback".
    void EvalCallback(const std::string& code);

    // The lines recorded so far, read back from the log file ("" when it cannot be read).
    std::string LogText() const;
    TResManager& ResManager() { return *resManager_; }
    // The libraries the program carries in its package (none in folder mode or without a package).
    TCarriedLibs& CarriedLibs() { return *carriedLibs_; }
    TPHPExecutor& Executor() { return *executor_; }

    // Told each recorded line, with its time stamp and CR LF (the debug console).
    std::function<void(const std::string&)> OnLogLine;
    // Told when a script starts (true) and ends (false) running (the debug console's Stop button).
    std::function<void(bool)> OnScriptRunning;

    // Ends the process at once with exit code 0, without any shutdown step (missing engine).
    [[noreturn]] static void EndWithoutEngine();

private:
    std::string ProgramFileName() const;

    // Removes the previous run's log file; the first recorded line makes a new one.
    void StartLog();
    // Opens the log file for appending (emptying it when the run has not started its log yet). False on
    // failure (the next recorded line tries again).
    bool OpenLogFile();
    void AppendLogText(const std::string& text);
    void CloseLogFile();

    std::string exeName_;
    int exitStatus_ = 0;
    int logFile_ = -1;
    // Whether this run has emptied the log file already.
    bool logStarted_ = false;
    // The process that made this core; a child made by fork does not end the log.
    int ownerPid_ = 0;
    std::unique_ptr<TSystemFunctions> systemFunctions_;
    std::unique_ptr<TPHPExecutor> executor_;
    std::unique_ptr<TResManager> resManager_;
    // Reads the package that resManager_ holds: made after it, ended before it.
    std::unique_ptr<TCarriedLibs> carriedLibs_;
};

// True for messages that the diagnostics channel carries: script output ("[>]"), engine messages
// ("[:]"), failures ("[x]", "[!]") and the runtime's findings about the script ("[?]").
bool IsDiagnostic(const std::string& message);

// The core of the running program; nullptr outside its life.
extern TPHPCore* PHPCore;

// The runtime's own native classes, in their registration order.
void RegisterRuntimeClasses(TKestrumClasses& classes);

} // namespace runtime

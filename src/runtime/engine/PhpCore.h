#pragma once
// The core of a run of ScrivelLdr: creates the run's single objects in a fixed order, starts the PHP
// engine, runs the project's Main.php to its end, shuts the engine down, and owns the execution log.
// Only lines that scripts write with Rem ("[#]") are recorded. The log file beside the program always
// holds the recorded lines followed by one empty line: the first recorded line (or the end of the run)
// writes it whole, every later line is written in place of the final empty line and followed by a new
// one, so the cost of a line does not grow with the log and a program killed while writing loses at
// most that line. Every other message that names a problem or the script's output ("[>]", "[:]",
// "[x]", "[!]", "[?]") goes to the diagnostics channel, the program's standard error (DiagChannel).

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    // Makes the log file hold LogText followed by one more CR LF, writing it whole unless it already
    // does. Failures are ignored (the next recorded line tries again).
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
    // The status the program ends with: the script's exit status (see TPHPExecutor::ExitStatus), or
    // non-zero when the run could not start its script.
    int ExitStatus() const { return exitStatus_; }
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

    // Writes the log file whole (LogText and CR LF) and keeps it open for the lines that follow.
    void RewriteLogFile();
    // Writes `line` (with its CR LF) over the file's final CR LF and adds a new one.
    bool AppendLogLine(const std::string& line);
    void CloseLogFile();

    std::string exeName_;
    int exitStatus_ = 0;
    std::string logText_;
    // The log file while it holds exactly LogText and CR LF; -1 otherwise.
    int logFile_ = -1;
    std::unique_ptr<TSystemFunctions> systemFunctions_;
    std::unique_ptr<TPHPExecutor> executor_;
    std::unique_ptr<TResManager> resManager_;
};

// True for messages that the diagnostics channel carries: script output ("[>]"), engine messages
// ("[:]"), failures ("[x]", "[!]") and the runtime's findings about the script ("[?]").
bool IsDiagnostic(const std::string& message);

// The core of the running program; nullptr outside its life.
extern TPHPCore* PHPCore;

// The runtime's own native classes, in their registration order.
void RegisterRuntimeClasses(TKestrumClasses& classes);

} // namespace runtime

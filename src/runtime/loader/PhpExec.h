#pragma once
// The script executor: drives the PHP engine for one run. It loads the engine, starts it with the
// extension module and the native classes, starts the request, applies the runtime's INI settings,
// creates the global objects and runs code texts. Script output becomes "[>]" log lines and messages
// that the engine logs become "[:]" log lines and message boxes; both reach the diagnostics channel
// through the log (an error that the engine also prints into the output reaches the channel once, as
// its "[:]" line). A call of a method or property that no native class has, and an assignment that no
// native class keeps, are reported on the channel as "[?]" lines.

#include <functional>
#include <memory>
#include <string>

#include "runtime/classes/KMC.h"
#include "runtime/engine/EngineApi.h"
#include "runtime/engine/Php5Lib.h"

namespace runtime {

// The services of the run that the executor uses (TPHPCore in the program).
class IRuntimeCore {
public:
    virtual ~IRuntimeCore() = default;
    virtual void Log(const std::string& message) = 0;
    // Modal box with the application title as caption.
    virtual void ShowAlert(const std::string& text) = 0;
    // Modal box with its own caption.
    virtual void ShowBox(const std::string& caption, const std::string& text) = 0;
    virtual void Uses(const std::string& unitName) = 0;
    virtual std::string GetExeName() const = 0;
    virtual std::string GetExePath() const = 0;
};

class TPHPExecutor final : public IEngineHost {
public:
    // Registers the native classes into a fresh registry at every engine start.
    using TClassFactory = std::function<void(TKestrumClasses&)>;

    // Longest output line kept waiting for its line feed; longer output is offered as a line of its own.
    static constexpr std::size_t kMaxPendingOutput = 1u << 20;

    TPHPExecutor(IRuntimeCore& core, TClassFactory classes);
    ~TPHPExecutor() override;
    TPHPExecutor(const TPHPExecutor&) = delete;
    TPHPExecutor& operator=(const TPHPExecutor&) = delete;

    // Loads the engine library. False (after the "[x]" log line) when it is missing or not the
    // expected engine; the caller then ends the process. False without that line when a library the
    // program carries is damaged (LibraryDamaged).
    bool LoadEngineLibrary();
    // The libraries the program carries in its package (not owned); set before LoadEngineLibrary.
    void SetCarriedLibs(TCarriedLibs* carried) { lib_.SetCarried(carried); }
    bool LibraryDamaged() const { return lib_.Damaged(); }
    // The program's arguments for $argv and $argc (the program path first); set before Start.
    void SetArguments(std::vector<std::string> argv) { argv_ = std::move(argv); }
    // Starts the engine, registers the native classes, starts the request, applies the INI settings
    // and creates the global objects.
    void Start();
    // Starts the engine with the native classes but no request, for Compile only. False when it fails.
    bool StartForCompiling();
    // Compiles one code text without running it (see IEngine::Compile); after StartForCompiling.
    std::vector<TCompileError> Compile(const std::string& code, const std::string& scriptName);
    // Runs one code text under `scriptName`; returns when it (and everything it triggers) has ended.
    void Execute(const std::string& code, const std::string& scriptName);
    // A pending unterminated output line goes to the log.
    void FlushOutput();
    // Ends the request and shuts the engine down.
    void Stop();
    // The script's exit status as PHP gives it (exit()'s code, 255 after a fatal error); final after
    // Stop, 0 when no engine ran.
    int ExitStatus() const { return exitStatus_; }

    // The native-class registry; exists from Start to Stop.
    TKestrumClasses* Classes() const { return classes_.get(); }
    // The engine's version, empty before Start.
    std::string EngineVersion() const;
    const std::string& LoadError() const { return lib_.Error(); }

    // IEngineHost
    void WriteOutput(std::string_view bytes) override;
    void LogMessage(std::string_view message) override;
    void Alert(const std::string& text) override;
    void Uses(const std::string& unitName) override;
    void Rem(const std::string& text) override;
    std::int64_t SendMessage(std::int64_t handle, std::int64_t msg, const TRawArg& wParam,
                             const TRawArg& lParam) override;
    bool SetWindowText(std::int64_t handle, const std::string& text) override;
    void SetWindowPos(std::int64_t handle, std::int64_t x, std::int64_t y) override;
    void SetWindowSize(std::int64_t handle, std::int64_t width, std::int64_t height) override;
    std::vector<std::string> ClassNames() const override;
    void CallMethod(std::string_view className, std::string_view methodName, IKestrumCall& call) override;
    void AssignProperty(std::string_view className, const std::string& name, const std::string& value,
                        IKestrumCall& call) override;
    std::vector<std::string> MethodNames(std::string_view className) const override;
    int MethodSlot(std::string_view className, std::string_view methodName) const override;
    void CallSlot(int slot, IKestrumCall& call) override;

private:
    void SetIniEntry(const std::string& name, const std::string& value);
    void CreateObjects();
    // Offers one output line to the log, unless it is the expected copy of an engine message.
    void OutputLine(std::string line);

    IRuntimeCore& core_;
    TClassFactory classFactory_;
    TPHP5Lib lib_;
    IEngine* engine_ = nullptr;
    std::unique_ptr<TKestrumClasses> classes_;
    bool requestStarted_ = false;
    int exitStatus_ = 0;
    // Output of the script that has not yet ended with a line feed (shared by all nesting levels).
    std::string outputBuffer_;
    // The lines in which the engine is about to print the message it has just logged (display_errors):
    // the next output lines, when they match, are that copy.
    std::vector<std::string> expectedCopy_;
    std::size_t expectedNext_ = 0;
    std::vector<std::string> argv_;
};

} // namespace runtime

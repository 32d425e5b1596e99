#pragma once
// The boundary between the loader and the engine module. The loader never links the PHP engine: it
// loads the engine library and then our engine module (libscrivel_php.so), whose code talks to the
// engine. The two sides meet only through the abstract classes below, so no symbol of the loader has
// to be visible to the module and the module's only undefined symbols are the engine's.
// Everything here is free of engine and Qt types.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

// Version of this interface; the module refuses a loader built against another one.
inline constexpr int kEngineApiVersion = 6;
// The engine module API the module is built for (PHP 8.2).
inline constexpr long kEngineModuleApi = 20220829;
// Exported C entry points of the engine module.
inline constexpr const char* kEngineCreateSymbol = "ScrivelEngineCreate";
inline constexpr const char* kEngineDestroySymbol = "ScrivelEngineDestroy";

struct TKeyValue {
    std::string Key;
    std::string Value;
};
using TKeyValueArray = std::vector<TKeyValue>;

// The value of a script argument as a native function may read it. A raw integer is a number or a
// text, never an address.
struct TRawArg {
    bool IsText = false;
    std::int64_t Number = 0;
    std::string Text;
};

// One dispatch of a native method, property read or property assignment: the arguments, the object,
// the assigned value and the result. Implemented by the engine module over engine values; valid only
// while the dispatch runs.
class IKestrumCall {
public:
    virtual ~IKestrumCall() = default;
    // Number of call arguments (0 for property reads and assignments).
    virtual int ArgCount() const = 0;
    // True when argument i exists.
    virtual bool HasArg(int i) const = 0;
    // The argument's integer when it is an integer, otherwise 0.
    virtual std::int64_t ArgInt(int i) const = 0;
    // The argument's bytes when it is a string; false (and `text` untouched) otherwise.
    virtual bool ArgString(int i, std::string& text) const = 0;
    // The argument's text form by value kind ("NIL" when missing).
    virtual std::string ArgText(int i) const = 0;
    // The argument as key-value pairs when it is an array (string keys, string values, others empty).
    virtual TKeyValueArray ArgPairs(int i) const = 0;
    // A property of the object passed as argument i; "?" when missing or not a string.
    virtual std::string ArgProperty(int i, std::string_view name) const = 0;
    // During a property assignment: the assigned value's bytes when it is a string.
    virtual bool AssignedString(std::string& text) const = 0;
    virtual bool IsAssignment() const = 0;
    // True for a property read (a "get_" method dispatched by __get).
    virtual bool IsPropertyRead() const = 0;
    // The class of the object on which the dispatch runs, as the script names it.
    virtual std::string ObjectClass() const = 0;

    // A property of the object on which the dispatch runs; "?" when missing or not a string.
    virtual std::string ReadProperty(std::string_view name) const = 0;
    // Creates or replaces a string property of that object, bypassing __set.
    virtual void StoreProperty(std::string_view name, std::string_view value) = 0;

    virtual void ReturnNull() = 0;
    virtual void ReturnBool(bool b) = 0;
    virtual void ReturnInt(std::int64_t i) = 0;
    // The result is a string; when it would not fit in the script's memory limit the result is an
    // empty string and a warning says why.
    virtual void ReturnString(std::string_view s) = 0;
    // The result is an array of the strings, indexed from 0; when it would not fit in the script's
    // memory limit the result is an empty array and a warning says why.
    virtual void ReturnList(const std::vector<std::string>& items) = 0;

    // Raises a PHP warning in the running script.
    virtual void Warning(std::string_view text) = 0;
};

// What the engine module asks of the loader.
class IEngineHost {
public:
    virtual ~IEngineHost() = default;

    // Script output (the engine's unbuffered write) and messages the engine logs.
    virtual void WriteOutput(std::string_view bytes) = 0;
    virtual void LogMessage(std::string_view message) = 0;

    // The global script functions.
    virtual void Alert(const std::string& text) = 0;
    virtual void Uses(const std::string& unitName) = 0;
    virtual void Rem(const std::string& text) = 0;
    virtual std::int64_t SendMessage(std::int64_t handle, std::int64_t msg, const TRawArg& wParam,
                                     const TRawArg& lParam) = 0;
    virtual bool SetWindowText(std::int64_t handle, const std::string& text) = 0;
    virtual void SetWindowPos(std::int64_t handle, std::int64_t x, std::int64_t y) = 0;
    virtual void SetWindowSize(std::int64_t handle, std::int64_t width, std::int64_t height) = 0;

    // The native classes, in registration order, and their dispatch. `className` is the name of the
    // class at the root of the object's ancestry.
    //
    // The engine module calls every method of the host inside a guard: an exception thrown by the host
    // becomes a PHP warning and the call's defined default result (null, false, 0); no C++ exception
    // reaches the engine.
    virtual std::vector<std::string> ClassNames() const = 0;
    virtual void CallMethod(std::string_view className, std::string_view methodName, IKestrumCall& call) = 0;
    // The native methods of the class named `className`: every distinct name (ignoring case, first
    // spelling) in definition order. The engine makes each one callable directly, without __call.
    virtual std::vector<std::string> MethodNames(std::string_view className) const = 0;
    // A number for the (class, method) pair that CallSlot dispatches exactly like CallMethod; -1 when
    // the class has no such method.
    virtual int MethodSlot(std::string_view className, std::string_view methodName) const = 0;
    virtual void CallSlot(int slot, IKestrumCall& call) = 0;
    virtual void AssignProperty(std::string_view className, const std::string& name, const std::string& value,
                                IKestrumCall& call) = 0;
};

// An error that keeps a code text from compiling: its line (1 for the first) and the engine's message,
// led by its kind ("Parse error: syntax error, unexpected ...", "Fatal error: Cannot redeclare ...").
struct TCompileError {
    int Line = 0;
    std::string Message;
};

// How many code texts may run inside each other (Main.php, units included with Uses, events, code
// typed into the debug console).
inline constexpr int kMaxCodeNesting = 64;

// The engine as the loader drives it. One per process.
class IEngine {
public:
    virtual ~IEngine() = default;
    // Starts the engine with the extension module "Kestrum Library" and the native classes that the
    // host names at this moment. False when the engine's module start-up fails.
    virtual bool StartEngine(const std::string& programPath) = 0;
    // The program's command-line arguments as scripts see them in $argv (the program path first) and
    // $argc; set before the request starts.
    virtual void SetArguments(const std::vector<std::string>& argv) = 0;
    // Starts the request. False when it fails; no code can run then.
    virtual bool StartRequest() = 0;
    // Sets one INI entry at system level; false when the engine refuses it.
    virtual bool SetIniEntry(const std::string& name, const std::string& value) = 0;
    // Runs one code text as the content of a PHP file named `scriptName`. A fatal error abandons this
    // text only. Re-entrant (event code runs nested inside native calls), but bounded: a text that
    // would nest deeper than kMaxCodeNesting texts (or too close to the end of the stack) is not run,
    // and the running script gets an Error naming the cycle that led there.
    virtual void Execute(const std::string& code, const std::string& scriptName) = 0;
    // Ends the request, then shuts the engine down.
    virtual void StopRequest() = 0;
    // Compiles `code` as the content of a PHP file named `scriptName` without running any of it, in a
    // request of its own (started and ended here; the engine must be started and no request running).
    // The errors that stop the text from compiling: empty when it compiles. Warnings and deprecations
    // are not errors. Nothing is written to the output or the log.
    virtual std::vector<TCompileError> Compile(const std::string& code, const std::string& scriptName) = 0;
    // The script's exit status: the code exit() gave, 255 after a fatal error or an uncaught exception,
    // 0 otherwise. Final once the request has ended (shutdown functions may still call exit()).
    virtual int ExitStatus() const = 0;
    virtual void StopEngine() = 0;
    // The engine's version ("8.2.x").
    virtual std::string Version() const = 0;
};

} // namespace runtime

extern "C" {
// Returns nullptr when `apiVersion` differs from the module's or an engine already exists.
using TEngineCreateFunc = runtime::IEngine* (*)(runtime::IEngineHost* host, int apiVersion);
using TEngineDestroyFunc = void (*)(runtime::IEngine* engine);
}

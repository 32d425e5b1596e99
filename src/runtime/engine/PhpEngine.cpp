// The engine module: presents the runtime to the PHP engine as its server interface "cli"
// ("Win32App"), carries the extension module "Kestrum Library" with the seven global functions, and
// registers the native classes, whose __call, __get and __set hand every dispatch to the loader (the
// calls themselves go through the bridge, PhpBridge.cpp). Here: engine start-up and shutdown, ini
// entries, the request life-cycle and the running of code texts. Built against the engine's headers,
// loaded by the loader after the engine library itself.

#include <cstring>
#include <deque>
#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <pthread.h>

extern "C" {
#include <SAPI.h>
#include <php.h>
#include <php_main.h>
#include <php_variables.h>
#include <zend_exceptions.h>
#include <zend_extensions.h>
#include <zend_ini.h>
#include <zend_interfaces.h>
#include <zend_objects.h>
#include <zend_observer.h>
}

#include "runtime/engine/EngineApi.h"
#include "runtime/engine/PhpBridge.h"

#define SCRIVEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace runtime::engine {
namespace {

class TEngine;
// The one engine of the process; the engine's callbacks carry no context of their own.
TEngine* g_engine = nullptr;

// ---- the extension module ----

PHP_MINIT_FUNCTION(kestrum);
PHP_MSHUTDOWN_FUNCTION(kestrum);

PHP_RINIT_FUNCTION(kestrum) {
    (void)type;
    (void)module_number;
    return SUCCESS;
}

PHP_MINFO_FUNCTION(kestrum) {
    (void)zend_module;
}

zend_module_entry g_module = {STANDARD_MODULE_HEADER,
                              "Kestrum Library",
                              kGlobalFunctions,
                              PHP_MINIT(kestrum),
                              PHP_MSHUTDOWN(kestrum),
                              PHP_RINIT(kestrum),
                              nullptr,
                              PHP_MINFO(kestrum),
                              "1.0",
                              STANDARD_MODULE_PROPERTIES};
// ---- the server interface ----

size_t SapiWrite(const char* str, size_t length) {
    Guard("output", [&] { Host().WriteOutput(std::string_view(str, length)); });
    return length;
}

void SapiFlush(void*) {}

int SapiSendHeaders(sapi_headers_struct*) {
    return SAPI_HEADER_SENT_SUCCESSFULLY;
}

void SapiLogMessage(const char* message, int) {
    // A failure here has nowhere to be reported: a warning would come straight back.
    try {
        Host().LogMessage(message != nullptr ? message : "");
    } catch (...) {
    }
}

int SapiStartup(sapi_module_struct* module) {
    return php_module_startup(module, &g_module);
}

int SapiDeactivate() {
    return SUCCESS;
}

void SapiRegisterVariables(zval* track) {
    php_import_environment_variables(track);
}

char g_sapiName[] = "cli";
char g_iniEntries[] = "register_argc_argv=1\noutput_buffering=0\n";
char g_sapiPrettyName[] = "Win32App";

class TEngine final : public IEngine {
public:
    explicit TEngine(IEngineHost& host) : host_(host) {}
    ~TEngine() override = default;

    IEngineHost& HostRef() { return host_; }

    // Module start-up: the native classes with their magic methods, and every native method as an
    // internal function of its class outside the class's function table.
    void RegisterClasses() {
        reservedHandle_ = zend_get_resource_handle("Kestrum Library");
        std::memcpy(&handlers_, &std_object_handlers, sizeof(handlers_));
        handlers_.get_method = NativeGetMethod;
        handlers_.clone_obj = NativeCloneObject;
        for (const std::string& name : host_.ClassNames()) {
            zend_class_entry entry;
            INIT_CLASS_ENTRY_EX(entry, name.data(), name.size(), kMagicMethods);
            zend_class_entry* ce = zend_register_internal_class_ex(&entry, nullptr);
            if (ce == nullptr || reservedHandle_ < 0) {
                continue;
            }
            auto native = std::make_unique<TNativeClass>();
            native->Ce = ce;
            zend_hash_init(&native->Methods, 8, nullptr, ZEND_FUNCTION_DTOR, 1);
            native->Ready = true;
            AddMethods(*native, name);
            ce->create_object = NativeCreateObject;
            natives_.push_back(std::move(native));
        }
    }

    void UnregisterClasses() {
        for (auto& native : natives_) {
            if (native->Ready) {
                zend_hash_destroy(&native->Methods);
            }
        }
        natives_.clear();
        slots_.clear();
    }

    // The native method named `lowerName` of the class at the root of `ce`, when calls on objects of
    // `ce` may go to it directly; nullptr otherwise.
    zend_function* DirectMethod(zend_class_entry* ce, zend_string* lowerName) const {
        // A script class with a __call of its own sees every call that its class does not declare.
        if (ce->__call == nullptr || ce->__call->type != ZEND_INTERNAL_FUNCTION ||
            ce->__call->internal_function.handler != MagicCall) {
            return nullptr;
        }
        const zend_class_entry* root = RootOf(ce);
        for (const auto& native : natives_) {
            if (native->Ce == root) {
                return static_cast<zend_function*>(zend_hash_find_ptr(&native->Methods, lowerName));
            }
        }
        return nullptr;
    }

    // The dispatch slot of a native method function, or of a copy of it (a closure's copy runs with
    // the closure's own handler in front); -1 when `func` carries none. The reserved entry is ours alone
    // and zero in every other internal function.
    int SlotOf(const zend_function* func) const {
        if (reservedHandle_ < 0 || func->type != ZEND_INTERNAL_FUNCTION) {
            return -1;
        }
        const void* tag = func->internal_function.reserved[reservedHandle_];
        return tag != nullptr ? *static_cast<const int*>(tag) : -1;
    }

    const zend_object_handlers* Handlers() const { return &handlers_; }

    bool StartEngine(const std::string& programPath) override {
        programPath_ = programPath;
        std::memset(&sapi_, 0, sizeof(sapi_));
        sapi_.name = g_sapiName;
        sapi_.pretty_name = g_sapiPrettyName;
        sapi_.startup = SapiStartup;
        sapi_.deactivate = SapiDeactivate;
        sapi_.ub_write = SapiWrite;
        sapi_.flush = SapiFlush;
        sapi_.sapi_error = zend_error;
        sapi_.send_headers = SapiSendHeaders;
        sapi_.register_server_variables = SapiRegisterVariables;
        sapi_.log_message = SapiLogMessage;
        sapi_.executable_location = programPath_.data();
        sapi_.phpinfo_as_text = 1;
        FindStackLimit();
#ifdef ZEND_SIGNALS
        zend_signal_startup();
#endif
        sapi_startup(&sapi_);
        sapiStarted_ = true;
        // Read after php.ini (sapi_startup clears them, so they are set here): $argv and $argc exist
        // whatever php.ini says, and output reaches the program line by line, as on PHP's command line.
        sapi_.ini_entries = g_iniEntries;
        engineStarted_ = sapi_.startup(&sapi_) == SUCCESS;
        if (engineStarted_) {
            SG(options) |= SAPI_OPTION_NO_CHDIR;
            ReserveObserverSlots();
            // Script code that recurses through internal functions (array_map, usort, call_user_func
            // with itself as callback) grows the machine stack, which the engine does not bound.
            previousExecuteInternal_ = zend_execute_internal;
            zend_execute_internal = GuardedExecuteInternal;
        }
        return engineStarted_;
    }

    void SetArguments(const std::vector<std::string>& argv) override {
        argv_ = argv;
        if (argv_.empty()) {
            argv_.push_back(programPath_);
        }
        argvPointers_.clear();
        for (std::string& a : argv_) {
            argvPointers_.push_back(a.data());
        }
        argvPointers_.push_back(nullptr);
    }

    bool StartRequest() override {
        if (!engineStarted_) {
            return false;
        }
        if (argv_.empty()) {
            SetArguments({});
        }
        // The request builds $argv, $argc and $_SERVER['argv'] from these.
        SG(request_info).argc = static_cast<int>(argv_.size());
        SG(request_info).argv = argvPointers_.data();
        requestStarted_ = php_request_startup() == SUCCESS;
        if (requestStarted_) {
            SG(headers_sent) = 1;
            SG(request_info).no_headers = 1;
        }
        return requestStarted_;
    }

    bool SetIniEntry(const std::string& name, const std::string& value) override {
        if (!requestStarted_) {
            return false;
        }
        zend_string* key = zend_string_init(name.data(), name.size(), 0);
        const zend_result result = zend_alter_ini_entry_chars(key, value.data(), value.size(),
                                                              ZEND_INI_SYSTEM, ZEND_INI_STAGE_ACTIVATE);
        zend_string_release(key);
        return result == SUCCESS;
    }

    void Execute(const std::string& code, const std::string& scriptName) override {
        // Code runs only inside a request; a pending exit() that is unwinding the script (or a fatal
        // error on its way out of native code) lets no new code start until it has left.
        if (!requestStarted_ || EG(exception) != nullptr || BailoutPending()) {
            return;
        }
        std::string label = LabelOf(code, scriptName);
        if (depth_ >= kMaxCodeNesting || StackNearlyFull()) {
            RefuseNesting(label);
            return;
        }
        // "?>" leaves code mode at once, so the text reads like the content of a PHP file.
        std::string text = "?>";
        text += code;
        labels_.push_back(std::move(label));
        Run(text, scriptName.c_str());
        labels_.pop_back();
    }

    void StopRequest() override {
        if (requestStarted_) {
            php_request_shutdown(nullptr);
            requestStarted_ = false;
            exitStatus_ = EG(exit_status);
        }
    }

    std::vector<TCompileError> Compile(const std::string& code, const std::string& scriptName) override {
        std::vector<TCompileError> errors;
        if (!engineStarted_ || requestStarted_) {
            errors.push_back({0, "Fatal error: the engine cannot compile now"});
            return errors;
        }
        if (!StartRequest()) {
            errors.push_back({0, "Fatal error: the engine did not start a request"});
            return errors;
        }
        compileErrors_ = &errors;
        CompileText(code, scriptName.c_str());
        compileErrors_ = nullptr;
        if (EG(exception) != nullptr) {
            // A syntax error (ParseError) or an error the compiler throws (CompileError).
            TakeCompileException(errors);
        }
        StopRequest();
        return errors;
    }

    // While Compile runs: every fatal error the compiler raises is recorded and ends the compilation;
    // milder ones are dropped. Nothing is printed or logged.
    static void CompileErrorHook(int type, zend_string* file, const uint32_t line, zend_string* message);

    int ExitStatus() const override {
        return requestStarted_ ? EG(exit_status) : exitStatus_;
    }

    void StopEngine() override {
        if (engineStarted_) {
            zend_execute_internal = previousExecuteInternal_;
            php_module_shutdown();
            engineStarted_ = false;
        }
        if (sapiStarted_) {
            sapi_shutdown();
            sapiStarted_ = false;
        }
    }

    std::string Version() const override {
        if (engineStarted_) {
            const char* v = zend_get_module_version("standard");
            if (v != nullptr) {
                return v;
            }
        }
        return PHP_VERSION;
    }

private:
    struct TNativeClass {
        zend_class_entry* Ce = nullptr;
        // Lower-case name -> internal function (persistent), not seen by the class's own lookup.
        HashTable Methods;
        bool Ready = false;
    };

    void AddMethods(TNativeClass& native, const std::string& className) {
        // Names that the engine treats specially (magic methods) or cannot hold stay with __call.
        std::vector<std::string> names;
        for (std::string& n : host_.MethodNames(className)) {
            if (!n.empty() && n.compare(0, 2, "__") != 0 && n.find('\0') == std::string::npos) {
                names.push_back(std::move(n));
            }
        }
        std::vector<zend_function_entry> entries;
        entries.reserve(names.size() + 1);
        for (const std::string& n : names) {
            entries.push_back(NativeMethodEntry(n.c_str()));
        }
        entries.push_back(zend_function_entry{nullptr, nullptr, nullptr, 0, 0});
        if (zend_register_functions(native.Ce, entries.data(), &native.Methods, MODULE_PERSISTENT) !=
            SUCCESS) {
            return;
        }
        for (const std::string& n : names) {
            zend_string* lower = zend_string_tolower(zend_string_init(n.data(), n.size(), 0));
            auto* func = static_cast<zend_internal_function*>(zend_hash_find_ptr(&native.Methods, lower));
            const int slot = host_.MethodSlot(className, n);
            if (func != nullptr && slot >= 0) {
                slots_.push_back(slot);
                func->reserved[reservedHandle_] = &slots_.back();
            }
            zend_string_release(lower);
        }
    }

    // Once the engine has started: when function call observers are active the engine has given every
    // internal function of its tables one temporary slot for them; ours are outside those tables.
    void ReserveObserverSlots() {
        if (!ZEND_OBSERVER_ENABLED) {
            return;
        }
        for (auto& native : natives_) {
            zval* entry;
            ZEND_HASH_MAP_FOREACH_VAL(&native->Methods, entry) {
                ++static_cast<zend_internal_function*>(Z_PTR_P(entry))->T;
            }
            ZEND_HASH_FOREACH_END();
        }
    }

    // Runs one text inside the engine's bailout guard, so a fatal error abandons this text only. No
    // object with a destructor lives in this frame between the guard and the engine call.
    void Run(const std::string& text, const char* name) {
        zend_execute_data* const savedFrame = EG(current_execute_data);
        zend_vm_stack const savedStack = EG(vm_stack);
        zval* const savedTop = EG(vm_stack_top);
        zval* const savedEnd = EG(vm_stack_end);
        const bool nested = depth_ > 0;
        ++depth_;
        zend_try {
            zend_eval_stringl(text.data(), text.size(), nullptr, name);
            if (EG(exception) != nullptr) {
                // exit() inside event code leaves the interrupted script too; any other uncaught
                // exception is reported like a fatal error and ends this text only.
                if (!(nested && zend_is_unwind_exit(EG(exception)))) {
                    zend_exception_error(EG(exception), E_ERROR);
                }
            }
        }
        zend_catch {
            EG(current_execute_data) = savedFrame;
            EG(vm_stack) = savedStack;
            EG(vm_stack_top) = savedTop;
            EG(vm_stack_end) = savedEnd;
            CG(in_compilation) = 0;
            if (EG(exception) != nullptr && !nested) {
                zend_clear_exception();
            }
        }
        zend_end_try();
        --depth_;
    }

    // Compiles one text inside the engine's bailout guard (a compile error bails out of the compiler)
    // with the recording error hook in place. No object with a destructor lives in this frame.
    void CompileText(const std::string& code, const char* name) {
        void (*const previousHook)(int, zend_string*, const uint32_t, zend_string*) = zend_error_cb;
        zend_error_cb = CompileErrorHook;
        zend_string* source = zend_string_init(code.data(), code.size(), 0);
        zend_try {
            // As Execute runs a text: from the start of the file, outside PHP code.
            zend_op_array* ops = zend_compile_string(source, name, ZEND_COMPILE_POSITION_AT_OPEN_TAG);
            if (ops != nullptr) {
                destroy_op_array(ops);
                efree(ops);
            }
        }
        zend_catch {
            CG(in_compilation) = 0;
        }
        zend_end_try();
        zend_string_release(source);
        zend_error_cb = previousHook;
    }

    static void TakeCompileException(std::vector<TCompileError>& errors) {
        zend_object* exception = EG(exception);
        zend_class_entry* base = zend_get_exception_base(exception);
        zval rvMessage;
        zval rvLine;
        zval* message = zend_read_property_ex(base, exception, ZSTR_KNOWN(ZEND_STR_MESSAGE), 1, &rvMessage);
        zval* line = zend_read_property_ex(base, exception, ZSTR_KNOWN(ZEND_STR_LINE), 1, &rvLine);
        TCompileError error;
        error.Line = Z_TYPE_P(line) == IS_LONG ? static_cast<int>(Z_LVAL_P(line)) : 0;
        error.Message = exception->ce == zend_ce_parse_error ? "Parse error: " : "Fatal error: ";
        if (Z_TYPE_P(message) == IS_STRING) {
            error.Message.append(Z_STRVAL_P(message), Z_STRLEN_P(message));
        }
        zend_clear_exception();
        errors.push_back(std::move(error));
    }

    // How a code text shows in the chain of nested texts: its script name, or for an event the handler
    // it calls.
    static std::string LabelOf(const std::string& code, const std::string& scriptName) {
        if (scriptName == "EvalCallback") {
            static const std::string call = "WndEvent(\"";
            const auto start = code.find(call);
            if (start != std::string::npos) {
                const auto from = start + call.size();
                const auto end = code.find('"', from);
                if (end != std::string::npos && end - from <= 200) {
                    return "event " + code.substr(from, end - from);
                }
            }
        }
        return scriptName;
    }

    // The texts from the last one's previous appearance to `label`, or the last few when it has none.
    std::string CycleText(const std::string& label) const {
        std::size_t from = labels_.size();
        while (from > 0 && labels_[from - 1] != label) {
            --from;
        }
        if (from == 0) {
            from = labels_.size() > 4 ? labels_.size() - 4 : 0;
        } else {
            --from;
        }
        std::string text;
        for (std::size_t i = from; i < labels_.size(); ++i) {
            text += labels_[i] + " > ";
        }
        return text + label;
    }

    // The nested text is not run; the code that asked for it gets an Error it may catch.
    void RefuseNesting(const std::string& label) {
        const std::string message = "Code runs inside itself without end: " + CycleText(label) +
                                    " (stopped at " + std::to_string(depth_) + " nested code texts)";
        EngineCall([&] {
            if (EG(current_execute_data) != nullptr) {
                zend_throw_error(nullptr, "%s", message.c_str());
            } else {
                zend_error(E_WARNING, "%s", message.c_str());
            }
        });
    }

    // The lowest address of the main thread's stack, taken at engine start; a nested text needs
    // kStackReserve bytes above it.
    static constexpr std::size_t kStackReserve = 1u << 20;
    void FindStackLimit() {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) {
            return;
        }
        void* low = nullptr;
        std::size_t size = 0;
        if (pthread_attr_getstack(&attr, &low, &size) == 0) {
            stackLow_ = static_cast<const char*>(low);
        }
        pthread_attr_destroy(&attr);
    }
    bool StackNearlyFull() const {
        if (stackLow_ == nullptr) {
            return false;
        }
        const char* here = static_cast<const char*>(__builtin_frame_address(0));
        return here < stackLow_ + kStackReserve;
    }

public:
    // Every call of an internal function: refused with an Error when the stack is nearly used up.
    static void GuardedExecuteInternal(zend_execute_data* execute_data, zval* return_value);

private:
    void (*previousExecuteInternal_)(zend_execute_data*, zval*) = nullptr;

    IEngineHost& host_;
    sapi_module_struct sapi_{};
    zend_object_handlers handlers_{};
    int reservedHandle_ = -1;
    std::vector<std::unique_ptr<TNativeClass>> natives_;
    // The slot numbers that native method functions point to (stable addresses).
    std::deque<int> slots_;
    std::string programPath_;
    std::vector<std::string> argv_;
    std::vector<char*> argvPointers_;
    // The labels of the code texts running inside each other, outermost first.
    std::vector<std::string> labels_;
    // Where CompileErrorHook records, while Compile runs.
    std::vector<TCompileError>* compileErrors_ = nullptr;
    const char* stackLow_ = nullptr;
    bool sapiStarted_ = false;
    bool engineStarted_ = false;
    bool requestStarted_ = false;
    int depth_ = 0;
    // The script's exit status, kept when the request ends.
    int exitStatus_ = 0;
};

void TEngine::GuardedExecuteInternal(zend_execute_data* execute_data, zval* return_value) {
    if (g_engine->StackNearlyFull()) {
        zend_throw_error(nullptr, "The stack is nearly used up: the script recurses without end through %s()",
                         execute_data->func->common.function_name != nullptr
                             ? ZSTR_VAL(execute_data->func->common.function_name)
                             : "an internal function");
        return;
    }
    if (g_engine->previousExecuteInternal_ != nullptr) {
        g_engine->previousExecuteInternal_(execute_data, return_value);
    } else {
        execute_internal(execute_data, return_value);
    }
}
void TEngine::CompileErrorHook(int type, zend_string* file, const uint32_t line, zend_string* message) {
    (void)file;
    constexpr int kFatal =
        E_ERROR | E_CORE_ERROR | E_COMPILE_ERROR | E_USER_ERROR | E_RECOVERABLE_ERROR | E_PARSE;
    if ((type & kFatal) == 0) {
        return;
    }
    if (g_engine->compileErrors_ != nullptr) {
        try {
            TCompileError error;
            error.Line = static_cast<int>(line);
            error.Message = (type & E_PARSE) != 0 ? "Parse error: " : "Fatal error: ";
            error.Message.append(ZSTR_VAL(message), ZSTR_LEN(message));
            g_engine->compileErrors_->push_back(std::move(error));
        } catch (...) {
        }
    }
    // A fatal error never returns to the code that raised it.
    zend_bailout();
}

// ---- the extension module's start-up and shutdown, the native method handlers ----

PHP_MINIT_FUNCTION(kestrum) {
    (void)type;
    (void)module_number;
    // The native classes exist for every script of the run. The engine cannot run code yet, so a
    // failure here ends the engine's start-up.
    try {
        g_engine->RegisterClasses();
    } catch (...) {
        return FAILURE;
    }
    return SUCCESS;
}

PHP_MSHUTDOWN_FUNCTION(kestrum) {
    (void)type;
    (void)module_number;
    g_engine->UnregisterClasses();
    return SUCCESS;
}

} // namespace

IEngineHost& Host() {
    return g_engine->HostRef();
}

int NativeSlotOf(const zend_function* func) {
    return g_engine->SlotOf(func);
}

zend_function* NativeDirectMethod(zend_class_entry* ce, zend_string* lowerName) {
    return g_engine->DirectMethod(ce, lowerName);
}

const zend_object_handlers* NativeHandlers() {
    return g_engine->Handlers();
}

} // namespace runtime::engine

SCRIVEL_EXPORT runtime::IEngine* ScrivelEngineCreate(runtime::IEngineHost* host, int apiVersion) {
    using runtime::engine::g_engine;
    if (host == nullptr || apiVersion != runtime::kEngineApiVersion || g_engine != nullptr ||
        ZEND_MODULE_API_NO != runtime::kEngineModuleApi) {
        return nullptr;
    }
    g_engine = new runtime::engine::TEngine(*host);
    return g_engine;
}

SCRIVEL_EXPORT void ScrivelEngineDestroy(runtime::IEngine* engine) {
    using runtime::engine::g_engine;
    if (engine != nullptr && engine == g_engine) {
        delete g_engine;
        g_engine = nullptr;
    }
}

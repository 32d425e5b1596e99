// The engine module: presents the runtime to the PHP engine as its server interface "cli"
// ("Win32App"), carries the extension module "Kestrum Library" with the seven global functions, and
// registers the native classes, whose __call, __get and __set hand every dispatch to the loader.
// Built against the engine's headers, loaded by the loader after the engine library itself.

#include <cstring>
#include <string>

extern "C" {
#include <SAPI.h>
#include <php.h>
#include <php_main.h>
#include <php_variables.h>
#include <zend_exceptions.h>
#include <zend_ini.h>
#include <zend_interfaces.h>
}

#include "../EngineApi.h"
#include "PhpHlp.h"

#define SCRIVEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace runtime::engine {
namespace {

class TEngine;
// The one engine of the process; the engine's callbacks carry no context of their own.
TEngine* g_engine = nullptr;

IEngineHost& Host();

// ---- the call context of one dispatch, over engine values ----

class TZCall final : public IKestrumCall {
public:
    TZCall(zval* args, zend_object* self, zval* result, zval* assigned)
        : args_(args != nullptr && Z_TYPE_P(args) == IS_ARRAY ? Z_ARRVAL_P(args) : nullptr), self_(self),
          result_(result), assigned_(assigned) {}

    int ArgCount() const override {
        return args_ != nullptr ? static_cast<int>(zend_hash_num_elements(args_)) : 0;
    }
    bool HasArg(int i) const override { return Arg(i) != nullptr; }
    std::int64_t ArgInt(int i) const override {
        const zval* v = Deref(Arg(i));
        return v != nullptr && Z_TYPE_P(v) == IS_LONG ? Z_LVAL_P(v) : 0;
    }
    bool ArgString(int i, std::string& text) const override { return StringOf(Deref(Arg(i)), text); }
    std::string ArgText(int i) const override { return ZValToStr(Arg(i)); }
    TKeyValueArray ArgPairs(int i) const override { return ArrayToPairs(Arg(i)); }
    std::string ArgProperty(int i, std::string_view name) const override {
        const zval* v = Deref(Arg(i));
        if (v == nullptr || Z_TYPE_P(v) != IS_OBJECT) {
            return "?";
        }
        return PropertyOf(Z_OBJ_P(v), name);
    }
    bool AssignedString(std::string& text) const override { return StringOf(Deref(assigned_), text); }
    bool IsAssignment() const override { return assigned_ != nullptr; }

    std::string ReadProperty(std::string_view name) const override {
        return self_ != nullptr ? PropertyOf(self_, name) : "?";
    }
    void StoreProperty(std::string_view name, std::string_view value) override {
        if (self_ == nullptr) {
            return;
        }
        HashTable* props = self_->handlers->get_properties(self_);
        if (props == nullptr) {
            return;
        }
        zval* slot = zend_hash_str_find(props, name.data(), name.size());
        if (slot != nullptr && Z_TYPE_P(slot) == IS_INDIRECT) {
            // A declared property: assign through the object so its declaration (type) is honoured.
            zend_update_property_stringl(self_->ce, self_, name.data(), name.size(), value.data(),
                                         value.size());
            return;
        }
        if (GC_REFCOUNT(props) > 1) {
            if (!(GC_FLAGS(props) & IS_ARRAY_IMMUTABLE)) {
                GC_DELREF(props);
            }
            self_->properties = props = zend_array_dup(props);
        }
        zval v;
        ZVAL_STRINGL(&v, value.data(), value.size());
        zend_hash_str_update(props, name.data(), name.size(), &v);
    }

    void ReturnNull() override {
        zval_ptr_dtor(result_);
        ZVAL_NULL(result_);
    }
    void ReturnBool(bool b) override {
        zval_ptr_dtor(result_);
        ZVAL_BOOL(result_, b);
    }
    void ReturnInt(std::int64_t i) override {
        zval_ptr_dtor(result_);
        ZVAL_LONG(result_, static_cast<zend_long>(i));
    }
    void ReturnString(std::string_view s) override {
        zval_ptr_dtor(result_);
        ZVAL_STRINGL(result_, s.data(), s.size());
    }
    void Warning(std::string_view text) override {
        zend_error(E_WARNING, "%.*s", static_cast<int>(text.size()), text.data());
    }

private:
    static const zval* Deref(const zval* v) {
        if (v != nullptr && Z_TYPE_P(v) == IS_REFERENCE) {
            return Z_REFVAL_P(v);
        }
        return v;
    }
    static bool StringOf(const zval* v, std::string& text) {
        if (v == nullptr || Z_TYPE_P(v) != IS_STRING) {
            return false;
        }
        text.assign(Z_STRVAL_P(v), Z_STRLEN_P(v));
        return true;
    }
    static std::string PropertyOf(zend_object* obj, std::string_view name) {
        HashTable* props = obj->handlers->get_properties(obj);
        if (props == nullptr) {
            return "?";
        }
        const zval* v = zend_hash_str_find_ind(props, name.data(), name.size());
        std::string text;
        return StringOf(Deref(v), text) ? text : std::string("?");
    }
    const zval* Arg(int i) const {
        if (args_ == nullptr || i < 0) {
            return nullptr;
        }
        // Arguments are the array's elements in order.
        int pos = 0;
        const zval* found = nullptr;
        zval* v;
        ZEND_HASH_FOREACH_VAL(args_, v) {
            if (pos++ == i) {
                found = v;
                break;
            }
        }
        ZEND_HASH_FOREACH_END();
        return found;
    }

    HashTable* args_;
    zend_object* self_;
    zval* result_;
    zval* assigned_;
};

// The name of the class at the root of the object's ancestry: the native class it dispatches to.
std::string_view DispatchName(zend_object* obj) {
    zend_class_entry* ce = obj->ce;
    while (ce->parent != nullptr) {
        ce = ce->parent;
    }
    return {ZSTR_VAL(ce->name), ZSTR_LEN(ce->name)};
}

zend_object* ThisObject(zend_execute_data* execute_data) {
    zval* self = ZEND_THIS;
    return Z_TYPE_P(self) == IS_OBJECT ? Z_OBJ_P(self) : nullptr;
}

// ---- the three magic methods ----

ZEND_NAMED_FUNCTION(MagicCall) {
    if (ZEND_NUM_ARGS() != 2) {
        zend_wrong_param_count();
        RETURN_THROWS();
    }
    zend_object* self = ThisObject(execute_data);
    if (self == nullptr) {
        RETURN_NULL();
    }
    // The engine hands the method name as a string; read it in place.
    const zval* name = ZEND_CALL_ARG(execute_data, 1);
    std::string text;
    std::string_view method;
    if (Z_TYPE_P(name) == IS_STRING) {
        method = std::string_view(Z_STRVAL_P(name), Z_STRLEN_P(name));
    } else {
        text = ZValToStr(name);
        method = text;
    }
    ZVAL_NULL(return_value);
    TZCall call(ZEND_CALL_ARG(execute_data, 2), self, return_value, nullptr);
    Host().CallMethod(DispatchName(self), method, call);
}

ZEND_NAMED_FUNCTION(MagicGet) {
    if (ZEND_NUM_ARGS() != 1) {
        zend_wrong_param_count();
        RETURN_THROWS();
    }
    zend_object* self = ThisObject(execute_data);
    if (self == nullptr) {
        RETURN_NULL();
    }
    const std::string method = "get_" + ZValToStr(ZEND_CALL_ARG(execute_data, 1));
    ZVAL_NULL(return_value);
    TZCall call(nullptr, self, return_value, nullptr);
    Host().CallMethod(DispatchName(self), method, call);
}

ZEND_NAMED_FUNCTION(MagicSet) {
    if (ZEND_NUM_ARGS() != 2) {
        zend_wrong_param_count();
        RETURN_THROWS();
    }
    zend_object* self = ThisObject(execute_data);
    if (self == nullptr) {
        RETURN_NULL();
    }
    zval* value = ZEND_CALL_ARG(execute_data, 2);
    const std::string name = ZValToStr(ZEND_CALL_ARG(execute_data, 1));
    const std::string text = ZValToStr(value);
    ZVAL_FALSE(return_value);
    TZCall call(nullptr, self, return_value, value);
    Host().AssignProperty(DispatchName(self), name, text, call);
}

ZEND_BEGIN_ARG_INFO_EX(arginfo_magic_call, 0, 0, 2)
ZEND_ARG_INFO(0, name)
ZEND_ARG_INFO(0, arguments)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_magic_get, 0, 0, 1)
ZEND_ARG_INFO(0, name)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_magic_set, 0, 0, 2)
ZEND_ARG_INFO(0, name)
ZEND_ARG_INFO(0, value)
ZEND_END_ARG_INFO()

const zend_function_entry kMagicMethods[] = {
    ZEND_RAW_FENTRY("__call", MagicCall, arginfo_magic_call, ZEND_ACC_PUBLIC)
        ZEND_RAW_FENTRY("__get", MagicGet, arginfo_magic_get, ZEND_ACC_PUBLIC)
            ZEND_RAW_FENTRY("__set", MagicSet, arginfo_magic_set, ZEND_ACC_PUBLIC) ZEND_FE_END};

// ---- the seven global functions ----

zval* ArgN(zend_execute_data* execute_data, uint32_t i) {
    return i < ZEND_NUM_ARGS() ? ZEND_CALL_ARG(execute_data, i + 1) : nullptr;
}

ZEND_NAMED_FUNCTION(FnAlert) {
    Host().Alert(ZValToStr(ArgN(execute_data, 0)));
    RETURN_NULL();
}

ZEND_NAMED_FUNCTION(FnUses) {
    // Every argument names a unit, however many there are; each runs to its end before the next.
    const uint32_t count = ZEND_NUM_ARGS();
    for (uint32_t i = 0; i < count; ++i) {
        if (EG(exception) != nullptr) {
            break;
        }
        Host().Uses(ZValToStr(ArgN(execute_data, i)));
    }
    RETURN_NULL();
}

ZEND_NAMED_FUNCTION(FnRem) {
    Host().Rem(ZValToStr(ArgN(execute_data, 0)));
    RETURN_NULL();
}

ZEND_NAMED_FUNCTION(FnSendMessage) {
    const std::int64_t result =
        Host().SendMessage(ZValToNumber(ArgN(execute_data, 0)), ZValToNumber(ArgN(execute_data, 1)),
                           ZValToRaw(ArgN(execute_data, 2)), ZValToRaw(ArgN(execute_data, 3)));
    RETURN_LONG(static_cast<zend_long>(result));
}

ZEND_NAMED_FUNCTION(FnSetWindowText) {
    RETURN_BOOL(Host().SetWindowText(ZValToNumber(ArgN(execute_data, 0)), ZValToStr(ArgN(execute_data, 1))));
}

ZEND_NAMED_FUNCTION(FnSetWindowPos) {
    Host().SetWindowPos(ZValToNumber(ArgN(execute_data, 0)), ZValToNumber(ArgN(execute_data, 1)),
                        ZValToNumber(ArgN(execute_data, 2)));
    RETURN_NULL();
}

ZEND_NAMED_FUNCTION(FnSetWindowSize) {
    Host().SetWindowSize(ZValToNumber(ArgN(execute_data, 0)), ZValToNumber(ArgN(execute_data, 1)),
                         ZValToNumber(ArgN(execute_data, 2)));
    RETURN_NULL();
}

ZEND_BEGIN_ARG_INFO_EX(arginfo_one_text, 0, 0, 0)
ZEND_ARG_INFO(0, text)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_uses, 0, 0, 0)
ZEND_ARG_VARIADIC_INFO(0, names)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_send_message, 0, 0, 0)
ZEND_ARG_INFO(0, handle)
ZEND_ARG_INFO(0, message)
ZEND_ARG_INFO(0, wparam)
ZEND_ARG_INFO(0, lparam)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_set_text, 0, 0, 0)
ZEND_ARG_INFO(0, handle)
ZEND_ARG_INFO(0, text)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_set_pos, 0, 0, 0)
ZEND_ARG_INFO(0, handle)
ZEND_ARG_INFO(0, x)
ZEND_ARG_INFO(0, y)
ZEND_END_ARG_INFO()

const zend_function_entry kGlobalFunctions[] = {
    ZEND_RAW_FENTRY("Alert", FnAlert, arginfo_one_text, 0) ZEND_RAW_FENTRY("Uses", FnUses, arginfo_uses, 0)
        ZEND_RAW_FENTRY("Rem", FnRem, arginfo_one_text, 0)
            ZEND_RAW_FENTRY("SendMessage", FnSendMessage, arginfo_send_message, 0)
                ZEND_RAW_FENTRY("SetWindowText", FnSetWindowText, arginfo_set_text, 0)
                    ZEND_RAW_FENTRY("SetWindowPos", FnSetWindowPos, arginfo_set_pos, 0)
                        ZEND_RAW_FENTRY("SetWindowSize", FnSetWindowSize, arginfo_set_pos, 0) ZEND_FE_END};

// ---- the extension module ----

PHP_MINIT_FUNCTION(kestrum) {
    (void)type;
    (void)module_number;
    // The native classes exist for every script of the run.
    for (const std::string& name : Host().ClassNames()) {
        zend_class_entry ce;
        INIT_CLASS_ENTRY_EX(ce, name.data(), name.size(), kMagicMethods);
        zend_register_internal_class_ex(&ce, nullptr);
    }
    return SUCCESS;
}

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
                              nullptr,
                              PHP_RINIT(kestrum),
                              nullptr,
                              PHP_MINFO(kestrum),
                              "1.0",
                              STANDARD_MODULE_PROPERTIES};

// ---- the server interface ----

size_t SapiWrite(const char* str, size_t length) {
    Host().WriteOutput(std::string_view(str, length));
    return length;
}

void SapiFlush(void*) {}

int SapiSendHeaders(sapi_headers_struct*) {
    return SAPI_HEADER_SENT_SUCCESSFULLY;
}

void SapiLogMessage(const char* message, int) {
    Host().LogMessage(message != nullptr ? message : "");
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
char g_sapiPrettyName[] = "Win32App";

class TEngine final : public IEngine {
public:
    explicit TEngine(IEngineHost& host) : host_(host) {}
    ~TEngine() override = default;

    IEngineHost& HostRef() { return host_; }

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
#ifdef ZEND_SIGNALS
        zend_signal_startup();
#endif
        sapi_startup(&sapi_);
        sapiStarted_ = true;
        engineStarted_ = sapi_.startup(&sapi_) == SUCCESS;
        if (engineStarted_) {
            SG(options) |= SAPI_OPTION_NO_CHDIR;
        }
        return engineStarted_;
    }

    bool StartRequest() override {
        if (!engineStarted_) {
            return false;
        }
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
        // Code runs only inside a request; a pending exit() that is unwinding the script lets no new
        // code start until it has left the outermost text.
        if (!requestStarted_ || EG(exception) != nullptr) {
            return;
        }
        // "?>" leaves code mode at once, so the text reads like the content of a PHP file.
        std::string text = "?>";
        text += code;
        Run(text, scriptName.c_str());
    }

    void StopRequest() override {
        if (requestStarted_) {
            php_request_shutdown(nullptr);
            requestStarted_ = false;
        }
    }

    void StopEngine() override {
        if (engineStarted_) {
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

    IEngineHost& host_;
    sapi_module_struct sapi_{};
    std::string programPath_;
    bool sapiStarted_ = false;
    bool engineStarted_ = false;
    bool requestStarted_ = false;
    int depth_ = 0;
};

IEngineHost& Host() {
    return g_engine->HostRef();
}

} // namespace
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

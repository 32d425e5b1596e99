// The engine module: presents the runtime to the PHP engine as its server interface "cli"
// ("Win32App"), carries the extension module "Kestrum Library" with the seven global functions, and
// registers the native classes, whose __call, __get and __set hand every dispatch to the loader.
// Built against the engine's headers, loaded by the loader after the engine library itself.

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
#include "runtime/engine/PhpHlp.h"

#define SCRIVEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace runtime::engine {
namespace {

class TEngine;
// The one engine of the process; the engine's callbacks carry no context of their own.
TEngine* g_engine = nullptr;

IEngineHost& Host();

// ---- the two directions in which control must not escape ----
//
// A C++ exception must not unwind through the engine's frames, and an engine bailout (the long jump of
// a fatal error) must not jump over C++ frames whose destructors would then never run. So every call
// into the loader (the host) runs inside Guard, which turns an exception into a PHP warning; and every
// engine call made while the host's C++ code is on the stack runs inside EngineCall, which stops a
// bailout there and raises it again once the host has returned to the engine entry point
// (RaisePendingBailout).

bool g_pendingBailout = false;

template <class F> void EngineCall(F&& f) {
    zend_try {
        f();
    }
    zend_catch {
        g_pendingBailout = true;
    }
    zend_end_try();
}

void EngineWarning(const std::string& text) {
    EngineCall([&] { zend_error(E_WARNING, "%s", text.c_str()); });
}

std::string WhereText(const char* where) {
    return where;
}
template <class W> std::string WhereText(const W& where) {
    return where();
}

// Runs `f` (a call of the host); false, with a warning naming `where` (a text, or a function that
// makes it), when it threw.
template <class W, class F> bool Guard(const W& where, F&& f) noexcept {
    try {
        f();
        return true;
    } catch (const std::bad_alloc&) {
        EngineWarning(WhereText(where) + ": out of memory");
    } catch (const std::exception& e) {
        EngineWarning(WhereText(where) + ": " + e.what());
    } catch (...) {
        EngineWarning(WhereText(where) + ": unexpected failure");
    }
    return false;
}

// At an engine entry point, once every C++ object of the host call has gone.
void RaisePendingBailout() {
    if (g_pendingBailout) {
        g_pendingBailout = false;
        zend_bailout();
    }
}

// True when a string of `size` bytes fits in what the script's memory limit leaves.
bool FitsMemoryLimit(std::size_t size) {
    const zend_long limit = PG(memory_limit);
    if (limit <= 0) {
        return true;
    }
    const std::size_t used = zend_memory_usage(false);
    const std::size_t reserve = 1u << 20;
    return used < static_cast<std::size_t>(limit) && size + reserve < static_cast<std::size_t>(limit) - used;
}

// ---- the call context of one dispatch, over engine values ----

class TZCall final : public IKestrumCall {
public:
    // A dispatch through a magic method: the arguments are the elements of `args` (an array), if any.
    TZCall(zval* args, zend_object* self, zval* result, zval* assigned, bool propertyRead = false)
        : args_(args != nullptr && Z_TYPE_P(args) == IS_ARRAY ? Z_ARRVAL_P(args) : nullptr), self_(self),
          result_(result), assigned_(assigned), propertyRead_(propertyRead) {}
    // A direct call of a native method: the arguments are those of the call frame, positional ones
    // first, then named ones in the order given (as __call would have received them).
    TZCall(zend_execute_data* frame, zend_object* self, zval* result)
        : frame_(frame), frameArgs_(ZEND_CALL_NUM_ARGS(frame)),
          named_((ZEND_CALL_INFO(frame) & ZEND_CALL_HAS_EXTRA_NAMED_PARAMS) ? frame->extra_named_params
                                                                            : nullptr),
          self_(self), result_(result), assigned_(nullptr) {}

    int ArgCount() const override {
        if (frame_ != nullptr) {
            return static_cast<int>(frameArgs_ + (named_ != nullptr ? zend_hash_num_elements(named_) : 0));
        }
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
    bool IsPropertyRead() const override { return propertyRead_; }
    std::string ObjectClass() const override {
        return self_ != nullptr ? std::string(ZSTR_VAL(self_->ce->name), ZSTR_LEN(self_->ce->name))
                                : std::string();
    }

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
        EngineCall([&] {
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
        });
    }

    // Releasing the previous result may run a destructor of script code: inside EngineCall.
    void ReturnNull() override {
        EngineCall([&] {
            zval_ptr_dtor(result_);
            ZVAL_NULL(result_);
        });
    }
    void ReturnBool(bool b) override {
        EngineCall([&] {
            zval_ptr_dtor(result_);
            ZVAL_BOOL(result_, b);
        });
    }
    void ReturnInt(std::int64_t i) override {
        EngineCall([&] {
            zval_ptr_dtor(result_);
            ZVAL_LONG(result_, static_cast<zend_long>(i));
        });
    }
    void ReturnString(std::string_view s) override {
        if (!FitsMemoryLimit(s.size())) {
            Warning("a result of " + std::to_string(s.size()) +
                    " bytes does not fit in the script's memory limit (memory_limit); an empty string is "
                    "returned");
            s = {};
        }
        EngineCall([&] {
            zval_ptr_dtor(result_);
            ZVAL_STRINGL(result_, s.data(), s.size());
        });
    }
    void ReturnList(const std::vector<std::string>& items) override {
        // Each element costs its bytes and an array slot with its string header.
        std::size_t size = 0;
        for (const std::string& item : items) {
            size += item.size() + 64;
        }
        const bool fits = FitsMemoryLimit(size);
        if (!fits) {
            Warning("a list of " + std::to_string(items.size()) +
                    " items does not fit in the script's memory limit (memory_limit); an empty array is "
                    "returned");
        }
        EngineCall([&] {
            zval_ptr_dtor(result_);
            array_init_size(result_, fits ? static_cast<uint32_t>(items.size()) : 0);
            if (!fits) {
                return;
            }
            for (const std::string& item : items) {
                add_next_index_stringl(result_, item.data(), item.size());
            }
        });
    }
    void Warning(std::string_view text) override { EngineWarning(std::string(text)); }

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
        if (i < 0) {
            return nullptr;
        }
        if (frame_ != nullptr) {
            if (static_cast<uint32_t>(i) < frameArgs_) {
                return ZEND_CALL_ARG(frame_, static_cast<uint32_t>(i) + 1);
            }
            return NthElement(named_, i - static_cast<int>(frameArgs_));
        }
        // The argument array of __call is packed unless named arguments were passed.
        if (args_ != nullptr && HT_IS_PACKED(args_) && HT_IS_WITHOUT_HOLES(args_)) {
            return static_cast<uint32_t>(i) < args_->nNumUsed ? &args_->arPacked[i] : nullptr;
        }
        return NthElement(args_, i);
    }
    // The array's i-th element in order.
    static const zval* NthElement(HashTable* array, int i) {
        if (array == nullptr) {
            return nullptr;
        }
        int pos = 0;
        const zval* found = nullptr;
        zval* v;
        ZEND_HASH_FOREACH_VAL(array, v) {
            if (pos++ == i) {
                found = v;
                break;
            }
        }
        ZEND_HASH_FOREACH_END();
        return found;
    }

    HashTable* args_ = nullptr;
    zend_execute_data* frame_ = nullptr;
    uint32_t frameArgs_ = 0;
    HashTable* named_ = nullptr;
    zend_object* self_;
    zval* result_;
    zval* assigned_;
    bool propertyRead_ = false;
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
    ZVAL_NULL(return_value);
    bool done;
    {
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
        TZCall call(ZEND_CALL_ARG(execute_data, 2), self, return_value, nullptr);
        auto where = [&] { return call.ObjectClass() + "::" + std::string(method) + "()"; };
        done = Guard(where, [&] { Host().CallMethod(DispatchName(self), method, call); });
    }
    if (!done) {
        zval_ptr_dtor(return_value);
        ZVAL_NULL(return_value);
    }
    RaisePendingBailout();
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
    ZVAL_NULL(return_value);
    bool done;
    {
        TZCall call(nullptr, self, return_value, nullptr, true);
        done = Guard("__get", [&] {
            const std::string method = "get_" + ZValToStr(ZEND_CALL_ARG(execute_data, 1));
            Host().CallMethod(DispatchName(self), method, call);
        });
    }
    if (!done) {
        zval_ptr_dtor(return_value);
        ZVAL_NULL(return_value);
    }
    RaisePendingBailout();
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
    ZVAL_FALSE(return_value);
    {
        TZCall call(nullptr, self, return_value, value);
        Guard("__set", [&] {
            const std::string name = ZValToStr(ZEND_CALL_ARG(execute_data, 1));
            const std::string text = ZValToStr(value);
            Host().AssignProperty(DispatchName(self), name, text, call);
        });
    }
    RaisePendingBailout();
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

// ---- native methods as real methods ----
//
// Every native method is also an internal function of its class, kept out of the class's function
// table: method_exists(), get_class_methods() and reflection still see only the three magic methods, and
// calls made through call_user_func(), is_callable() and the like still go through __call. Only a
// direct call in script code ($obj->Name(...)) is handed the function, by the get_method handler of
// the class's objects; the engine caches it at that call site, so later calls there skip __call and
// the argument array it builds. A script class that declares the method itself, or its own __call,
// is left to the engine's usual lookup.

// Variadic by value, like __call's arguments: any number, named ones included.
ZEND_BEGIN_ARG_INFO_EX(arginfo_native_method, 0, 0, 0)
ZEND_ARG_VARIADIC_INFO(0, arguments)
ZEND_END_ARG_INFO()

// The class entry of the class at the root of `ce`'s ancestry.
zend_class_entry* RootOf(zend_class_entry* ce) {
    while (ce->parent != nullptr) {
        ce = ce->parent;
    }
    return ce;
}

ZEND_NAMED_FUNCTION(NativeMethod);
zend_function* NativeGetMethod(zend_object** object, zend_string* name, const zval* key);
zend_object* NativeCreateObject(zend_class_entry* ce);
zend_object* NativeCloneObject(zend_object* old);

const zend_function_entry kMagicMethods[] = {
    ZEND_RAW_FENTRY("__call", MagicCall, arginfo_magic_call, ZEND_ACC_PUBLIC)
        ZEND_RAW_FENTRY("__get", MagicGet, arginfo_magic_get, ZEND_ACC_PUBLIC)
            ZEND_RAW_FENTRY("__set", MagicSet, arginfo_magic_set, ZEND_ACC_PUBLIC) ZEND_FE_END};

// ---- the seven global functions ----

zval* ArgN(zend_execute_data* execute_data, uint32_t i) {
    return i < ZEND_NUM_ARGS() ? ZEND_CALL_ARG(execute_data, i + 1) : nullptr;
}

ZEND_NAMED_FUNCTION(FnAlert) {
    Guard("Alert", [&] { Host().Alert(ZValToStr(ArgN(execute_data, 0))); });
    RaisePendingBailout();
    RETURN_NULL();
}

ZEND_NAMED_FUNCTION(FnUses) {
    // Every argument names a unit, however many there are; each runs to its end before the next.
    const uint32_t count = ZEND_NUM_ARGS();
    for (uint32_t i = 0; i < count; ++i) {
        if (EG(exception) != nullptr || g_pendingBailout) {
            break;
        }
        Guard("Uses", [&] { Host().Uses(ZValToStr(ArgN(execute_data, i))); });
    }
    RaisePendingBailout();
    RETURN_NULL();
}

ZEND_NAMED_FUNCTION(FnRem) {
    Guard("Rem", [&] { Host().Rem(ZValToStr(ArgN(execute_data, 0))); });
    RaisePendingBailout();
    RETURN_NULL();
}

ZEND_NAMED_FUNCTION(FnSendMessage) {
    std::int64_t result = 0;
    Guard("SendMessage", [&] {
        result = Host().SendMessage(ZValToNumber(ArgN(execute_data, 0)), ZValToNumber(ArgN(execute_data, 1)),
                                    ZValToRaw(ArgN(execute_data, 2)), ZValToRaw(ArgN(execute_data, 3)));
    });
    RaisePendingBailout();
    RETURN_LONG(static_cast<zend_long>(result));
}

ZEND_NAMED_FUNCTION(FnSetWindowText) {
    bool result = false;
    Guard("SetWindowText", [&] {
        result = Host().SetWindowText(ZValToNumber(ArgN(execute_data, 0)), ZValToStr(ArgN(execute_data, 1)));
    });
    RaisePendingBailout();
    RETURN_BOOL(result);
}

ZEND_NAMED_FUNCTION(FnSetWindowPos) {
    Guard("SetWindowPos", [&] {
        Host().SetWindowPos(ZValToNumber(ArgN(execute_data, 0)), ZValToNumber(ArgN(execute_data, 1)),
                            ZValToNumber(ArgN(execute_data, 2)));
    });
    RaisePendingBailout();
    RETURN_NULL();
}

ZEND_NAMED_FUNCTION(FnSetWindowSize) {
    Guard("SetWindowSize", [&] {
        Host().SetWindowSize(ZValToNumber(ArgN(execute_data, 0)), ZValToNumber(ArgN(execute_data, 1)),
                             ZValToNumber(ArgN(execute_data, 2)));
    });
    RaisePendingBailout();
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
        if (!requestStarted_ || EG(exception) != nullptr || g_pendingBailout) {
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
        }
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
            entries.push_back(zend_function_entry{n.c_str(), NativeMethod, arginfo_native_method,
                                                  static_cast<uint32_t>(std::size(arginfo_native_method) - 1),
                                                  ZEND_ACC_PUBLIC});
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
    const char* stackLow_ = nullptr;
    bool sapiStarted_ = false;
    bool engineStarted_ = false;
    bool requestStarted_ = false;
    int depth_ = 0;
};

IEngineHost& Host() {
    return g_engine->HostRef();
}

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

ZEND_NAMED_FUNCTION(NativeMethod) {
    zend_object* self = ThisObject(execute_data);
    const int slot = g_engine->SlotOf(EX(func));
    if (self == nullptr || slot < 0) {
        RETURN_NULL();
    }
    bool done;
    {
        TZCall call(execute_data, self, return_value);
        auto where = [&] {
            const zend_string* name = EX(func)->common.function_name;
            return call.ObjectClass() + "::" + (name != nullptr ? std::string(ZSTR_VAL(name)) : "?") + "()";
        };
        done = Guard(where, [&] { Host().CallSlot(slot, call); });
    }
    if (!done) {
        zval_ptr_dtor(return_value);
        ZVAL_NULL(return_value);
    }
    RaisePendingBailout();
}

zend_function* NativeGetMethod(zend_object** object, zend_string* name, const zval* key) {
    // Only a method call written in script code gets the native function; every other asker (the
    // callable checks of method_exists, is_callable, call_user_func, ...) gets the usual answer.
    const zend_execute_data* ex = EG(current_execute_data);
    if (ex != nullptr && ex->func != nullptr && ZEND_USER_CODE(ex->func->type) && ex->opline != nullptr &&
        ex->opline->opcode == ZEND_INIT_METHOD_CALL) {
        zend_class_entry* ce = (*object)->ce;
        zend_string* lower = key != nullptr ? Z_STR_P(key) : zend_string_tolower(name);
        zend_function* direct = nullptr;
        // A method that the script class declares keeps the engine's rules (visibility, __call).
        if (!zend_hash_exists(&ce->function_table, lower)) {
            direct = g_engine->DirectMethod(ce, lower);
        }
        if (key == nullptr) {
            zend_string_release(lower);
        }
        if (direct != nullptr) {
            return direct;
        }
    }
    return zend_std_get_method(object, name, key);
}

zend_object* NativeCreateObject(zend_class_entry* ce) {
    zend_object* obj = zend_objects_new(ce);
    object_properties_init(obj, ce);
    obj->handlers = g_engine->Handlers();
    return obj;
}

zend_object* NativeCloneObject(zend_object* old) {
    zend_object* obj = zend_objects_clone_obj(old);
    obj->handlers = old->handlers;
    return obj;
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

// The call bridge of the engine module: the magic methods __call, __get and __set of the native
// classes, native methods called directly as real methods, and the seven global functions. Each hands
// its call to the loader through the call context TZCall, guarded so that neither a C++ exception nor
// an engine bailout escapes in the wrong direction.

#include "runtime/engine/PhpBridge.h"

#include <cstring>
#include <exception>
#include <iterator>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include <php.h>
#include <zend_exceptions.h>
#include <zend_interfaces.h>
#include <zend_objects.h>
}

#include "runtime/engine/PhpHlp.h"

namespace runtime::engine {
namespace {

bool g_pendingBailout = false;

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
} // namespace

void SetBailoutPending() {
    g_pendingBailout = true;
}

bool BailoutPending() {
    return g_pendingBailout;
}

void EngineWarning(const std::string& text) {
    EngineCall([&] { zend_error(E_WARNING, "%s", text.c_str()); });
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

namespace {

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

ZEND_NAMED_FUNCTION(NativeMethod) {
    zend_object* self = ThisObject(execute_data);
    const int slot = NativeSlotOf(EX(func));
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

} // namespace

// The class entry of the class at the root of `ce`'s ancestry.
zend_class_entry* RootOf(zend_class_entry* ce) {
    while (ce->parent != nullptr) {
        ce = ce->parent;
    }
    return ce;
}

const zend_function_entry kMagicMethods[] = {
    ZEND_RAW_FENTRY("__call", MagicCall, arginfo_magic_call, ZEND_ACC_PUBLIC)
        ZEND_RAW_FENTRY("__get", MagicGet, arginfo_magic_get, ZEND_ACC_PUBLIC)
            ZEND_RAW_FENTRY("__set", MagicSet, arginfo_magic_set, ZEND_ACC_PUBLIC) ZEND_FE_END};

const zend_function_entry kGlobalFunctions[] = {
    ZEND_RAW_FENTRY("Alert", FnAlert, arginfo_one_text, 0) ZEND_RAW_FENTRY("Uses", FnUses, arginfo_uses, 0)
        ZEND_RAW_FENTRY("Rem", FnRem, arginfo_one_text, 0)
            ZEND_RAW_FENTRY("SendMessage", FnSendMessage, arginfo_send_message, 0)
                ZEND_RAW_FENTRY("SetWindowText", FnSetWindowText, arginfo_set_text, 0)
                    ZEND_RAW_FENTRY("SetWindowPos", FnSetWindowPos, arginfo_set_pos, 0)
                        ZEND_RAW_FENTRY("SetWindowSize", FnSetWindowSize, arginfo_set_pos, 0) ZEND_FE_END};

zend_function_entry NativeMethodEntry(const char* name) {
    return zend_function_entry{name, NativeMethod, arginfo_native_method,
                               static_cast<uint32_t>(std::size(arginfo_native_method) - 1), ZEND_ACC_PUBLIC};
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
            direct = NativeDirectMethod(ce, lower);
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
    obj->handlers = NativeHandlers();
    return obj;
}

zend_object* NativeCloneObject(zend_object* old) {
    zend_object* obj = zend_objects_clone_obj(old);
    obj->handlers = old->handlers;
    return obj;
}
} // namespace runtime::engine

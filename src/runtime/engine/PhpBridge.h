#pragma once
// Internal to the engine module: what its two halves share. PhpEngine.cpp starts the engine (server
// interface, extension module, ini entries, request life-cycle) and registers the native classes;
// PhpBridge.cpp carries the calls between scripts and the loader (the magic methods, native methods as
// real methods, the seven global functions).

#include <exception>
#include <new>
#include <string>

extern "C" {
#include <php.h>
}

#include "runtime/engine/EngineApi.h"

namespace runtime::engine {

// ---- provided by the engine start-up (PhpEngine.cpp) ----

// The loader that the one engine of the process serves.
IEngineHost& Host();
// The dispatch slot of a native method function (or of a copy of it); -1 when `func` carries none.
int NativeSlotOf(const zend_function* func);
// The native method named `lowerName` of the class at the root of `ce`, when calls on objects of `ce`
// may go to it directly; nullptr otherwise.
zend_function* NativeDirectMethod(zend_class_entry* ce, zend_string* lowerName);
// The object handlers of the native classes' objects.
const zend_object_handlers* NativeHandlers();

// ---- provided by the call bridge (PhpBridge.cpp) ----
//
// The two directions in which control must not escape:
// A C++ exception must not unwind through the engine's frames, and an engine bailout (the long jump of
// a fatal error) must not jump over C++ frames whose destructors would then never run. So every call
// into the loader (the host) runs inside Guard, which turns an exception into a PHP warning; and every
// engine call made while the host's C++ code is on the stack runs inside EngineCall, which stops a
// bailout there and raises it again once the host has returned to the engine entry point
// (RaisePendingBailout).

// An engine bailout was stopped in host code; it is raised again at the engine entry point.
void SetBailoutPending();
bool BailoutPending();

template <class F> void EngineCall(F&& f) {
    zend_try {
        f();
    }
    zend_catch {
        SetBailoutPending();
    }
    zend_end_try();
}

void EngineWarning(const std::string& text);

inline std::string WhereText(const char* where) {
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

// The class entry of the class at the root of `ce`'s ancestry.
zend_class_entry* RootOf(zend_class_entry* ce);

// __call, __get and __set of every native class; __call is also how a class is recognised as one
// whose calls may go to native methods directly.
ZEND_NAMED_FUNCTION(MagicCall);
extern const zend_function_entry kMagicMethods[];
// The seven global functions of the extension module.
extern const zend_function_entry kGlobalFunctions[];
// The function entry of the native method `name` (the name must outlive the entry).
zend_function_entry NativeMethodEntry(const char* name);
// Handlers of the native classes' objects.
zend_function* NativeGetMethod(zend_object** object, zend_string* name, const zval* key);
zend_object* NativeCreateObject(zend_class_entry* ce);
zend_object* NativeCloneObject(zend_object* old);

} // namespace runtime::engine

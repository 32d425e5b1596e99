#pragma once
// The native class bridge. A native class derives from TKestrumClass, names its PHP class and lists its
// methods by name; the registry TKestrumClasses has the engine register every such class as an internal
// class whose only methods are __call, __get and __set, and turns each call, property read ("get_" +
// name) and undeclared property assignment into a call of the native method of that name. A method
// handler reads its arguments and writes its result through the current call context, which belongs
// to one dispatch: a dispatch that begins inside another (event code run from a native call) saves the
// outer context and restores it when it ends.
//
// Script objects are tied to native objects by the string property "__ksObj". It holds an opaque
// number that names a live native object in the registry's TNativeObjects, never a memory address: a
// forged, missing or stale number reaches no native object.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "runtime/engine/EngineApi.h"
#include "shared/text/AsciiText.h"

namespace runtime {

class TKestrumClasses;

// Live native objects that scripts may name. Numbers start at 1 and are never reused.
class TNativeObjects {
public:
    // `resolve` answers the object while it lives and nullptr once it is gone (a QPointer, say).
    std::uint64_t Add(std::type_index kind, std::function<void*()> resolve);
    void Remove(std::uint64_t id);
    // The object named by `id` when it is alive and of kind `kind`; nullptr otherwise.
    void* Find(std::uint64_t id, std::type_index kind) const;
    // The number in the text form of a link value; 0 for anything but plain decimal digits.
    static std::uint64_t ParseId(std::string_view text);

private:
    struct TEntry {
        std::type_index Kind;
        std::function<void*()> Resolve;
    };
    std::uint64_t next_ = 1;
    std::unordered_map<std::uint64_t, TEntry> items_;
};

// Name of the link property.
inline constexpr std::string_view kLinkProperty = "__ksObj";

class TKestrumClass {
public:
    using THandler = std::function<void()>;
    struct TNamedMethod {
        std::string Name;
        THandler Handler;
    };

    explicit TKestrumClass(TKestrumClasses& owner) : owner_(owner) {}
    virtual ~TKestrumClass() = default;
    TKestrumClass(const TKestrumClass&) = delete;
    TKestrumClass& operator=(const TKestrumClass&) = delete;

    // Adds the class's methods with AddMethod; called once by the registry after construction.
    virtual void DefineMethods() = 0;
    // The PHP class name.
    virtual std::string GetName() const = 0;
    // Assignment of a property that the PHP object does not declare; `value` is the value as text.
    // True when the class knows the property; the default ignores every assignment (false).
    virtual bool SetProp(const std::string& name, const std::string& value);

    const std::vector<TNamedMethod>& Methods() const { return methods_; }

protected:
    void AddMethod(std::string name, THandler handler);

    // The current call context; valid inside a method handler or SetProp.
    IKestrumCall& Call() const;
    TKestrumClasses& Classes() const { return owner_; }

    int ArgCount() const;
    // The argument's integer when it is an integer; 0 otherwise, also when it is missing.
    std::int64_t GetArgInt(int index) const;
    // The argument's bytes when it is a string; when it does not exist during a property assignment,
    // the assigned value when that is a string; empty otherwise.
    std::string GetArgString(int index) const;
    // The argument's text by value kind.
    std::string GetArgText(int index) const;
    TKeyValueArray ArrayToPairs(int index) const;

    void ReturnBool(bool b);
    void ReturnInt(std::int64_t i);
    void ReturnString(std::string_view s);
    void ReturnList(const std::vector<std::string>& items);

    std::string ReadProperty(std::string_view name) const;
    std::string ReadObjectProperty(int argIndex, std::string_view name) const;
    void StoreProperty(std::string_view name, std::string_view value);

    // Links the object of the running dispatch to `object`: registers it among the live native
    // objects and stores its number in the link property. `resolve` answers `object` while it lives.
    template <class T> void LinkNativeObject(std::function<T*()> resolve);
    // The native object linked to the object of the running dispatch (or to the object passed as
    // argument `argIndex`); nullptr with a PHP warning when the link is missing, forged or stale.
    template <class T> T* GetNativeObject() const;
    template <class T> T* GetArgNativeObject(int argIndex) const;

private:
    void* FindLinked(const std::string& link, std::type_index kind) const;
    std::uint64_t AddLinked(std::type_index kind, std::function<void*()> resolve);

    TKestrumClasses& owner_;
    std::vector<TNamedMethod> methods_;
};

// The registry of native classes: one per engine start.
class TKestrumClasses {
public:
    TKestrumClasses() = default;
    ~TKestrumClasses();
    TKestrumClasses(const TKestrumClasses&) = delete;
    TKestrumClasses& operator=(const TKestrumClasses&) = delete;

    // Creates an instance of T (constructed with this registry and `args`), lets it define its methods
    // and appends it. Must happen before the engine starts.
    template <class T, class... A> T& RegisterClass(A&&... args) {
        auto cls = std::make_unique<T>(*this, std::forward<A>(args)...);
        T& ref = *cls;
        Add(std::move(cls));
        return ref;
    }

    std::vector<std::string> ClassNames() const;
    const std::vector<std::unique_ptr<TKestrumClass>>& Items() const { return items_; }

    // Dispatch: every method named `methodName` (ignoring case) of every class named `className`
    // (ignoring case), in registration and definition order; nothing when none matches (the result
    // stays null). False when no method matched.
    bool CallMethod(std::string_view className, std::string_view methodName, IKestrumCall& call);
    // SetProp of every class named `className`; false when none of them knows the property.
    bool AssignProperty(std::string_view className, const std::string& name, const std::string& value,
                        IKestrumCall& call);

    // Method slots: one per (class name, method name) pair ignoring case, numbered from 0. The engine
    // binds each native method to its slot once, so a call needs no name lookup.
    // The distinct method names (first spelling) of every class named `className`, in registration and
    // definition order.
    std::vector<std::string> MethodNames(std::string_view className) const;
    // The slot of the pair; -1 when there is no such method.
    int MethodSlot(std::string_view className, std::string_view methodName) const;
    // Dispatches exactly as CallMethod with the pair's names; nothing for an unknown slot.
    void CallSlot(int slot, IKestrumCall& call);

    // The context of the dispatch in progress; nullptr outside any dispatch.
    IKestrumCall* Current() const { return current_; }
    TNativeObjects& Objects() { return objects_; }

private:
    void Add(std::unique_ptr<TKestrumClass> cls);
    // Sets the current context for one dispatch and restores the interrupted one when it ends.
    class TScope;

    // The handlers of one (class, method) name pair, in registration and definition order.
    struct TMethodGroup {
        std::string ClassName;  // lower case
        std::string MethodName; // lower case
        std::string Spelling;   // the method name as first defined
        std::vector<const TKestrumClass::THandler*> Handlers;
    };
    static std::uint64_t NameHash(std::string_view className, std::string_view methodName);
    const TMethodGroup* FindGroup(std::string_view className, std::string_view methodName) const;
    void RunGroup(const TMethodGroup& group, IKestrumCall& call);

    std::vector<std::unique_ptr<TKestrumClass>> items_;
    // Every group, in the order first defined; the index is the group's slot.
    std::vector<std::unique_ptr<TMethodGroup>> groups_;
    // Case-insensitive hash of the name pair -> the slots with that hash. Looked up on every call
    // without building any string.
    std::unordered_map<std::uint64_t, std::vector<int>> methodIndex_;
    // The names (exact bytes) of the last lookup and its answer: loops call the same method again and
    // again.
    mutable std::string lastClass_;
    mutable std::string lastMethod_;
    mutable const TMethodGroup* lastGroup_ = nullptr;
    IKestrumCall* current_ = nullptr;
    TNativeObjects objects_;
};

template <class T> void TKestrumClass::LinkNativeObject(std::function<T*()> resolve) {
    const std::uint64_t id =
        AddLinked(std::type_index(typeid(T)), [r = std::move(resolve)]() -> void* { return r(); });
    StoreProperty(kLinkProperty, std::to_string(id));
}

template <class T> T* TKestrumClass::GetNativeObject() const {
    return static_cast<T*>(FindLinked(ReadProperty(kLinkProperty), std::type_index(typeid(T))));
}

template <class T> T* TKestrumClass::GetArgNativeObject(int argIndex) const {
    return static_cast<T*>(
        FindLinked(ReadObjectProperty(argIndex, kLinkProperty), std::type_index(typeid(T))));
}

} // namespace runtime

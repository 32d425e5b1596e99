/*
 * Routes calls from scripts to C++ handlers and keeps the numbered table of live native objects
 * behind script objects. Registration builds one handler group for each class and method name
 * pair; a call then reaches its group by slot or by name and runs the handlers inside a scope that
 * makes it the current context. The argument, result and property helpers all go through that
 * context, so they throw outside a dispatch. A link is read through it too, then parsed and looked
 * up together with its type. Registration has to be complete before dispatching begins.
 */
#include "runtime/classes/KMC.h"

#include <algorithm>
#include <stdexcept>

namespace runtime {

// ---- TNativeObjects ----

std::uint64_t TNativeObjects::Add(std::type_index kind, std::function<void*()> resolve) {
    const std::uint64_t id = next_++;
    items_.emplace(id, TEntry{kind, std::move(resolve)});
    return id;
}

void TNativeObjects::Remove(std::uint64_t id) {
    // Erasing does not turn `next_` back, so a script that still holds this number finds nothing
    // rather than a later object.
    items_.erase(id);
}

void* TNativeObjects::Find(std::uint64_t id, std::type_index kind) const {
    const auto it = items_.find(id);
    // The type must be exactly the one given at registration, because callers cast the returned
    // void* straight to it. An object added as QWidget is not found as a derived class.
    if (it == items_.end() || it->second.Kind != kind) {
        return nullptr;
    }
    // May still be null: an entry stays in the table after its object has died, until Remove is
    // called.
    return it->second.Resolve();
}

std::uint64_t TNativeObjects::ParseId(std::string_view text) {
    // The largest 19-digit number, 9999999999999999999, fits in 64 bits, while 20 digits could
    // wrap round to another object's number. 0 can mean "no link" because Add starts at 1.
    if (text.empty() || text.size() > 19) {
        return 0;
    }
    std::uint64_t id = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return 0;
        }
        id = id * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return id;
}

// ---- TKestrumClass ----

bool TKestrumClass::SetProp(const std::string&, const std::string&) {
    return false;
}

void TKestrumClass::AddMethod(std::string name, THandler handler) {
    methods_.push_back(TNamedMethod{std::move(name), std::move(handler)});
}

IKestrumCall& TKestrumClass::Call() const {
    IKestrumCall* call = owner_.Current();
    if (call == nullptr) {
        throw std::logic_error("native method used outside a dispatch");
    }
    return *call;
}

int TKestrumClass::ArgCount() const {
    return Call().ArgCount();
}

std::int64_t TKestrumClass::GetArgInt(int index) const {
    return Call().ArgInt(index);
}

std::string TKestrumClass::GetArgString(int index) const {
    IKestrumCall& call = Call();
    std::string text;
    // An argument that exists is used even when it is not a string; the assigned value is
    // consulted only when there is no such argument.
    if (call.HasArg(index)) {
        call.ArgString(index, text);
    } else if (call.IsAssignment()) {
        call.AssignedString(text);
    }
    return text;
}

std::string TKestrumClass::GetArgText(int index) const {
    return Call().ArgText(index);
}

TKeyValueArray TKestrumClass::ArrayToPairs(int index) const {
    return Call().ArgPairs(index);
}

void TKestrumClass::ReturnBool(bool b) {
    Call().ReturnBool(b);
}
void TKestrumClass::ReturnInt(std::int64_t i) {
    Call().ReturnInt(i);
}
void TKestrumClass::ReturnString(std::string_view s) {
    Call().ReturnString(s);
}
void TKestrumClass::ReturnList(const std::vector<std::string>& items) {
    Call().ReturnList(items);
}

std::string TKestrumClass::ReadProperty(std::string_view name) const {
    return Call().ReadProperty(name);
}

std::string TKestrumClass::ReadObjectProperty(int argIndex, std::string_view name) const {
    return Call().ArgProperty(argIndex, name);
}

void TKestrumClass::StoreProperty(std::string_view name, std::string_view value) {
    Call().StoreProperty(name, value);
}

void* TKestrumClass::FindLinked(const std::string& link, std::type_index kind) const {
    const std::uint64_t id = TNativeObjects::ParseId(link);
    // A malformed link, an unknown number, a wrong type and a dead object all end in the same
    // warning and a null result, so handlers need only test for null.
    void* object = id != 0 ? owner_.Objects().Find(id, kind) : nullptr;
    if (object == nullptr) {
        Call().Warning(GetName() + ": the object is not linked to a live native object");
    }
    return object;
}

std::uint64_t TKestrumClass::AddLinked(std::type_index kind, std::function<void*()> resolve) {
    return owner_.Objects().Add(kind, std::move(resolve));
}

// ---- TKestrumClasses ----

class TKestrumClasses::TScope {
public:
    TScope(TKestrumClasses& owner, IKestrumCall& call) : owner_(owner), saved_(owner.current_) {
        owner_.current_ = &call;
    }
    // Also runs when a handler throws, so an outer dispatch always gets its own context back.
    ~TScope() { owner_.current_ = saved_; }
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;

private:
    TKestrumClasses& owner_;
    IKestrumCall* saved_;
};

// Members are destroyed in reverse order of declaration: `objects_` goes first and `items_` last.
// The destructor of a native class must therefore not use the registry's object table.
TKestrumClasses::~TKestrumClasses() = default;

std::uint64_t TKestrumClasses::NameHash(std::string_view className, std::string_view methodName) {
    // FNV-1a over the lower-case bytes of both names with a separator.
    std::uint64_t h = 14695981039346656037ull;
    auto add = [&h](std::string_view s) {
        for (char c : s) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
            h ^= static_cast<unsigned char>(c);
            h *= 1099511628211ull;
        }
    };
    add(className);
    // The separator keeps pairs such as ("ab", "c") and ("a", "bc") from feeding the same bytes to
    // the hash.
    h ^= 0xFF;
    h *= 1099511628211ull;
    add(methodName);
    return h;
}

const TKestrumClasses::TMethodGroup* TKestrumClasses::FindGroup(std::string_view className,
                                                                std::string_view methodName) const {
    // The comparison is by exact bytes, so another spelling of the same names takes the full
    // lookup and replaces the remembered entry. A miss is remembered too, as a null group.
    if (methodName == lastMethod_ && className == lastClass_) {
        return lastGroup_;
    }
    const int slot = MethodSlot(className, methodName);
    const TMethodGroup* found = slot >= 0 ? groups_[static_cast<std::size_t>(slot)].get() : nullptr;
    lastClass_.assign(className);
    lastMethod_.assign(methodName);
    lastGroup_ = found;
    return found;
}

int TKestrumClasses::MethodSlot(std::string_view className, std::string_view methodName) const {
    const auto it = methodIndex_.find(NameHash(className, methodName));
    if (it != methodIndex_.end()) {
        for (const int slot : it->second) {
            const TMethodGroup& g = *groups_[static_cast<std::size_t>(slot)];
            // Different pairs can share a hash, so both names are compared before a slot is
            // accepted.
            if (ascii::SameText(g.ClassName, className) && ascii::SameText(g.MethodName, methodName)) {
                return slot;
            }
        }
    }
    return -1;
}

std::vector<std::string> TKestrumClasses::MethodNames(std::string_view className) const {
    std::vector<std::string> names;
    for (const auto& g : groups_) {
        if (ascii::SameText(g->ClassName, className)) {
            names.push_back(g->Spelling);
        }
    }
    return names;
}

void TKestrumClasses::Add(std::unique_ptr<TKestrumClass> cls) {
    // A remembered miss could become wrong once this class adds its methods, so the last lookup is
    // forgotten first.
    lastClass_.clear();
    lastMethod_.clear();
    lastGroup_ = nullptr;
    cls->DefineMethods();
    TKestrumClass* raw = cls.get();
    items_.push_back(std::move(cls));
    const std::string className = ascii::Lower(raw->GetName());
    for (const TKestrumClass::TNamedMethod& m : raw->Methods()) {
        // A second class of the same name, or a method defined twice, joins the existing group. If
        // "Show" is defined first and "show" later, both handlers share one slot and the spelling
        // stays "Show".
        int slot = MethodSlot(className, m.Name);
        if (slot < 0) {
            // The size before the push is the index of the new group. Groups are only ever
            // appended, so slots already handed out stay valid.
            slot = static_cast<int>(groups_.size());
            groups_.push_back(
                std::make_unique<TMethodGroup>(TMethodGroup{className, ascii::Lower(m.Name), m.Name, {}}));
            methodIndex_[NameHash(className, m.Name)].push_back(slot);
        }
        // Points into the class's own method list, so AddMethod must not be called after this: a
        // growing vector would move the handlers and leave these pointers dangling.
        groups_[static_cast<std::size_t>(slot)]->Handlers.push_back(&m.Handler);
    }
}

std::vector<std::string> TKestrumClasses::ClassNames() const {
    std::vector<std::string> names;
    names.reserve(items_.size());
    for (const auto& cls : items_) {
        // Classes that share a name are listed once each, so the result can hold duplicates.
        names.push_back(cls->GetName());
    }
    return names;
}

bool TKestrumClasses::CallMethod(std::string_view className, std::string_view methodName,
                                 IKestrumCall& call) {
    const TMethodGroup* group = FindGroup(className, methodName);
    if (group == nullptr) {
        return false;
    }
    RunGroup(*group, call);
    return true;
}

void TKestrumClasses::CallSlot(int slot, IKestrumCall& call) {
    if (slot >= 0 && static_cast<std::size_t>(slot) < groups_.size()) {
        RunGroup(*groups_[static_cast<std::size_t>(slot)], call);
    }
}

void TKestrumClasses::RunGroup(const TMethodGroup& group, IKestrumCall& call) {
    // The handlers of the group share this one call: they see the same arguments and write to the
    // same result. If one throws, those after it do not run.
    TScope scope(*this, call);
    // The table is complete before the engine starts; nested dispatches only read it.
    for (const TKestrumClass::THandler* handler : group.Handlers) {
        (*handler)();
    }
}

bool TKestrumClasses::AssignProperty(std::string_view className, const std::string& name,
                                     const std::string& value, IKestrumCall& call) {
    TScope scope(*this, call);
    bool known = false;
    for (const auto& cls : items_) {
        if (ascii::SameText(cls->GetName(), className)) {
            // SetProp stands on the left so that it runs for each class of that name; with `known`
            // first, the short circuit would skip the rest after the first class that accepts the
            // property.
            known = cls->SetProp(name, value) || known;
        }
    }
    return known;
}

} // namespace runtime

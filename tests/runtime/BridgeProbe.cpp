/*
 * Runs the real script engine inside the test process and adds a native class whose methods report
 * what the bridge handed them. The constructor prepares a temporary program folder, registers the
 * classes and starts the executor if the engine library loads. Each run then executes one code
 * text and returns just the messages that text added to the log.
 */
#include "BridgeProbe.h"

#include <filesystem>
#include <new>
#include <stdexcept>

#include "runtime/classes/KMC.h"

namespace rtkit {

namespace {

// A native object that scripts reach only through the link property.
struct TThing {
    std::string Name;
};
// Owns the objects apart from the script objects linked to them, so FreeAll can destroy them while
// links still exist.
std::vector<std::unique_ptr<TThing>> things;

class TProbe final : public runtime::TKestrumClass {
public:
    using TKestrumClass::TKestrumClass;
    std::string GetName() const override { return "Probe"; }
    void DefineMethods() override {
        AddMethod("Echo", [this] {
            ReturnString(GetArgText(0) + "|" + GetArgString(1) + "|" + std::to_string(GetArgInt(2)) + "|" +
                         std::to_string(ArgCount()));
        });
        AddMethod("Ping", [this] { ReturnInt(GetArgInt(0) + 1); });
        // Runs event code nested in this call, then answers from its own arguments.
        AddMethod("Nest", [this] {
            runtime::PHPCore->EvalCallback(GetArgString(0));
            // Evaluated after the nested code, which may have made native calls with other
            // arguments and objects, so a context that was not restored shows up here.
            ReturnString(GetArgString(1) + "/" + ReadProperty("tag"));
        });
        AddMethod("Pairs", [this] {
            std::string out;
            for (const runtime::TKeyValue& kv : ArrayToPairs(0)) {
                out += "[" + kv.Key + "=" + kv.Value + "]";
            }
            ReturnString(out);
        });
        AddMethod("Store", [this] { StoreProperty(GetArgString(0), GetArgString(1)); });
        AddMethod("Read", [this] { ReturnString(ReadProperty(GetArgString(0))); });
        AddMethod("ReadOther", [this] { ReturnString(ReadObjectProperty(0, GetArgString(1))); });
        AddMethod("Link", [this] {
            things.push_back(std::make_unique<TThing>(TThing{GetArgString(0)}));
            TThing* t = things.back().get();
            // The link stores a lookup instead of a bare pointer. It compares addresses without
            // dereferencing t, so after FreeAll it gives null.
            LinkNativeObject<TThing>([t]() -> TThing* {
                for (const auto& p : things) {
                    if (p.get() == t) {
                        return t;
                    }
                }
                return nullptr;
            });
        });
        AddMethod("Use", [this] {
            TThing* t = GetNativeObject<TThing>();
            ReturnString(t != nullptr ? t->Name : "none");
        });
        AddMethod("UseOther", [this] {
            TThing* t = GetArgNativeObject<TThing>(0);
            ReturnString(t != nullptr ? t->Name : "none");
        });
        AddMethod("FreeAll", [] { things.clear(); });
        AddMethod("get_Answer", [this] { ReturnInt(42); });
        // Native code that fails with an exception: the engine must never see it.
        AddMethod("Fail", [this] {
            // Set before the throw to show that a failing call delivers no half-made result: the
            // script receives null.
            ReturnString("partial");
            if (GetArgInt(0) == 1) {
                throw std::bad_alloc();
            }
            throw std::runtime_error("probe failure");
        });
        AddMethod("Twice", [this] { ReturnString("first"); });
        // Differs from the entry above only in case; the later one wins, so a script calling Twice
        // gets "second".
        AddMethod("twice", [this] { ReturnString("second"); });
    }
    bool SetProp(const std::string& name, const std::string& value) override {
        // Records the raw argument beside the converted value, as the two can differ: assigning
        // false gives "flag=0|", with an empty argument text.
        std::string assigned = GetArgString(0);
        StoreProperty("last", name + "=" + value + "|" + assigned);
        return true;
    }
};

} // namespace

TEngineRun::TEngineRun() {
    // Creates the exe folder, which copy_file would not do by itself.
    dir_.Write("exe/.keep", "");
    std::filesystem::copy_file(ModuleFile(), dir_.Dir() + "/exe/libscrivel_php.so");
    runtime::TPHPCore::TOptions options;
    options.ExeName = dir_.Dir() + "/exe/Probe";
    options.DocumentsFolder = dir_.Dir() + "/";
    options.Classes = [](runtime::TKestrumClasses& classes) {
        runtime::RegisterRuntimeClasses(classes);
        classes.RegisterClass<TProbe>();
    };
    core_ = std::make_unique<runtime::TPHPCore>(std::move(options));
    // If loading fails, started_ stays false and the destructor skips StopProject; callers check
    // Started() before running code.
    if (core_->Executor().LoadEngineLibrary()) {
        core_->Executor().Start();
        started_ = true;
    }
}

TEngineRun::~TEngineRun() {
    if (started_) {
        core_->StopProject();
    }
    core_.reset();
}

std::vector<std::string> TEngineRun::Run(const std::string& php) {
    const std::size_t before = core_->LogText().size();
    core_->Executor().Execute(php, "Test");
    core_->Executor().FlushOutput();
    // Text beyond the former length belongs to this run, and the added line end closes its last
    // line.
    std::string added = core_->LogText().substr(before) + "\r\n";
    return LogMessages(added);
}

} // namespace rtkit

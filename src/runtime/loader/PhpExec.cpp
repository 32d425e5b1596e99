/*
 * Runs PHP code through the engine and serves the engine's calls back into the runtime. A run goes
 * LoadEngineLibrary, Start, Execute, Stop; lint mode goes LoadEngineLibrary, StartForCompiling,
 * Compile, Stop. Meanwhile the engine calls the IEngineHost methods: output and messages go to the
 * core's log, window calls to the GUI module, and class queries and method calls to the registry
 * in classes_. LogMessage and OutputLine share expectedCopy_, which keeps an error that the engine
 * both logs and prints from being logged twice.
 */
#include "runtime/loader/PhpExec.h"

#include <algorithm>
#include <climits>

#include "platform/WindowLimits.h"
#include "runtime/gui/GuiLink.h"
#include "runtime/loader/ErrorText.h"

namespace runtime {

namespace {

// Out-of-range values stick at the nearest int: 3000000000 becomes 2147483647, where a plain cast
// would give -1294967296.
int ClampInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

} // namespace

TPHPExecutor::TPHPExecutor(IRuntimeCore& core, TClassFactory classes)
    : core_(core), classFactory_(std::move(classes)), lib_(core.GetExePath()) {}

TPHPExecutor::~TPHPExecutor() = default;

bool TPHPExecutor::LoadEngineLibrary() {
    lib_.Load();
    if (lib_.Loaded()) {
        engine_ = lib_.Engine(*this);
    }
    // A damaged library ends the load without the "[x]" line below; the caller can tell the case
    // by LibraryDamaged.
    if (engine_ == nullptr && lib_.Damaged()) {
        return false;
    }
    if (engine_ == nullptr) {
        core_.Log(std::string("[x] No PHP library found (") + TPHP5Lib::kLibraryName + ")");
        return false;
    }
    core_.Log(std::string("[.] PHP library loaded (") + TPHP5Lib::kLibraryName + ")");
    return true;
}

void TPHPExecutor::Start() {
    if (engine_ == nullptr) {
        return;
    }
    outputBuffer_.clear();
    // The classes are named before the engine starts: the extension registers them in its start-up.
    classes_ = std::make_unique<TKestrumClasses>();
    if (classFactory_) {
        classFactory_(*classes_);
    }
    engine_->StartEngine(core_.GetExeName());
    engine_->SetArguments(argv_);
    requestStarted_ = engine_->StartRequest();
    if (!requestStarted_) {
        return;
    }
    // Needs the running request. Plain-text errors (html_errors 0) printed into the output
    // (display_errors 1) are what LogMessage expects when it predicts the printed copy. A
    // max_execution_time of 0 means no time limit.
    SetIniEntry("html_errors", "0");
    SetIniEntry("display_errors", "1");
    SetIniEntry("display_startup_errors", "1");
    SetIniEntry("log_errors", "1");
    SetIniEntry("implicit_flush", "1");
    SetIniEntry("max_execution_time", "0");
    // Comes after requestStarted_ is set, because Execute ignores code while no request runs.
    CreateObjects();
}

bool TPHPExecutor::StartForCompiling() {
    if (engine_ == nullptr) {
        return false;
    }
    classes_ = std::make_unique<TKestrumClasses>();
    if (classFactory_) {
        classFactory_(*classes_);
    }
    if (!engine_->StartEngine(core_.GetExeName())) {
        return false;
    }
    // No request is started and requestStarted_ stays false: Compile refuses to work during a
    // request, and Execute does nothing without one.
    engine_->SetArguments(argv_);
    return true;
}

std::vector<TCompileError> TPHPExecutor::Compile(const std::string& code, const std::string& scriptName) {
    if (engine_ == nullptr || requestStarted_) {
        return {TCompileError{0, "Fatal error: the engine is not ready to compile"}};
    }
    return engine_->Compile(code, scriptName);
}

void TPHPExecutor::SetIniEntry(const std::string& name, const std::string& value) {
    // Uses engine_ without a check; Start has made sure of it before its first call. A refused
    // setting shows a box, and the start goes on.
    if (!engine_->SetIniEntry(name, value)) {
        core_.ShowBox("Error Alter INI", "");
    }
}

void TPHPExecutor::CreateObjects() {
    // One global object and one accessor function per class, named by the class name in upper case:
    // $FILES holds a Files object and FILES() (called as Files()) returns it.
    for (const std::string& name : classes_->ClassNames()) {
        std::string upper = name;
        // Changes ASCII letters only, so the names do not depend on the locale.
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
        Execute("<?php global $" + upper + "; $" + upper + " = new " + upper + "; ?>", "CreateObjects");
        Execute("<?php function " + upper + "(){ global $" + upper + "; return $" + upper + ";} ?>",
                "CreateObjects");
    }
}

void TPHPExecutor::Execute(const std::string& code, const std::string& scriptName) {
    if (engine_ != nullptr && requestStarted_) {
        engine_->Execute(code, scriptName);
    }
}

void TPHPExecutor::FlushOutput() {
    if (!outputBuffer_.empty()) {
        std::string line;
        line.swap(outputBuffer_);
        // Goes straight to the log, without the comparison with expectedCopy_ that OutputLine
        // makes.
        core_.Log("[>] " + line);
    }
    outputBuffer_.clear();
}

void TPHPExecutor::Stop() {
    if (engine_ == nullptr) {
        return;
    }
    // The order matters. Ending the request can still run script code, such as destructors and
    // shutdown functions, which may print and call native classes, so classes_ lives until the
    // engine has stopped. The exit status is read after the request has ended, since that code can
    // change it, and before the engine goes. The second FlushOutput logs an unfinished line
    // printed during the shutdown.
    FlushOutput();
    engine_->StopRequest();
    requestStarted_ = false;
    exitStatus_ = engine_->ExitStatus();
    engine_->StopEngine();
    classes_.reset();
    FlushOutput();
}

std::string TPHPExecutor::EngineVersion() const {
    return engine_ != nullptr ? engine_->Version() : std::string();
}

void TPHPExecutor::WriteOutput(std::string_view bytes) {
    // Output arrives in pieces of any size. With "ab" waiting, the piece "c\nd" logs "abc" and
    // leaves "d" for the next call.
    outputBuffer_.append(bytes);
    std::size_t start = 0;
    std::size_t lf;
    while ((lf = outputBuffer_.find('\n', start)) != std::string::npos) {
        OutputLine(outputBuffer_.substr(start, lf - start));
        start = lf + 1;
    }
    // Removes the finished lines in one go; `start` is just past the last line feed, or 0 when
    // there was none.
    outputBuffer_.erase(0, start);
    // Output that never ends a line must not grow without bound: it goes on as lines of this length.
    while (outputBuffer_.size() > kMaxPendingOutput) {
        // 2.5 MiB without a line feed gives two lines of 1 MiB and leaves 0.5 MiB waiting; exactly
        // 1 MiB still waits.
        OutputLine(outputBuffer_.substr(0, kMaxPendingOutput));
        outputBuffer_.erase(0, kMaxPendingOutput);
    }
}

void TPHPExecutor::OutputLine(std::string line) {
    if (expectedNext_ < expectedCopy_.size()) {
        if (line == expectedCopy_[expectedNext_]) {
            // The log would discard the line anyway; the channel has the message already.
            ++expectedNext_;
            return;
        }
        // The first line that differs ends the comparison for good, so a later line that happens
        // to equal the rest of the message is logged as ordinary output.
        expectedCopy_.clear();
        expectedNext_ = 0;
    }
    core_.Log("[>] " + line);
}

void TPHPExecutor::LogMessage(std::string_view message) {
    const std::string text(message);
    // The engine logs "PHP {Kind}:  {text}" and then prints "\n{Kind}: {text}\n" into the output.
    expectedCopy_.clear();
    expectedNext_ = 0;
    const auto colon = text.find(":  ");
    if (text.compare(0, 4, "PHP ") == 0 && colon != std::string::npos) {
        // For "PHP Warning:  x" colon is 11, so the copy is "\n" + "Warning:" + " " + "x", and the
        // expected lines are an empty one and "Warning: x". A message of another form leaves the
        // list empty, and all output is logged.
        const std::string copy = "\n" + text.substr(4, colon + 1 - 4) + " " + text.substr(colon + 3);
        std::size_t start = 0;
        std::size_t lf;
        while ((lf = copy.find('\n', start)) != std::string::npos) {
            expectedCopy_.push_back(copy.substr(start, lf - start));
            start = lf + 1;
        }
        expectedCopy_.push_back(copy.substr(start));
    }
    // Shortened only now: the expected lines must hold the full text, as the engine prints it
    // uncut.
    const std::string shown = BoundedErrorText(text);
    // Logged before the alert, which is modal, so the line is out while the box waits for the
    // user.
    core_.Log("[:] " + shown);
    core_.ShowAlert(shown);
}

void TPHPExecutor::Alert(const std::string& text) {
    core_.ShowAlert(text);
}

void TPHPExecutor::Uses(const std::string& unitName) {
    core_.Uses(unitName);
}

void TPHPExecutor::Rem(const std::string& text) {
    core_.Log("[#] " + text);
}

// Handles exist only once the window side is loaded: until then every handle is "not a window".

std::int64_t TPHPExecutor::SendMessage(std::int64_t handle, std::int64_t msg, const TRawArg& wParam,
                                       const TRawArg& lParam) {
    IGuiModule* gui = gui::IfLoaded();
    // Only the message number is narrowed to int; the handle keeps its 64 bits.
    return gui != nullptr ? gui->SendMessage(handle, ClampInt(msg), wParam, lParam) : 0;
}

bool TPHPExecutor::SetWindowText(std::int64_t handle, const std::string& text) {
    IGuiModule* gui = gui::IfLoaded();
    return gui != nullptr && gui->SetWindowText(handle, text);
}

void TPHPExecutor::SetWindowPos(std::int64_t handle, std::int64_t x, std::int64_t y) {
    if (IGuiModule* gui = gui::IfLoaded()) {
        gui->SetWindowPos(handle, ClampInt(x), ClampInt(y));
    }
}

void TPHPExecutor::SetWindowSize(std::int64_t handle, std::int64_t width, std::int64_t height) {
    if (IGuiModule* gui = gui::IfLoaded()) {
        // This only reports the excess; both values go on as asked, bounded to int.
        if (width > platform::kMaxWindowExtent || height > platform::kMaxWindowExtent) {
            const std::string most = std::to_string(platform::kMaxWindowExtent);
            core_.Log("[?] SetWindowSize(" + std::to_string(width) + ", " + std::to_string(height) +
                      "): a window or control is at most " + most + " x " + most +
                      " pixels; the size was reduced to that");
        }
        gui->SetWindowSize(handle, ClampInt(width), ClampInt(height));
    }
}

// Without a registry, before a start or after Stop, the class queries answer with an empty list or
// -1, and calls do nothing.
std::vector<std::string> TPHPExecutor::ClassNames() const {
    return classes_ != nullptr ? classes_->ClassNames() : std::vector<std::string>{};
}

void TPHPExecutor::CallMethod(std::string_view className, std::string_view methodName, IKestrumCall& call) {
    if (classes_ == nullptr || classes_->CallMethod(className, methodName, call)) {
        return;
    }
    // The object's own class is named when there is one, since it may differ from className.
    std::string owner = call.ObjectClass();
    if (owner.empty()) {
        owner = className;
    }
    // A property read arrives as a method name with four characters before the property's name;
    // they are cut off for the message. A name of four characters or fewer has nothing left after
    // them and is reported as a method.
    if (call.IsPropertyRead() && methodName.size() > 4) {
        core_.Log("[?] " + owner + "::$" + std::string(methodName.substr(4)) + " is not defined");
    } else {
        core_.Log("[?] " + owner + "::" + std::string(methodName) + "() is not defined");
    }
}

void TPHPExecutor::AssignProperty(std::string_view className, const std::string& name,
                                  const std::string& value, IKestrumCall& call) {
    if (classes_ == nullptr || classes_->AssignProperty(className, name, value, call)) {
        return;
    }
    std::string owner = call.ObjectClass();
    if (owner.empty()) {
        owner = className;
    }
    core_.Log("[?] " + owner + "::$" + name + " is not defined: the value assigned is not kept");
}

std::vector<std::string> TPHPExecutor::MethodNames(std::string_view className) const {
    return classes_ != nullptr ? classes_->MethodNames(className) : std::vector<std::string>{};
}

int TPHPExecutor::MethodSlot(std::string_view className, std::string_view methodName) const {
    return classes_ != nullptr ? classes_->MethodSlot(className, methodName) : -1;
}

void TPHPExecutor::CallSlot(int slot, IKestrumCall& call) {
    if (classes_ != nullptr) {
        classes_->CallSlot(slot, call);
    }
}

} // namespace runtime

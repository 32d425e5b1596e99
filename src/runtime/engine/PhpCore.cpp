#include "runtime/engine/PhpCore.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <mutex>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "runtime/loader/DiagChannel.h"

#include "platform/ProgramPath.h"
#include "runtime/gui/GuiLink.h"
#include "shared/files/SysFuncs.h"
#include "shared/files/WholeFile.h"

namespace runtime {

TPHPCore* PHPCore = nullptr;

namespace {

// "hh:mm:ss.cc " of the local time now (hundredths rounded down).
std::string TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d.%.2d ", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms / 10));
    return buf;
}

void FlushOutputBeforeFork() {
    if (PHPCore != nullptr) {
        PHPCore->FlushOutput();
    }
}

} // namespace

bool IsDiagnostic(const std::string& message) {
    if (message.size() < 3 || message[0] != '[' || message[2] != ']') {
        return false;
    }
    switch (message[1]) {
    case '>':
    case ':':
    case 'x':
    case '!':
    case '?':
        return true;
    default:
        return false;
    }
}

TPHPCore::TPHPCore() : TPHPCore(TOptions{}) {}

TPHPCore::TPHPCore(TOptions options) : ownerPid_(static_cast<int>(::getpid())) {
    exeName_ = options.ExeName.empty() ? platform::ProgramFile() : options.ExeName;
    if (PHPCore == nullptr) {
        PHPCore = this;
    }
    // A script that forks (pcntl_fork) must not leave its unfinished output line to both processes.
    // The channel registers its own fork handler first, so this one (running before it) may write.
    static std::once_flag registered;
    std::call_once(registered, [] {
        diag::Flush();
        pthread_atfork(FlushOutputBeforeFork, nullptr, nullptr);
    });
    systemFunctions_ = std::make_unique<TSystemFunctions>();
    Log("[.] \"" + ProgramFileName() + "\" started.");
    executor_ = std::make_unique<TPHPExecutor>(
        *this,
        options.Classes ? std::move(options.Classes) : TPHPExecutor::TClassFactory(RegisterRuntimeClasses));
    std::vector<std::string> argv{exeName_};
    argv.insert(argv.end(), options.Arguments.begin(), options.Arguments.end());
    executor_->SetArguments(std::move(argv));
    std::string documents =
        options.DocumentsFolder.empty() ? systemFunctions_->GetDocumentsFolder() : options.DocumentsFolder;
    resManager_ = std::make_unique<TResManager>(exeName_, std::move(documents),
                                                [this](const std::string& m) { Log(m); });
    carriedLibs_ = resManager_->Damaged()
                       ? std::make_unique<TCarriedLibs>(nullptr)
                       : std::make_unique<TCarriedLibs>(resManager_->Pack(), resManager_->PackageBytes());
    executor_->SetCarriedLibs(carriedLibs_.get());
    gui::SetTitle(ProgramFileName());
}

TPHPCore::~TPHPCore() {
    Log("[.] \"" + ProgramFileName() + "\" finished.");
    carriedLibs_.reset();
    resManager_.reset();
    executor_.reset();
    FlushLog();
    CloseLogFile();
    diag::Flush();
    systemFunctions_.reset();
    if (PHPCore == this) {
        PHPCore = nullptr;
    }
}

std::string TPHPCore::ProgramFileName() const {
    return platform::FileNameOf(exeName_);
}

std::string TPHPCore::GetExePath() const {
    const auto slash = exeName_.rfind('/');
    return slash == std::string::npos ? std::string("./") : exeName_.substr(0, slash + 1);
}

std::string TPHPCore::LogFileName() const {
    const auto slash = exeName_.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = exeName_.rfind('.');
    // A dot that starts the file name (".hidden") does not begin an extension.
    if (dot != std::string::npos && dot > nameStart) {
        return exeName_.substr(0, dot) + ".log";
    }
    return exeName_ + ".log";
}

void TPHPCore::Log(const std::string& message) {
    if (message.compare(0, 3, "[#]") != 0) {
        if (IsDiagnostic(message)) {
            diag::Line(message);
        }
        return;
    }
    std::string line = TimeStamp();
    line += message;
    line += "\r\n";
    if (OnLogLine) {
        OnLogLine(line);
    }
    AppendLogText(line);
}

void TPHPCore::FlushLog() {
    if (static_cast<int>(::getpid()) == ownerPid_) {
        AppendLogText("\r\n");
    }
}

void TPHPCore::StartLog() {
    if (logStarted_) {
        return;
    }
    CloseLogFile();
    ::unlink(LogFileName().c_str());
    logStarted_ = true;
}

bool TPHPCore::OpenLogFile() {
    if (logFile_ >= 0) {
        return true;
    }
    // A core whose run has not started its log (one driven without StartProject) empties it here.
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (logStarted_ ? 0 : O_TRUNC);
    logFile_ = ::open(LogFileName().c_str(), flags, 0666);
    if (logFile_ < 0) {
        return false;
    }
    logStarted_ = true;
    return true;
}

void TPHPCore::AppendLogText(const std::string& text) {
    // One write per line: O_APPEND puts it at the end even when another process appends too.
    if (OpenLogFile() && !files::WriteAll(logFile_, text.data(), text.size())) {
        CloseLogFile();
    }
}

std::string TPHPCore::LogText() const {
    if (logFile_ < 0) {
        return {};
    }
    files::TWholeFile file = files::ReadWholeFile(LogFileName(), std::size_t{1} << 30);
    return file.Status == files::TReadStatus::Read ? std::move(file.Data) : std::string();
}

void TPHPCore::CloseLogFile() {
    if (logFile_ >= 0) {
        ::close(logFile_);
        logFile_ = -1;
    }
}

void TPHPCore::FlushOutput() {
    if (executor_ != nullptr) {
        executor_->FlushOutput();
    }
}

void TPHPCore::ShowAlert(const std::string& text) {
    gui::ShowMessage(text);
}

void TPHPCore::ShowBox(const std::string& caption, const std::string& text) {
    gui::ShowMessage(text, caption);
}

void TPHPCore::EndWithoutEngine() {
    diag::Flush();
    std::fflush(nullptr);
    std::_Exit(0);
}

bool TPHPCore::StartProject() {
    Log("[.] StartProject");
    if (resManager_->Damaged()) {
        // The run writes its own log from here: the previous run's log is not left in place.
        StartLog();
        diag::Line("[!] The program's package is damaged");
        exitStatus_ = 1;
        return true;
    }
    if (!executor_->LoadEngineLibrary()) {
        if (executor_->LibraryDamaged()) {
            // A program whose carried engine is not what it was built with must not run at all.
            StartLog();
            diag::Line("[!] The program cannot start: " + executor_->LoadError());
            exitStatus_ = 1;
            return true;
        }
        ShowAlert(std::string("Required library \"") + TPHP5Lib::kLibraryName + "\" is not found.");
        return false;
    }
    Log("[.] External resource linked");
    // From here on the run writes its own log: a run that ends before its first recorded line (a
    // crash, say) does not leave the previous run's log in place.
    StartLog();
    // Fetched before the engine starts, so its resource messages precede all engine messages.
    const std::string mainCode = resManager_->GetResource("Main.php");
    executor_->Start();
    if (OnScriptRunning) {
        OnScriptRunning(true);
    }
    executor_->Execute(mainCode, "Main.php");
    if (OnScriptRunning) {
        OnScriptRunning(false);
    }
    executor_->FlushOutput();
    Log("[.] StartProject Ok");
    return true;
}

void TPHPCore::StopProject() {
    Log("[.] Stop Project");
    executor_->Stop();
    if (exitStatus_ == 0) {
        exitStatus_ = executor_->ExitStatus();
    }
    Log("[.] Stop Project Ok");
}

void TPHPCore::Uses(const std::string& unitName) {
    Log("[+] Uses(" + unitName + ")");
    const std::string code = resManager_->GetResource(unitName + ".php");
    executor_->Execute(code, unitName + ".php");
}

std::string TPHPCore::GetResource(const std::string& name) {
    return resManager_->GetResource(name);
}

void TPHPCore::EvalCallback(const std::string& code) {
    executor_->Execute(code, "EvalCallback");
}

} // namespace runtime

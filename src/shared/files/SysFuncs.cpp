#include "shared/files/SysFuncs.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ProgramPath.h"
#include "shared/files/WholeFile.h"

#ifndef SCRIVEL_SYSFUNCS_NO_GUI
#include <QApplication>
#include <QWidget>

#include "platform/FolderDialog.h"
#endif

extern char** environ;

TSystemFunctions* SystemFunctions = nullptr;

EInOutError::EInOutError(const std::string& fileName, const std::string& reason)
    : std::runtime_error("I/O error on \"" + fileName + "\": " + reason), fileName_(fileName),
      reason_(reason) {}

TSystemFunctions::TSystemFunctions() {
    if (!SystemFunctions)
        SystemFunctions = this;
}

TSystemFunctions::~TSystemFunctions() {
    if (SystemFunctions == this)
        SystemFunctions = nullptr;
}

std::string TSystemFunctions::GetExeName() const {
    return platform::ProgramFile();
}

std::string TSystemFunctions::GetExePath() const {
    return platform::ProgramFolder();
}

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void Fail(const std::string& fileName, int err) {
    throw EInOutError(fileName, std::strerror(err));
}

} // namespace

std::string TSystemFunctions::ReadFileData(const std::string& fileName) const {
    return ReadFileData(fileName, std::string().max_size());
}

std::string TSystemFunctions::ReadFileData(const std::string& fileName, std::size_t maxBytes) const {
    files::TWholeFile file = files::ReadWholeFile(fileName, maxBytes);
    if (file.Status == files::TReadStatus::TooLarge)
        throw EInOutError(fileName, "the file is larger than " + std::to_string(maxBytes) + " bytes");
    if (!file)
        Fail(fileName, file.Error);
    return std::move(file.Data);
}

void TSystemFunctions::WriteFileData(const std::string& fileName, const std::string& data) const {
    FilePtr f(std::fopen(fileName.c_str(), "wb"));
    if (!f)
        Fail(fileName, errno);
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f.get()) != data.size())
        Fail(fileName, errno ? errno : EIO);
    // Buffered bytes reach the disk on close; a full disk shows only there.
    std::FILE* raw = f.release();
    if (std::fclose(raw) != 0)
        Fail(fileName, errno ? errno : EIO);
}

std::string BrowsePreselection(const std::string& initial) {
    if (initial.size() > 1 && initial.back() == '/')
        return initial.substr(0, initial.size() - 1);
    return initial;
}

#ifndef SCRIVEL_SYSFUNCS_NO_GUI
std::string TSystemFunctions::BrowseForFolder(const std::string& initial) const {
    return platform::ChooseFolder(BrowsePreselection(initial));
}
#endif

namespace {

// The path with "." and empty parts removed and ".." applied; no trailing "/" except for the root.
std::string CleanPath(const std::string& path) {
    const bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '/';
        out += parts[i];
    }
    return out.empty() ? std::string(".") : out;
}

std::string EnvText(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

// The home folder: $HOME, the root when it is empty.
std::string HomeFolder() {
    const std::string home = EnvText("HOME");
    return CleanPath(home.empty() ? std::string("/") : home);
}

// The user's documents folder as the XDG user-dirs file names it (XDG_DOCUMENTS_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs, ~/.config when that is not set): its last such line counts, one
// pair of enclosing quotes is removed, a leading "$HOME" is replaced by the home folder and one
// trailing "/" is removed. Empty when the file or the line is missing.
std::string XdgDocumentsFolder() {
    std::string configHome = EnvText("XDG_CONFIG_HOME");
    if (configHome.empty())
        configHome = HomeFolder() + "/.config";
    std::ifstream in(configHome + "/user-dirs.dirs", std::ios::binary);
    if (!in)
        return {};
    std::string result;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // "XDG_<key>_DIR=<value>": the key runs to the line's last "_DIR=".
        const auto sep = line.rfind("_DIR=");
        if (sep != 13 || line.compare(0, 13, "XDG_DOCUMENTS") != 0)
            continue;
        std::string value = line.substr(sep + 5);
        if (value.size() > 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        result = value.compare(0, 5, "$HOME") == 0 ? HomeFolder() + value.substr(5) : value;
        if (result.size() > 1 && result.back() == '/')
            result.pop_back();
    }
    return result;
}

} // namespace

std::string TSystemFunctions::GetDocumentsFolder() const {
    std::string path = XdgDocumentsFolder();
    if (path.empty())
        path = HomeFolder() + "/Documents";
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::vector<std::string> SplitParameters(const std::string& parameters) {
    std::vector<std::string> args;
    std::string cur;
    bool inArg = false, quoted = false;
    for (size_t i = 0; i < parameters.size(); ++i) {
        const char c = parameters[i];
        if (c == '"') {
            inArg = true;
            if (quoted && i + 1 < parameters.size() && parameters[i + 1] == '"') {
                cur += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inArg)
                args.push_back(std::move(cur));
            cur.clear();
            inArg = false;
        } else {
            cur += c;
            inArg = true;
        }
    }
    if (inArg)
        args.push_back(std::move(cur));
    return args;
}

namespace {

// Starts `target` in its own folder with the arguments of `parameters`; its standard error goes to
// `errorFd` when that is not -1. 0 when nothing could be started.
pid_t StartProgram(const std::string& target, const std::string& parameters, int errorFd,
                   bool ownGroup = false) {
    if (target.empty())
        return 0;
    // The program runs in its own folder; its path is made absolute first so that changing folder
    // does not change which file is started.
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::absolute(target, ec);
    if (ec)
        return 0;
    const std::string programPath = program.string();
    const std::string folder = program.parent_path().string();

    std::vector<std::string> args = SplitParameters(parameters);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(programPath.c_str()));
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return 0;
    std::unique_ptr<posix_spawn_file_actions_t, int (*)(posix_spawn_file_actions_t*)> actionsGuard(
        &actions, posix_spawn_file_actions_destroy);
    if (!folder.empty() && posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) != 0)
        return 0;
    if (errorFd >= 0 && posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO) != 0)
        return 0;

    // The program starts as from a desktop: no blocked signals and default signal handling, whatever
    // this process has changed for itself.
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0)
        return 0;
    std::unique_ptr<posix_spawnattr_t, int (*)(posix_spawnattr_t*)> attrGuard(&attr, posix_spawnattr_destroy);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (ownGroup) {
        // Its own process group, so that a stop reaches every process the program started too.
        posix_spawnattr_setpgroup(&attr, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = 0;
    if (posix_spawn(&pid, programPath.c_str(), &actions, &attr, argv.data(), environ) != 0)
        return 0; // cannot be started: missing, not executable, folder gone
    return pid;
}

void RecordStatus(int status, TRunOutcome& outcome) {
    if (WIFEXITED(status)) {
        outcome.Exited = true;
        outcome.ExitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.Signal = WTERMSIG(status);
    }
}

enum class TReadState { Drained, More, Closed };

// Reads what is waiting in the non-blocking `fd`, at most about a megabyte a call so that a program that
// writes without pause cannot keep the caller from its other duties: Drained when nothing more is
// waiting, More when the bound was reached first, Closed at the channel's end (or on an error).
TReadState ReadAvailable(int fd, const std::function<void(std::string_view)>& onData) {
    constexpr std::size_t kMaxPerCall = std::size_t{1} << 20;
    char buf[65536];
    for (std::size_t total = 0; total < kMaxPerCall;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            if (onData)
                onData(std::string_view(buf, static_cast<std::size_t>(n)));
            total += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? TReadState::Drained : TReadState::Closed;
    }
    return TReadState::More;
}

} // namespace

void TSystemFunctions::RunAndWait(const std::string& target, const std::string& parameters,
                                  int /*showCommand*/) const {
    const pid_t pid = StartProgram(target, parameters, -1);
    if (pid <= 0)
        return;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

TRunOutcome TSystemFunctions::RunAndCapture(const std::string& target, const std::string& parameters,
                                            int /*showCommand*/,
                                            const std::function<void(std::string_view)>& onError,
                                            const std::function<void()>& whileRunning,
                                            const std::function<bool()>& stopRequested) const {
    using clock = std::chrono::steady_clock;
    constexpr auto kGraceBeforeKill = std::chrono::seconds(2);
    TRunOutcome outcome;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return outcome;
    const pid_t pid = StartProgram(target, parameters, fds[1], static_cast<bool>(stopRequested));
    ::close(fds[1]);
    const int readFd = fds[0];
    if (pid <= 0) {
        ::close(readFd);
        return outcome;
    }
    outcome.Started = true;
    ::fcntl(readFd, F_SETFL, ::fcntl(readFd, F_GETFL) | O_NONBLOCK);
    bool open = true;
    std::optional<clock::time_point> stopAsked;
    bool killed = false;
    for (;;) {
        // Woken at once by new output, so a program that writes a lot never waits for the reader.
        if (open) {
            pollfd p{readFd, POLLIN, 0};
            if (::poll(&p, 1, 30) > 0)
                open = ReadAvailable(readFd, onError) != TReadState::Closed;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            RecordStatus(status, outcome);
            break;
        }
        if (r < 0 && errno != EINTR)
            break;
        if (whileRunning)
            whileRunning();
        if (stopRequested) {
            // The whole group: the program and whatever it started. First a polite request, then a kill.
            if (!stopAsked && stopRequested()) {
                stopAsked = clock::now();
                outcome.Stopped = true;
                ::kill(-pid, SIGTERM);
            } else if (stopAsked && !killed && clock::now() - *stopAsked >= kGraceBeforeKill) {
                killed = true;
                ::kill(-pid, SIGKILL);
            }
        }
    }
    if (stopAsked && !killed) {
        // The program ended; processes it started may not have: they get the kill as well.
        ::kill(-pid, SIGKILL);
    }
    // What the program wrote just before it ended; a program it started may keep the channel open, so
    // only what is there now is read (bounded: the pipe holds at most a few megabytes).
    for (int round = 0; open && round < 64; ++round) {
        const TReadState state = ReadAvailable(readFd, onError);
        open = state == TReadState::More;
    }
    ::close(readFd);
    return outcome;
}

#ifndef SCRIVEL_SYSFUNCS_NO_GUI
void CloseAllForms() {
    if (!QApplication::instance())
        return;
    for (;;) {
        QWidget* form = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->parentWidget()) {
                form = w;
                break;
            }
        }
        if (!form)
            return;
        delete form;
    }
}
#endif

/*
 * Implements the system services behind TSystemFunctions and the free functions beside it, using C
 * stdio for files, Qt for dialogs and folders, and posix_spawn for programs. File errors leave as
 * EInOutError, built from the errno value by Fail, while a program that cannot be started is
 * passed over silently. RunAndWait turns its parameter text into an argument list with
 * SplitParameters, and BrowseForFolder trims its start folder with BrowsePreselection. The
 * constructor and destructor maintain the global SystemFunctions pointer, which does not own the
 * object.
 */
#include "SysFuncs.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>

#include "App.h"
#include "Unattended.h"

extern char** environ;

TSystemFunctions* SystemFunctions = nullptr;

EInOutError::EInOutError(const std::string& fileName, const std::string& reason)
    : std::runtime_error("I/O error on \"" + fileName + "\": " + reason), fileName_(fileName),
      reason_(reason) {}

TSystemFunctions::TSystemFunctions() {
    // A second object leaves the pointer alone, and destroying that second object does not clear
    // it either.
    if (!SystemFunctions)
        SystemFunctions = this;
}

TSystemFunctions::~TSystemFunctions() {
    if (SystemFunctions == this)
        SystemFunctions = nullptr;
}

std::string TSystemFunctions::GetExeName() const {
    return platform::TApplication::ExeName();
}

std::string TSystemFunctions::GetExePath() const {
    return platform::TApplication::ExePath();
}

namespace {

// unique_ptr skips the deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void Fail(const std::string& fileName, int err) {
    throw EInOutError(fileName, std::strerror(err));
}

} // namespace

std::string TSystemFunctions::ReadFileData(const std::string& fileName) const {
    FilePtr f(std::fopen(fileName.c_str(), "rb"));
    if (!f)
        Fail(fileName, errno);
    // A folder opens but cannot be read; fseek/ftell would report nonsense for it, so read to the end.
    std::string data;
    char buf[65536];
    for (;;) {
        const size_t n = std::fread(buf, 1, sizeof buf, f.get());
        data.append(buf, n);
        // A short count means end of file or an error, and ferror tells them apart. A file of
        // exactly 65536 bytes takes a second read, which returns 0 and ends the loop.
        if (n < sizeof buf) {
            if (std::ferror(f.get()))
                Fail(fileName, errno ? errno : EIO);
            break;
        }
    }
    return data;
}

void TSystemFunctions::WriteFileData(const std::string& fileName, const std::string& data) const {
    FilePtr f(std::fopen(fileName.c_str(), "wb"));
    if (!f)
        Fail(fileName, errno);
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f.get()) != data.size())
        Fail(fileName, errno ? errno : EIO);
    // Buffered bytes reach the disk on close; a full disk shows only there.
    std::FILE* raw = f.release();
    // The pointer was released first so that FilePtr does not close the file a second time.
    if (std::fclose(raw) != 0)
        Fail(fileName, errno ? errno : EIO);
}

std::string BrowsePreselection(const std::string& initial) {
    if (initial.size() > 1 && initial.back() == '/')
        return initial.substr(0, initial.size() - 1);
    return initial;
}

std::string TSystemFunctions::BrowseForFolder(const std::string& initial) const {
    if (platform::IsUnattended())
        return {};
    auto& app = platform::TApplication::Instance();
    const QString chosen = QFileDialog::getExistingDirectory(
        app.MainWindow(), QStringLiteral("Choose folder"),
        QString::fromStdString(BrowsePreselection(initial)), QFileDialog::ShowDirsOnly);
    return chosen.toStdString();
}

std::string TSystemFunctions::GetDocumentsFolder() const {
    std::string path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// One pass with two flags: quoted makes blanks ordinary text, inArg records that an argument has
// begun. For example, a "b c" "" "d""e" gives four arguments: a, then b c, then an empty one, then
// d"e. A quote left open runs to the end of the text.
std::vector<std::string> SplitParameters(const std::string& parameters) {
    std::vector<std::string> args;
    std::string cur;
    bool inArg = false, quoted = false;
    for (size_t i = 0; i < parameters.size(); ++i) {
        const char c = parameters[i];
        if (c == '"') {
            // Set by the quote itself, so that "" yields an empty argument although cur stays
            // empty.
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
            // A moved-from string has an unspecified value, so it is emptied before the next
            // argument.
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

// The exit status is dropped, so a caller cannot tell a failed start from a finished run.
void TSystemFunctions::RunAndWait(const std::string& target, const std::string& parameters,
                                  int /*showCommand*/) const {
    if (target.empty())
        return;
    // The program runs in its own folder; its path is made absolute first so that changing folder
    // does not change which file is started.
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::absolute(target, ec);
    if (ec)
        return;
    const std::string programPath = program.string();
    const std::string folder = program.parent_path().string();

    std::vector<std::string> args = SplitParameters(parameters);
    // These pointers refer into programPath and args, which must stay unchanged until posix_spawn
    // returns. The list must end with a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(programPath.c_str()));
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return;
    std::unique_ptr<posix_spawn_file_actions_t, int (*)(posix_spawn_file_actions_t*)> actionsGuard(
        &actions, posix_spawn_file_actions_destroy);
    // The folder change happens in the child only; this process keeps its working folder.
    if (!folder.empty() && posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) != 0)
        return;

    // The program starts as from a desktop: no blocked signals and default signal handling, whatever
    // this process has changed for itself.
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0)
        return;
    std::unique_ptr<posix_spawnattr_t, int (*)(posix_spawnattr_t*)> attrGuard(&attr, posix_spawnattr_destroy);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // Without these flags posix_spawn ignores the two signal sets above.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    if (posix_spawn(&pid, programPath.c_str(), &actions, &attr, argv.data(), environ) != 0)
        return; // cannot be started: missing, not executable, folder gone

    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        // waitpid gives 0 while the child runs, which leads to the sleep. Getting pid back also
        // reaps the child; an error other than an interruption ends the wait, since repeating it
        // would not help.
        if (r == pid || (r < 0 && errno != EINTR))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

void CloseAllForms() {
    if (!QApplication::instance())
        return;
    // The window list is fetched anew after each deletion, because deleting one window may destroy
    // others and leave dangling pointers in an older list.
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

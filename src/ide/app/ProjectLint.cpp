/*
 * Runs the loader as a child process over a project's PHP files and turns its text output into
 * error records. LintFiles cuts the file list into batches, passes each to RunChild, and judges
 * the exit status before ParseLintOutput reads the captured text. An output line becomes an error
 * only if it names a file of the same batch, exactly as it was passed. A batch that gives no
 * answer ends the whole check, and errors from earlier batches are dropped with it.
 */
#include "ide/app/ProjectLint.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <unordered_set>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shared/files/WholeFile.h"
#include "shared/text/AsciiText.h"

namespace fs = std::filesystem;

namespace {

// Lint output kept per run: far more than any number of error lines of one batch needs.
constexpr std::size_t kMaxOutput = std::size_t{4} << 20;

// One lint run of `files`: its exit status (-1 when it did not end by itself) and what it wrote.
struct TChildResult {
    // Stays false when the pipe, the spawn setup or the spawn itself fails; the other fields then
    // mean nothing.
    bool Started = false;
    int Status = -1;
    bool TimedOut = false;
    std::string Output;
};

// Waits by polling in steps of up to 30 ms, so one thread can drain the pipe, notice the child's
// end, enforce the deadline and call whileWaiting.
TChildResult RunChild(const std::string& loader, const std::vector<std::string>& files,
                      const std::function<void()>& whileWaiting, int timeoutMs) {
    TChildResult result;
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child, except for the copies that dup2 makes
    // below.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return result;
    files::TFd readEnd(fds[0]);
    files::TFd writeEnd(fds[1]);

    std::vector<std::string> args{loader, kLintOption};
    args.insert(args.end(), files.begin(), files.end());
    // These pointers refer into args, which must not change until the spawn is done.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return result;
    std::unique_ptr<posix_spawn_file_actions_t, int (*)(posix_spawn_file_actions_t*)> actionsGuard(
        &actions, posix_spawn_file_actions_destroy);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDERR_FILENO);
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0)
        return result;
    std::unique_ptr<posix_spawnattr_t, int (*)(posix_spawnattr_t*)> attrGuard(&attr, posix_spawnattr_destroy);
    // An exec'd program inherits blocked and ignored signals, so the child gets an empty mask and
    // default handling for all of them.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    if (posix_spawn(&pid, loader.c_str(), &actions, &attr, argv.data(), environ) != 0)
        return result;
    result.Started = true;
    // The pipe reports end of file only once no write end is open, including the parent's own.
    writeEnd.Reset();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool open = true;
    for (;;) {
        if (open) {
            pollfd p{readEnd.Get(), POLLIN, 0};
            if (::poll(&p, 1, 30) > 0) {
                char buf[65536];
                const ssize_t n = ::read(readEnd.Get(), buf, sizeof buf);
                if (n > 0) {
                    // Once the cap is reached, room is 0 and further output is read but dropped;
                    // leaving it unread would fill the pipe and block the child.
                    const std::size_t room = kMaxOutput - std::min(kMaxOutput, result.Output.size());
                    result.Output.append(buf, std::min(room, static_cast<std::size_t>(n)));
                } else if (n == 0 || errno != EINTR) {
                    // The output has ended, but the child may still be running, so the loop goes
                    // on with plain sleeps.
                    open = false;
                }
            }
        } else {
            ::usleep(30000);
        }
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            // A child ended by a signal keeps status -1, which LintFiles reports as a failed
            // check.
            if (WIFEXITED(status))
                result.Status = WEXITSTATUS(status);
            break;
        }
        if (r < 0 && errno != EINTR)
            break;
        // Tested after waitpid, so a child that has already ended is never counted as timed out.
        // The killed child is reaped at once and leaves no zombie.
        if (std::chrono::steady_clock::now() >= deadline) {
            result.TimedOut = true;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        if (whileWaiting)
            whileWaiting();
    }
    // What is left in the pipe (the child has ended; a grandchild holding the pipe is not waited for).
    ::fcntl(readEnd.Get(), F_SETFL, ::fcntl(readEnd.Get(), F_GETFL) | O_NONBLOCK);
    // Non-blocking reads end with an error on an empty pipe that is still held open, which stops
    // the loop instead of hanging it.
    for (char buf[65536]; open && result.Output.size() < kMaxOutput;) {
        const ssize_t n = ::read(readEnd.Get(), buf, sizeof buf);
        if (n <= 0)
            break;
        result.Output.append(buf, std::min(kMaxOutput - result.Output.size(), static_cast<std::size_t>(n)));
    }
    return result;
}

} // namespace

std::vector<TLintError> ParseLintOutput(const std::string& output, const std::vector<std::string>& files) {
    const std::unordered_set<std::string> known(files.begin(), files.end());
    std::vector<TLintError> errors;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        // A view into output, which spares a copy per line; a last line without a newline is taken
        // too.
        const std::string_view line(output.data() + start, end - start);
        start = end + 1;
        // The file name may hold ":" itself: every ":DIGITS: " is a candidate end of it.
        for (std::size_t colon = line.find(':'); colon != std::string_view::npos;
             colon = line.find(':', colon + 1)) {
            std::size_t digits = colon + 1;
            // Takes at most nine digits, so the value is at most 999999999 and std::stoi cannot
            // overflow. A tenth digit fails the ": " test below.
            while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9' && digits - colon <= 9)
                ++digits;
            if (digits == colon + 1 || line.substr(digits, 2) != ": ")
                continue;
            const std::string file(line.substr(0, colon));
            if (!known.count(file))
                continue;
            TLintError error;
            error.File = file;
            error.Line = std::stoi(std::string(line.substr(colon + 1, digits - colon - 1)));
            error.Message = std::string(line.substr(digits + 2));
            errors.push_back(std::move(error));
            break;
        }
    }
    return errors;
}

std::vector<std::string> ProjectPhpFiles(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    // A folder that cannot be read gives an empty list; an error midway ends the list early.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The length test keeps substr in range and also leaves out a file named just ".php".
        if (name.size() <= 4 || !ascii::SameText(name.substr(name.size() - 4), ".php"))
            continue;
        // lstat-free check of the target: a link to a regular file counts, a FIFO or device never.
        std::error_code typeEc;
        // Uses its own error code, so one entry that cannot be examined is skipped without ending
        // the loop.
        if (!it->is_regular_file(typeEc))
            continue;
        files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The timeout applies to each batch, not to the whole call. An empty list reports success without
// starting the loader.
TLintReport LintFiles(const std::string& loader, const std::vector<std::string>& files,
                      const std::function<void()>& whileWaiting, int timeoutMs) {
    TLintReport report;
    report.Ran = true;
    for (std::size_t from = 0; from < files.size(); from += kLintBatch) {
        // With 900 files the batches hold 400, 400 and 100.
        const std::vector<std::string> batch(
            files.begin() + static_cast<std::ptrdiff_t>(from),
            files.begin() + static_cast<std::ptrdiff_t>(std::min(files.size(), from + kLintBatch)));
        const TChildResult child = RunChild(loader, batch, whileWaiting, timeoutMs);
        if (!child.Started) {
            return {false, "The loader " + loader + " could not be started", {}};
        }
        // Must come before the status test, because a killed child also has status -1.
        if (child.TimedOut) {
            return {false,
                    "The check of the PHP files took longer than " + std::to_string(timeoutMs / 1000) +
                        " s and was given up",
                    {}};
        }
        // Status 0 and 1 are the answers understood here; for others, the first output line serves
        // as the reason.
        if (child.Status != 0 && child.Status != 1) {
            std::string why = child.Output.substr(0, child.Output.find('\n'));
            return {
                false, "The PHP files could not be checked" + (why.empty() ? std::string() : ": " + why), {}};
        }
        std::vector<TLintError> errors = ParseLintOutput(child.Output, batch);
        // Status 1 promises errors, so finding none must not pass as a clean result.
        if (child.Status == 1 && errors.empty()) {
            return {false, "The check of the PHP files failed without naming an error", {}};
        }
        report.Errors.insert(report.Errors.end(), errors.begin(), errors.end());
    }
    return report;
}

std::string LintErrorText(const TLintError& error) {
    return fs::path(error.File).filename().string() + ":" + std::to_string(error.Line) + ": " + error.Message;
}

/*
 * Checks PHP texts for compile errors by driving TPHPExecutor without a request. LintFiles gives
 * the executor a small core that sends problems to the diagnostics channel, reads each text whole
 * through ReadSource and prints what Compile returns on standard output. One engine start serves
 * the whole list. A file that fails does not stop the later ones; it only turns the exit status to
 * 1.
 */
#include "runtime/loader/Lint.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "platform/ProgramPath.h"
#include "runtime/engine/PhpCore.h"
#include "runtime/loader/DiagChannel.h"
#include "runtime/loader/PhpExec.h"
#include "shared/files/WholeFile.h"

namespace runtime {

namespace {

// The run services lint mode needs: no log file, no resources, no windows. Problems the engine reports
// while it starts go to the diagnostics channel (standard error); output stays separate.
class TLintCore final : public IRuntimeCore {
public:
    TLintCore() : exeName_(platform::ProgramFile()) {}
    // Messages that are not diagnostics are dropped, and so are "[>]" lines, which carry script
    // output.
    void Log(const std::string& message) override {
        if (IsDiagnostic(message) && message.compare(0, 3, "[>]") != 0) {
            diag::Line(message);
        }
    }
    void ShowAlert(const std::string& text) override { diag::Line("[!] " + text); }
    void ShowBox(const std::string& caption, const std::string& text) override {
        diag::Line("[!] " + caption + ": " + text);
    }
    void Uses(const std::string&) override {}
    std::string GetExeName() const override { return exeName_; }
    // Keeps the trailing slash: "/opt/app/ldr" gives "/opt/app/", and a bare "ldr" gives "./". The
    // executor's constructor hands this folder to its library loader.
    std::string GetExePath() const override {
        const auto slash = exeName_.rfind('/');
        return slash == std::string::npos ? std::string("./") : exeName_.substr(0, slash + 1);
    }

private:
    std::string exeName_;
};

// The text of `file`, or why it cannot be linted.
bool ReadSource(const std::string& file, std::string& text, std::string& why) {
    // On failure `why` is set, and `text` may already hold part of standard input, so the caller
    // must not use it.
    if (file == "-") {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            // A signal that arrives before any data ends the read with EINTR; that is no error, so
            // the read is tried again.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                why = std::string("Cannot read standard input: ") + std::strerror(errno);
                return false;
            }
            if (n == 0) {
                return true;
            }
            // Compared by subtraction, which cannot wrap because text.size() stays within the
            // limit. A text of exactly 64 MiB is accepted; one byte more is refused.
            if (static_cast<std::size_t>(n) > kMaxLintBytes - text.size()) {
                why = "The text is longer than " + std::to_string(kMaxLintBytes >> 20) + " MiB";
                return false;
            }
            text.append(buf, static_cast<std::size_t>(n));
        }
    }
    files::TWholeFile read = files::ReadRegularFile(file, kMaxLintBytes);
    if (read.Status == files::TReadStatus::Read) {
        text = std::move(read.Data);
        return true;
    }
    if (read.NotRegular) {
        why = "Not a regular file";
    } else if (read.Status == files::TReadStatus::TooLarge) {
        why = "The file is longer than " + std::to_string(kMaxLintBytes >> 20) + " MiB";
    } else {
        why = std::string("Cannot read the file: ") + std::strerror(read.Error);
    }
    return false;
}

void Print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
}

} // namespace

std::string LintLine(const std::string& file, int line, const std::string& message) {
    std::string text = file + ":" + std::to_string(line) + ": ";
    // Each break character becomes one blank, so "\r\n" gives two. The result holds one line feed,
    // at its end, as long as `file` has none.
    for (char c : message) {
        text += c == '\n' || c == '\r' ? ' ' : c;
    }
    return text + "\n";
}

int LintFiles(const std::vector<std::string>& files) {
    // The executor keeps a reference to the core, so the core is declared first and destroyed
    // last.
    TLintCore core;
    TPHPExecutor executor(core, RegisterRuntimeClasses);
    if (!executor.LoadEngineLibrary()) {
        diag::Flush();
        return 2;
    }
    if (!executor.StartForCompiling()) {
        diag::Line("[x] The PHP engine did not start");
        // LoadEngineLibrary has succeeded here, so there is an engine to shut down even though its
        // start failed.
        executor.Stop();
        diag::Flush();
        return 2;
    }
    bool clean = true;
    for (const std::string& file : files) {
        std::string text;
        std::string why;
        if (!ReadSource(file, text, why)) {
            Print(LintLine(file, 0, why));
            clean = false;
            continue;
        }
        for (const TCompileError& error : executor.Compile(text, file)) {
            Print(LintLine(file, error.Line, error.Message));
            clean = false;
        }
    }
    // Puts the error lines out before the engine shuts down, so that they do not depend on how the
    // shutdown goes.
    std::fflush(stdout);
    executor.Stop();
    diag::Flush();
    return clean ? 0 : 1;
}

} // namespace runtime

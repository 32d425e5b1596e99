#include "runtime/loader/CrashReport.h"

#include "runtime/loader/DiagChannel.h"

#include <csignal>
#include <cstring>

#include <unistd.h>

namespace runtime {

namespace {

struct TFatalSignal {
    int Number;
    const char* Line;
};

// Whole lines, ready before any crash: the handler may only write them.
const TFatalSignal kSignals[] = {
    {SIGSEGV, "[!] The program crashed: segmentation fault (an endless recursion or a fault of the "
              "runtime)\n"},
    {SIGBUS, "[!] The program crashed: bus error\n"},
    {SIGILL, "[!] The program crashed: illegal instruction\n"},
    {SIGFPE, "[!] The program crashed: arithmetic fault\n"},
    {SIGABRT, "[!] The program was aborted\n"},
};

alignas(16) char g_altStack[64 * 1024];

void OnFatalSignal(int sig) {
    diag::FlushFromSignal();
    for (const TFatalSignal& s : kSignals) {
        if (s.Number == sig) {
            const ssize_t ignored = ::write(STDERR_FILENO, s.Line, std::strlen(s.Line));
            (void)ignored;
            break;
        }
    }
    // The handler was reset on entry: the signal now ends the process as it would have.
    std::raise(sig);
}

} // namespace

void InstallCrashReport() {
    stack_t alt{};
    alt.ss_sp = g_altStack;
    alt.ss_size = sizeof g_altStack;
    sigaltstack(&alt, nullptr);
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
    for (const TFatalSignal& s : kSignals) {
        sigaction(s.Number, &action, nullptr);
    }
}

} // namespace runtime

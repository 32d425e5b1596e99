// Program entry of ScrivelLdr, the runtime loader that every built program consists of.
//
// The loader does not link Qt: the window side (windows, controls, message boxes, clipboard, shell, the
// message pump) is the module libscrivel_gui.so, opened when a script first needs it, so a program
// that only computes and logs starts and ends without loading Qt at all.

#include <csignal>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/StandardFds.h"
#include "runtime/engine/PhpCore.h"
#include "runtime/gui/GuiLink.h"
#include "runtime/loader/CrashReport.h"
#include "runtime/loader/DiagChannel.h"
#include "runtime/loader/Lint.h"

int main(int argc, char** argv) {
    // Before anything opens a file: the diagnostics channel writes to descriptor 2.
    platform::OpenClosedStandardFds();
    runtime::InstallCrashReport();
    // A reader of the diagnostics channel that goes away (the IDE, a pipe) must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // Lint mode compiles the named files and runs nothing.
    if (argc >= 2 && std::string(argv[1]) == runtime::kLintOption) {
        try {
            return runtime::LintFiles(std::vector<std::string>(argv + 2, argv + argc));
        } catch (const std::exception& e) {
            runtime::diag::Line(std::string("[!] Lint stopped: ") + e.what());
            runtime::diag::Flush();
            return 2;
        }
    }
    // The script's $argv, taken before the widget application may remove the options it knows.
    runtime::TPHPCore::TOptions options;
    for (int i = 1; i < argc; ++i) {
        options.Arguments.emplace_back(argv[i]);
    }
    // The widget application, once the window side makes one, is made from the program's arguments.
    runtime::gui::SetArguments(argc, argv);
    int status = 0;
    try {
        auto core = std::make_unique<runtime::TPHPCore>(std::move(options));
        if (!core->StartProject()) {
            runtime::TPHPCore::EndWithoutEngine();
        }
        core->StopProject();
        status = core->ExitStatus();
        core.reset();
    } catch (const std::exception& e) {
        // Outside any script (reading Main.php, say): the run cannot go on.
        runtime::diag::Line(std::string("[!] The program stopped: ") + e.what());
        runtime::diag::Flush();
        return 1;
    }
    // The window side's windows and widget application end after the core.
    runtime::gui::Release();
    // The script's exit status (exit(3) ends the program with 3, a fatal error with 255).
    return status;
}

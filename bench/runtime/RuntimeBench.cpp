// Benchmarks of the runtime, each against a reference measured in the same run:
//  1. start-up of a built program to its first recorded Rem, against `php -r` to its first echo;
//  2. 1,000,000 calls of a native method through the class bridge, against 1,000,000 calls of a plain
//     PHP method;
//  3. a program that writes 100,000 output lines with its diagnostics channel read as the IDE reads it,
//     against the same program with the channel closed;
//  4. a one-file program (the Calc sample built standalone, its engine and modules inside): its size
//     against the 4 MB goal, and its whole-process start-up (libraries loaded from memory) to its first
//     recorded Rem, against `php -r` to its first echo.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <fcntl.h>
#include <spawn.h>

#include <filesystem>

#include "BridgeProbe.h"
#include "ide/project/KSProject.h"
#include "ide/project/ProjectBuilder.h"
#include "kit/Projects.h"
#include "shared/files/SysFuncs.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds from spawning the built program until its log file holds the first recorded line.
double ProgramToFirstRem(const std::string& program, const std::string& logFile) {
    unlink(logFile.c_str());
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, environ) != 0) {
        return -1;
    }
    posix_spawn_file_actions_destroy(&fa);
    double ms = -1;
    for (;;) {
        struct stat st {};
        if (stat(logFile.c_str(), &st) == 0 && st.st_size > 2) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return ms;
}

// Milliseconds from spawning `php -r 'echo "x\n";'` until its first output byte.
double PhpToFirstEcho() {
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    char php[] = "php";
    char r[] = "-r";
    char code[] = "echo \"x\\n\";";
    char* argv[] = {php, r, code, nullptr};
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "php", &fa, nullptr, argv, environ) != 0) {
        return -1;
    }
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    char c;
    const bool got = read(fds[0], &c, 1) == 1;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return got ? ms : -1;
}

// Milliseconds the program takes from its start to its end with standard error closed.
double RunWithChannelClosed(const std::string& program) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addclose(&fa, 2);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, environ) != 0) {
        return -1;
    }
    posix_spawn_file_actions_destroy(&fa);
    waitpid(pid, nullptr, 0);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The same with standard error read by the IDE's own capturing run; `lines` gets the lines read.
double RunWithChannelRead(const std::string& program, std::size_t& lines) {
    TSystemFunctions sys;
    lines = 0;
    const Clock::time_point start = Clock::now();
    sys.RunAndCapture(program, "", 5,
                      [&](std::string_view piece) {
                          for (char c : piece) {
                              lines += c == '\n' ? 1 : 0;
                          }
                      },
                      {});
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    // "calls" measures only the bridge, "start" only the start-up, "channel" only the channel, "onefile"
    // only the one-file program.
    const std::string only = argc > 1 ? argv[1] : "";
    setenv("SCRIVEL_UNATTENDED", "1", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // 1. Start-up.
    if (only == "" || only == "start") {
        rtkit::TTempDir dir;
        const std::string zip =
            rtkit::MakeZip({{"Main.php", "<?php Rem('x'); while (true) usleep(1000); ?>"}}, true);
        const std::string program = rtkit::MakeProgram(dir.Path(), "Start", rtkit::Trailer(zip));
        const std::string log = dir.Path() + "/Start.log";
        std::vector<double> ours, ref;
        ProgramToFirstRem(program, log); // warm the file cache
        PhpToFirstEcho();
        for (int i = 0; i < 15; ++i) {
            ours.push_back(ProgramToFirstRem(program, log));
            ref.push_back(PhpToFirstEcho());
        }
        const double startOurs = Median(ours);
        const double startRef = Median(ref);
        std::printf(
            "start-up to first Rem: %.1f ms; php -r to first echo: %.1f ms; ratio %.2f (goal <= 1.5)\n",
            startOurs, startRef, startOurs / startRef);
    }
    // 3. The diagnostics channel.
    if (only == "" || only == "channel") {
        rtkit::TTempDir dir;
        const std::string zip = rtkit::MakeZip(
            {{"Main.php",
              "<?php for ($i = 0; $i < 100000; $i++) { echo \"output line $i\\n\"; } Rem('done'); ?>"}},
            true);
        const std::string program = rtkit::MakeProgram(dir.Path(), "Chatty", rtkit::Trailer(zip));
        std::vector<double> open, closed;
        std::size_t lines = 0;
        RunWithChannelClosed(program); // warm the file cache
        for (int i = 0; i < 7; ++i) {
            open.push_back(RunWithChannelRead(program, lines));
            closed.push_back(RunWithChannelClosed(program));
        }
        const double openMs = Median(open);
        const double closedMs = Median(closed);
        std::printf(
            "100,000 output lines, channel read (%zu lines): %.1f ms; channel closed: %.1f ms; ratio %.2f "
            "(goal <= 1.5)\n",
            lines, openMs, closedMs, openMs / closedMs);
    }
    // 4. A one-file program.
    if (only == "" || only == "onefile") {
        rtkit::TTempDir dir;
        kit::CopyScriptLibrary(dir.Dir());
        kit::CopySample("Calc", dir.Path() + "Calc");
        TKSProject project;
        project.Open(dir.Path() + "Calc/Calc.ksp");
        TProjectBuilder builder(std::filesystem::path(rtkit::LoaderFile()).parent_path().string() + "/");
        builder.SetStandalone(true);
        const std::string calc = builder.BuildProject(project);
        const double mb = static_cast<double>(std::filesystem::file_size(calc)) / (1 << 20);
        // The same program with a Main.php that records its first line and waits.
        dir.Write("Calc/Main.php", "<?php Rem('x'); while (true) usleep(1000); ?>");
        const std::string program = builder.BuildProject(project);
        const std::string log = dir.Path() + "Calc/exe/Calc.log";
        std::vector<double> ours, ref;
        ProgramToFirstRem(program, log); // warm the file cache
        PhpToFirstEcho();
        for (int i = 0; i < 15; ++i) {
            ours.push_back(ProgramToFirstRem(program, log));
            ref.push_back(PhpToFirstEcho());
        }
        const double startOurs = Median(ours);
        const double startRef = Median(ref);
        std::printf("one-file Calc: %.2f MB (goal <= 4 MB); start-up to first Rem: %.1f ms; php -r to first "
                    "echo: %.1f ms; ratio %.2f\n",
                    mb, startOurs, startRef, startOurs / startRef);
    }
    if (only == "channel" || only == "start" || only == "onefile") {
        return 0;
    }

    // 2. Native calls through the bridge against plain PHP method calls, in one engine.
    rtkit::TEngineRun run;
    if (!run.Started()) {
        std::printf("engine did not start\n");
        return 1;
    }
    const std::vector<std::string> lines = run.Run(R"(<?php
class Plain { function Ping($i) { return $i + 1; } }
$p = new Probe; $q = new Plain; $n = 1000000;
$t = hrtime(true); for ($i = 0; $i < $n; $i++) { $q->Ping($i); } $plain = hrtime(true) - $t;
$t = hrtime(true); for ($i = 0; $i < $n; $i++) { $p->Ping($i); } $native = hrtime(true) - $t;
Rem($native); Rem($plain);
?>)");
    if (lines.size() != 2) {
        std::printf("unexpected output\n");
        return 1;
    }
    const double nativeMs = std::stod(lines[0].substr(4)) / 1e6;
    const double plainMs = std::stod(lines[1].substr(4)) / 1e6;
    std::printf(
        "1,000,000 native calls: %.1f ms; 1,000,000 PHP method calls: %.1f ms; ratio %.2f (goal <= 3)\n",
        nativeMs, plainMs, nativeMs / plainMs);
    return 0;
}

// Save All under SIGKILL: the IDE is killed at random moments while it writes a large project, many
// times; every file is found whole afterwards, with its old or its new content, never cut short.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "SaveAllKit.h"
#include "kit/Files.h"
#include "kit/TempDir.h"

namespace {

// Pid stays -1 when pipe fails and is -1 when fork fails, so a caller tests Pid > 0 before using
// the child.
struct TChild {
    pid_t Pid = -1;
    int Out = -1;
};

TChild Spawn(const std::string& settings) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(pipeFds[0]);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("SCRIVEL_UNATTENDED", "1", 1);
        ::execl(SCRIVEL_SAVEALL_CHILD, SCRIVEL_SAVEALL_CHILD, settings.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent's copy of the write end is closed by now and no later child can inherit it, so
    // read returns 0 once this child ends, even if exec failed. The caller owns the read end and
    // must close it and reap the child.
    return {pid, pipeFds[0]};
}

// Reads the child's generation lines until one is at least `wanted`; false after `seconds`.
bool WaitForGeneration(int fd, int wanted, double seconds) {
    std::string buffer;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // Waiting in slices of 50 ms lets the loop see its deadline even if the child prints
        // nothing.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char chunk[256];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
        // A read may end inside a line: with "12", a line break and "3" in the buffer, 12 is
        // compared and erased and "3" waits for the next chunk.
        for (std::size_t nl; (nl = buffer.find('\n')) != std::string::npos; buffer.erase(0, nl + 1))
            if (std::atoi(buffer.substr(0, nl).c_str()) >= wanted)
                return true;
    }
    return false;
}

TEST(SaveAllKill, EveryFileIsWholeAfterAKillDuringSaveAll) {
    const kit::TTempDir home;
    const std::string root = home.Path();
    std::mt19937 random(20261215);
    // kRounds must be a multiple of kAtOnce: with 10 and 4 the loop would run 12 rounds, and the
    // count at the end would not fit.
    constexpr int kRounds = 12, kAtOnce = 4; // the children mostly wait for the disk: a few run side by side
    int sawNewer = 0;
    for (int first = 0; first < kRounds; first += kAtOnce) {
        struct TRound {
            std::string Projects, File;
            TChild Child;
        };
        std::vector<TRound> rounds;
        for (int round = first; round < first + kAtOnce; ++round) {
            TRound r;
            r.Projects = root + "round" + std::to_string(round) + "/";
            r.File = saveallkit::WriteProject(r.Projects);
            const std::string settings = r.Projects + "Scrivel.ini";
            kit::WriteFile(settings,
                           "[IDE]\r\nLastProject=" + r.File + "\r\nProjectsFolder=" + r.Projects + "\r\n");
            r.Child = Spawn(settings);
            ASSERT_GT(r.Child.Pid, 0);
            rounds.push_back(r);
        }
        for (TRound& r : rounds) {
            // Waits for generation 1, 2 or 3, then up to 60 ms more, so the kills fall at
            // different points of later saves.
            const bool running = WaitForGeneration(r.Child.Out, 1 + static_cast<int>(random() % 3), 60);
            // Somewhere inside the next saves.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
            ::kill(r.Child.Pid, SIGKILL);
            int status = 0;
            ::waitpid(r.Child.Pid, &status, 0);
            ::close(r.Child.Out);
            EXPECT_TRUE(running) << r.Projects << ": the child never saved";
        }
        // The batch's children are dead and reaped before its files are read. The generations of
        // the three files are not compared with each other, because a kill can fall between two
        // files of one save.
        for (const TRound& r : rounds) {
            int g = -1;
            std::string problem = saveallkit::CheckProjectFile(kit::ReadFile(r.File), g);
            EXPECT_EQ(problem, "") << r.Projects;
            // Generation 0 is the project as first written; a greater one proves that the child
            // replaced the file.
            sawNewer += g > 0;
            problem = saveallkit::CheckWindows(kit::ReadFile(r.Projects + "Big/Windows.xml"), g);
            EXPECT_EQ(problem, "") << r.Projects;
            problem = saveallkit::CheckSource(kit::ReadFile(r.Projects + "Big/Big.php"), g);
            EXPECT_EQ(problem, "") << r.Projects;
        }
    }
    EXPECT_EQ(sawNewer, kRounds) << "every round saved at least once before the kill";
}

} // namespace

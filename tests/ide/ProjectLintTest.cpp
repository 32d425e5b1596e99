// The IDE's side of the PHP check: reading lint output, the project's PHP files, and lint runs of a
// stand-in loader (a shell script) that answers as lint mode does, fails, or hangs.

#include <chrono>

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ide/app/ProjectLint.h"
#include "kit/TempDir.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

TEST(ProjectLint, OutputLinesBecomeErrorsOfTheNamedFilesOnly) {
    const std::vector<std::string> files{"/p/Main.php", "/p/a:1: b.php", "/p/W.php"};
    const std::string output = "[:] PHP Warning:  something at start-up\n"
                               "/p/Main.php:3: Parse error: syntax error, unexpected \";\"\n"
                               "/p/a:1: b.php:12: Fatal error: Cannot redeclare f()\n"
                               "/p/Other.php:4: Parse error: not ours\n"
                               "/p/W.php:x: no line\n"
                               "/p/W.php:0: Not a regular file"; // last line without line feed
    EXPECT_THAT(ParseLintOutput(output, files),
                ElementsAre(TLintError{"/p/Main.php", 3, "Parse error: syntax error, unexpected \";\""},
                            TLintError{"/p/a:1: b.php", 12, "Fatal error: Cannot redeclare f()"},
                            TLintError{"/p/W.php", 0, "Not a regular file"}));
    EXPECT_EQ(LintErrorText({"/p/Main.php", 3, "Parse error: x"}), "Main.php:3: Parse error: x");
}

TEST(ProjectLint, ProjectPhpFilesAreTheRegularTopLevelOnes) {
    kit::TTempDir dir;
    dir.Write("Main.php", "<?php");
    dir.Write("Wnd.PHP", "<?php");
    dir.Write("notes.txt", "");
    dir.Write("sub/Deep.php", "<?php");
    dir.Write("dir.php/x", "");
    // The ending fits, but opening a pipe for reading can block until a writer appears, so a list
    // of files to check must not hold one.
    ASSERT_EQ(::mkfifo((dir.Path() + "Pipe.php").c_str(), 0600), 0);
    EXPECT_THAT(ProjectPhpFiles(dir.Path()), ElementsAre(dir.Path() + "Main.php", dir.Path() + "Wnd.PHP"));
}

// A stand-in loader: a shell script with `body`.
std::string FakeLoader(const kit::TTempDir& dir, const std::string& body) {
    // Every script in a test gets the same path, so a new one replaces the last; that works
    // because LintFiles has returned by then.
    const std::string path = dir.Write("ScrivelLdr", "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(ProjectLint, RunsGiveErrorsOrSayWhyTheyGaveNoAnswer) {
    kit::TTempDir dir;
    const std::vector<std::string> files{dir.Path() + "a.php", dir.Path() + "b.php"};
    // Lint mode's answer for the second file it is given.
    const std::string errorForB =
        R"(test "$1" = --scrivel-lint || exit 9; echo "$3:7: Parse error: x"; exit 1)";
    // The script gets the flag as $1, a.php as $2 and b.php as $3, so its line names files[1].
    // Without the flag it would exit with 9.
    TLintReport r = LintFiles(FakeLoader(dir, errorForB), files);
    EXPECT_TRUE(r.Ran);
    EXPECT_THAT(r.Errors, ElementsAre(TLintError{files[1], 7, "Parse error: x"}));

    r = LintFiles(FakeLoader(dir, "exit 0"), files);
    EXPECT_TRUE(r.Ran);
    EXPECT_TRUE(r.Errors.empty());

    // Ran tells an answer from no answer. Exit 1 without a readable error must not pass for a
    // clean check, and $$ is the shell's own process id, so the third script dies by a signal.
    struct {
        const char* body;
        const char* problem;
    } const failures[] = {
        {"echo '[x] No PHP library found (libphp8.2.so)'; exit 2", "No PHP library found"},
        {"echo 'garbage'; exit 1", "without naming an error"},
        {"kill -9 $$", "could not be checked"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.body);
        r = LintFiles(FakeLoader(dir, f.body), files);
        EXPECT_FALSE(r.Ran);
        EXPECT_THAT(r.Problem, HasSubstr(f.problem));
    }
    r = LintFiles(dir.Path() + "missing", files);
    EXPECT_FALSE(r.Ran);
    EXPECT_THAT(r.Problem, HasSubstr("could not be started"));
}

TEST(ProjectLint, AHangingRunIsKilledWhileTheCallerKeepsGoing) {
    kit::TTempDir dir;
    int calls = 0;
    // exec puts sleep in the place of the shell, so that killing the started process ends sleep
    // itself and leaves no child holding the output open.
    const TLintReport r = LintFiles(
        FakeLoader(dir, "exec sleep 30"), {"a.php"}, [&] { ++calls; }, 300);
    EXPECT_FALSE(r.Ran);
    EXPECT_THAT(r.Problem, HasSubstr("given up"));
    EXPECT_GE(calls, 3);
}

TEST(ProjectLint, ManyFilesGoInBatches) {
    kit::TTempDir dir;
    // Each run reports its last file: one error per batch.
    const std::string loader =
        FakeLoader(dir, R"(for f; do last=$f; done; echo "$last:1: Parse error: x"; exit 1)");
    std::vector<std::string> files;
    for (std::size_t i = 0; i < kLintBatch * 2 + 5; ++i)
        files.push_back(dir.Path() + "f" + std::to_string(i) + ".php");
    // The count makes two full batches and one of 5, thus three runs. Each exits with 1, yet the
    // later batches still go ahead, and errors are gathered in batch order.
    const TLintReport r = LintFiles(loader, files);
    ASSERT_TRUE(r.Ran) << r.Problem;
    ASSERT_EQ(r.Errors.size(), 3u);
    EXPECT_EQ(r.Errors[0].File, files[kLintBatch - 1]);
    EXPECT_EQ(r.Errors[2].File, files.back());
}

} // namespace

// Lint mode of the loader on the real engine: files are compiled, never run, and every error comes out
// as one "FILE:LINE: MESSAGE" line on standard output.

#include <cstdlib>

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RuntimeKit.h"
#include "kit/Shell.h"

using namespace rtkit;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

namespace {

// The files follow the switch in the order given, as one loader run, so a test that wants files
// apart must call this once for each.
TRunResult Lint(const std::vector<std::string>& files) {
    std::vector<std::string> args{"--scrivel-lint"};
    args.insert(args.end(), files.begin(), files.end());
    return RunProgram(LoaderFile(), {}, args);
}

struct TLintCase {
    const char* name;
    const char* code;
    int line;            // 0: the file compiles
    // Not looked at when line is 0.
    const char* message; // the start of the message
};

TEST(Lint, ReportsTheFirstErrorOfEachTextWithItsLine) {
    const TLintCase cases[] = {
        {"clean", "<?php\nfunction f($a) { return $a + 1; }\nclass W { function g() {} }\n?>text <?= 1 ?>", 0,
         ""},
        {"syntax", "<?php\n$a = 1;\n$b = ;\n", 3, "Parse error: syntax error"},
        {"unclosed", "<?php\nclass W {\n  function g() {\n", 4, "Parse error: Unclosed '{' on line 3"},
        {"lexer", "<?php\n\n$x = 1_;\n", 3, "Parse error: "},
        {"redeclared", "<?php\nfunction f() {}\n\nfunction f() {}\n", 4, "Fatal error: Cannot redeclare f()"},
        {"method twice", "<?php\nclass W {\n function g() {}\n function g() {}\n}\n", 4,
         "Fatal error: Cannot redeclare W::g()"},
        {"break outside loop", "<?php\n\nbreak;\n", 3,
         "Fatal error: 'break' not in the 'loop' or 'switch' context"},
        {"html only", "no code at all", 0, ""},
    };
    TTempDir dir;
    // A file and a loader run of its own for each text, so a name declared in one cannot disturb
    // the next.
    for (const TLintCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name becomes the file name, blanks included, as in "method twice.php"; the path
        // must survive as one argument and come back unchanged in the report.
        const std::string file = dir.Write(std::string(c.name) + ".php", c.code);
        const TRunResult r = Lint({file});
        if (c.line == 0) {
            EXPECT_EQ(r.ExitCode, 0) << r.Stdout << r.Stderr;
            EXPECT_EQ(r.Stdout, "");
            continue;
        }
        EXPECT_EQ(r.ExitCode, 1) << r.Stderr;
        const std::vector<std::string> lines = Lines(r.Stdout);
        // An assertion that stops the test, since lines[0] is read next. One line is wanted even
        // if more could be said about the text.
        ASSERT_EQ(lines.size(), 1u) << r.Stdout;
        EXPECT_THAT(lines[0], StartsWith(file + ":" + std::to_string(c.line) + ": " + c.message));
    }
}

TEST(Lint, CompilesWithoutRunningAndKeepsFilesApart) {
    TTempDir dir;
    // The path is written into the code of a.php, so the file can appear only if that code runs.
    const std::string marker = dir.Path() + "ran";
    // Would write a file, print and exit if it ran; declares the same function as b.php.
    const std::string a = dir.Write("a.php", "<?php\nfile_put_contents('" + marker +
                                                 "', 'x');\necho 'out';\nfunction same() {}\nexit(3);\n");
    const std::string b = dir.Write("b.php", "<?php\nfunction same() {}\nRem(\n");
    // Placed after the broken file to show that the run goes on, and declares same() once more:
    // names shared between files would add a "Cannot redeclare" line.
    const std::string c = dir.Write("c.php", "<?php function same() { return 1; }\n");
    const TRunResult r = Lint({a, b, c});
    // Status 1 comes from the error in b.php; exit(3) in a.php would have given 3.
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_THAT(Lines(r.Stdout), ElementsAre(MatchesRegex(".*/b\\.php:4: Parse error: .*")));
    EXPECT_FALSE(Exists(marker));
    EXPECT_EQ(r.Stderr, "");
}

TEST(Lint, FilesThatCannotBeReadAreErrorsOnLineZeroAndNeverBlock) {
    TTempDir dir;
    // Opening a pipe for reading waits for a writer, and none ever comes here, so a plain open
    // would hang the test. /dev/zero below would be read without end.
    const std::string fifo = dir.Path() + "pipe.php";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string good = dir.Write("good.php", "<?php echo 1;");
    const TRunResult r = Lint({fifo, dir.Path() + "missing.php", dir.Dir(), "/dev/zero", good});
    EXPECT_EQ(r.ExitCode, 1);
    // One line for each unreadable path, in argument order, and none for good.php, which is
    // reached last.
    EXPECT_THAT(Lines(r.Stdout),
                ElementsAre(fifo + ":0: Not a regular file",
                            StartsWith(dir.Path() + "missing.php:0: Cannot read the file: "),
                            dir.Dir() + ":0: Not a regular file", "/dev/zero:0: Not a regular file"));
}

TEST(Lint, DashReadsTheTextFromStandardInput) {
    TTempDir dir;
    const std::string out = dir.Path() + "out";
    const std::string command = "printf '<?php\\n\\nif (1) {\\n' | env SCRIVEL_UNATTENDED=1 " +
                                kit::Quote(LoaderFile()) + " --scrivel-lint - >" + kit::Quote(out) + " 2>&1";
    const int status = kit::Shell(command);
    // A pipeline ends with the status of its last command, here the loader.
    EXPECT_EQ(status, 1);
    EXPECT_THAT(ReadFile(out), StartsWith("-:4: Parse error: "));
}

TEST(Lint, WithoutEngineEndsWithStatusTwo) {
    TTempDir dir;
    const std::string file = dir.Write("a.php", "<?php");
    const TRunResult r =
        RunProgram(LoaderFile(), {"SCRIVEL_PHP_LIBRARY=/nonexistent/libphp.so"}, {"--scrivel-lint", file});
    // Status 2 keeps a missing engine apart from status 1, errors in the files; the reason goes to
    // standard error, leaving standard output to the report lines.
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Stdout, "");
    EXPECT_THAT(r.Stderr, HasSubstr("No PHP library found"));
}

} // namespace

// Built programs and their two channels: the log file (only Rem lines, written line by line) and the
// diagnostics channel on standard error (output, engine messages, failures and findings, once each and
// in order); runaway scripts (endless nesting, endless files, a crash) end with a message, never
// silently; the program's arguments reach $argv.

#include <csignal>
#include <filesystem>
#include <regex>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RuntimeKit.h"
#include "runtime/loader/ErrorText.h"

// Handed to `posix_spawn`, so a started program gets the environment of the test.
extern char** environ;

using namespace rtkit;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Starts `program` in its folder with standard output and error going to `errorFd` (/dev/null when
// -1); returns its process id.
pid_t Start(const std::string& program, int errorFd = -1) {
    const std::string folder = std::filesystem::path(program).parent_path().string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The actions run in the child, in the order added and before the program is executed. The
    // test's own folder stays as it is, and a relative `program` would be looked up from the new
    // folder.
    posix_spawn_file_actions_addchdir_np(&fa, folder.c_str());
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (errorFd >= 0) {
        // The copy made by `dup2` does not carry the close-on-exec flag, so standard error stays
        // open in the program even when `errorFd` was opened with O_CLOEXEC.
        posix_spawn_file_actions_adddup2(&fa, errorFd, 2);
    } else {
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    }
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    // `posix_spawn` returns the error number itself; callers get -1 for any failure.
    return rc == 0 ? pid : -1;
}

// A file that does not exist yet counts as empty, so a caller may poll the log before the program
// has created it.
std::uintmax_t SizeOf(const std::string& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    return ec ? 0 : size;
}

// The Rem line of number `i` in the scripts below.
std::string Numbered(int i) {
    // Dots fill the number up to 60 characters, so a message has 64 with its mark whatever the
    // number: 7 gives "[#] 7" and 59 dots. Equal lengths let the test of the killed program step
    // through the log by a fixed size.
    std::string text = std::to_string(i);
    return "[#] " + text + std::string(60 - text.size(), '.');
}

// The script's side of `Numbered`: it pads `$i` in the same way, and the loop around it must use
// that variable name.
const char kNumberedLines[] = "Rem(str_pad((string)$i, 60, '.'));";

TEST(LogFile, EachLineIsWrittenOnceSoTheCostIsLinear) {
    // The process's own count of bytes written: the log written whole after every line would come to
    // about n * n / 2 lines' worth.
    TFolderProject p(
        {{"Main.php", std::string("<?php for ($i = 0; $i < 3000; $i++) { ") + kNumberedLines +
                          " }\n"
                          "preg_match('/^wchar: (\\d+)/m', file_get_contents('/proc/self/io'), $m);\n"
                          "Rem('wchar ' . $m[1]); ?>"}});
    // At its end the script reads `wchar`, Linux's count of the bytes the process has passed to
    // write calls, and logs it as message 3001.
    const TRunResult r = RunProgram(p.program);
    ASSERT_EQ(r.ExitCode, 0) << r.Stderr;
    const std::string log = p.Log();
    const std::vector<std::string> messages = LogMessages(log);
    ASSERT_EQ(messages.size(), 3001u) << messages.front();
    // Samples messages 0, 997, 1994 and 2991.
    for (int i = 0; i < 3000; i += 997) {
        EXPECT_EQ(messages[static_cast<std::size_t>(i)], Numbered(i));
    }
    // "[#] wchar " has 10 characters; the number follows.
    const long long written = std::stoll(messages.back().substr(10));
    // Twice the size of the log leaves room for other output of the process. Writing the whole log
    // again after each line would come to about 1500 times its size.
    EXPECT_LT(written, 2 * static_cast<long long>(log.size())) << "bytes written for a log of " << log.size();
}

TEST(LogFile, KilledProgramKeepsEveryLineButPerhapsTheLast) {
    TFolderProject p({{"Main.php", std::string("<?php for ($i = 0; ; $i++) { ") + kNumberedLines + " } ?>"}});
    const pid_t pid = Start(p.program);
    ASSERT_GT(pid, 0);
    std::uintmax_t seen = 0;
    // Waits at most 2000 times 10 ms, about 20 seconds, for two million bytes, so a program that
    // writes nothing fails the test instead of hanging it.
    for (int i = 0; i < 2000 && (seen = SizeOf(p.LogFile())) < 2000000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // SIGKILL cannot be caught, so the program gets no chance to write out lines it still holds.
    // Waiting for it afterwards makes sure that the log no longer grows while it is read.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_GE(seen, 2000000u) << "the program did not write its log";

    const std::string log = p.Log();
    // A time stamp with its blank (12), the message (64) and the line ending (2): 78 bytes for
    // each line.
    const std::size_t lineSize = 12 + Numbered(0).size() + 2;
    // `seen` was measured while the program ran. What was in the file then must still be there,
    // give or take one line.
    ASSERT_GE(log.size() + lineSize, seen) << "lines written before the kill were lost";
    // Whole lines in order; only the last one may be cut short.
    std::size_t pos = 0;
    int n = 0;
    static const std::regex stamp(R"(\d\d:\d\d:\d\d\.\d\d )");
    for (; pos + lineSize <= log.size(); pos += lineSize, ++n) {
        ASSERT_TRUE(std::regex_match(log.substr(pos, 12), stamp)) << "line " << n;
        ASSERT_EQ(log.substr(pos + 12, lineSize - 12), Numbered(n) + "\r\n") << "line " << n;
    }
    EXPECT_LE(log.size() - pos, lineSize);
}

TEST(Diagnostics, EveryMessageOnceInOrderWhileTheLogHoldsOnlyRemLines) {
    // Except for the unit that does not parse, each statement leads to at most one report and the
    // script goes on after it. The expected diagnostics can thus be read off the script from top
    // to bottom.
    TFolderProject p({{"Main.php", "<?php\n"
                                   "echo \"out 1\\n\";\n"
                                   "Rem('one');\n"
                                   "$x = $undefined;\n"
                                   "Files()->NoSuchMethod();\n"
                                   "$app = new Win32AppBones; $v = $app->Nothing; $app->foo = 3;\n"
                                   "Uses('Missing');\n"
                                   "Uses('Broken');\n"
                                   "Rem(Win32AppBones()->GetResource('none.txt') === '' ? 'empty' : 'x');\n"
                                   "$app->Diag('a note of the script');\n"
                                   "echo 'no line feed';\n"
                                   "Rem('two');\n"
                                   "?>"},
                      {"Broken.php", "<?php Rem('x') Rem('y'); ?>"}});
    const TRunResult r = RunProgram(p.program);
    // The parse error of Broken.php is a fatal error: the program ends with PHP's status for one.
    EXPECT_EQ(r.ExitCode, 255);
    // Broken.php is refused as a whole before any of it runs, so its 'x' is not logged, while
    // Main.php goes on to 'empty' and 'two'.
    EXPECT_THAT(LogMessages(p.Log()), ElementsAre("[#] one", "[#] empty", "[#] two"));
    // The marks tell the sources apart: [>] for output, [:] for the engine's messages, [?] for
    // findings and [x] for resources not found. Output without a line feed still gets a line of
    // its own.
    EXPECT_THAT(
        Diagnostics(r),
        ElementsAre(
            "[>] out 1", "[:] PHP Warning:  Undefined variable $undefined in Main.php on line 4",
            "[?] Files::NoSuchMethod() is not defined", "[?] Win32AppBones::$Nothing is not defined",
            "[?] Win32AppBones::$foo is not defined: the value assigned is not kept",
            "[x] Res \"Missing.php\" is not found.",
            AllOf(StartsWith("[:] PHP Parse error:  syntax error"), HasSubstr("Broken.php on line 1")),
            "[x] Res \"none.txt\" is not found.", "[?] a note of the script", "[>] no line feed"))
        << r.Stderr;
    // The engine's messages still show as boxes (here: lines of the unattended mode).
    EXPECT_EQ(Alerts(r, "Calc.exe").size(), 2u) << r.Stderr;
}

TEST(Diagnostics, PackageModeNamesAResourceThePackageLacks) {
    TTempDir dir;
    // Empty.txt is in the package but has no content. It must give a length of 0 and no finding,
    // unlike Nope.php, which is absent.
    const std::string zip =
        MakeZip({{"Main.php", "<?php Uses('Nope'); Rem(strlen(Win32AppBones()->GetResource("
                              "'Empty.txt'))); ?>"},
                 {"Empty.txt", ""}},
                false);
    const TRunResult r = RunProgram(MakeProgram(dir.Dir(), "Pack", Trailer(zip)));
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_THAT(Diagnostics(r), ElementsAre("[?] Res \"Nope.php\" is not in the package."));
    EXPECT_THAT(LogMessages(ReadFile(dir.Dir() + "/Pack.log")), ElementsAre("[#] 0"));
}

TEST(Diagnostics, OutputReachesTheReaderWhileTheProgramStillRuns) {
    // Output lines may be gathered, but only for a moment: a line followed by a long computation is
    // read long before the program ends.
    TFolderProject p({{"Main.php", "<?php echo \"early\\n\"; usleep(3000000); Rem('late'); ?>"}});
    int fds[2];
    // With O_CLOEXEC the program inherits neither end of the pipe as such, only the copy that
    // `Start` puts on its standard error.
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Start(p.program, fds[1]);
    // The test must give up its own writing end, or `read` would never report the end of the data
    // if the program ended early, and the loop below would hang.
    close(fds[1]);
    std::string got;
    char buf[256];
    // A read may return part of a line, so the pieces are gathered until the line feed arrives or
    // the channel ends.
    while (got.find('\n') == std::string::npos) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        got.append(buf, static_cast<std::size_t>(n));
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int status = 0;
    // With WNOHANG a result of 0 means that the process exists and has not ended.
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the program had already ended";
    EXPECT_EQ(got, "[>] early\n");
    // The script sleeps for 3 seconds after its output. A line held back until the end of the
    // program would come later than this limit.
    EXPECT_LT(seconds, 2.5);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(fds[0]);
}

TEST(Diagnostics, ProgramGoesOnWhenTheReaderOfTheChannelIsGone) {
    TFolderProject p(
        {{"Main.php", "<?php for ($i = 0; $i < 1000; $i++) { echo \"line $i\\n\"; } Rem('done'); ?>"}});
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const pid_t pid = Start(p.program, fds[1]);
    close(fds[1]);
    // Once the reading end is closed too, nobody can read the channel, and the program's writes to
    // it fail.
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A broken pipe raises SIGPIPE, which by default ends a process. Asking for a normal exit with
    // status 0 rules that out.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_THAT(LogMessages(p.Log()), ElementsAre("[#] done"));
}

TEST(Arguments, ReachTheScriptAsOnPhpsCommandLine) {
    TFolderProject p(
        {{"Main.php", "<?php Rem($argc); Rem($argv[0] === Win32AppBones()->ExeName ? 'path' : $argv[0]);\n"
                      "Rem(implode('|', array_slice($argv, 1))); Rem($_SERVER['argc']); ?>"}});
    // One argument contains a blank and must arrive in one piece. `$argc` counts the program's
    // path too, hence 4 for three arguments.
    const TRunResult r = RunProgram(p.program, {}, {"one", "two words", "--x=1"});
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    EXPECT_THAT(LogMessages(p.Log()), ElementsAre("[#] 4", "[#] path", "[#] one|two words|--x=1", "[#] 4"));
    const TRunResult none = RunProgram(p.program);
    // Only the messages of the second run are expected here, none of the first.
    EXPECT_THAT(LogMessages(p.Log()), ElementsAre("[#] 1", "[#] path", "[#] ", "[#] 1")) << none.Stderr;
}

TEST(Runaway, UsesOfItselfIsStoppedWithAnErrorNamingTheCycle) {
    TFolderProject p(
        {{"Main.php", "<?php Uses('A'); Rem('after'); ?>"}, {"A.php", "<?php Rem('A'); Uses('A'); ?>"}});
    const TRunResult r = RunProgram(p.program);
    // The innermost unit's uncaught Error is fatal to it: the program's status says so.
    EXPECT_EQ(r.ExitCode, 255) << r.Stderr;
    const std::vector<std::string> log = LogMessages(p.Log());
    // 63 nested runs of A.php log 'A' once each, and Main.php adds 'after' once the error has
    // ended the innermost one.
    ASSERT_EQ(log.size(), static_cast<std::size_t>(64));
    EXPECT_EQ(log.front(), "[#] A");
    EXPECT_EQ(log.back(), "[#] after");
    std::size_t reports = 0;
    for (const std::string& line : Diagnostics(r)) {
        if (line.find("Code runs inside itself without end: A.php > A.php") != std::string::npos) {
            EXPECT_THAT(line, StartsWith("[:] PHP Fatal error:  Uncaught Error"));
            ++reports;
        }
    }
    // The error is reported by the unit in which it was raised and not again by each of the units
    // around it.
    EXPECT_EQ(reports, 1u) << r.Stderr;
}

TEST(Runaway, EndlessFileGivesAWarningAndAnEmptyString) {
    TFolderProject p(
        {{"Main.php",
          "<?php Rem(var_export(Files()->ReadFromFile('/dev/zero'), true)); Rem('goes on'); ?>"}});
    // /dev/zero never reaches an end, so only the limit of 67108864 bytes (64 * 1024 * 1024) stops
    // the reading. `var_export` shows that the script gets an empty string and not false or null.
    const TRunResult r = RunProgram(p.program);
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    EXPECT_THAT(LogMessages(p.Log()), ElementsAre("[#] ''", "[#] goes on"));
    EXPECT_THAT(Diagnostics(r),
                ElementsAre(AllOf(StartsWith("[:] PHP Warning:  Files::ReadFromFile:"),
                                  HasSubstr("\"/dev/zero\": the file is larger than 67108864 bytes"))));
}

TEST(Runaway, RecursionThroughInternalFunctionsIsStoppedBeforeTheStackRunsOut) {
    // `f` and `array_map` call each other, so each level goes through an internal function and
    // uses the native stack. The check there raises an Error while there is still stack left, and
    // the script can catch it and go on.
    TFolderProject p(
        {{"Main.php", "<?php function f() { return array_map('f', [1]); }\n"
                      "try { f(); } catch (Error $e) { Rem($e->getMessage()); } Rem('goes on'); ?>"}});
    const TRunResult r = RunProgram(p.program);
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    EXPECT_THAT(
        LogMessages(p.Log()),
        ElementsAre("[#] The stack is nearly used up: the script recurses without end through array_map()",
                    "[#] goes on"));
}

TEST(Runaway, AnUncaughtRecursionErrorIsOneShortLineWithTheEndsOfItsTrace) {
    // Uncaught, the error's stack trace holds thousands of frames (700 KB as one line and one box).
    TFolderProject p({{"Main.php", "<?php function f() { return array_map('f', [1]); } f(); ?>"}});
    const TRunResult r = RunProgram(p.program);
    EXPECT_EQ(r.ExitCode, 255);
    const std::vector<std::string> diags = Diagnostics(r);
    // The failure text is cut to 2000 characters because an error that was not shortened would
    // flood the test's output.
    ASSERT_EQ(diags.size(), 1u) << r.Stderr.substr(0, 2000);
    EXPECT_LT(diags[0].size(), 4000u);
    // On the channel the line breaks of the error become blanks. That is why the frames follow "
    // #" and three blanks stand before "thrown": one for the line break and two from PHP's own
    // indent.
    EXPECT_THAT(diags[0],
                AllOf(StartsWith("[:] PHP Fatal error:  Uncaught Error: The stack is nearly used up"),
                      HasSubstr(" #9 [internal function]: f() #... ("), HasSubstr(" frames not shown) #"),
                      EndsWith(" {main}   thrown in Main.php on line 1")));
    EXPECT_LT(r.Stderr.size(), 10000u);
}

TEST(ErrorText, LongTracesAndTextsAreCutLongOnesNot) {
    std::string trace = "PHP Fatal error:  Uncaught Error: x\nStack trace:";
    for (int i = 0; i < 40; ++i)
        trace += "\n#" + std::to_string(i) + " Main.php(2): f()";
    trace += "\n#40 {main}\n  thrown in Main.php on line 2";
    const std::string cut = runtime::BoundedErrorText(trace);
    // The trace has 41 frames, #0 to #40. The first ten and the last five are kept, so 41 - 15 =
    // 26 are reported as not shown.
    EXPECT_THAT(cut, AllOf(HasSubstr("\n#9 Main.php(2): f()\n#... (26 frames not shown)\n#36 Main.php(2)"),
                           Not(HasSubstr("#10 ")), EndsWith("#40 {main}\n  thrown in Main.php on line 2")));
    const std::string few = "Error: y\nStack trace:\n#0 a.php(1): g()\n#1 {main}";
    // A short trace comes back unchanged, to the byte.
    EXPECT_EQ(runtime::BoundedErrorText(few), few);
    // A long text without a trace is cut at a character boundary ("é" is two bytes).
    const std::string wide(runtime::kMaxErrorText + 1, 'a');
    std::string e;
    for (std::size_t i = 0; i < runtime::kMaxErrorText; ++i)
        e += "\xC3\xA9";
    // One byte over the limit is enough for a cut, and the note gives the number of bytes left
    // out.
    EXPECT_EQ(runtime::BoundedErrorText(wide),
              std::string(runtime::kMaxErrorText, 'a') + " ... (1 bytes not shown)");
    // The leading "x" makes each two-byte character start at an odd offset. The limit then falls
    // between the two bytes of one, and the cut moves back by one byte.
    const std::string cutAccents = runtime::BoundedErrorText("x" + e);
    EXPECT_EQ(cutAccents.substr(0, runtime::kMaxErrorText - 1),
              ("x" + e).substr(0, runtime::kMaxErrorText - 1));
    EXPECT_THAT(cutAccents.substr(runtime::kMaxErrorText - 1), StartsWith(" ... ("));
}

TEST(Runaway, CrashIsReportedOnTheChannelAndInTheExitStatus) {
    // A magic getter that reads ever new properties recurses in the engine without any internal
    // function between the levels: the stack runs out.
    TFolderProject p(
        {{"Main.php", "<?php Rem('before'); echo \"last words\\n\";\n"
                      "class R { public $i = 0; function __get($n) { return $this->{'p' . ++$this->i}; } }\n"
                      "(new R)->a; ?>"}});
    const TRunResult r = RunProgram(p.program);
    // 128 plus the signal's number is how a shell reports a process ended by a signal; on Linux
    // this is 139.
    EXPECT_EQ(r.ExitCode, 128 + SIGSEGV);
    // The line echoed before the crash must not be lost and must come before the crash message.
    EXPECT_THAT(Diagnostics(r),
                ElementsAre("[>] last words", StartsWith("[!] The program crashed: segmentation fault")));
    // The run did not reach its end, which closes the log with an empty line.
    EXPECT_EQ(p.Log().substr(11), " [#] before\r\n");
}

} // namespace

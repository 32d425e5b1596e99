// End-to-end runs of built programs on the real PHP engine: a copy of the loader with a package
// appended, run unattended; checks the log file, the alerts on standard error and the exit code.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include <sys/resource.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RuntimeKit.h"

using namespace rtkit;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The calls vary the case of Rem because PHP function names ignore it. Scalars are recorded by
// value, except that a double, like an array or an object, leaves only a mark of its kind; a call
// without arguments gives NIL.
TEST(LoaderRun, RemRecordsValuesByKindAndOutputIsNeverRecorded) {
    TFolderProject p({{"Main.php", "<?php\n"
                                   "echo \"a\\nb\";\n"
                                   "Rem(\"hello\"); rem(42); REM(true); Rem(false); Rem(1.5); Rem(null);\n"
                                   "Rem(array(1)); Rem(new stdClass); Rem(); Rem(\"x\\0y\");\n"
                                   "echo \"c\\r\\n\";\n"
                                   "?>tail text"}});
    const TRunResult r = RunProgram(p.program);
    EXPECT_EQ(r.ExitCode, 0);
    // The last message needs its length spelled out, since a string built from a plain literal
    // would end at the zero byte: four characters of "[#] " plus x, the zero byte and y make 7.
    EXPECT_THAT(LogMessages(p.Log()),
                ElementsAre("[#] hello", "[#] 42", "[#] 1", "[#] 0", "[#] double(x)", "[#] NULL",
                            "[#] array()", "[#] object()", "[#] NIL", std::string("[#] x\0y", 7)));
    EXPECT_TRUE(Alerts(r, "Calc.exe").empty()) << r.Stderr;
    EXPECT_EQ(r.Stdout, "");
}

TEST(LoaderRun, ProgramThatOnlyLogsNeedsNoWindowSystem) {
    // The GUI is started on first need only: with no usable window system a program that makes no
    // window, box or message pump still runs to its end.
    TFolderProject p(
        {{"Main.php", "<?php Rem('only logs'); Rem(Files()->NoSuchMethod() === null ? 'ok' : 'x'); ?>"}});
    // Qt cannot start a platform of this name, so reaching the GUI at all would end the program
    // before its second line.
    const TRunResult r = RunProgram(p.program, {"QT_QPA_PLATFORM=no-such-platform"});
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    EXPECT_THAT(LogMessages(p.Log()), ElementsAre("[#] only logs", "[#] ok"));
}

TEST(LoaderRun, ProgramWithoutADisplaySaysSoAndCarriesOnWithoutWindows) {
    // No graphical session and nobody told it to run unattended: Qt would abort at the first window.
    // The program says once that there is no display, writes its message boxes to standard error,
    // makes no windows (each attempt warns) and runs to its end.
    TFolderProject p({{"Main.php", "<?php Rem('before'); Alert('hello'); $w = new Win32WndBones;\n"
                                   "Rem(var_export($w->InternalCreate(array()), true)); Alert('again');\n"
                                   "Rem('after'); ?>"}});
    const TRunResult r =
        RunProgram(p.program, {"SCRIVEL_UNATTENDED=", "QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    // The middle line holds whatever InternalCreate returned, and its text is left open.
    EXPECT_THAT(LogMessages(p.Log()), ElementsAre("[#] before", HasSubstr("[#] "), "[#] after"));
    EXPECT_THAT(Alerts(r, "Calc.exe"), ElementsAre("hello", HasSubstr("no window can be made"), "again"))
        << r.Stderr;
    const std::vector<std::string> diags = Diagnostics(r);
    // rfind with position 0 tests whether the line starts with the text. The script asks for two
    // boxes and a window, yet the notice may come once only.
    EXPECT_EQ(std::count_if(diags.begin(), diags.end(),
                            [](const std::string& l) { return l.rfind("[x] No display", 0) == 0; }),
              1)
        << r.Stderr;
}

TEST(LoaderRun, ClosedStandardErrorNeverLandsInTheScriptsFiles) {
    // Started with descriptor 2 closed, the first file the script opens would get number 2 and the
    // diagnostics channel would write into it: the loader opens /dev/null there first.
    TFolderProject p({{"Main.php", "<?php $f = fopen(getenv('DATA_FILE'), 'w');\n"
                                   "echo 'said'; trigger_error('warned', E_USER_WARNING);\n"
                                   "fwrite($f, 'DATA'); fclose($f); Rem('done'); ?>"}});
    const std::string dataFile = p.dir.Path() + "/data.txt";
    // The shell is used directly because 2>&- must close the descriptor before the program starts;
    // the settings for the run therefore stand in the command itself.
    const std::string command = "cd \"" + p.dir.Path() + "/exe\" && DATA_FILE=\"" + dataFile +
                                "\" SCRIVEL_UNATTENDED=1 QT_QPA_PLATFORM=offscreen \"" + p.program +
                                "\" 2>&- >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_THAT(LogMessages(p.Log()), ElementsAre("[#] done"));
    // Compared whole: the echoed text or the warning would show up beside DATA if either had gone
    // to descriptor 2 as the script's file.
    EXPECT_EQ(ReadFile(dataFile), "DATA");
}

TEST(LoaderRun, RunWithoutRemLeavesOnlyAnEmptyLine) {
    TFolderProject p({{"Main.php", "<?php echo 'nothing recorded'; ?>"}}, "My App.exe");
    const TRunResult r = RunProgram(p.program);
    EXPECT_EQ(r.ExitCode, 0);
    // The log takes the program's name with .exe replaced by .log and lies beside it. Echoed text
    // is not recorded, but the closing empty line is written all the same.
    EXPECT_EQ(ReadFile(p.dir.Dir() + "/exe/My App.log"), "\r\n");
}

TEST(LoaderRun, ForkedProcessesKeepTheirLinesAndTheUnfinishedOutputLineOnce) {
    // The echo before the fork has no line break, so its text is still pending when the process
    // splits. Both processes then hold a copy, and only one may write it. Waiting for the child
    // fixes the order of the lines.
    TFolderProject p(
        {{"Main.php", "<?php Rem('before'); echo 'unfinished';\n"
                      "$pid = pcntl_fork();\n"
                      "if ($pid == 0) { Rem('child'); echo \"child out\\n\"; exit(0); }\n"
                      "pcntl_waitpid($pid, $status); Rem('parent'); echo \"parent out\\n\"; ?>"}});
    const TRunResult r = RunProgram(p.program);
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    // Only the process that started the run ends the log with its empty line.
    EXPECT_THAT(LogMessages(p.Log()), ElementsAre("[#] before", "[#] child", "[#] parent"));
    // A child that wrote its copy too would give "unfinished" twice or run it together with "child
    // out".
    EXPECT_THAT(Diagnostics(r), ElementsAre("[>] unfinished", "[>] child out", "[>] parent out")) << r.Stderr;
}

TEST(LoaderRun, RunThatFailsBeforeItsFirstLineLeavesNoEarlierLog) {
    // A crash before the first Rem: no log, not the previous run's.
    TFolderProject p(
        {{"Main.php",
          "<?php class R { public $i = 0; function __get($n) { return $this->{'p' . ++$this->i}; } }\n"
          "(new R)->a; ?>"}});
    // Without an earlier log in place, the check that no log exists would prove nothing about its
    // removal.
    p.dir.Write("exe/Calc.log", "10:00:00.00 [#] earlier run\r\n\r\n");
    const TRunResult r = RunProgram(p.program);
    // 128 plus the signal number is the usual way to report death by a signal; 11 is SIGSEGV,
    // giving 139.
    EXPECT_EQ(r.ExitCode, 128 + 11) << r.Stderr;
    EXPECT_FALSE(Exists(p.LogFile()));
}

// The caption is looked up when each box is shown: the first bears the program's file name with
// its extension, the second the title set in between. The number 7 arrives as text.
TEST(LoaderRun, AlertIsCaptionedWithTheProgramNameUntilTheScriptSetsTheTitle) {
    TFolderProject p({{"Main.php", "<?php Alert('hi'); $WIN32APPBONES->title = 'My Tool'; Alert(7); ?>"}},
                     "My App.exe");
    const TRunResult r = RunProgram(p.program);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_THAT(Alerts(r, "My App.exe"), ElementsAre("hi"));
    EXPECT_THAT(Alerts(r, "My Tool"), ElementsAre("7"));
}

// Uses runs a unit each time it is named, unlike PHP's include_once. Lib.php lies in a folder next
// to the scripts' own and is found there when the script folder has no such unit. A unit found
// nowhere is passed over without an alert.
TEST(LoaderRun, UsesRunsUnitsInOrderEveryTimeAndFallsBackToTheLibraryFolder) {
    TFolderProject p({{"Main.php", "<?php Uses('A', 'B'); Uses('A'); Uses('Missing'); Rem('end'); ?>"},
                      {"A.php", "<?php Rem('A'); Uses('Lib'); Rem('A done'); ?>"},
                      {"B.php", "<?php Rem('B'); ?>"},
                      {"../KM.Inc/Lib.php", "<?php Rem('Lib'); ?>"}});
    const TRunResult r = RunProgram(p.program);
    EXPECT_EQ(r.ExitCode, 0);
    // Uses('A', 'B') gives A, Lib, A done, B, as the nested Uses finishes before A goes on. The
    // second Uses('A') repeats the first three, Missing adds nothing, and end follows.
    EXPECT_THAT(LogMessages(p.Log()), ElementsAre("[#] A", "[#] Lib", "[#] A done", "[#] B", "[#] A",
                                                  "[#] Lib", "[#] A done", "[#] end"));
    EXPECT_TRUE(Alerts(r, "Calc.exe").empty()) << r.Stderr;
}

TEST(LoaderRun, UsesReadsEveryArgumentHoweverMany) {
    std::vector<std::pair<std::string, std::string>> files = {
        {"Main.php", "<?php Uses('U1','U2','U3','U4','U5','U6','U7','U8','U9'); ?>"}};
    // Each unit records its own number, so a dropped or swapped argument shows in the log.
    for (int i = 1; i <= 9; ++i) {
        files.push_back({"U" + std::to_string(i) + ".php", "<?php Rem(" + std::to_string(i) + "); ?>"});
    }
    TFolderProject p(files, "Calc.exe");
    RunProgram(p.program);
    EXPECT_THAT(LogMessages(p.Log()),
                ElementsAre("[#] 1", "[#] 2", "[#] 3", "[#] 4", "[#] 5", "[#] 6", "[#] 7", "[#] 8", "[#] 9"));
}

// Four backslashes here are two in the PHP text and one in the name itself, texts\note.txt, which
// must find texts/note.txt on disk. A resource that does not exist comes back empty, hence the
// length 0.
TEST(LoaderRun, FolderModeReachesSubfoldersThroughBackslashNames) {
    TFolderProject p({{"Main.php", "<?php Rem(Win32AppBones()->getresource('texts\\\\note.txt'));\n"
                                   "Rem(strlen(WIN32APPBONES()->GetResource('none.txt'))); ?>"},
                      {"texts/note.txt", "from a subfolder"}});
    RunProgram(p.program);
    EXPECT_THAT(LogMessages(p.Log()), ElementsAre("[#] from a subfolder", "[#] 0"));
}

// The same package is tried stored and deflated. The script asks for proto and DATA/Big.txt while
// the entries are Proto.php and data/big.txt, so the lookup must ignore case in units and
// resources alike.
TEST(LoaderRun, PackageModeServesStoredAndDeflatedEntriesIgnoringCase) {
    for (bool deflate : {false, true}) {
        TTempDir dir;
        // One repeated letter deflates to far fewer bytes, so a length of 5000 shows that the
        // entry was unpacked and not handed over as packed.
        const std::string big(5000, 'z');
        const std::string zip = MakeZip({{"Main.php", "<?php Uses('proto'); Rem(strlen(Win32AppBones()->"
                                                      "GetResource('DATA/Big.txt'))); ?>"},
                                         {"Proto.php", "<?php Rem('proto unit'); ?>"},
                                         {"data/big.txt", big}},
                                        deflate);
        const std::string program = MakeProgram(dir.Dir(), "Pack", Trailer(zip));
        const TRunResult r = RunProgram(program);
        EXPECT_EQ(r.ExitCode, 0);
        EXPECT_THAT(LogMessages(ReadFile(dir.Dir() + "/Pack.log")), ElementsAre("[#] proto unit", "[#] 5000"))
            << "deflate=" << deflate;
    }
}

// Both rules meet here: Texts\Note.txt differs from the entry texts/note.txt in its separator and
// in its case.
TEST(LoaderRun, PackageModeTakesABackslashAsAFolderSeparator) {
    TTempDir dir;
    const std::string zip =
        MakeZip({{"Main.php", "<?php Rem(Win32AppBones()->GetResource('Texts\\\\Note.txt'));\n"
                              "Rem(strlen(Win32AppBones()->GetResource('texts\\\\none.txt'))); ?>"},
                 {"texts/note.txt", "from a package folder"}},
                true);
    RunProgram(MakeProgram(dir.Dir(), "Pack", Trailer(zip)));
    EXPECT_THAT(LogMessages(ReadFile(dir.Dir() + "/Pack.log")),
                ElementsAre("[#] from a package folder", "[#] 0"));
}

TEST(LoaderRun, PackageWrittenByInfoZipIsRead) {
    TTempDir dir;
    dir.Write("src/Main.php", "<?php Rem('zipped by zip'); ?>");
    // zip runs inside src so that the entry is named Main.php without a folder in front. The cd
    // affects the shell alone, not the test process. The zip tool must be installed, or the test
    // stops here.
    ASSERT_EQ(std::system(("cd '" + dir.Dir() + "/src' && zip -q -9 ../p.zip Main.php").c_str()), 0);
    const std::string program = MakeProgram(dir.Dir(), "Z", Trailer(ReadFile(dir.Dir() + "/p.zip")));
    RunProgram(program);
    EXPECT_THAT(LogMessages(ReadFile(dir.Dir() + "/Z.log")), ElementsAre("[#] zipped by zip"));
}

// Without a usable package the loader reads the documents fallback folder.
// A local entry made by hand, its header claiming what the test wants whatever data follows.
std::string LocalEntry(const std::string& name, unsigned method, std::uint32_t size, std::uint32_t packedSize,
                       const std::string& data) {
    // The four signature bytes that open a ZIP local header; the fields below follow in the fixed
    // order of the format and bring the header to 30 bytes.
    std::string s = "PK\x03\x04";
    // Appends the lowest bytes of v, least significant first, as ZIP wants: put(1000, 4) adds E8
    // 03 00 00.
    auto put = [&s](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    };
    put(20, 2);
    put(0, 2);
    put(method, 2);
    put(0, 4); // time and date
    put(0, 4); // CRC
    // The header holds the packed size before the unpacked one, the reverse of the parameter
    // order. Neither is checked against data, which is what lets a test claim more than it
    // supplies.
    put(packedSize, 4);
    put(size, 4);
    put(static_cast<std::uint32_t>(name.size()), 2);
    // No extra field, so the name follows the header at once and the data follows the name.
    put(0, 2);
    return s + name + data;
}

// A program file without the marker has no package and reads its scripts from the documents folder;
// one with the marker but a package that cannot be read whole stops with one line on the diagnostics
// channel and runs nothing, from the package or elsewhere.
TEST(LoaderRun, NoPackageReadsTheDocumentsFolderButADamagedOneRunsNothing) {
    const std::string zip = MakeZip({{"Main.php", "<?php Rem('from package'); ?>"}}, false);
    const std::string main = "<?php Rem('from package'); ?>";
    // The header promises 1000 bytes, but only the 29 of the script follow before the package
    // ends.
    const std::string runsPast = LocalEntry("Main.php", 0, 1000, 1000, main);
    // The header takes 30 bytes and the name 8, so with no extra field the data starts at 38 and
    // the cut leaves 12 of its 29 bytes.
    const std::string cut = zip.substr(0, 50); // inside the data of Main.php
    // The package is followed by four length bytes, lowest first, and then the marker. FF FF FF FF
    // reads as -1 when signed, and FF FF FF 7F as 2147483647, far past the file. The marker counts
    // only in its exact case, so the lower-case one leaves the program without a package.
    const struct {
        const char* Label;
        std::string Appended;
        bool Damaged;
    } cases[] = {
        {"bare loader", "", false},
        {"marker in other case", zip + std::string(4, '\0') + "*kestrumbuilder*", false},
        {"negative length", zip + std::string("\xff\xff\xff\xff", 4) + "*KestrumBuilder*", true},
        {"length beyond the file", zip + std::string("\xff\xff\xff\x7f", 4) + "*KestrumBuilder*", true},
        {"zero length", zip + std::string(4, '\0') + "*KestrumBuilder*", true},
        {"not an archive", Trailer(std::string(300, 'q')), true},
        {"archive cut short", Trailer(cut), true},
        {"entry running past the package", Trailer(runsPast), true},
    };
    for (const auto& c : cases) {
        TTempDir home;
        // Present in the damaged cases too, so that a wrong fall back to the documents folder
        // would show as a line in the log.
        home.Write("Documents/KS Projects/CDAR/Main.php", "<?php Rem('from documents'); ?>");
        home.Write("exe/Doc.log", "earlier run");
        const std::string program = MakeProgram(home.Dir() + "/exe", "Doc", c.Appended);
        // Both variables point into the temporary folder, so the tester's own user-dirs file has
        // no say and Documents under HOME is used.
        const TRunResult r =
            RunProgram(program, {"HOME=" + home.Dir(), "XDG_CONFIG_HOME=" + home.Dir() + "/.config"});
        const std::string log = ReadFile(home.Dir() + "/exe/Doc.log");
        if (c.Damaged) {
            EXPECT_NE(r.ExitCode, 0) << c.Label;
            EXPECT_THAT(Diagnostics(r), ElementsAre("[!] The program's package is damaged"))
                << c.Label << "\n"
                << r.Stderr;
            // The earlier text is gone and no Rem has run, which leaves just the closing empty
            // line.
            EXPECT_EQ(log, "\r\n") << c.Label;
        } else {
            EXPECT_EQ(r.ExitCode, 0) << c.Label;
            EXPECT_THAT(LogMessages(log), ElementsAre("[#] from documents")) << c.Label << "\n" << r.Stderr;
        }
    }
}

// The address space of the programs started while it lives is limited to `bytes`.
struct TAddressSpaceLimit {
    // The limits found at the start, put back by the destructor.
    rlimit saved{};
    explicit TAddressSpaceLimit(rlim_t bytes) {
        getrlimit(RLIMIT_AS, &saved);
        rlimit limited = saved;
        // Only the soft limit is lowered. The hard one stays, because an ordinary process could
        // not raise it again afterwards, and the soft limit may not exceed it, hence the min.
        limited.rlim_cur = std::min(bytes, saved.rlim_max);
        // The limit holds for the test process itself as well; started programs inherit it. The
        // object should therefore live no longer than the run it is meant for.
        setrlimit(RLIMIT_AS, &limited);
    }
    ~TAddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved); }
};

// Entries whose headers claim 4 GiB yield what the package holds: a stored one its megabyte present,
// a deflate bomb (100 MiB of zeros) no more than the resource bound; each is reported on the
// diagnostics channel, and the program runs in a modest address space.
TEST(LoaderRun, PackageEntriesYieldOnlyWhatThePackageHolds) {
    TTempDir dir;
    // The window size -15 makes zlib write raw deflate data without its own header and checksum,
    // the form a ZIP entry holds. One zero block of 1 MiB is fed in 100 times, so the script never
    // needs the whole 100 MiB.
    dir.Write("bomb.py",
              "import sys, zlib\n"
              "c = zlib.compressobj(9, zlib.DEFLATED, -15)\n"
              "z = bytes(1 << 20)\n"
              "sys.stdout.buffer.write(b''.join(c.compress(z) for _ in range(100)) + c.flush())\n");
    ASSERT_EQ(
        std::system(("/usr/bin/python3 '" + dir.Dir() + "/bomb.py' > '" + dir.Dir() + "/bomb'").c_str()), 0);
    const std::string bomb = ReadFile(dir.Dir() + "/bomb");
    const std::string megabyte(1 << 20, 'm');
    // big.bin is asked for first, which fixes the order of the two lengths in the log.
    const std::string main = "<?php Rem(strlen(Win32AppBones()->GetResource('big.bin')));\n"
                             "Rem(strlen(Win32AppBones()->GetResource('bomb.bin'))); ?>";
    // Local entries alone, with no central directory after them. The packed sizes are true, so the
    // end of each entry can be worked out from its header; only the unpacked sizes of the two big
    // ones are false, 4096 bytes short of 4 GiB.
    const std::string zip =
        LocalEntry("Main.php", 0, static_cast<std::uint32_t>(main.size()),
                   static_cast<std::uint32_t>(main.size()), main) +
        LocalEntry("bomb.bin", 8, 0xFFFFF000u, static_cast<std::uint32_t>(bomb.size()), bomb) +
        LocalEntry("big.bin", 0, 0xFFFFF000u, 1u << 20, megabyte);
    const std::string program = MakeProgram(dir.Dir(), "Bomb", Trailer(zip));
    TRunResult r;
    {
        // With 1 GiB of address space, a buffer of the claimed size could not be had. The inner
        // block lifts the limit before the test reads the results.
        const TAddressSpaceLimit limit(rlim_t{1} << 30);
        r = RunProgram(program);
    }
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    // The stored entry gives its 1048576 bytes. The bomb stops at 64 MiB, or 67108864 bytes,
    // although 104857600 could be unpacked from it.
    EXPECT_THAT(LogMessages(ReadFile(dir.Dir() + "/Bomb.log")),
                ElementsAre("[#] 1048576", "[#] " + std::to_string(64 << 20)));
    EXPECT_THAT(r.Stderr, HasSubstr("[?] Res \"big.bin\": the package entry is damaged or larger than"));
    EXPECT_THAT(r.Stderr, HasSubstr("[?] Res \"bomb.bin\": the package entry is damaged or larger than"));
}

TEST(LoaderRun, FatalErrorAbandonsOnlyItsCodeText) {
    // An uncaught error ends Main.php; a compile-time fatal error in a unit abandons that unit only.
    TFolderProject p({{"Main.php", "<?php Rem('start'); Uses('F'); Rem('after first'); Uses('F');\n"
                                   "Rem('after second'); nofunction(); Rem('never'); ?>"},
                      {"F.php", "<?php function f() {} Rem('F'); ?>"}});
    const TRunResult r = RunProgram(p.program);
    // The status comes from the uncaught error in Main.php, not from the unit that failed to
    // compile.
    EXPECT_EQ(r.ExitCode, 255);
    // F appears once: on the second Uses the function f already exists, so the unit fails while
    // being compiled and none of it runs. Main.php still goes on to its next line.
    EXPECT_THAT(LogMessages(p.Log()),
                ElementsAre("[#] start", "[#] F", "[#] after first", "[#] after second"));
    const std::vector<std::string> alerts = Alerts(r, "Calc.exe");
    // Stops the test on any other count, since both alerts are read by index below.
    ASSERT_EQ(alerts.size(), 2u) << r.Stderr;
    EXPECT_THAT(alerts[0], HasSubstr("Cannot redeclare f()"));
    EXPECT_THAT(alerts[0], HasSubstr("F.php"));
    EXPECT_THAT(alerts[1], HasSubstr("Call to undefined function nofunction()"));
    EXPECT_THAT(alerts[1], HasSubstr("Main.php"));
}

TEST(LoaderRun, ParseErrorIsReportedAndTheRunEndsWithStatus255) {
    TFolderProject p({{"Main.php", "<?php Rem('x') Rem('y'); ?>"}});
    const TRunResult r = RunProgram(p.program);
    EXPECT_EQ(r.ExitCode, 255);
    // The semicolon is missing after the first Rem, yet x is not recorded either: a text that does
    // not compile runs no part of itself.
    EXPECT_EQ(p.Log(), "\r\n");
    const std::vector<std::string> alerts = Alerts(r, "Calc.exe");
    ASSERT_EQ(alerts.size(), 1u) << r.Stderr;
    EXPECT_THAT(alerts[0], HasSubstr("syntax error"));
}

// An exit inside a unit ends the calling script as well, so Uses does not return to Main.php, and
// the run still counts as a success with its log complete.
TEST(LoaderRun, ExitInAUnitEndsTheScript) {
    TFolderProject p({{"Main.php", "<?php Rem('a'); Uses('X'); Rem('not reached'); ?>"},
                      {"X.php", "<?php Rem('x'); exit; ?>"}});
    const TRunResult r = RunProgram(p.program);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_THAT(LogMessages(p.Log()), ElementsAre("[#] a", "[#] x"));
}

TEST(LoaderRun, ProgramEndsWithTheScriptsExitStatus) {
    // A text given to exit is a message, so the status stays 0. An uncaught exception gives 255.
    // An exit in a shutdown function sets the status even after the script has ended normally, and
    // one inside try keeps its 5.
    const struct {
        const char* Main;
        int Status;
    } cases[] = {
        {"<?php Rem('a'); ?>", 0},
        {"<?php exit(3); ?>", 3},
        {"<?php Uses('X'); Rem('not reached'); ?>", 7},
        {"<?php exit('bye'); ?>", 0},
        {"<?php throw new Exception('uncaught'); ?>", 255},
        {"<?php register_shutdown_function(function () { exit(4); }); ?>", 4},
        {"<?php try { exit(5); } finally { Rem('finally'); } ?>", 5},
    };
    for (const auto& c : cases) {
        // X.php goes into each project, though a single case calls it to show that a unit's status
        // becomes the program's.
        TFolderProject p({{"Main.php", c.Main}, {"X.php", "<?php exit(7); ?>"}});
        const TRunResult r = RunProgram(p.program);
        EXPECT_EQ(r.ExitCode, c.Status) << c.Main << "\n" << r.Stderr;
    }
}

TEST(LoaderRun, GlobalObjectsAndBridgeDispatch) {
    // Each built-in object must be the same one through its global variable and through the
    // function of that name. B, two classes below Win32AppBones, must still reach its properties,
    // whatever their case. Unknown methods and properties give null, and a value assigned to an
    // unknown property is not kept.
    TFolderProject p({{"Main.php", R"(<?php
foreach (array('WIN32APPBONES','WIN32WNDBONES','WIN32CTLBONES','FILES','CLIPBOARD','EXPLORER') as $n) {
    Rem(get_class($GLOBALS[$n]) . ' ' . (call_user_func($n) === $GLOBALS[$n] ? 'same' : 'other'));
}
class A extends Win32AppBones {}
class B extends A { function Own() { return 'own'; } }
$b = new B;
Rem($b->ExePath === dirname($b->exename) . '/' ? 'path ok' : 'path wrong');
Rem($b->Own());
Rem(var_export(Files()->NoSuchMethod(), true));
Rem(var_export($b->Caption, true));
$b->anything = 5;
Rem(var_export(isset($b->anything), true));
?>)"}});
    const TRunResult r = RunProgram(p.program);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_THAT(LogMessages(p.Log()),
                ElementsAre("[#] Win32AppBones same", "[#] Win32WndBones same", "[#] Win32CtlBones same",
                            "[#] Files same", "[#] Clipboard same", "[#] Explorer same", "[#] path ok",
                            "[#] own", "[#] NULL", "[#] NULL", "[#] false"));
    EXPECT_TRUE(Alerts(r, "Calc.exe").empty()) << r.Stderr;
}

TEST(LoaderRun, WindowFunctionsAnswerForHandlesThatAreNotWindows) {
    // None of these numbers belongs to a window, as the script makes none. The calls must answer 0
    // or false, or simply return, and the last line shows that none of them ended the run.
    TFolderProject p(
        {{"Main.php", "<?php Rem(SendMessage(0, 12, 0, 'Hello')); Rem(SendMessage(987654, 14));\n"
                      "Rem(var_export(SetWindowText(0, 'x'), true)); SetWindowPos(5, 1, 2);\n"
                      "SetWindowSize(0, 10, 10); Rem('done'); ?>"}});
    const TRunResult r = RunProgram(p.program);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_THAT(LogMessages(p.Log()), ElementsAre("[#] 0", "[#] 0", "[#] false", "[#] done"));
}

TEST(LoaderRun, MissingEngineShowsTheBoxAndLeavesTheLogAlone) {
    // Two ways to have no engine: a path that leads nowhere, and a real library that holds no PHP.
    // The second path is that of a Debian-like x86-64 system; where it is absent, the case merely
    // repeats the first.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"no such file", "/nonexistent/libphp8.2.so"},
        {"not a PHP library", "/lib/x86_64-linux-gnu/libz.so.1"}};
    for (const auto& [label, library] : cases) {
        TFolderProject p({{"Main.php", "<?php Rem('must not run'); ?>"}});
        p.dir.Write("exe/Calc.log", "earlier run");
        const TRunResult r = RunProgram(p.program, {"SCRIVEL_PHP_LIBRARY=" + library});
        EXPECT_EQ(r.ExitCode, 0) << label;
        // The box names the same library in both cases, not the path that was set.
        EXPECT_THAT(Alerts(r, "Calc.exe"), ElementsAre("Required library \"libphp8.2.so\" is not found."))
            << label << "\n"
            << r.Stderr;
        // The earlier log survives here, unlike in a run with a damaged package, which replaces
        // it.
        EXPECT_EQ(p.Log(), "earlier run") << label;
    }
}

} // namespace

// Whether the process has the widget library mapped, as the script sees it.
const char kQtProbe[] = "function QtMapped() { return strpos(file_get_contents('/proc/self/maps'), "
                        "'libQt6Widgets') !== false ? 'Qt' : 'no Qt'; }\n";

TEST(LoaderRun, WindowLibraryIsLoadedOnlyWhenTheScriptMakesAWindow) {
    // Title, message pump, window queries and messages to handles need no window library while no
    // window exists; the first window loads it.
    TFolderProject p(
        {{"Main.php", std::string("<?php ") + kQtProbe +
                          "Rem(QtMapped());\n"
                          "$WIN32APPBONES->title = 'T'; $WIN32APPBONES->ProcessMessages();\n"
                          "Rem($WIN32APPBONES->AllWindowsHidden() ? 'hidden' : 'shown');\n"
                          "Rem(SendMessage(1, 12, 0, 'x')); Rem(SetWindowText(1, 'x') ? 'y' : 'n');\n"
                          "Rem(QtMapped());\n"
                          "$w = new Win32WndBones; $h = $w->InternalCreate(array());\n"
                          "Rem($h > 0 ? 'window' : 'none'); Rem(QtMapped());\n"
                          "Rem(SetWindowText($h, 'Main') ? 'y' : 'n'); ?>"}});
    const TRunResult r = RunProgram(p.program);
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    // The probe runs three times: at the start, after the title, the pump and the calls on handle
    // 1, and after the first window. Only the last may find the library mapped. Handle 1 belongs
    // to no window yet, hence 0 and n, while the real handle accepts its text.
    EXPECT_THAT(LogMessages(p.Log()), ElementsAre("[#] no Qt", "[#] hidden", "[#] 0", "[#] n", "[#] no Qt",
                                                  "[#] window", "[#] Qt", "[#] y"));
}

TEST(LoaderRun, MissingWindowLibraryIsReportedOnceAndTheScriptGoesOn) {
    TFolderProject p(
        {{"Main.php", "<?php $w = new Win32WndBones; Rem(var_export($w->InternalCreate(array()), true));\n"
                      "Clipboard()->Set('x'); Alert('box'); Rem('end'); ?>"}});
    // Takes the library from this project's own program folder, so other tests keep theirs.
    std::filesystem::remove(p.dir.Dir() + "/exe/libscrivel_gui.so");
    const TRunResult r = RunProgram(p.program);
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    const std::string message = "Calc.exe: Required library \"libscrivel_gui.so\" is not found";
    std::size_t count = 0;
    for (const std::string& line : Lines(r.Stderr)) {
        // Adds one for each line that starts with the message. The window, the clipboard and the
        // box each have a use for the library, but its absence may be reported once only.
        count += line.rfind(message, 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(count, 1u) << r.Stderr;
    // Boxes fall back to a line on standard error.
    EXPECT_THAT(Alerts(r, "Calc.exe"), ::testing::Contains("box")) << r.Stderr;
    // Creating the window gives null instead of an error, and the clipboard call and the box after
    // it do not keep the script from its last line.
    EXPECT_THAT(LogMessages(p.Log()), ElementsAre("[#] NULL", "[#] end"));
}

// The IDE program's command line, end to end: a ready-to-run folder in a temporary place with the
// Scrivel program, its loader/ folder and a project.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include <elf.h>

#include <QImage>

#include "IdeTestKit.h"
#include "ide/project/VerInfo.h"
#include "kit/Projects.h"
#include "shared/archive/PKZIP.h"
#include "shared/progdata/LoaderIcon.h"

using namespace idekit;
namespace fs = std::filesystem;

namespace {

// The section names of a 64-bit ELF file; empty for anything else.
std::vector<std::string> ElfSections(const std::string& bytes) {
    // The size test comes first, so the magic and the class byte are read only from a string long
    // enough to hold a whole header. The header is then copied out with memcpy, because string
    // data need not be aligned for an Elf64_Ehdr.
    Elf64_Ehdr h;
    if (bytes.size() < sizeof h || bytes.compare(0, 4, ELFMAG) != 0 || bytes[EI_CLASS] != ELFCLASS64)
        return {};
    std::memcpy(&h, bytes.data(), sizeof h);
    // The count is a 16-bit field, so even a damaged header asks for no more than 65535 entries
    // here.
    std::vector<Elf64_Shdr> sections(h.e_shnum);
    // The entry size must equal the struct's, or the copy below would read the table out of step.
    // The table must end inside the file, and the index of the name section must lie inside the
    // table. A file without sections is turned away by that last test as well, since index 0 is
    // already >= 0.
    if (h.e_shentsize != sizeof(Elf64_Shdr) ||
        h.e_shoff + sections.size() * sizeof(Elf64_Shdr) > bytes.size() || h.e_shstrndx >= sections.size())
        return {};
    std::memcpy(sections.data(), bytes.data() + h.e_shoff, sections.size() * sizeof(Elf64_Shdr));
    // Section names are kept in a section of their own; each header holds only an offset into it.
    const Elf64_Shdr& names = sections[h.e_shstrndx];
    std::vector<std::string> result;
    // A name that would start beyond the file is skipped, so the result can be shorter than the
    // section table. Reading through c_str() ends an unterminated last name at the string's
    // closing zero byte.
    for (const Elf64_Shdr& sh : sections)
        if (names.sh_offset + sh.sh_name < bytes.size())
            result.emplace_back(bytes.c_str() + names.sh_offset + sh.sh_name);
    return result;
}

// Each test gets its own fixture and so its own temporary folder. A test calls Assemble first:
// until then `ide` and `project` are empty and there is no program to run.
struct TDist : ::testing::Test {
    // Path() is joined to relative names without a separator, so the code relies on it ending in a
    // slash.
    TTempDir dir;
    // Path of the copied program in dist/, not of the one the build produced.
    std::string ide;
    // Full path of Hello.ksp as returned by Write; tests pass it as an argument and read the file
    // back through it.
    std::string project;

    // `realLoader`: the runtime's loader and its engine module; otherwise a small file of bytes.
    void Assemble(bool realLoader) {
        // copy_file does not create parent folders, so they have to exist before the copies below.
        fs::create_directories(dir.Path() + "dist/loader");
        fs::create_directories(dir.Path() + "home/Documents");
        ide = dir.Path() + "dist/Scrivel";
        // copy_file throws when the target exists, so Assemble can run only once in a test.
        fs::copy_file(SCRIVEL_IDE_PROGRAM, ide);
        if (realLoader) {
            // The engine modules are looked for in the folder of the built loader, and those whose
            // names start with "libscrivel_" are copied beside the loader's copy. rfind with
            // position 0 is a "starts with" test.
            const fs::path loader = SCRIVEL_LOADER;
            fs::copy_file(loader, dir.Path() + "dist/loader/ScrivelLdr");
            for (const auto& e : fs::directory_iterator(loader.parent_path()))
                if (e.path().filename().string().rfind("libscrivel_", 0) == 0)
                    fs::copy_file(e.path(), dir.Path() + "dist/loader/" + e.path().filename().string());
        } else {
            // A stand-in with the loader's icon image inside.
            dir.Write("dist/loader/ScrivelLdr",
                      std::string(5000, '\x7F') +
                          std::string(reinterpret_cast<const char*>(loadericon::LoaderIconBytes()),
                                      loadericon::kImageSize) +
                          "stand-in loader");
        }
        // Build=9 gives the build number something to be raised from: the first build must save
        // 10, which also shows that it is counted as a number and not as a digit. Windows.xml is
        // named here but not created, and builds of this project are still expected to succeed.
        project = dir.Write("Projects/Hello/Hello.ksp",
                            "[Build]\r\nExeName=Hello.exe\r\n\r\n[Version]\r\nBuild=9\r\n"
                            "\r\n[Resource]\r\nFile=Windows.xml\r\n");
        // Each Rem call becomes one line of the program's log; the second one has to be computed
        // by the engine, so the log shows 42 only if the script really ran.
        dir.Write("Projects/Hello/Main.php", "<?php Rem('hello from Main.php'); Rem(6 * 7); ?>");
    }
    // Runs the copied program in the temporary folder, which is why tests can give relative paths
    // such as Projects/Hello/Hello.ksp. The home, settings and documents folders all point into
    // that tree, away from those of the person running the tests. Run needs its namespace here,
    // because ::testing::Test has a member of that name which would be found first.
    TRunResult Ide(const std::vector<std::string>& args) {
        return idekit::Run(ide, args,
                           {"HOME=" + dir.Path() + "home", "XDG_CONFIG_HOME=" + dir.Path() + "home/.config",
                            "XDG_DOCUMENTS_DIR=" + dir.Path() + "home/Documents", "QT_QPA_PLATFORM=offscreen",
                            "SCRIVEL_UNATTENDED=1"},
                           dir.Path());
    }
};

} // namespace

// Checks the layout of a built program: the loader's bytes, then a package of n bytes, then a tail
// of 20 bytes that starts with n as a 32-bit number.
TEST_F(TDist, BuildPrintsTheProgramWhichIsTheLoaderAndThePackage) {
    Assemble(false);
    const TRunResult r = Ide({"--build", "Projects/Hello/Hello.ksp"});
    ASSERT_EQ(r.ExitCode, 0) << r.Stderr;
    const std::string program = dir.Path() + "Projects/Hello/exe/Hello.exe";
    // The project was given as a relative path, but the printed program path is absolute and
    // stands alone on its line, ready for a script to use.
    EXPECT_EQ(r.Stdout, program + "\n");
    const std::string loader = ReadFile(dir.Path() + "dist/loader/ScrivelLdr");
    const std::string bytes = ReadFile(program);
    // The loader is carried over byte for byte, which holds here because the project has no
    // appicon.bmp; with one, the icon inside the loader is replaced.
    EXPECT_EQ(bytes.substr(0, loader.size()), loader);
    const unsigned n = U32(bytes, bytes.size() - 20);
    EXPECT_EQ(bytes.size(), loader.size() + n + 20);
    TMemoryStream stream(bytes.substr(loader.size(), n));
    TZIPStrPack pack(&stream);
    // The comparison is exact, including the two slashes at the end of the stored path.
    EXPECT_EQ(pack.GetContent("scrivel.project.path"), dir.Path() + "Projects/Hello//");
    // The raised build number is saved, the run-time keys are written empty.
    const std::string ksp = ReadFile(project);
    // The section header is matched together with its key, so Build=10 has to stand directly under
    // [Version], with CR LF line ends kept.
    EXPECT_NE(ksp.find("[Version]\r\nBuild=10\r\n"), std::string::npos) << ksp;
    EXPECT_NE(ksp.find("[RunTime]\r\nFileName=\r\nPrjPath=\r\n"), std::string::npos) << ksp;
    // The IDE's own settings file is not touched by the command line.
    EXPECT_FALSE(Exists(dir.Path() + "dist/Scrivel.ini"));
}

// Each failing command must leave standard output empty, so that a caller reading the program's
// path from it gets nothing, and explain itself in one line on standard error.
TEST_F(TDist, FailuresExitNonZeroWithOneLine) {
    Assemble(false);
    dir.Write("Projects/Bad/Bad.ksp", "[Build]\r\nExeName=Bad\r\n");
    dir.Write("Projects/Bad/appicon.bmp", "not a picture");
    dir.Write("Projects/NoName/NoName.ksp", "[Project]\r\nTitle=x\r\n");
    // Opening a pipe for reading waits until someone writes to it, so the program has to look at
    // the kind of file before it opens it; otherwise this case would hang.
    ASSERT_EQ(::mkfifo((dir.Path() + "Projects/Fifo.ksp").c_str(), 0600), 0);
    // Exit code 1 is for a command that was understood but failed, 2 for arguments that make no
    // valid command.
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    // In the last case --standalone is an option and not a project, so the command still lacks its
    // project.
    const Case cases[] = {
        {{"--build", "Projects/Missing.ksp"}, 1, "cannot open project"},
        {{"--run", "Projects"}, 1, "it is a folder"},
        {{"--run", "Projects/Fifo.ksp"}, 1, "it is not a regular file"},
        {{"--build", "Projects/Bad/Bad.ksp"}, 1, "not a valid bitmap"},
        {{"--run", "Projects/NoName/NoName.ksp"}, 1, "Produced exe-file"},
        {{"--build"}, 2, "Usage"},
        {{"--build", "--standalone"}, 2, "Usage"},
    };
    for (const Case& c : cases) {
        const TRunResult r = Ide(c.args);
        EXPECT_EQ(r.ExitCode, c.code) << c.says;
        EXPECT_EQ(r.Stdout, "") << c.says;
        // An empty text has to be stopped here: find would return npos, and size() - 1 would wrap
        // round to the same value, so the one-line check below would pass.
        ASSERT_FALSE(r.Stderr.empty()) << c.says;
        EXPECT_NE(r.Stderr.find(c.says), std::string::npos) << r.Stderr;
        // The first line break must be the last character, which means exactly one line, and a
        // finished one.
        EXPECT_EQ(r.Stderr.find('\n'), r.Stderr.size() - 1) << "one line: " << r.Stderr;
    }
}

TEST_F(TDist, StandaloneBuildPacksTheProjectAndListsWhatItLeftOut) {
    Assemble(false);
    // The script library is a sibling of the project folder, yet KMInc.php is expected in the
    // package under its bare name.
    dir.Write("Projects/KM.Inc/KMInc.php", "<?php ?>");
    dir.Write("Outside/secret.txt", "not for the package");
    // The link itself lies in the project folder and only its target is outside. Leaving it out is
    // reported on standard error but does not fail the build.
    fs::create_symlink(dir.Path() + "Outside/secret.txt", dir.Path() + "Projects/Hello/secret.txt");
    const TRunResult r = Ide({"--build", "--standalone", "Projects/Hello/Hello.ksp"});
    ASSERT_EQ(r.ExitCode, 0) << r.Stderr;
    const std::string program = dir.Path() + "Projects/Hello/exe/Hello.exe";
    EXPECT_EQ(r.Stdout, program + "\n");
    EXPECT_EQ(r.Stderr, "Scrivel: Not in the package: \"secret.txt\", a link to a place outside the project "
                        "folder\n");
    const std::string bytes = ReadFile(program);
    const unsigned n = U32(bytes, bytes.size() - 20);
    // The start of the package is counted back from the end, so the loader's size is not needed:
    // the last 20 bytes are the tail and the n bytes before them are the package.
    TMemoryStream stream(bytes.substr(bytes.size() - 20 - n, n));
    TZIPStrPack pack(&stream);
    // The loader folder holds no engine: the program carries the system's.
    EXPECT_EQ(pack.Names(), (std::vector<std::string>{"scrivel.project.path", "Main.php", "KMInc.php",
                                                      "scrivel.lib/libphp8.2.so", "scrivel.libs"}));
    // The option itself is not changed by the command line.
    EXPECT_EQ(ReadFile(project).find("Standalone=1"), std::string::npos);
}

// The whole chain with the real loader: the project is built, the result is started, and what it
// logged comes back on standard output.
TEST_F(TDist, RunBuildsRunsTheRealLoaderAndPrintsTheProgramLog) {
    Assemble(true);
    const TRunResult r = Ide({"--run", project});
    ASSERT_EQ(r.ExitCode, 0) << r.Stderr;
    // Lines "hh:mm:ss.cc [#] text", CR LF each.
    const std::string& log = r.Stdout;
    EXPECT_NE(log.find(" [#] hello from Main.php\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" [#] 42\r\n"), std::string::npos) << log;
    // Standard output must equal the log file byte for byte, so the command may add no line of its
    // own, not even the program's path that --build prints.
    EXPECT_EQ(log, ReadFile(dir.Path() + "Projects/Hello/exe/Hello.log"));
    // The engine module has to be placed beside the program by the build.
    EXPECT_TRUE(Exists(dir.Path() + "Projects/Hello/exe/libscrivel_php.so"));
}

// Three runs of one project, in an order that matters: the first leaves a Hello.log behind, which
// the crashing second run must not present as its own.
TEST_F(TDist, RunPrintsTheLogThenTheDiagnosticsAndEndsWithTheProgramsStatus) {
    Assemble(true);
    dir.Write("Projects/Hello/Main.php",
              "<?php Rem('hello'); echo \"out\\n\"; Files()->Nope(); Rem('end'); ?>");
    TRunResult r = Ide({"--run", project});
    ASSERT_EQ(r.ExitCode, 0) << r.Stderr;
    const std::string log = ReadFile(dir.Path() + "Projects/Hello/exe/Hello.log");
    // The line after the undefined call was logged, so such a call is reported and the script goes
    // on.
    EXPECT_NE(log.find(" [#] end\r\n"), std::string::npos) << log;
    EXPECT_EQ(r.Stdout, log);
    // The exact comparison fixes the order and the marks: "[>]" for what the script echoed, "[?]"
    // for the diagnostic.
    EXPECT_EQ(r.Stderr, "[>] out\n[?] Files::Nope() is not defined\n");

    // A program that crashes before it writes a line: no log (the earlier one is not passed off as
    // this run's), the crash on the channel, and the signal in the exit status.
    dir.Write("Projects/Hello/Main.php",
              "<?php class R { public $i = 0; function __get($n) { return $this->{'p' . ++$this->i}; } }\n"
              "(new R)->a; ?>");
    // The script asks for p1, p2, p3 and so on from inside __get. PHP stops __get from re-entering
    // only for the same property name, so fresh names recurse until the stack is used up.
    r = Ide({"--run", project});
    // A death by signal is reported the way a shell does it, as 128 plus the signal number: 128 +
    // 11 = 139 for a segmentation fault.
    EXPECT_EQ(r.ExitCode, 128 + 11) << r.Stderr;
    EXPECT_EQ(r.Stdout, "");
    EXPECT_FALSE(Exists(dir.Path() + "Projects/Hello/exe/Hello.log"));
    EXPECT_NE(r.Stderr.find("[!] The program crashed: segmentation fault"), std::string::npos) << r.Stderr;

    // The script's exit status is the program's.
    dir.Write("Projects/Hello/Main.php", "<?php Rem('leaving'); exit(3); ?>");
    // The exit status 3 comes from the script, not from the command, and the lines logged before
    // exit() are still printed.
    r = Ide({"--run", project});
    EXPECT_EQ(r.ExitCode, 3) << r.Stderr;
    EXPECT_NE(r.Stdout.find(" [#] leaving\r\n"), std::string::npos) << r.Stdout;
}

TEST_F(TDist, RunStopsBeforeBuildingWhenAPhpFileDoesNotCompile) {
    Assemble(true);
    // The error is put on the third line of the file on purpose, so that the message below has to
    // name both the right file and the right line. Main.php itself is valid, so checking only the
    // start file would not be enough.
    dir.Write("Projects/Hello/MainWnd.php",
              "<?php\nclass MainWnd extends Win32Wnd {\n  function f() { $a = ; }\n}\n");
    dir.Write("Projects/Hello/Main.php", "<?php Rem('must not run'); ?>");
    TRunResult r = Ide({"--run", project});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Stdout, "");
    // Only the start of the message is compared; whatever follows the parser's text is left open.
    EXPECT_EQ(r.Stderr.rfind("Scrivel: MainWnd.php:3: Parse error: syntax error, unexpected token \";\"", 0),
              0u)
        << r.Stderr;
    // No program file exists, so the check ran before the build and not between building and
    // starting.
    EXPECT_FALSE(Exists(dir.Path() + "Projects/Hello/exe/Hello.exe"));
    // Fixed, it runs; --build alone never checks.
    dir.Write("Projects/Hello/MainWnd.php", "<?php\nclass MainWnd extends Win32Wnd {}\n");
    r = Ide({"--run", project});
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    dir.Write("Projects/Hello/Other.php", "<?php {");
    // The unclosed brace in Other.php would stop --run, but --build is expected to succeed with
    // it.
    EXPECT_EQ(Ide({"--build", project}).ExitCode, 0);
}

TEST_F(TDist, ProgramCarriesItsVersionRecord) {
    Assemble(false);
    // The record is read from the program's file, without starting the program.
    TFileVersionInfo info(ide);
    EXPECT_EQ(info.Expand("{P} {MAJ}.{MIN}"), "Scrivel 1.0");
}

TEST_F(TDist, RealLoaderCarriesItsIconWhereTheBuilderFindsIt) {
    Assemble(true);
    // The colour depends on both x and y with different weights, so a picture that was flipped or
    // had its axes swapped would not match below. For x = 1, y = 0 the value is 7 and the colour
    // 0x150E07.
    WriteBmp(dir.Path() + "Projects/Hello/appicon.bmp", 32, 32,
             [](int x, int y) { return unsigned(x * 7 + y) * 0x030201u; });
    const TRunResult r = Ide({"--build", project});
    ASSERT_EQ(r.ExitCode, 0) << r.Stderr;
    const std::string loader = ReadFile(dir.Path() + "dist/loader/ScrivelLdr");
    const std::string image(reinterpret_cast<const char*>(loadericon::LoaderIconBytes()),
                            loadericon::kImageSize);
    // The built-in icon image serves as the search pattern, so its offset is found in whatever
    // loader was built, without a fixed position.
    const std::size_t at = loader.find(image);
    ASSERT_NE(at, std::string::npos) << "the loader holds its icon image";
    // A second copy would make it ambiguous which one the builder replaces and which one is shown.
    EXPECT_EQ(loader.find(image, at + 1), std::string::npos) << "exactly once";
    // The builder searches only the last 1,044,480 bytes of the loader for the marker.
    ASSERT_LT(loader.size() - (at + loadericon::kHeaderSize + loadericon::kMarkerOffset), 1044480u);
    const std::string program = ReadFile(dir.Path() + "Projects/Hello/exe/Hello.exe");
    // The offset found in the loader is used on the built program: the icon is replaced in place,
    // so nothing before it may shift.
    const QImage icon = loadericon::IconToImage(reinterpret_cast<const std::uint8_t*>(program.data() + at));
    // The product can exceed 24 bits: x = y = 31 gives 248 and 0x02E9F0F8. Or-ing with 0xFF000000
    // swallows the excess in the alpha byte, which leaves the colour 0xE9F0F8, fully opaque.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(icon.pixel(x, y), 0xFF000000u | (unsigned(x * 7 + y) * 0x030201u)) << x << "," << y;
}

TEST_F(TDist, ProjectsNeverMakeTheBuildWriteOutsideTheirFolder) {
    Assemble(false);
    // This folder lies in the temporary tree but outside Projects/Hello, and holds one file whose
    // name and text are checked after the builds.
    const std::string victimDir = dir.Path() + "victim/";
    fs::create_directories(victimDir);
    const std::string victim = dir.Write("victim/victim.cpp", "int main() {}\n");
    // The comment, the single quotes and the spacing would be lost if the file were parsed and
    // written again, so the comparison below notices even a rewrite with the same meaning.
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<!-- by hand -->\n<Windows>\n <WINDOW id='x'/>\n</Windows>\n";
    dir.Write("Projects/Hello/Windows.xml", xml);

    // A second run-time section in other letter case names another folder: ignored.
    dir.Write("Projects/Hello/Hello.ksp", "[Build]\r\nExeName=Hello\r\n\r\n[Resource]\r\nFile=Windows.xml\r\n"
                                          "\r\n[RunTime]\r\nPrjPath=\r\n\r\n[runtime]\r\nprjpath=" +
                                              victimDir + "\r\n");
    TRunResult r = Ide({"--build", project});
    ASSERT_EQ(r.ExitCode, 0) << r.Stderr;
    // The program is named as ExeName says: no ".exe" is added when the project gives none.
    EXPECT_EQ(r.Stdout, dir.Path() + "Projects/Hello/exe/Hello\n");
    // Counts the entries of the folder: one means that victim.cpp is still alone there.
    EXPECT_EQ(std::distance(fs::directory_iterator(victimDir), fs::directory_iterator()), 1);
    // The window file is left as it was: nothing in the tree changed.
    EXPECT_EQ(ReadFile(dir.Path() + "Projects/Hello/Windows.xml"), xml);

    // A window file outside the project folder is refused with a reason.
    dir.Write("Projects/Hello/Hello.ksp",
              "[Build]\r\nExeName=Hello\r\n\r\n[Resource]\r\nFile=../../victim/victim.cpp\r\n");
    // From Projects/Hello the two ".." lead to the temporary folder's root, so the path does name
    // an existing file. The refusal is therefore about its place, not about a file that cannot be
    // found.
    r = Ide({"--build", project});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Stderr.find("outside the project folder"), std::string::npos) << r.Stderr;
    EXPECT_EQ(ReadFile(victim), "int main() {}\n");
}

TEST_F(TDist, AFailedEngineCopyFailsBuildAndRun) {
    Assemble(false);
    // The name puts this file among the modules that are copied beside a built program. Its
    // content does not matter, since the copy is meant to fail.
    dir.Write("dist/loader/libscrivel_php.so", "module");
    // Something that cannot be replaced stands where the module's copy goes.
    dir.Write("Projects/Hello/exe/libscrivel_php.so/in-the-way", "x");
    // --run builds first, so it has to stop with the same error instead of starting a program
    // without its engine.
    for (const char* command : {"--build", "--run"}) {
        const TRunResult r = Ide({command, project});
        EXPECT_EQ(r.ExitCode, 1) << command;
        EXPECT_NE(r.Stderr.find("libscrivel_php.so"), std::string::npos) << r.Stderr;
        EXPECT_EQ(r.Stdout, "") << command;
    }
    // After the failed copy no program is left that would look finished but lack its module.
    EXPECT_FALSE(Exists(dir.Path() + "Projects/Hello/exe/Hello.exe"));
}

// A built program's folder holds the program and our modules without debug information or symbol
// tables, within a megabyte (the engine library, when delivered, comes on top).
TEST_F(TDist, ProgramFolderShipsStrippedModules) {
    Assemble(true);
    const TRunResult r = Ide({"--build", project});
    ASSERT_EQ(r.ExitCode, 0) << r.Stderr;
    std::uintmax_t ours = 0;
    int elfFiles = 0;
    for (const auto& e : fs::directory_iterator(dir.Path() + "Projects/Hello/exe")) {
        const std::string name = e.path().filename().string();
        // The engine library is not ours to strip or to keep small, so it is left out of both the
        // size and the section checks.
        if (name.rfind("libphp", 0) == 0)
            continue;
        ours += e.file_size();
        const std::vector<std::string> sections = ElfSections(ReadFile(e.path().string()));
        // Adds 1 for a file with readable ELF sections and 0 for anything else.
        elfFiles += !sections.empty();
        for (const std::string& section : sections) {
            EXPECT_NE(section.rfind(".debug", 0), 0u) << name << " " << section;
            EXPECT_NE(section, ".symtab") << name;
        }
    }
    // This count also guards the loop above: if ElfSections returned nothing for every file, the
    // checks on section names would pass without having looked at one.
    EXPECT_EQ(elfFiles, 3); // the program, the engine module, the window module
    // The limit is 1,048,576 bytes for all files in the folder except the engine library, ELF or
    // not.
    EXPECT_LE(ours, 1u << 20);
}

namespace {

// Every path under `root` with its kind ("d" folder, "f" file), sorted.
std::vector<std::string> Tree(const std::string& root) {
    // The walk uses an error code instead of exceptions: a root that does not exist gives an empty
    // list, and an error on the way ends the list early. Cutting off the root keeps the leading
    // slash, as in "f /usr/bin/calc", provided `root` is given without a trailing one.
    std::vector<std::string> paths;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        paths.push_back((it->is_directory() ? "d " : "f ") + it->path().string().substr(root.size()));
    // Folders are walked in no particular order; sorting lets two lists be compared directly.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The Calc sample beside the script library under Projects/, with a Main.php that presses 1 2 + 3 =.
std::string CalcProject(const TTempDir& dir) {
    // The library has to sit beside the sample's folder, since the sample's scripts take KMInc
    // from there.
    kit::CopyScriptLibrary(dir.Path() + "Projects");
    kit::CopySample("Calc", dir.Path() + "Projects/Calc");
    // 12 + 3 makes the log line "display 15" that the package and install tests look for, which
    // shows that the window, its buttons and the engine all worked.
    dir.Write("Projects/Calc/Main.php", R"(<?php
Uses("KMInc", "CalcEngine");
$App = new Win32App("Windows.xml");
$w = $App->Wnd("MainWnd");
foreach (['1', '2', 'Add', '3', 'Equals'] as $k) SendMessage($w->Ctl('btn' . $k)->Handle, 245, 0, 0);
Rem('display ' . $w->boxDisplay->text);
?>)");
    return dir.Path() + "Projects/Calc/Calc.ksp";
}

} // namespace

// Builds the package, reads its fields and files with dpkg-deb, and then starts the unpacked
// program. dpkg-deb must be present on the machine; only lintian is optional.
TEST_F(TDist, PackageDebHoldsTheOneFileProgramThatRunsFromTheUnpackedTree) {
    Assemble(true);
    const std::string calc = CalcProject(dir);
    const TRunResult r = Ide({"--package", "deb", calc});
    ASSERT_EQ(r.ExitCode, 0) << r.Stderr;
    const std::string deb = dir.Path() + "Projects/Calc/exe/calc_1.0.1_amd64.deb"; // the build raised 0 to 1
    EXPECT_EQ(r.Stdout, deb + "\n");

    const TRunResult info = idekit::Run("dpkg-deb", {"--info", deb});
    ASSERT_EQ(info.ExitCode, 0) << info.Stderr;
    // dpkg-deb indents the control fields by one space. Matching that space and, for most fields,
    // the line end keeps a longer value such as 1.0.10 from passing for 1.0.1.
    for (const char* field :
         {" Package: calc\n", " Version: 1.0.1\n", " Architecture: amd64\n", " Maintainer: Scrivel samples <",
          " Section: misc\n", " Description: Pocket calculator\n"})
        EXPECT_NE(info.Stdout.find(field), std::string::npos) << field << info.Stdout;
    // Only the package names are looked for, so the version limits can differ between the systems
    // the test is built on.
    for (const char* needed : {"libc6", "libqt6widgets6", "libqt6gui6", "libqt6core6"})
        EXPECT_NE(info.Stdout.find(needed), std::string::npos) << needed;

    const std::string root = dir.Path() + "root";
    // -x only unpacks the files: nothing is installed, and no administrator rights are needed.
    ASSERT_EQ(idekit::Run("dpkg-deb", {"-x", deb, root}).ExitCode, 0);
    const std::vector<std::string> tree = Tree(root);
    for (const std::string file :
         {"f /usr/bin/calc", "f /usr/share/applications/calc.desktop",
          "f /usr/share/icons/hicolor/16x16/apps/calc.png", "f /usr/share/icons/hicolor/32x32/apps/calc.png",
          "f /usr/share/icons/hicolor/48x48/apps/calc.png", "f /usr/share/doc/calc/copyright"})
        EXPECT_NE(std::find(tree.begin(), tree.end(), file), tree.end()) << file;
    // The list was taken before the program is started, so the log it later writes into the same
    // folder is not counted.
    EXPECT_EQ(std::count_if(tree.begin(), tree.end(),
                            [](const std::string& p) { return p.rfind("f /usr/bin/", 0) == 0; }),
              1)
        << "one file: nothing beside the program";
    // An image that cannot be loaded has size 0 x 0, so this also checks that each PNG can be
    // read.
    for (const int size : {16, 32, 48}) {
        const std::string n = std::to_string(size);
        const QImage png(
            QString::fromStdString(root + "/usr/share/icons/hicolor/" + n + "x" + n + "/apps/calc.png"));
        EXPECT_EQ(png.size(), QSize(size, size)) << size;
    }
    // The line break before each key ties it to the start of a line, so Name= cannot be satisfied
    // by the end of a longer key. Exec is the bare command here, because /usr/bin is on the search
    // path.
    const std::string desktop = ReadFile(root + "/usr/share/applications/calc.desktop");
    EXPECT_NE(desktop.find("\nExec=calc\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nIcon=calc\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nName=Calc\n"), std::string::npos) << desktop;

    // The program runs from the unpacked tree, alone.
    const TRunResult run = idekit::Run(root + "/usr/bin/calc", {},
                                       {"QT_QPA_PLATFORM=offscreen", "SCRIVEL_UNATTENDED=1"}, dir.Path());
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
    EXPECT_NE(ReadFile(root + "/usr/bin/calc.log").find(" [#] display 15\r\n"), std::string::npos)
        << run.Stderr;

    // This has to stay the last step: GTEST_SKIP leaves the test at once. `command` is built into
    // the shell, hence the call through sh.
    if (idekit::Run("sh", {"-c", "command -v lintian"}).ExitCode != 0)
        GTEST_SKIP() << "lintian is not installed: the package was not checked with it";
    // Only lines marked "E: " fail the test, so warnings are accepted. Without the option, lintian
    // cuts off long runs of the same tag.
    const TRunResult lint = idekit::Run("lintian", {"--no-tag-display-limit", deb});
    EXPECT_EQ(lint.Stdout.find("E: "), std::string::npos) << lint.Stdout;
}

// The home folder is listed before anything is installed and must be the same after the uninstall,
// including folders the installation had to create.
TEST_F(TDist, InstallForTheUserAndUninstallLeaveTheFoldersAsTheyWere) {
    Assemble(true);
    const std::string calc = CalcProject(dir);
    const std::string home = dir.Path() + "home";
    dir.Write("home/.local/share/applications/other.desktop", "[Desktop Entry]\n"); // someone else's
    const std::vector<std::string> before = Tree(home);
    // The first two entries take XDG_DATA_HOME out of the environment, so a value from the
    // tester's own session cannot send the files anywhere but to .local/share under the temporary
    // home.
    const std::vector<std::string> env = {"-u",
                                          "XDG_DATA_HOME",
                                          "HOME=" + home,
                                          "XDG_CONFIG_HOME=" + home + "/.config",
                                          "QT_QPA_PLATFORM=offscreen",
                                          "SCRIVEL_UNATTENDED=1"};

    // A file of that name that the installation did not write is left alone, and nothing is installed.
    dir.Write("home/.local/bin/calc", "someone else's calc");
    const TRunResult refused = idekit::Run(ide, {"--install-user", calc}, env, dir.Path());
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Stderr.find("was not installed for \"calc\""), std::string::npos) << refused.Stderr;
    EXPECT_EQ(ReadFile(home + "/.local/bin/calc"), "someone else's calc");
    // The refusal comes before any file is written, so no menu entry is left pointing at someone
    // else's program.
    EXPECT_FALSE(Exists(home + "/.local/share/applications/calc.desktop"));
    // Takes away the folder that the foreign file brought with it, so that the home folder is
    // again as it was when `before` was listed.
    fs::remove_all(home + "/.local/bin");

    const TRunResult install = idekit::Run(ide, {"--install-user", calc}, env, dir.Path());
    ASSERT_EQ(install.ExitCode, 0) << install.Stderr;
    const std::string bin = home + "/.local/bin/calc";
    const std::string share = home + "/.local/share/";
    // The exact text fixes which files are installed and in what order they are printed; the
    // uninstall must later print the same list.
    EXPECT_EQ(install.Stdout, bin + "\n" + share + "applications/calc.desktop\n" + share +
                                  "icons/hicolor/16x16/apps/calc.png\n" + share +
                                  "icons/hicolor/32x32/apps/calc.png\n" + share +
                                  "icons/hicolor/48x48/apps/calc.png\n");
    // Unlike in the package, Exec holds the full path, so the entry works even when .local/bin is
    // not on the search path.
    EXPECT_NE(ReadFile(share + "applications/calc.desktop").find("\nExec=" + bin + "\n"), std::string::npos);
    EXPECT_NE(fs::status(bin).permissions() & fs::perms::owner_exec, fs::perms::none);
    const TRunResult run =
        idekit::Run(bin, {}, {"QT_QPA_PLATFORM=offscreen", "SCRIVEL_UNATTENDED=1"}, dir.Path());
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
    EXPECT_NE(ReadFile(bin + ".log").find(" [#] display 15\r\n"), std::string::npos) << run.Stderr;
    fs::remove(bin + ".log"); // the program's own log, not the installation's

    // Installing again (a newer build) adds nothing to take back.
    ASSERT_EQ(idekit::Run(ide, {"--install-user", calc}, env, dir.Path()).ExitCode, 0);
    // This follows a second installation, so the record of installed files must still name each
    // file once, and files from the first installation must not count as foreign.
    const TRunResult uninstall = idekit::Run(ide, {"--uninstall-user", calc}, env, dir.Path());
    ASSERT_EQ(uninstall.ExitCode, 0) << uninstall.Stderr;
    EXPECT_EQ(uninstall.Stdout, install.Stdout);
    // The project's own files changed (the build number): only the home folder is compared.
    EXPECT_EQ(Tree(home), before);
    EXPECT_EQ(ReadFile(home + "/.local/share/applications/other.desktop"), "[Desktop Entry]\n");

    // With nothing left to remove, the command fails with one line instead of reporting an empty
    // success.
    const TRunResult again = idekit::Run(ide, {"--uninstall-user", calc}, env, dir.Path());
    EXPECT_EQ(again.ExitCode, 1);
    EXPECT_NE(again.Stderr.find("not installed"), std::string::npos) << again.Stderr;
    EXPECT_EQ(again.Stderr.find('\n'), again.Stderr.size() - 1) << again.Stderr;
}

TEST_F(TDist, PackageCommandsRefuseWrongArguments) {
    Assemble(false);
    // In turn: no format, an unsupported format, no project after the format, no project at all,
    // and one project too many. All of them are usage errors, found from the arguments alone.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--package", project},
                                               {"--package", "rpm", project},
                                               {"--package", "deb"},
                                               {"--install-user"},
                                               {"--uninstall-user", project, project}}) {
        const TRunResult r = Ide(args);
        EXPECT_EQ(r.ExitCode, 2) << args.size();
        EXPECT_NE(r.Stderr.find("Usage"), std::string::npos) << r.Stderr;
    }
    // The arguments are now correct and the fault lies in the project, so the exit code is 1
    // instead of 2. The message must quote the name, so that the user can find it in the project's
    // settings.
    dir.Write("Projects/Hello/Hello.ksp",
              "[Build]\r\nExeName=Hello.exe\r\n\r\n[Package]\r\nName=Not Valid\r\n");
    const TRunResult r = Ide({"--package", "deb", project});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Stderr.find("\"Not Valid\" is not valid"), std::string::npos) << r.Stderr;
}

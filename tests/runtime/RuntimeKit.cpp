/*
 * Assembles runnable program files for tests and turns what they leave behind into lists that
 * tests can compare. MakeZip packs an entry naming the project folder, Trailer adds length and
 * marker, and MakeProgram joins that to a copy of the loader. RunProgram starts the file through
 * the shell and collects the exit code and both output streams. LogMessages, Alerts and
 * Diagnostics then pick the wanted lines out of the log text and of standard error. The log
 * functions of the two project types read a file from disk, so they need a finished run first.
 */
#include "RuntimeKit.h"

#include "kit/Projects.h"
#include "kit/Shell.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace rtkit {

using kit::Quote;

std::string LoaderFile() {
    return SCRIVEL_LOADER;
}

std::string ModuleFile() {
    return (fs::path(SCRIVEL_LOADER).parent_path() / "libscrivel_php.so").string();
}

std::string GuiModuleFile() {
    return (fs::path(SCRIVEL_LOADER).parent_path() / "libscrivel_gui.so").string();
}

std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries, bool deflate) {
    TTempDir dir;
    // Arguments of the script: 1 is the archive to write, 2 the compression flag, and from 3 on
    // come pairs of entry name and content file.
    std::string script = "import sys, zipfile\n"
                         "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED if sys.argv[2] == '1' "
                         "else zipfile.ZIP_STORED)\n"
                         "for i in range(3, len(sys.argv), 2):\n"
                         "    z.writestr(sys.argv[i], open(sys.argv[i + 1], 'rb').read())\n"
                         "z.close()\n";
    dir.Write("make.py", script);
    std::string cmd = "/usr/bin/python3 " + Quote(dir.Path() + "make.py") + " " +
                      Quote(dir.Path() + "out.zip") + (deflate ? " 1" : " 0");
    int n = 0;
    for (const auto& [name, content] : entries) {
        // Contents travel in numbered files c0, c1 and so on, so they may hold any bytes, and an
        // entry name with slashes or a repeated name cannot disturb the file names.
        const std::string file = "c" + std::to_string(n++);
        dir.Write(file, content);
        cmd += " " + Quote(name) + " " + Quote(dir.Path() + file);
    }
    // Any non-zero status counts as failure: the shell could not start, Python ended with an
    // error, or a signal killed it.
    if (std::system(cmd.c_str()) != 0) {
        throw std::runtime_error("python zipfile failed");
    }
    return ReadFile(dir.Path() + "out.zip");
}

std::string Trailer(const std::string& archive) {
    std::string out = archive;
    const auto n = static_cast<std::uint32_t>(archive.size());
    // Lowest byte first: an archive of 300 bytes (0x12C) gives 2C 01 00 00.
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    }
    return out + "*KestrumBuilder*";
}

std::string MakeProgram(const std::string& dir, const std::string& name, const std::string& appended) {
    const std::string path = dir + "/" + name;
    {
        // The inner block closes the stream before the path is returned. Otherwise bytes could
        // still be unwritten, and Linux refuses to execute a file that is open for writing.
        std::ofstream out(path, std::ios::binary);
        out << ReadFile(LoaderFile()) << appended;
    }
    // A file made by ofstream has no execute permission. This replaces its mode with 0750.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // A second program built in the same folder finds the modules already there; without
    // skip_existing the copy would throw.
    fs::copy_file(ModuleFile(), dir + "/libscrivel_php.so", fs::copy_options::skip_existing);
    fs::copy_file(GuiModuleFile(), dir + "/libscrivel_gui.so", fs::copy_options::skip_existing);
    return path;
}

TRunResult RunProgram(const std::string& program, const std::vector<std::string>& env,
                      const std::vector<std::string>& args) {
    const fs::path prog(program);
    const std::string dir = prog.parent_path().string();
    TTempDir out;
    // env takes its options (-u NAME) before the first assignment; an entry of `env` wins over the
    // defaults by coming after them.
    std::string unset;
    // The leading space matters: every default is preceded by one, so the search below can look
    // for " NAME=" and not hit the tail of a longer name.
    std::string set = " SCRIVEL_UNATTENDED=1 QT_QPA_PLATFORM=offscreen";
    for (const std::string& e : env) {
        const auto eq = e.find('=');
        // Only an entry whose first "=" is its last character clears a variable. "A=" clears A,
        // while "A=b=" is an ordinary assignment.
        if (eq != std::string::npos && eq + 1 == e.size()) {
            unset += " -u " + Quote(e.substr(0, eq));
            const std::string fixed = " " + e; // "NAME=" prefix of a default to leave out
            if (const auto at = set.find(fixed); at != std::string::npos) {
                // Removes the default up to the next space. For the last default no space follows,
                // and the huge count makes erase stop at the end of the text. Left in place, the
                // assignment would set the variable again after -u had removed it.
                set.erase(at, set.find(' ', at + 1) - at);
            }
        } else {
            set += " " + Quote(e);
        }
    }
    std::string cmd = "cd " + Quote(dir) + " && env" + unset + set;
    cmd += " " + Quote(program);
    for (const std::string& a : args) {
        cmd += " " + Quote(a);
    }
    // With standard input at /dev/null, a program that reads it gets end of file at once and
    // cannot hang the test.
    cmd += " >" + Quote(out.Path() + "o") + " 2>" + Quote(out.Path() + "e") + " </dev/null";
    const int status = std::system(cmd.c_str());
    TRunResult r;
    // A shell reports a child killed by signal 11 as exit code 139. The second branch gives the
    // same number when the shell itself was killed.
    r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.Stdout = ReadFile(out.Path() + "o");
    r.Stderr = ReadFile(out.Path() + "e");
    return r;
}

std::vector<std::string> LogMessages(const std::string& logText) {
    // The stamp with its trailing space is exactly 12 characters, the number used for cutting
    // below.
    static const std::regex stamp(R"(^\d\d:\d\d:\d\d\.\d\d $)");
    std::vector<std::string> messages;
    if (logText.size() < 2 || logText.compare(logText.size() - 2, 2, "\r\n") != 0) {
        return {"<malformed log>", logText};
    }
    // Drops only the line end that forms the closing empty line. "12:00:00.00 a\r\n\r\n" leaves
    // "12:00:00.00 a\r\n" and yields "a"; a text of just "\r\n" yields no messages.
    const std::string body = logText.substr(0, logText.size() - 2);
    std::size_t pos = 0;
    while (pos < body.size()) {
        const std::size_t end = body.find("\r\n", pos);
        // The test for npos must come first, since the subtraction means nothing without a line
        // end. A message that contains a line break fails here too, because its second part has no
        // stamp.
        if (end == std::string::npos || end - pos < 12 || !std::regex_match(body.substr(pos, 12), stamp)) {
            return {"<malformed log>", logText};
        }
        messages.push_back(body.substr(pos + 12, end - pos - 12));
        pos = end + 2;
    }
    return messages;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // Splits at "\n" only, so a "\r" stays on the line. A final line end adds no empty line.
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Alerts(const TRunResult& r, const std::string& caption) {
    std::vector<std::string> out;
    for (const std::string& line : Lines(r.Stderr)) {
        // Searching backwards from position 0 compares the start of the line only. With the
        // caption "Question", "Question: Delete it?" gives "Delete it?".
        if (line.rfind(caption + ": ", 0) == 0) {
            out.push_back(line.substr(caption.size() + 2));
        }
    }
    return out;
}

std::vector<std::string> Diagnostics(const TRunResult& r) {
    static const std::regex prefix(R"(^\[[>:x!?]\].*)");
    std::vector<std::string> out;
    for (const std::string& line : Lines(r.Stderr)) {
        if (std::regex_match(line, prefix)) {
            out.push_back(line);
        }
    }
    return out;
}

TFolderProject::TFolderProject(const TFiles& files, const std::string& exeName) {
    for (const auto& [name, content] : files) {
        dir.Write("Prj/" + name, content);
    }
    // The placeholder brings the exe folder into being, which MakeProgram needs because opening a
    // stream creates no folders.
    dir.Write("exe/.keep", "");
    // The builder writes the project folder with its trailing separator and one more.
    program = MakeProgram(dir.Path() + "exe", exeName,
                          Trailer(MakeZip({{"scrivel.project.path", dir.Path() + "Prj//"}}, true)));
}

TLibraryProject::TLibraryProject(const std::string& sample) {
    kit::CopyScriptLibrary(dir_.Dir());
    // Makes Prj as well as exe, so the sample has a folder to go into. With no sample the project
    // stays empty until Write fills it.
    fs::create_directories(Prj() + "/exe");
    if (!sample.empty()) {
        kit::CopySample(sample, Prj());
    }
}

TRunResult TLibraryProject::Run(const std::vector<std::string>& env) const {
    // The package holds only the folder's path, not its files, so whatever Write changed since the
    // last run takes effect in the next one. T.exe is overwritten each time.
    const std::string program = MakeProgram(Prj() + "/exe", "T.exe",
                                            Trailer(MakeZip({{"scrivel.project.path", Prj() + "//"}}, true)));
    return RunProgram(program, env);
}

std::vector<std::string> TLibraryProject::Log() const {
    return LogMessages(ReadFile(Prj() + "/exe/T.log"));
}

std::vector<std::string> TLibraryProject::Recorded() const {
    std::vector<std::string> out;
    for (const auto& l : Log()) {
        // Keeps only lines marked "[#] " and cuts those four characters off. Other log lines are
        // dropped silently, so a test that expects them must use Log.
        if (l.rfind("[#] ", 0) == 0 && l.rfind("[#] KM.Inc:", 0) != 0) {
            out.push_back(l.substr(4));
        }
    }
    return out;
}

} // namespace rtkit

// scrivel-highlight, the dump tool: one digit per character and one output line per logical line of
// the file, the mode by option or by extension, tabs expanded as the editor loads them, and errors
// reported with a non-zero exit code.

#include <gtest/gtest.h>

#include "kit/Files.h"
#include "kit/TempDir.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TRun {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

class ToolTest : public ::testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& bytes) { return temp_.Write(name, bytes); }

    // Runs the tool with the arguments (each quoted for the shell).
    TRun Run(const std::vector<std::string>& args) {
        std::string cmd = "'" SCRIVEL_HIGHLIGHT_TOOL "'";
        for (const std::string& a : args) {
            cmd += " '" + a + "'";
        }
        const fs::path err = dir_ / "stderr.txt";
        cmd += " 2>'" + err.string() + "'";
        TRun r;
        FILE* pipe = ::popen(cmd.c_str(), "r");
        if (!pipe) {
            return r;
        }
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) {
            r.Out.append(buf, n);
        }
        const int status = ::pclose(pipe);
        r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.Err = kit::ReadFile(err);
        return r;
    }

    kit::TTempDir temp_;
    const fs::path dir_ = temp_.Dir();
};

TEST_F(ToolTest, PrintsOneDigitPerCharacterAndALinePerLogicalLine) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> options;
        const char* expected;
    } cases[] = {
        // CR LF breaks, a TAB as four spaces, the last line without a break.
        {"page.php", "<?php\techo 1;\r\n?>\r\n<b>", {}, "6666611116666141\n66\n666\n"},
        {"empty.php", "", {}, "\n"},
        {"blank-lines.php", "a\n\n\nb\n", {}, "0\n\n\n0\n"},
        // The mode follows the extension unless an option names it.
        {"lib.Js", "var x", {}, "66610\n"},
        {"notes.txt", "var x\n<b>", {}, "00000\n000\n"},
        {"notes2.txt", "color", {"--css"}, "66666\n"},
        {"page2.php", "var x", {"--js"}, "66610\n"},
        {"style.css", "p { }", {}, "61111\n"},
        // One digit per code point: é is two bytes, the invalid byte 0xFF a raw byte of its own.
        {"bytes.php", "<?php $\xC3\xA9\xFF ?>", {}, "666661221166\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(Write(c.name, c.bytes).string());
        const TRun r = Run(args);
        EXPECT_EQ(r.Exit, 0) << c.name << ": " << r.Err;
        EXPECT_EQ(r.Out, c.expected) << c.name;
        EXPECT_EQ(r.Err, "") << c.name;
    }
}

TEST_F(ToolTest, ReportsErrorsWithANonZeroExitCode) {
    const std::string file = Write("a.php", "<b>").string();
    const std::vector<std::vector<std::string>> calls = {
        {},                                // no file
        {(dir_ / "missing.php").string()}, // no such file
        {dir_.string()},                   // a folder
        {"--html", file},                  // unknown option
        {file, file},                      // two files
    };
    for (const auto& args : calls) {
        const TRun r = Run(args);
        EXPECT_NE(r.Exit, 0) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err.find("scrivel-highlight: "), std::string::npos) << r.Err;
    }
}

} // namespace

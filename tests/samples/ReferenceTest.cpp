// Every example of the script library's documentation runs, so the documentation cannot drift from
// what the runtime and the library do. Each fenced block of the documents belongs to an example:
//   ```php Main.php / ```xml Windows.xml / ...   a file of the example's project (Main.php required)
//   ```log          the messages the run records in its log (without time stamps); ends the example
//   ```diagnostics  right after the log block: the lines of the diagnostics channel (none when absent)
//   ```alerts       right after the log block: the texts of the message boxes (none when absent)
// A block of any other kind fails the test: an example that is not run would rot.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RuntimeKit.h"

using namespace rtkit;
namespace fs = std::filesystem;

namespace {

const std::string kSource = SCRIVEL_SOURCE_DIR;

struct TExample {
    int Line = 0; // of its first block
    std::vector<std::pair<std::string, std::string>> Files;
    std::vector<std::string> Log;
    std::vector<std::string> Diagnostics;
    std::vector<std::string> Alerts;
};

struct TBlock {
    int Line = 0;
    std::string Info;
    std::string Text;
};

std::vector<TBlock> Blocks(const std::string& file) {
    std::ifstream in(file);
    std::vector<TBlock> blocks;
    std::string line;
    int number = 0;
    TBlock* open = nullptr;
    while (std::getline(in, line)) {
        ++number;
        if (line.rfind("```", 0) == 0) {
            if (open == nullptr) {
                blocks.push_back({number, line.substr(3), ""});
                open = &blocks.back();
            } else {
                open = nullptr;
            }
        } else if (open != nullptr) {
            open->Text += line + "\n";
        }
    }
    return blocks;
}

std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

// The examples of a document; a block that belongs to none is reported as a test failure.
std::vector<TExample> Examples(const std::string& file) {
    std::vector<TExample> examples;
    TExample current;
    bool afterLog = false;
    for (const TBlock& b : Blocks(file)) {
        const std::string where = file + ":" + std::to_string(b.Line);
        if (b.Info == "log") {
            EXPECT_FALSE(current.Files.empty()) << where << ": a log block without files";
            current.Log = TextLines(b.Text);
            examples.push_back(current);
            current = TExample{};
            afterLog = true;
            continue;
        }
        if ((b.Info == "diagnostics" || b.Info == "alerts") && afterLog) {
            (b.Info == "alerts" ? examples.back().Alerts : examples.back().Diagnostics) = TextLines(b.Text);
            continue;
        }
        afterLog = false;
        const auto blank = b.Info.find(' ');
        const std::string kind = b.Info.substr(0, blank);
        if ((kind == "php" || kind == "xml" || kind == "text") && blank != std::string::npos) {
            if (current.Files.empty()) {
                current.Line = b.Line;
            }
            current.Files.emplace_back(b.Info.substr(blank + 1), b.Text);
            continue;
        }
        ADD_FAILURE() << where << ": the block \"```" << b.Info << "\" is not part of a runnable example";
    }
    EXPECT_TRUE(current.Files.empty()) << file << ": files at the end without a log block";
    return examples;
}

void RunExamples(const std::string& document) {
    const std::vector<TExample> examples = Examples(document);
    ASSERT_FALSE(examples.empty()) << document;
    for (const TExample& example : examples) {
        SCOPED_TRACE(document + ":" + std::to_string(example.Line));
        TTempDir dir;
        const std::string documents = dir.Dir() + "/Documents/";
        const std::string project = documents + "KS Projects/CDAR/";
        fs::create_directories(project + "exe");
        fs::copy(kSource + "/data/KM.Inc", documents + "KS Projects/KM.Inc", fs::copy_options::recursive);
        fs::copy_file(ModuleFile(), project + "exe/libscrivel_php.so");
        bool hasMain = false;
        for (const auto& [name, text] : example.Files) {
            dir.Write("Documents/KS Projects/CDAR/" + name, text);
            hasMain = hasMain || name == "Main.php";
        }
        ASSERT_TRUE(hasMain) << "an example needs its Main.php";
        const std::string cmd =
            "cd '" + dir.Dir() + "' && SCRIVEL_UNATTENDED=1 QT_QPA_PLATFORM=offscreen timeout 60 '" +
            std::string(SCRIVEL_EXAMPLE_RUN) + "' '" + documents + "' >out 2>err </dev/null";
        const int status = std::system(cmd.c_str());
        TRunResult r;
        r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.Stderr = ReadFile(dir.Dir() + "/err");
        EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
        EXPECT_EQ(LogMessages(ReadFile(project + "exe/Example.log")), example.Log) << r.Stderr;
        EXPECT_EQ(Diagnostics(r), example.Diagnostics) << r.Stderr;
        EXPECT_EQ(Alerts(r, "Example"), example.Alerts) << r.Stderr;
    }
}

TEST(Documentation, EveryExampleOfTheReferenceRuns) {
    RunExamples(kSource + "/data/KM.Inc/Reference.md");
}

TEST(Documentation, EveryExampleOfTheLibraryReadmeRuns) {
    RunExamples(kSource + "/data/KM.Inc/README.md");
}

} // namespace

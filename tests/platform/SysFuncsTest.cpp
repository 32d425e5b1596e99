/*
 * Checks the system functions against the real system: files on disk, shell scripts run as
 * programs, a real folder dialog and the list of open windows. Most tests use a fixture that
 * offers a temporary folder and a TSystemFunctions object of its own. While such an object lives,
 * the global SystemFunctions points to it, so the test that expects a null pointer has to do
 * without the fixture. Scripts reveal how they were started through their output, exit status and
 * running time.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "kit/TempDir.h"
#include "platform/App.h"
#include "shared/files/SysFuncs.h"

namespace fs = std::filesystem;

namespace {

class SysFuncsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::TApplication::Instance();
        // Tests append file names directly to this path, so it has to end in a slash.
        dir = tmp.Path();
    }
    // A file that cannot be opened gives an empty text and no error; the process group test uses
    // this to see that no child pid was written.
    std::string Slurp(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void WriteScript(const std::string& name, const std::string& body) {
        // The temporary stream closes at the end of this statement. That matters because Linux
        // refuses to execute a file that is still open for writing.
        std::ofstream(name) << "#!/bin/sh\n" << body;
        fs::permissions(name, fs::perms::owner_all);
    }
    kit::TTempDir tmp;
    std::string dir;
    TSystemFunctions sf;
};

TEST_F(SysFuncsTest, ReadWriteRoundTripKeepsEveryByte) {
    std::string bytes;
    // All 256 byte values, followed by a run with zero bytes in it, expose any text conversion and
    // any place that stops at a C string's end.
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    // The length is given because the constructor would otherwise stop at the first zero byte: 2
    // zeros, 3 letters and 1 zero make 6.
    bytes += std::string("\0\0mid\0", 6);
    bytes += std::string(200000, 'x'); // more than one read buffer
    const std::string name = dir + "data.bin";
    sf.WriteFileData(name, bytes);
    EXPECT_EQ(Slurp(name), bytes);
    EXPECT_EQ(sf.ReadFileData(name), bytes);

    sf.WriteFileData(name, "ab"); // an existing file is truncated
    EXPECT_EQ(sf.ReadFileData(name), "ab");
    sf.WriteFileData(name, "");
    EXPECT_EQ(fs::file_size(name), 0u);
    EXPECT_EQ(sf.ReadFileData(name), "");
}

TEST_F(SysFuncsTest, FailuresThrowNamingFileAndReason) {
    const struct {
        const char* what;
        std::function<void()> call;
        std::string file;
    } cases[] = {
        {"read missing", [&] { sf.ReadFileData(dir + "missing.txt"); }, dir + "missing.txt"},
        {"read folder", [&] { sf.ReadFileData(dir); }, dir},
        {"write into missing folder", [&] { sf.WriteFileData(dir + "no/such.txt", "x"); },
         dir + "no/such.txt"},
        {"write a folder", [&] { sf.WriteFileData(dir, "x"); }, dir},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            // Reached only when the call returned normally. It records a failure without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            // The exception carries the name exactly as the caller passed it, and its message
            // contains both that name and the reason.
            EXPECT_EQ(e.FileName(), c.file);
            EXPECT_FALSE(e.Reason().empty());
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.file));
            EXPECT_THAT(e.what(), ::testing::HasSubstr(e.Reason()));
        }
    }
    if (::geteuid() != 0) { // root may read anything
        const std::string locked = dir + "locked.txt";
        sf.WriteFileData(locked, "secret");
        fs::permissions(locked, fs::perms::none);
        EXPECT_THROW(sf.ReadFileData(locked), EInOutError);
        EXPECT_THROW(sf.WriteFileData(locked, "x"), EInOutError);
    }
}

TEST_F(SysFuncsTest, RunAndWaitRunsInTheProgramsFolderAndWaits) {
    // The space in the folder name would break the path apart if it were ever pasted unquoted into
    // a command line.
    const std::string folder = dir + "my prog/";
    fs::create_directories(folder);
    const std::string prog = folder + "tool.sh";
    // The program writes late: only a caller that waited sees the last line.
    WriteScript(prog, "pwd > out.txt\n"
                      "for a in \"$@\"; do echo \"[$a]\" >> out.txt; done\n"
                      "sleep 0.3\n"
                      "echo done >> out.txt\n");
    const auto before = std::chrono::steady_clock::now();
    // Gives five arguments: one, two words, $HOME;rm, `x` and *. The script prints each in
    // brackets, so a shell in between would show by expanding or running parts of them.
    sf.RunAndWait(prog, "one \"two words\" $HOME;rm `x` *", 5);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
    // canonical() resolves links and drops the trailing slash, which matches what pwd prints.
    EXPECT_EQ(Slurp(folder + "out.txt"),
              fs::canonical(folder).string() + "\n[one]\n[two words]\n[$HOME;rm]\n[`x`]\n[*]\ndone\n");

    // Empty parameters give no argument at all.
    sf.RunAndWait(prog, "", 5);
    // The script's first redirection truncates out.txt, so nothing of the earlier run remains and
    // the loop over the arguments adds no line.
    EXPECT_EQ(Slurp(folder + "out.txt"), fs::canonical(folder).string() + "\ndone\n");
}

TEST_F(SysFuncsTest, RunAndCaptureReadsStandardErrorWhileTheProgramRunsAndTellsHowItEnded) {
    const std::string prog = dir + "talk.sh";
    // A line, a pause (the caller keeps being called), a line split in two writes, a grandchild that
    // keeps the channel open after the program has ended, and an exit status.
    WriteScript(prog, "echo first >&2\n"
                      "sleep 0.2\n"
                      "printf 'sec' >&2; printf 'ond\\n' >&2\n"
                      "(sleep 3; echo late >&2) &\n"
                      "exit 7\n");
    std::string captured;
    int calls = 0;
    const auto before = std::chrono::steady_clock::now();
    const TRunOutcome outcome = sf.RunAndCapture(
        prog, "", 5, [&](std::string_view piece) { captured += piece; }, [&] { ++calls; });
    // The grandchild holds standard error open for 3 seconds. Ending in under 2 shows that the
    // wait follows the program itself and not the closing of the channel; for the same reason
    // "late" is not captured.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_EQ(captured, "first\nsecond\n");
    EXPECT_GE(calls, 3);
    EXPECT_TRUE(outcome.Started);
    EXPECT_TRUE(outcome.Exited);
    EXPECT_EQ(outcome.ExitCode, 7);
    EXPECT_EQ(outcome.ShellStatus(), 7);

    WriteScript(prog, "kill -9 $$\n");
    // Empty callbacks are accepted, so a caller interested only in the outcome need not supply
    // any.
    const TRunOutcome killed = sf.RunAndCapture(prog, "", 5, {}, {});
    EXPECT_FALSE(killed.Exited);
    EXPECT_EQ(killed.Signal, 9);
    // A death by signal is reported as a shell does it: 128 + 9 = 137.
    EXPECT_EQ(killed.ShellStatus(), 137);

    const TRunOutcome none = sf.RunAndCapture(dir + "missing", "", 5, {}, {});
    EXPECT_FALSE(none.Started);
    // 127 is the shell's status for a command that was not found.
    EXPECT_EQ(none.ShellStatus(), 127);
}

TEST_F(SysFuncsTest, RunAndCaptureStopsTheWholeProcessGroupPolitelyThenByForce) {
    const std::string prog = dir + "stop.sh";
    const auto alive = [](pid_t pid) {
        // A process that is gone, or a zombie waiting for its new parent, counts as ended.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pidField, name, state;
        // Reads the first three fields: pid, name in parentheses, state. The name is taken as one
        // word, which works for a process such as sleep. If the file is gone the extraction fails
        // and the result is false.
        return static_cast<bool>(stat >> pidField >> name >> state) && state != "Z";
    };
    struct TCase {
        const char* script;
        bool exited;
        int code;
        const char* said;
    };
    const TCase cases[] = {
        // Ends itself on the polite request.
        {"trap 'echo bye >&2; exit 3' TERM\nwhile :; do sleep 0.05; done\n", true, 3, "bye\n"},
        // Ignores it, and so does the process it started: both are killed after the grace time.
        {"trap '' TERM\nsleep 60 &\necho $! > child.pid\nwhile :; do sleep 0.05; done\n", false, 0, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.script);
        // Removes a pid left by another case, which would otherwise be taken for this script's
        // child.
        fs::remove(dir + "child.pid");
        WriteScript(prog, c.script);
        std::string captured;
        int calls = 0;
        const auto before = std::chrono::steady_clock::now();
        // The last callback asks for the stop only after more than ten calls of the one before it.
        // This leaves the script time to set its trap; a request arriving earlier would end it by
        // the signal and change the expected outcome.
        const TRunOutcome outcome = sf.RunAndCapture(
            prog, "", 5, [&](std::string_view piece) { captured += piece; }, [&] { ++calls; },
            [&] { return calls > 10; });
        // Far below the 60 seconds the child sleeps, so the call cannot have waited for it to
        // finish.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(6));
        EXPECT_TRUE(outcome.Stopped);
        EXPECT_EQ(outcome.Exited, c.exited);
        if (c.exited)
            EXPECT_EQ(outcome.ExitCode, c.code);
        else
            EXPECT_EQ(outcome.Signal, SIGKILL);
        EXPECT_THAT(captured, ::testing::HasSubstr(c.said));
        const std::string childPid = Slurp(dir + "child.pid");
        if (!childPid.empty()) {
            const pid_t child = static_cast<pid_t>(std::stol(childPid));
            // The orphaned child disappears a little after the kill, once its new parent collects
            // it, so this polls for up to 100 × 20 ms = 2 seconds.
            for (int i = 0; i < 100 && alive(child); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_FALSE(alive(child));
        }
    }
}

TEST_F(SysFuncsTest, RunAndCaptureKeepsCallingTheCallerWhileOutputNeverPauses) {
    // Output without end: the reader must still return to its caller, which then asks for a stop.
    const std::string prog = dir + "flood.sh";
    // exec puts timeout in the shell's place, and its 30 seconds bound the flood if no stop
    // arrives.
    WriteScript(prog, "exec timeout 30 cat /dev/zero >&2\n");
    // The pieces are only counted, since keeping endless output would fill the memory.
    std::size_t bytes = 0;
    int calls = 0;
    const auto before = std::chrono::steady_clock::now();
    const TRunOutcome outcome = sf.RunAndCapture(
        prog, "", 5, [&](std::string_view piece) { bytes += piece.size(); }, [&] { ++calls; },
        [&] { return calls >= 20; });
    // Being below the script's own limit of 30 seconds, this shows that the stop request ended the
    // run.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    EXPECT_TRUE(outcome.Stopped);
    EXPECT_GE(calls, 20);
    EXPECT_GT(bytes, 0u);
}

TEST_F(SysFuncsTest, RunAndWaitReturnsAtOnceWhenNothingStarts) {
    const std::string plain = dir + "plain.txt";
    sf.WriteFileData(plain, "not a program");
    const std::string relative = "no/such/program";
    // Covers a missing file, a file that is no program, a folder, a relative path that leads
    // nowhere and an empty name.
    for (const std::string& target : {dir + "missing", plain, dir, relative, std::string()}) {
        SCOPED_TRACE(target);
        sf.RunAndWait(target, "x", 5); // returns, no report, no throw
    }
}

TEST(SplitParameters, SplitsWithoutAShell) {
    using V = std::vector<std::string>;
    // Blanks separate arguments except inside double quotes, and quotes may begin in mid-word, so
    // x"a b"y is the one argument xa by. A doubled quote inside quotes stands for a single one. An
    // empty pair yields an empty argument, whereas blanks alone yield none, and a missing closing
    // quote runs to the end of the text.
    const struct {
        const char* in;
        V out;
    } cases[] = {
        {"", V{}},
        {"   ", V{}},
        {"a", V{"a"}},
        {" a  b\tc ", V{"a", "b", "c"}},
        {"\"a b\" c", V{"a b", "c"}},
        {"x\"a b\"y", V{"xa by"}},
        {"\"\"", V{""}},
        {"\"say \"\"hi\"\"\"", V{"say \"hi\""}},
        {"\"open", V{"open"}},
        {"$HOME `id` a|b;c *", V{"$HOME", "`id`", "a|b;c", "*"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitParameters(c.in), c.out) << c.in;
}

// Just one slash goes, so "/home/a//" keeps its other one, and "/" is left alone because removing
// its slash would leave an empty path.
TEST(BrowsePreselection, RemovesOneTrailingSlashExceptTheRoot) {
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/"}, {"/home/a/", "/home/a"},   {"/home/a", "/home/a"},
        {"", ""},   {"/home/a//", "/home/a/"}, {"a/", "a"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(BrowsePreselection(in), out) << in;
}

TEST_F(SysFuncsTest, BrowseForFolderIsEmptyWhenUnattended) {
    // Stops the test when the variable is not set, because a dialog that nobody answers would
    // block the run for good.
    ASSERT_STREQ(std::getenv("SCRIVEL_UNATTENDED"), "1");
    EXPECT_EQ(sf.BrowseForFolder(dir), "");
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QFileDialog*>(w), nullptr) << "no dialog may be shown";
}

// The variable is 0 only around the call and returns to 1 afterwards, as the unattended test
// asserts that value.
TEST_F(SysFuncsTest, BrowseForFolderPreselectsAndReturnsTheChoice) {
    ::setenv("SCRIVEL_UNATTENDED", "0", 1);
    const std::string sub = dir + "sub";
    fs::create_directory(sub);
    QString seenDir, seenTitle;
    // The dialog's own loop runs the timer: look at the dialog, then accept its preselection.
    std::function<void()> answer = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // The timer may fire before the dialog is up, so it arms itself again every 20 ms
            // until a modal file dialog is found.
            QTimer::singleShot(20, answer);
            return;
        }
        seenTitle = dialog->windowTitle();
        seenDir = dialog->directory().absolutePath();
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, public in QDialog
    };
    // Has to be armed before the call below, which blocks until the dialog closes. Capturing
    // locals by reference works because they outlive that call.
    QTimer::singleShot(20, answer);
    // The slash added here is absent from both the dialog's folder and the result.
    const std::string chosen = sf.BrowseForFolder(sub + "/");
    ::setenv("SCRIVEL_UNATTENDED", "1", 1);
    EXPECT_EQ(seenTitle, "Choose folder");
    EXPECT_EQ(seenDir.toStdString(), sub);
    EXPECT_EQ(chosen, sub);
}

TEST_F(SysFuncsTest, PathsOfTheProgramAndDocuments) {
    const std::string exe = sf.GetExeName();
    EXPECT_EQ(exe, fs::read_symlink("/proc/self/exe").string());
    EXPECT_TRUE(fs::exists(exe));
    const std::string path = sf.GetExePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), '/');
    EXPECT_EQ(exe.substr(0, path.size()), path);
    // No slash follows the prefix, so the path is everything up to and including the last slash of
    // the program's name.
    EXPECT_EQ(exe.find('/', path.size()), std::string::npos);

    const std::string docs = sf.GetDocumentsFolder();
    ASSERT_FALSE(docs.empty());
    EXPECT_EQ(docs.back(), '/');
    // Together with the check above this demands exactly one slash at the end.
    EXPECT_NE(docs.substr(0, docs.size() - 1).back(), '/');
}

TEST_F(SysFuncsTest, OneProgramWideObject) {
    EXPECT_EQ(SystemFunctions, &sf);
    {
        // Neither the constructor nor the destructor of a later object may touch the global
        // pointer while the first one owns it.
        TSystemFunctions second;
        EXPECT_EQ(SystemFunctions, &sf); // the first object stays the program's
    }
    EXPECT_EQ(SystemFunctions, &sf);
}

TEST(CloseAllForms, FreesEveryTopLevelWindow) {
    platform::TApplication::Instance();
    // A QPointer turns null when its widget is destroyed, so the checks below never touch freed
    // memory.
    QPointer<QWidget> a = new QWidget;
    QPointer<QWidget> b = new QWidget;
    // Deleting b deletes this window too, so a loop over a list of windows taken beforehand could
    // meet a pointer that is already dead.
    QPointer<QWidget> child = new QWidget(b); // a window owned by another window
    // Without the flag a widget with a parent is a mere control inside it and not a top-level
    // window.
    child->setWindowFlag(Qt::Window);
    a->show();
    b->show();
    child->show();
    CloseAllForms();
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(child.isNull());
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    CloseAllForms(); // nothing left: returns
}

} // namespace

TEST(SystemFunctionsGlobal, ClearedWhenDestroyed) {
    // Holds only while no other TSystemFunctions is alive, hence a plain test: the fixture would
    // already have created one.
    ASSERT_EQ(SystemFunctions, nullptr);
    {
        TSystemFunctions sf;
        EXPECT_EQ(SystemFunctions, &sf);
    }
    EXPECT_EQ(SystemFunctions, nullptr);
}

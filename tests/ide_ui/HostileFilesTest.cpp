// Projects that hold things other than regular files where the IDE reads (the project file, the window
// file, a PHP file's tab, the run's log) never make the IDE wait: each is refused with its name. A big
// log shows its last lines only, and a project of thousands of PHP files gets all its tabs.

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QStatusBar>

#include "UiKit.h"
#include "ide/app/AppObjects.h"
#include "ide/project/KSProject.h"
#include "ide/window/LogView.h"
#include "ide/window/SrcPage.h"

using uikit::WriteFile;
namespace fs = std::filesystem;

namespace {

class HostileFiles : public uikit::UiTest {
protected:
    static void Fifo(const std::string& path) {
        fs::remove(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    }
    std::string StatusText() { return form_->statusBar()->currentMessage().toStdString(); }
};

TEST_F(HostileFiles, PipesInPlaceOfProjectFilesAreRefusedByName) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php", "MainWnd.php"});
    const std::string folder = projects_ + "Calc/";
    Fifo(folder + "Windows.xml");
    Fifo(folder + "Pipe.php");
    TMainForm& form = Start();
    form.show();
    form.OpenProjectFile(file);
    EXPECT_NE(ide_->Objects().Project().OpenProblem().find(folder + "Windows.xml\" is not a regular file"),
              std::string::npos)
        << ide_->Objects().Project().OpenProblem();
    // The tab of a PHP file that is a pipe: refused, named in the status bar.
    ASSERT_TRUE(form.SelectTab("Pipe.php"));
    form.TabChange();
    EXPECT_FALSE(form.SourcePage()->HoldsFile());
    EXPECT_EQ(StatusText(), "Pipe.php is not a regular file; it was not opened.");

    // The project file itself.
    Fifo(projects_ + "Other.ksp");
    form.OpenProjectFile(projects_ + "Other.ksp");
    EXPECT_NE(ide_->Objects().Project().OpenProblem().find("Other.ksp\" is not a regular file"),
              std::string::npos);
}

TEST_F(HostileFiles, TheRunLogIsReadOnlyAsARegularFileAndOnlyItsEnd) {
    const std::string file = MakeProject("Calc", {}, {"Main.php"});
    const std::string program = projects_ + "Calc/exe/Calc.exe";
    const std::string log = projects_ + "Calc/exe/Calc.log";
    TMainForm& form = Start(file);
    form.show();
    struct {
        const char* name;
        const char* script; // what the stand-in program does with its log
    } const cases[] = {
        {"pipe", "mkfifo Calc.log"},
        {"endless device", "ln -s /dev/zero Calc.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(program, std::string("#!/bin/sh\n") + c.script + "\n");
        fs::permissions(program, fs::perms::owner_all);
        ASSERT_TRUE(ide_->Logic().Run());
        const std::string shown = form.Log()->toPlainText().toStdString();
        EXPECT_NE(shown.find("[x] The log " + log + " is not a regular file"), std::string::npos) << shown;
        EXPECT_NE(StatusText().find("is not a regular file"), std::string::npos) << StatusText();
        fs::remove(log);
    }

    // A big log: its last lines below a line that counts the others and opens the whole file.
    WriteFile(
        program,
        "#!/bin/sh\ni=0; while [ $i -lt 12000 ]; do i=$((i+1)); printf '10:00:00.00 [#] line %d\\r\\n' $i; "
        "done > Calc.log\n");
    ASSERT_TRUE(ide_->Logic().Run());
    const QString shown = form.Log()->toPlainText();
    const std::string first = shown.section('\n', 0, 0).toStdString();
    EXPECT_EQ(first, "[...] 7000 earlier lines not shown; double-click here to open the whole log");
    EXPECT_TRUE(shown.section('\n', 1, 1).endsWith("[#] line 7001"));
    EXPECT_TRUE(shown.trimmed().endsWith("[#] line 12000"));
    EXPECT_TRUE(form.OpenLogLine(first));
    EXPECT_EQ(StatusText(), "Opening the whole log " + log);
}

TEST_F(HostileFiles, ThousandsOfPhpFilesAllGetTabs) {
    const std::string file = MakeProject("Big", {}, {"Main.php"});
    for (int i = 0; i < 3000; ++i)
        WriteFile(projects_ + "Big/Unit" + std::to_string(i) + ".php", "<?php ?>");
    TMainForm& form = Start();
    form.show();
    form.OpenProjectFile(file);
    const std::vector<std::string> tabs = form.TabTexts();
    EXPECT_EQ(
        std::count_if(tabs.begin(), tabs.end(), [](const std::string& t) { return t.rfind("Unit", 0) == 0; }),
        3000);
    EXPECT_EQ(form.SelectedTab(), "Big.ksp");
}

} // namespace

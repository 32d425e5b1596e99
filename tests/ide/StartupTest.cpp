// IDE start-up with the first-run installation, unpacking archives, and the application logic's run.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "IdeTestKit.h"
#include "ide/app/AppLogic.h"
#include "ide/app/AppObjects.h"
#include "ide/app/Install.h"
#include "ide/app/Startup.h"
#include "ide/project/KestrumIni.h"
#include "shared/files/SysFuncs.h"
#include "shared/xml/XML.h"

using namespace idekit;
namespace fs = std::filesystem;

namespace {

// A temporary home whose documents folder is {home}Documents/.
struct THome {
    TTempDir dir;
    std::string oldHome, oldConfig;
    THome() {
        oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        oldConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        fs::create_directories(dir.Path() + "home/Documents");
        setenv("HOME", (dir.Path() + "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir.Path() + "home/.config").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (dir.Path() + "home/Documents").c_str(), 1);
    }
    ~THome() {
        setenv("HOME", oldHome.c_str(), 1);
        if (oldConfig.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
    }
    std::string Projects() const { return dir.Path() + "home/Documents/Scrivel/"; }
};

// prjzip/Calc.zip made with Info-ZIP's zip from a small sample project with a subfolder.
void MakeSamples(const TTempDir& dir) {
    dir.Write("src/Calc/Calc.ksp", "[Project]\r\nTitle=Calc\r\n\r\n[Resource]\r\nFile=Windows.xml\r\n");
    dir.Write("src/Calc/Main.php", "<?php Rem('calc'); ?>");
    dir.Write("src/Calc/img/logo.bmp", std::string("BM\0\0binary\xFF", 12));
    fs::create_directories(dir.Path() + "ide/prjzip");
    ASSERT_EQ(Shell("cd " + Quote(dir.Path() + "src/Calc") + " && zip -q -r " +
                    Quote(dir.Path() + "ide/prjzip/Calc.zip") + " ."),
              0);
}

} // namespace

TEST(FirstRun, InstallsEverySampleOnceAndResetsTheRequest) {
    THome home;
    const TTempDir& dir = home.dir;
    MakeSamples(dir);
    const std::string ini = dir.Write("ide/Scrivel.ini", "[Init]\r\nRequires=1\r\n");
    {
        TIDE ide({ini, dir.Path() + "ide/prjzip/", "", dir.Path() + "ide/loader/"});
        EXPECT_EQ(ide.Settings().ReadString("IDE.ProjectsFolder"), home.Projects());
        EXPECT_EQ(ReadFile(home.Projects() + "Calc/Main.php"), "<?php Rem('calc'); ?>");
        EXPECT_EQ(ReadFile(home.Projects() + "Calc/img/logo.bmp"), std::string("BM\0\0binary\xFF", 12));
        const std::string saved = ReadFile(ini);
        EXPECT_NE(saved.find("[Init]\r\nRequires=0\r\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("[IDE]\r\nProjectsFolder=" + home.Projects() + "\r\n"), std::string::npos)
            << saved;
        ide.Logic().OpenProject(home.Projects() + "Calc/Calc.ksp");
    }
    // The shutdown saved the last project; the next start reopens it.
    EXPECT_NE(ReadFile(ini).find("LastProject=" + home.Projects() + "Calc/Calc.ksp"), std::string::npos);

    // Asked again: an existing folder (even an empty one) keeps its archive from being unpacked.
    fs::remove_all(home.Projects() + "Calc");
    fs::create_directory(home.Projects() + "Calc");
    dir.Write("ide/Scrivel.ini", "[Init]\r\nRequires=1\r\n\r\n[IDE]\r\nLastProject=/nowhere/x.ksp\r\n");
    {
        TIDE ide({ini, dir.Path() + "ide/prjzip/", "", dir.Path() + "ide/loader/"});
        EXPECT_TRUE(fs::is_empty(home.Projects() + "Calc"));
        EXPECT_EQ(ide.Objects().Project().FileName(), ""); // a missing last project is not opened
    }
}

TEST(FirstRun, MissingSettingsFileStartsEmptyWithoutInstalling) {
    THome home;
    const std::string ini = home.dir.Path() + "ide/Scrivel.ini";
    fs::create_directories(home.dir.Path() + "ide");
    {
        TIDE ide({ini, "", "", ""});
        EXPECT_EQ(ide.Settings().ReadString("IDE.ProjectsFolder"), "");
    }
    EXPECT_FALSE(Exists(home.Projects()));
    EXPECT_NE(ReadFile(ini).find("Requires=0"), std::string::npos);
}

TEST(Unpack, EntriesOutsideTheFolderAndLinksAreSkipped) {
    TTempDir dir;
    const std::string zip = dir.Path() + "evil.zip";
    const std::string script =
        "import zipfile, sys\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
        "for n in ['../up.txt', '/abs.txt', 'a/../../up2.txt', 'C:/drive.txt', '..\\\\back.txt']:\n"
        "    z.writestr(n, 'evil')\n"
        "z.writestr('ok/./fine.txt', 'good')\n"
        "z.writestr('win\\\\style.txt', 'backslash')\n"
        "z.writestr('emptydir/', '')\n"
        "info = zipfile.ZipInfo('link')\n"
        "info.create_system = 3\n"
        "info.external_attr = (0o120777 << 16)\n"
        "z.writestr(info, '/etc/passwd')\n"
        "z.close()\n";
    dir.Write("make.py", script);
    ASSERT_EQ(Shell("python3 " + Quote(dir.Path() + "make.py") + " " + Quote(zip)), 0);
    fs::create_directory(dir.Path() + "out");
    const auto skipped = UnpackArchive(zip, dir.Path() + "out/");
    EXPECT_EQ(skipped, (std::vector<std::string>{"../up.txt", "/abs.txt", "a/../../up2.txt", "C:/drive.txt",
                                                 "..\\back.txt", "link"}));
    EXPECT_EQ(ReadFile(dir.Path() + "out/ok/fine.txt"), "good");
    EXPECT_EQ(ReadFile(dir.Path() + "out/win/style.txt"), "backslash");
    EXPECT_TRUE(fs::is_directory(dir.Path() + "out/emptydir"));
    EXPECT_FALSE(Exists(dir.Path() + "out/link"));
    EXPECT_FALSE(Exists(dir.Path() + "up.txt"));
    EXPECT_FALSE(Exists(dir.Path() + "up2.txt"));
    EXPECT_FALSE(Exists("/abs.txt"));

    dir.Write("notzip.zip", "plain text, no archive");
    EXPECT_ANY_THROW(UnpackArchive(dir.Path() + "notzip.zip", dir.Path() + "out/"));
}

TEST(Unpack, DamagedEntryIsSkippedAndTheRestUnpacked) {
    TTempDir dir;
    dir.Write("src/a.txt", std::string(200, 'a'));
    dir.Write("src/b.txt", "bbb");
    ASSERT_EQ(Shell("cd " + Quote(dir.Path() + "src") + " && zip -q -0 ../d.zip a.txt b.txt"), 0);
    std::string bytes = ReadFile(dir.Path() + "d.zip");
    bytes[30 + 5 + 100] = 'X'; // inside a.txt's stored data
    dir.Write("d.zip", bytes);
    fs::create_directory(dir.Path() + "out");
    EXPECT_EQ(UnpackArchive(dir.Path() + "d.zip", dir.Path() + "out/"), std::vector<std::string>{"a.txt"});
    EXPECT_FALSE(Exists(dir.Path() + "out/a.txt"));
    EXPECT_EQ(ReadFile(dir.Path() + "out/b.txt"), "bbb");
}

// Sample archives made by streaming zippers carry sizes and CRC after each entry's data: they install
// whole. Without the central directory those sizes are unknown: every entry is reported, none written.
TEST(Unpack, StreamedArchivesInstallWholeAndUnreadableEntriesAreReported) {
    TTempDir dir;
    const std::string logo = std::string("BM\0\0", 4) + std::string(5000, '\x7f') + "end";
    dir.Write("src/Main.php", "<?php Rem('streamed'); ?>");
    dir.Write("src/img/logo.bmp", logo);
    dir.Write("mk.py", "import sys, zipfile\n"
                       "z = zipfile.ZipFile(sys.stdout.buffer, 'w', zipfile.ZIP_STORED)\n"
                       "for n in ['Main.php', 'img/logo.bmp']: z.write(n)\n"
                       "z.close()\n");
    const std::string src = "cd " + Quote(dir.Path() + "src") + " && ";
    ASSERT_EQ(Shell(src + "zip -q -r - Main.php img | cat > ../zip.zip"), 0);
    ASSERT_EQ(Shell(src + "python3 ../mk.py | cat > ../py.zip"), 0);
    for (const std::string archive : {"zip.zip", "py.zip"}) {
        const std::string out = dir.Path() + "out-" + archive + "/";
        fs::create_directory(out);
        EXPECT_EQ(UnpackArchive(dir.Path() + archive, out), std::vector<std::string>{}) << archive;
        EXPECT_EQ(ReadFile(out + "Main.php"), "<?php Rem('streamed'); ?>") << archive;
        EXPECT_TRUE(ReadFile(out + "img/logo.bmp") == logo) << archive;

        const std::string bytes = ReadFile(dir.Path() + archive);
        dir.Write("cut-" + archive, bytes.substr(0, bytes.find("PK\x01\x02")));
        const std::string cutOut = dir.Path() + "cut-out-" + archive + "/";
        fs::create_directory(cutOut);
        EXPECT_EQ(UnpackArchive(dir.Path() + "cut-" + archive, cutOut),
                  (std::vector<std::string>{"Main.php", "img/logo.bmp"}))
            << archive;
        EXPECT_FALSE(Exists(cutOut + "Main.php")) << archive;
        EXPECT_FALSE(Exists(cutOut + "img/logo.bmp")) << archive;
    }
}

namespace {

struct TRecordingView : TAppView {
    bool IsShown() const override { return true; }
    void RefreshProjectView() override { Calls += "refresh;"; }
    void SaveEditorFile() override { Calls += "editor;"; }
    void ShowRunLog(const std::string& text, bool exists) override {
        Calls += exists ? "log:" + text + ";" : "nolog;";
    }
    std::string Calls;
};

} // namespace

TEST(AppLogic, RunMinimisesRunsWithParametersRestoresAndShowsTheLog) {
    TTempDir dir;
    // A stand-in loader: a shell script that writes its arguments to the log beside itself. The
    // package appended to it lies after "exit" and is never read by the shell.
    dir.Write("ide/loader/ScrivelLdr", "#!/bin/sh\nprintf 'ran %s\\r\\n' \"$*\" > \"${0%.*}.log\"\nexit 0\n");
    const std::string file =
        dir.Write("P/P.ksp", "[Build]\r\nExeName=Tool.bin\r\n\r\n[Run]\r\nParameters=a \"b c\"\r\n");
    TSystemFunctions sys;
    TKestrumINI settings;
    TAppObjects objects(settings, "");
    TAppLogic logic(objects, sys);
    logic.SetLoaderFolder(dir.Path() + "ide/loader/");
    std::vector<std::string> alerts, errors;
    logic.SetAlertReporter([&](const std::string& t) { alerts.push_back(t); });
    logic.SetErrorReporter([&](const std::string& t) { errors.push_back(t); });
    TRecordingView view;
    logic.SetView(&view);
    // A save interrupted long ago left its temporary file: opening the project removes it.
    const std::string leftover = dir.Write("P/P.ksp.tmp-Ab12Cd", "half");
    std::filesystem::last_write_time(leftover,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));

    logic.OpenProject(file);
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_EQ(settings.ReadString("IDE.LastProject"), file);
    EXPECT_EQ(view.Calls, "refresh;");
    view.Calls.clear();

    EXPECT_FALSE(logic.Run());
    EXPECT_EQ(alerts, std::vector<std::string>{"Executable is not found!"});
    EXPECT_EQ(view.Calls, "");

    EXPECT_TRUE(logic.SaveBuildRun());
    EXPECT_EQ(view.Calls, "editor;log:ran a b c\r\n;");
    EXPECT_EQ(logic.RunLog(), "ran a b c\r\n");
    EXPECT_EQ(logic.LogPath(), dir.Path() + "P/exe/Tool.log");
    EXPECT_TRUE(errors.empty());

    // A failed build is reported as an error and nothing runs.
    objects.Project().Store.WriteString("Build.ExeName", "");
    view.Calls.clear();
    EXPECT_FALSE(logic.SaveBuildRun());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Produced exe-file"), std::string::npos) << errors[0];
    EXPECT_EQ(view.Calls, "editor;");
}

// A description nesting 10,000 controls opens with its nesting cut at the reader's bound (and says so),
// keeps every control, and is saved in proportion to its size rather than its depth squared.
TEST(AppLogic, DeeplyNestedDescriptionIsCutReportedAndSavedInProportion) {
    TTempDir dir;
    const int depth = 10000;
    std::string xml = "<?xml version=\"1.0\"?>\r\n<WINDOWS><WINDOW id=\"W\">";
    for (int i = 0; i < depth; ++i)
        xml += "<CONTROL type=\"Box\" id=\"c" + std::to_string(i) + "\">";
    for (int i = 0; i < depth; ++i)
        xml += "</CONTROL>";
    xml += "</WINDOW></WINDOWS>";
    dir.Write("P/Windows.xml", xml);
    const std::string file = dir.Write("P/P.ksp", "[Resource]\r\nFile=Windows.xml\r\n");
    TSystemFunctions sys;
    TKestrumINI settings;
    TAppObjects objects(settings, "");
    TAppLogic logic(objects, sys);
    std::vector<std::string> alerts;
    logic.SetAlertReporter([&](const std::string& t) { alerts.push_back(t); });
    logic.OpenProject(file);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find(std::to_string(depth - TXMLTree::kMaxDepth + 1) + " of them"), std::string::npos)
        << alerts[0];

    // An edit makes the tree worth saving (a tree read and left alone is not rewritten).
    objects.Project().Windows.Root()->Child(0)->SetAttribute("title", "edited");
    EXPECT_TRUE(logic.SaveProject());
    const std::string saved = ReadFile(dir.Path() + "P/Windows.xml");
    EXPECT_NE(saved.find("title=\"edited\""), std::string::npos);
    EXPECT_LT(saved.size(), 2 * xml.size() + depth * (TXMLTree::kMaxDepth + 4));
    std::size_t controls = 0;
    for (std::size_t at = saved.find("<CONTROL "); at != std::string::npos;
         at = saved.find("<CONTROL ", at + 1))
        ++controls;
    EXPECT_EQ(controls, static_cast<std::size_t>(depth));
    EXPECT_NE(saved.find("id=\"c" + std::to_string(depth - 1) + "\""), std::string::npos);

    alerts.clear();
    logic.OpenProject(file); // what was saved is within the bound
    EXPECT_TRUE(alerts.empty()) << (alerts.empty() ? "" : alerts.front());
}

TEST(AppLogic, LogFileNamesFollowTheProgramName) {
    EXPECT_EQ(LogFileOf("/p/exe/Calc.exe"), "/p/exe/Calc.log");
    EXPECT_EQ(LogFileOf("/p/exe/Calc"), "/p/exe/Calc.log");
    EXPECT_EQ(LogFileOf("/p/my.dir/.hidden"), "/p/my.dir/.hidden.log");
    EXPECT_EQ(ReplaceExtension("/opt/scrivel/Scrivel", ".ini"), "/opt/scrivel/Scrivel.ini");
}

TEST(FirstRun, MissingDocumentsFolderIsCreated) {
    TTempDir dir;
    MakeSamples(dir);
    TKestrumINI settings;
    const std::string docs = dir.Path() + "fresh/Documents/";
    InstallSamples(settings, docs, dir.Path() + "ide/prjzip/");
    EXPECT_EQ(settings.ReadString("IDE.ProjectsFolder"), docs + "Scrivel/");
    EXPECT_TRUE(fs::is_regular_file(docs + "Scrivel/Calc/img/logo.bmp"));
}

// Installed as bin/Scrivel in a tree the user may not write (here: the bin folder does not exist),
// the IDE keeps its settings in the user's configuration folder, finds its samples in
// ../share/scrivel/prjzip and its loader in ../lib/scrivel/loader, and installs the samples on its
// first start for the user only.
TEST(FirstRun, InstalledIdeKeepsItsSettingsInTheConfigFolder) {
    THome home;
    const TTempDir& dir = home.dir;
    MakeSamples(dir);
    fs::create_directories(dir.Path() + "usr/share/scrivel");
    fs::create_directories(dir.Path() + "usr/lib/scrivel/loader");
    fs::rename(dir.Path() + "ide/prjzip", dir.Path() + "usr/share/scrivel/prjzip");
    const std::string ini = dir.Path() + "home/.config/scrivel/Scrivel.ini";
    const TIDEPaths paths{"", "", "", "", dir.Path() + "usr/bin/Scrivel"};
    {
        TIDE ide(paths);
        EXPECT_EQ(ide.SettingsFile(), ini);
        EXPECT_EQ(ide.Logic().LoaderFolder(), dir.Path() + "usr/lib/scrivel/loader/");
        EXPECT_EQ(ReadFile(home.Projects() + "Calc/Main.php"), "<?php Rem('calc'); ?>");
    }
    EXPECT_NE(ReadFile(ini).find("[Init]\r\nRequires=0\r\n"), std::string::npos) << ReadFile(ini);

    // The next start finds the file: nothing is installed again.
    fs::remove_all(home.Projects() + "Calc");
    { TIDE ide(paths); }
    EXPECT_FALSE(Exists(home.Projects() + "Calc"));
}

// Installed into a tree the user may write (cmake --install into a prefix of theirs), the settings file
// lies beside the program; its absence is the first start there too.
TEST(FirstRun, InstalledIdeInAWritableTreeInstallsTheSamplesOnItsFirstStart) {
    THome home;
    const TTempDir& dir = home.dir;
    MakeSamples(dir);
    fs::create_directories(dir.Path() + "usr/bin");
    fs::create_directories(dir.Path() + "usr/share/scrivel");
    fs::rename(dir.Path() + "ide/prjzip", dir.Path() + "usr/share/scrivel/prjzip");
    const TIDEPaths paths{"", "", "", "", dir.Path() + "usr/bin/Scrivel"};
    {
        TIDE ide(paths);
        EXPECT_EQ(ide.SettingsFile(), dir.Path() + "usr/bin/Scrivel.ini");
        EXPECT_EQ(ReadFile(home.Projects() + "Calc/Main.php"), "<?php Rem('calc'); ?>");
    }
    fs::remove_all(home.Projects() + "Calc");
    { TIDE ide(paths); }
    EXPECT_FALSE(Exists(home.Projects() + "Calc"));
}

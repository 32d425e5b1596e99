// Programs that travel: a sample project beside the script library KM.Inc is built by the IDE's
// builder with the real loader, run, then its exe folder is moved to another place and the project
// folder and KM.Inc are deleted; the moved program must run exactly as before. A program built
// without the standalone option (its package names the project folder) is the contrast: moved, it
// finds nothing.

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RuntimeKit.h"
#include "ide/project/KSProject.h"
#include "ide/project/ProjectBuilder.h"
#include "kit/Projects.h"

using namespace rtkit;
using ::testing::Contains;
using ::testing::ElementsAre;

namespace fs = std::filesystem;

namespace {

const std::string kSource = kit::SourceDir();

// Scripts that drive each sample through its own window classes, as a person clicking would.
const char* kCalcDriver = R"(<?php
Uses("KMInc", "CalcEngine");
$App = new Win32App("Windows.xml");
$w = $App->Wnd("MainWnd");
foreach (['1 2 Add 3 Equals', 'Point 1 Add Point 2 Equals', '1 Div 0 Equals', '5 Sign'] as $keys) {
    SendMessage($w->btnClear->Handle, 245, 0, 0);
    foreach (explode(' ', $keys) as $k) SendMessage($w->Ctl('btn' . $k)->Handle, 245, 0, 0);
    Rem($w->boxDisplay->text);
}
Rem(strlen(Win32AppBones()->GetResource('appicon.bmp')));
?>)";

const char* kShowcaseDriver = R"(<?php
Uses("KMInc");
$App = new Win32App("Windows.xml");
$w = $App->Wnd("MainWnd");
$w->Show();
Clipboard()->Set("travelled\r\nsecond line");
foreach (['btnApply', 'btnPaste', 'btnAbout'] as $id) SendMessage($w->Ctl($id)->Handle, 245, 0, 0);
Rem($w->txtClip->text);
Rem('about ' . var_export($App->Wnd('AboutWnd')->Visible, true));
SendMessage($App->Wnd('AboutWnd')->btnOK->Handle, 245, 0, 0);
Rem(strlen(Win32AppBones()->GetResource('images\\banner.bmp')));
Rem(md5(Win32AppBones()->GetResource('files/notes.txt')));
SendMessage($w->btnQuit->Handle, 245, 0, 0);
$App->MessageLoop();
Rem('quit ' . var_export($App->AllWindowsHidden(), true));
?>)";

// The recorded lines of a run (time stamps dropped).
std::vector<std::string> RunAndLog(const std::string& program) {
    const TRunResult r = RunProgram(program);
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    return LogMessages(ReadFile(program.substr(0, program.rfind('.')) + ".log"));
}

struct TTravel {
    std::vector<std::string> Before; // in the project's exe folder
    std::vector<std::string> After;  // moved, with project folder and KM.Inc gone
};

// Builds data/samples/{sample} (with `driver` as its Main.php) in a projects folder beside KM.Inc,
// runs it, moves its exe folder elsewhere, deletes the projects folder and runs it again.
TTravel BuildRunMoveRun(const std::string& sample, const char* driver, bool standalone) {
    TTempDir root;
    const std::string projects = root.Dir() + "/Projects/";
    fs::create_directories(projects);
    kit::CopyScriptLibrary(projects);
    kit::CopySample(sample, projects + sample);
    root.Write("Projects/" + sample + "/Main.php", driver);

    TKSProject project;
    project.Open(projects + sample + "/" + sample + ".ksp");
    EXPECT_TRUE(project.Store.ReadBool("Build.Standalone")) << "samples are built standalone";
    project.Store.WriteBool("Build.Standalone", standalone);
    TProjectBuilder builder(fs::path(LoaderFile()).parent_path().string() + "/");
    const std::string program = builder.BuildProject(project);
    EXPECT_THAT(builder.Notes(), ElementsAre());

    TTravel t;
    t.Before = RunAndLog(program);
    fs::create_directories(root.Dir() + "/Elsewhere/Deeper");
    const std::string moved = root.Dir() + "/Elsewhere/Deeper/exe";
    fs::rename(projects + sample + "/exe", moved);
    fs::remove_all(projects);
    t.After = RunAndLog(moved + "/" + fs::path(program).filename().string());
    return t;
}

} // namespace

TEST(StandaloneTravel, CalcRunsTheSameAfterItsProjectFolderIsGone) {
    const TTravel t = BuildRunMoveRun("Calc", kCalcDriver, true);
    const std::string icon = ReadFile(kSource + "/data/samples/Calc/appicon.bmp");
    EXPECT_THAT(t.Before, ElementsAre("[#] 15", "[#] 0.3", "[#] Divide by zero", "[#] -5",
                                      "[#] " + std::to_string(icon.size())));
    EXPECT_EQ(t.After, t.Before);
}

TEST(StandaloneTravel, ShowcaseFindsItsPicturesAndTextsInThePackage) {
    const TTravel t = BuildRunMoveRun("Showcase", kShowcaseDriver, true);
    EXPECT_THAT(t.Before, Contains("[#] Clipboard: travelled"));
    EXPECT_THAT(t.Before, Contains("[#] about true"));
    EXPECT_THAT(t.Before, Contains("[#] quit true"));
    const std::string banner = ReadFile(kSource + "/data/samples/Showcase/images/banner.bmp");
    EXPECT_THAT(t.Before, Contains("[#] " + std::to_string(banner.size())));
    EXPECT_EQ(t.After, t.Before);
}

TEST(StandaloneTravel, AProgramThatNamesItsProjectFolderFindsNothingOnceMoved) {
    const TTravel t = BuildRunMoveRun("Calc", kCalcDriver, false);
    EXPECT_THAT(t.Before, Contains("[#] 15"));
    EXPECT_THAT(t.After, ElementsAre());
}

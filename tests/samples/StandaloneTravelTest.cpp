// Programs that travel: a sample project beside the script library KM.Inc is built by the IDE's
// builder with the real loader and run. A standalone program is one file (the engine and our modules
// travel inside it): copied alone into a new folder, with the project folder and KM.Inc deleted, it
// must run exactly as before, with its libraries loaded from memory or, where asked, from the per-user
// cache. A carried engine with a byte changed refuses to start. A program built without the standalone
// option (its package names the project folder) is the contrast: its exe folder moved, it finds
// nothing.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RuntimeKit.h"
#include "ide/project/KSProject.h"
#include "ide/project/ProjectBuilder.h"
#include "kit/Projects.h"
#include "kit/Shell.h"
#include "shared/archive/PKZIP.h"
#include "shared/archive/StreamPack.h"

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

const char* kToDoDriver = R"(<?php
Uses("KMInc");
$App = new Win32App("Windows.xml");
$w = $App->Wnd("MainWnd");
foreach (['milk', 'bread', 'eggs'] as $t) {
    $w->edNew->text = $t;
    $w->Ctl_btnAdd_onClick();
}
$w->lstItems->SetItemChecked(1, true);
$w->ShowState();
Rem($w->txtCount->text);
$w->Save();
Rem(str_replace("\r\n", '|', file_get_contents($w->FilePath())));
?>)";

// The recorded lines of a run (time stamps dropped).
std::vector<std::string> RunAndLog(const std::string& program, const std::vector<std::string>& env = {}) {
    const TRunResult r = RunProgram(program, env);
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    return LogMessages(ReadFile(program.substr(0, program.rfind('.')) + ".log"));
}

struct TTravel {
    std::vector<std::string> Before;    // in the project's exe folder
    std::vector<std::string> After;     // moved, with project folder and KM.Inc gone
    std::string Alone;                  // standalone: the program copied alone (the folder stays)
    std::vector<std::string> ExeFolder; // what the build wrote to the exe folder
};

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Builds data/samples/{sample} (with `driver` as its Main.php) in a projects folder beside KM.Inc and
// runs it. Standalone, the program file alone is copied into a new folder; otherwise its exe folder is
// moved. The projects folder is deleted and the program run again there (with `env`).
TTravel BuildRunMoveRun(TTempDir& root, const std::string& sample, const char* driver, bool standalone,
                        const std::vector<std::string>& env = {}) {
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
    t.ExeFolder = FolderNames(projects + sample + "/exe");
    t.Before = RunAndLog(program);
    fs::create_directories(root.Dir() + "/Elsewhere/Deeper");
    const std::string moved = root.Dir() + "/Elsewhere/Deeper/exe";
    if (standalone) {
        fs::create_directories(moved);
        t.Alone = moved + "/" + fs::path(program).filename().string();
        fs::copy_file(program, t.Alone);
    } else {
        fs::rename(projects + sample + "/exe", moved);
    }
    fs::remove_all(projects);
    t.After = RunAndLog(moved + "/" + fs::path(program).filename().string(), env);
    return t;
}

} // namespace

TEST(StandaloneTravel, CalcIsOneFileThatRunsTheSameCopiedAlone) {
    TTempDir root;
    const TTravel t = BuildRunMoveRun(root, "Calc", kCalcDriver, true);
    EXPECT_THAT(t.ExeFolder, ElementsAre("Calc")); // nothing beside the program
    const std::string icon = ReadFile(kSource + "/data/samples/Calc/appicon.bmp");
    EXPECT_THAT(t.Before, ElementsAre("[#] 15", "[#] 0.3", "[#] Divide by zero", "[#] -5",
                                      "[#] " + std::to_string(icon.size())));
    EXPECT_EQ(t.After, t.Before);
    EXPECT_THAT(FolderNames(fs::path(t.Alone).parent_path()), ElementsAre("Calc", "Calc.log"));
}

TEST(StandaloneTravel, ShowcaseFindsItsPicturesAndTextsInThePackage) {
    TTempDir root;
    const TTravel t = BuildRunMoveRun(root, "Showcase", kShowcaseDriver, true);
    EXPECT_THAT(t.Before, Contains("[#] Clipboard: travelled"));
    EXPECT_THAT(t.Before, Contains("[#] about true"));
    EXPECT_THAT(t.Before, Contains("[#] quit true"));
    const std::string banner = ReadFile(kSource + "/data/samples/Showcase/images/banner.bmp");
    EXPECT_THAT(t.Before, Contains("[#] " + std::to_string(banner.size())));
    EXPECT_EQ(t.After, t.Before);
}

TEST(StandaloneTravel, ToDoRunsTheSameCopiedAloneWithItsLibrariesFromTheUserCache) {
    TTempDir root;
    const std::string cache = root.Dir() + "/cache";
    const TTravel t =
        BuildRunMoveRun(root, "ToDo", kToDoDriver, true, {"SCRIVEL_LIB_CACHE=1", "XDG_CACHE_HOME=" + cache});
    EXPECT_THAT(t.ExeFolder, ElementsAre("ToDo"));
    EXPECT_THAT(t.Before, ElementsAre("[#] 1 of 3 done", "[#] [ ] milk|[x] bread|[ ] eggs|"));
    EXPECT_EQ(t.After, t.Before);
    // The libraries went to the cache, one folder each named by its content.
    std::vector<std::string> cached;
    for (const auto& e : fs::recursive_directory_iterator(cache + "/scrivel/libs"))
        if (e.is_regular_file())
            cached.push_back(e.path().filename().string());
    std::sort(cached.begin(), cached.end());
    EXPECT_THAT(cached, ElementsAre("libphp8.2.so", "libscrivel_gui.so", "libscrivel_php.so"));
    // A second run finds them there (its list starts empty again).
    fs::remove(fs::path(t.Alone).parent_path() / "todo.txt");
    EXPECT_EQ(RunAndLog(t.Alone, {"SCRIVEL_LIB_CACHE=1", "XDG_CACHE_HOME=" + cache}), t.Before);
}

TEST(StandaloneTravel, ACarriedEngineWithAByteChangedRefusesToStart) {
    TTempDir root;
    const TTravel t = BuildRunMoveRun(root, "Calc", kCalcDriver, true);
    ASSERT_EQ(t.After, t.Before);
    // The engine's entry in the package: one byte in the middle of its deflated data.
    std::string bytes = ReadFile(t.Alone);
    const std::uint32_t n = static_cast<unsigned char>(bytes[bytes.size() - 20]) |
                            static_cast<unsigned char>(bytes[bytes.size() - 19]) << 8 |
                            static_cast<unsigned char>(bytes[bytes.size() - 18]) << 16 |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[bytes.size() - 17]))
                                << 24;
    const std::size_t start = bytes.size() - 20 - n;
    TMemoryStream archive(bytes.substr(start, n));
    TZIPStrPack pack(&archive);
    const int index = pack.Zip().IndexOf("scrivel.lib/libphp8.2.so");
    ASSERT_GE(index, 0);
    const TZIPEntry& engine = pack.Zip().Entries()[static_cast<std::size_t>(index)];
    EXPECT_EQ(engine.Method, 8);
    bytes[start + static_cast<std::size_t>(engine.DataOffset) + engine.CompressedSize / 2] ^= 0x10;
    std::ofstream(t.Alone, std::ios::binary | std::ios::trunc) << bytes;

    for (const std::vector<std::string>& env :
         {std::vector<std::string>{},
          std::vector<std::string>{"SCRIVEL_LIB_CACHE=1", "XDG_CACHE_HOME=" + root.Dir() + "/c"}}) {
        const TRunResult r = RunProgram(t.Alone, env);
        EXPECT_NE(r.ExitCode, 0);
        const std::vector<std::string> lines = Lines(r.Stderr);
        ASSERT_EQ(lines.size(), 1u) << r.Stderr;
        EXPECT_EQ(lines[0].rfind("[!] ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("libphp8.2.so"), std::string::npos) << lines[0];
        EXPECT_THAT(LogMessages(ReadFile(t.Alone + ".log")), ElementsAre()) << "no script ran";
        EXPECT_FALSE(Exists(root.Dir() + "/c")) << "nothing damaged goes to the cache";
    }
}

TEST(StandaloneTravel, AProgramThatNamesItsProjectFolderFindsNothingOnceMoved) {
    TTempDir root;
    const TTravel t = BuildRunMoveRun(root, "Calc", kCalcDriver, false);
    EXPECT_THAT(t.Before, Contains("[#] 15"));
    EXPECT_THAT(t.After, ElementsAre());
}

// The program's icon (the project's, written into the program file by the build) is its windows' icon
// at run time: read from a real X server (xvfb) as the window manager would, from _NET_WM_ICON.
TEST(StandaloneTravel, TheProjectIconIsTheWindowIcon) {
    if (kit::Shell("command -v xvfb-run && command -v xprop && command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run, xprop or xdotool is not installed: the window icon was not checked";
    TTempDir root;
    const std::string projects = root.Dir() + "/Projects/";
    fs::create_directories(projects);
    kit::CopyScriptLibrary(projects);
    kit::CopySample("Calc", projects + "Calc");
    root.Write("Projects/Calc/Main.php", R"(<?php
Uses("KMInc", "CalcEngine");
$App = new Win32App("Windows.xml");
$w = $App->Wnd("MainWnd");
$w->Show();
Rem('shown');
while (true) $App->ProcessMessages();
?>)");
    TKSProject project;
    project.Open(projects + "Calc/Calc.ksp");
    TProjectBuilder builder(fs::path(LoaderFile()).parent_path().string() + "/");
    const std::string program = builder.BuildProject(project);
    const std::string script = root.Write("look.sh", R"(prog="$1"; out="$2"
"$prog" & pid=$!
for i in $(seq 150); do grep -q shown "$prog.log" 2>/dev/null && break; sleep 0.1; done
sleep 1
id=$(xdotool search --onlyvisible --pid $pid | head -n 1)
xprop -id "$id" -notype -f _NET_WM_ICON 32c _NET_WM_ICON >"$out"
kill $pid; wait $pid 2>/dev/null; exit 0
)");
    const std::string out = root.Dir() + "/icon.txt";
    ASSERT_EQ(
        kit::Shell("env -u QT_QPA_PLATFORM SCRIVEL_UNATTENDED=1 xvfb-run -a -s '-screen 0 800x600x24' sh " +
                   kit::Quote(script) + " " + kit::Quote(program) + " " + kit::Quote(out) +
                   " >/dev/null 2>&1"),
        0);
    // "_NET_WM_ICON = 32, 32, argb, ..." (maybe more sizes after the first).
    std::string text = ReadFile(out);
    const auto eq = text.find('=');
    ASSERT_NE(eq, std::string::npos) << text;
    std::replace(text.begin(), text.end(), ',', ' ');
    std::istringstream in(text.substr(eq + 1));
    std::vector<unsigned long> values;
    for (unsigned long v = 0; in >> v;)
        values.push_back(v);
    ASSERT_GE(values.size(), 2u + 32 * 32) << text.substr(0, 200);
    ASSERT_EQ(values[0], 32u);
    ASSERT_EQ(values[1], 32u);
    const QImage picture(QString::fromStdString(kSource + "/data/samples/Calc/appicon.bmp"), "BMP");
    ASSERT_EQ(picture.size(), QSize(32, 32));
    int same = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            same += values[2 + static_cast<std::size_t>(y * 32 + x)] ==
                    (0xFF000000u | (picture.pixel(x, y) & 0xFFFFFFu));
    EXPECT_EQ(same, 32 * 32);
}

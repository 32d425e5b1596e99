#include "UiKit.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QApplication>

#include "editor/MegaEditor.h"
#include "ide/window/MainWindowFactory.h"
#include "ide/window/SrcPage.h"

namespace fs = std::filesystem;

namespace uikit {

void EnsureApp() {
    static int argc = 1;
    static char name[] = "ide_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
}

void AppendToSource(TSrcPage* page, const std::string& utf8) {
    TMegaEditor* editor = page->Editor();
    const int last = std::max(0, editor->Lines().TotalRows() - 1);
    editor->SetCaret(editor->Lines().RowLength(last), last);
    page->InsertText(utf8);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& data) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << data;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::string WindowsXml(const std::vector<std::string>& ids) {
    std::string xml = "<?xml version=\"1.0\"?>\r\n<Windows>\r\n";
    for (const std::string& id : ids)
        xml += " <WINDOW id=\"" + id + "\" w=\"300\" h=\"200\" title=\"" + id +
               "\">\r\n  <CONTROL type=\"Button\" id=\"btnOk\" x=\"10\" y=\"10\" w=\"80\" h=\"24\" "
               "text=\"OK\"/>\r\n </WINDOW>\r\n";
    return xml + "</Windows>\r\n";
}

std::string ProjectFile(const std::string& title, const std::string& description) {
    return "[Build]\r\nExeName=" + title + ".exe\r\n\r\n[Project]\r\nDescription=" + description +
           "\r\nTitle=" + title +
           "\r\n\r\n[Resource]\r\nFile=Windows.xml\r\n\r\n[Version]\r\nBuild=7\r\nMajor=1\r\nMinor=2\r\n\r\n";
}

void UiTest::SetUp() {
    EnsureApp();
    home_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(home_->isValid());
    root_ = home_->path().toStdString() + "/";
    projects_ = root_ + "projects/";
    fs::create_directories(projects_);
    setenv("HOME", root_.c_str(), 1);
    // The desktop's trash (Remove Window) lies in the temporary home too.
    setenv("XDG_DATA_HOME", (root_ + ".local/share").c_str(), 1);
    setenv("SCRIVEL_UNATTENDED", "1", 1);
    WriteFile(root_ + "Scrivel.ini", "[IDE]\r\nProjectsFolder=" + projects_ + "\r\n\r\n");
}

void UiTest::TearDown() {
    Stop();
}

std::string UiTest::MakeProject(const std::string& name, const std::vector<std::string>& windows,
                                const std::vector<std::string>& phpFiles) {
    const std::string folder = projects_ + name + "/";
    WriteFile(folder + name + ".ksp", ProjectFile(name));
    WriteFile(folder + "Windows.xml", WindowsXml(windows));
    for (const std::string& php : phpFiles)
        WriteFile(folder + php, "<?php\r\n// " + php + "\r\necho 'hello';\r\n?>");
    return folder + name + ".ksp";
}

TMainForm& UiTest::Start(const std::string& lastProject) {
    if (!lastProject.empty())
        WriteFile(root_ + "Scrivel.ini",
                  "[IDE]\r\nLastProject=" + lastProject + "\r\nProjectsFolder=" + projects_ + "\r\n\r\n");
    TIDEPaths paths;
    paths.SettingsFile = root_ + "Scrivel.ini";
    paths.DocumentsFolder = root_ + "docs/";
    paths.SampleFolder = root_ + "prjzip/";
    paths.LoaderFolder = root_ + "loader/";
    ide_ = std::make_unique<TIDE>(paths);
    form_ = static_cast<TMainForm*>(CreateMainWindow(ide_->Objects(), ide_->Logic()));
    return *form_;
}

void UiTest::Stop() {
    if (ide_) {
        ide_->Shutdown();
        ide_.reset();
    }
    form_ = nullptr;
}

} // namespace uikit

// Measures opening a project whose folder holds 1,000, 2,000 and 4,000 top-level PHP files in the main
// window (offscreen): every file becomes a tab. Each size is set against the one half its size measured
// in the same run; the goal is linear time, a ratio near 2 per doubling (4 would be quadratic).
//
// Usage: bench_ide_tabs [rounds]   (runs with the offscreen platform unless QT_QPA_PLATFORM is set)

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ide/app/AppObjects.h"
#include "ide/app/Startup.h"
#include "ide/window/Main.h"
#include "ide/window/MainWindowFactory.h"

namespace fs = std::filesystem;

namespace {

void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A project "P{files}" with `files` PHP files beside Main.php; returns its project file.
std::string MakeProject(const std::string& root, int files) {
    const std::string name = "P" + std::to_string(files);
    const std::string folder = root + name + "/";
    Write(folder + name + ".ksp",
          "[Build]\r\nExeName=" + name + ".exe\r\n\r\n[Resource]\r\nFile=Windows.xml\r\n");
    Write(folder + "Windows.xml", "<?xml version=\"1.0\"?>\r\n<WINDOWS>\r\n</WINDOWS>\r\n");
    Write(folder + "Main.php", "<?php ?>");
    for (int i = 0; i < files; ++i)
        Write(folder + "Unit" + std::to_string(i) + ".php", "<?php ?>");
    return folder + name + ".ksp";
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("SCRIVEL_UNATTENDED", "1", 1);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string root =
        fs::temp_directory_path().string() + "/scrivel-bench-tabs-" + std::to_string(getpid()) + "/";
    const std::vector<int> sizes{1000, 2000, 4000};
    std::vector<std::string> projects;
    for (int n : sizes)
        projects.push_back(MakeProject(root, n));

    TIDEPaths paths;
    paths.SettingsFile = root + "Scrivel.ini";
    paths.DocumentsFolder = root + "docs/";
    paths.SampleFolder = root + "prjzip/";
    paths.LoaderFolder = root + "loader/";
    TIDE ide(paths);
    auto* form = static_cast<TMainForm*>(CreateMainWindow(ide.Objects(), ide.Logic()));
    form->resize(1000, 700);
    form->show();
    QApplication::processEvents();

    std::vector<double> best(sizes.size(), 1e300);
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            form->OpenProjectFile(projects[i]);
            QApplication::processEvents();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            best[i] = std::min(best[i], ms);
            if (form->TabTexts().size() < static_cast<std::size_t>(sizes[i])) {
                std::fprintf(stderr, "unexpected tab count %zu\n", form->TabTexts().size());
                return 1;
            }
        }
    }
    std::printf("Opening a project of N top-level PHP files (best of %d rounds):\n", rounds);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::printf("  %5d files: %8.1f ms", sizes[i], best[i]);
        if (i > 0)
            std::printf("   ratio to %d files: %.2f (linear: 2)", sizes[i - 1], best[i] / best[i - 1]);
        std::printf("\n");
    }
    form->close();
    delete form;
    ide.Shutdown();
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}

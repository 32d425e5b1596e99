// Small project folders written for tests.

#include "kit/Projects.h"

#include "kit/Files.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace kit {

std::string SourceDir() {
    // The root is fixed at compile time, so the copy functions below need the source tree to be
    // there when the tests run.
    return SCRIVEL_SOURCE_DIR;
}

std::string WindowsXml(const std::vector<std::string>& ids) {
    std::string xml = "<?xml version=\"1.0\"?>\r\n<Windows>\r\n";
    // The ids go into the attributes unescaped, so they must not hold characters such as "&" or a
    // double quote. Every window gets a button with the same id, btnOk.
    for (const std::string& id : ids)
        xml += " <WINDOW id=\"" + id + "\" w=\"300\" h=\"200\" title=\"" + id +
               "\">\r\n  <CONTROL type=\"Button\" id=\"btnOk\" x=\"10\" y=\"10\" w=\"80\" h=\"24\" "
               "text=\"OK\"/>\r\n </WINDOW>\r\n";
    return xml + "</Windows>\r\n";
}

std::string ProjectFile(const std::string& title, const std::string& description) {
    // Sections and keys stand in the sorted order and layout that TKestrumINI saves.
    return "[Build]\r\nExeName=" + title + ".exe\r\n\r\n[Project]\r\nDescription=" + description +
           "\r\nTitle=" + title +
           "\r\n\r\n[Resource]\r\nFile=Windows.xml\r\n\r\n[Version]\r\nBuild=7\r\nMajor=1\r\nMinor=2\r\n\r\n";
}

std::string WriteProject(const std::string& projectsFolder, const std::string& name,
                         const std::vector<std::string>& windows, const std::vector<std::string>& phpFiles) {
    // The folder "/tmp/p/" and the name "Big" give "/tmp/p/Big/Big.ksp".
    const std::string folder = projectsFolder + name + "/";
    WriteFile(folder + name + ".ksp", ProjectFile(name));
    WriteFile(folder + "Windows.xml", WindowsXml(windows));
    for (const std::string& php : phpFiles)
        WriteFile(folder + php, "<?php\r\n// " + php + "\r\necho 'hello';\r\n?>");
    return folder + name + ".ksp";
}

void CopyScriptLibrary(const std::string& folder) {
    // With the recursive option alone, fs::copy throws when a file already exists at the target.
    fs::copy(SourceDir() + "/data/KM.Inc", folder + "/KM.Inc", fs::copy_options::recursive);
}

void CopySample(const std::string& sample, const std::string& target) {
    fs::copy(SourceDir() + "/data/samples/" + sample, target, fs::copy_options::recursive);
}

} // namespace kit

// Where the IDE finds its folders and its settings file, beside the program or installed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "IdeTestKit.h"
#include "ide/app/IdeFolders.h"

using namespace idekit;
namespace fs = std::filesystem;

namespace {

// Sets environment variables for one test and puts the old values back.
struct TEnv {
    // One entry per Set, in order; a name set twice appears twice.
    std::vector<std::pair<std::string, std::string>> saved;
    void Set(const std::string& name, const char* value) {
        const char* old = std::getenv(name.c_str());
        // A single zero byte stands for "was not set". No environment value can contain one, so it
        // can't be confused with a variable set to the empty text.
        saved.emplace_back(name, old ? old : std::string(1, '\0'));
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }
    ~TEnv() {
        // Undone from the last to the first: when a name was set several times, its oldest entry
        // is applied last and brings back the value from before the test.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second == std::string(1, '\0'))
                unsetenv(it->first.c_str());
            else
                setenv(it->first.c_str(), it->second.c_str(), 1);
        }
    }
};

} // namespace

TEST(IdeFolders, BesideTheProgramFirstThenInTheInstalledTree) {
    TTempDir dir;
    const std::string d = dir.Path();
    // "both" has a loader folder in each place, to show that the one beside the program wins.
    for (const char* f :
         {"dist/loader", "dist/prjzip", "usr/bin", "usr/lib/scrivel/loader", "usr/share/scrivel/prjzip",
          "usr/share/scrivel/cmps", "both/bin/loader", "both/lib/scrivel/loader"})
        fs::create_directories(d + f);
    struct Case {
        std::string programFolder, name, expect;
    };
    const Case cases[] = {
        {d + "dist/", "loader", d + "dist/loader/"},
        {d + "dist", "prjzip", d + "dist/prjzip/"}, // a folder without its final slash
        {d + "usr/bin/", "loader", d + "usr/lib/scrivel/loader/"},
        {d + "usr/bin/", "prjzip", d + "usr/share/scrivel/prjzip/"},
        {d + "usr/bin/", "cmps", d + "usr/share/scrivel/cmps/"},
        {d + "both/bin/", "loader", d + "both/bin/loader/"},
        {d + "usr/bin/", "nowhere", d + "usr/bin/nowhere/"}, // none exists: the usual place
        {d + "dist/", "cmps", d + "dist/cmps/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdeFolder(c.programFolder, c.name), c.expect) << c.programFolder << " " << c.name;
}

TEST(IdeFolders, SettingsBesideAWritableProgramElseInTheConfigFolder) {
    TTempDir dir;
    const std::string d = dir.Path();
    fs::create_directories(d + "dist");
    // A path below a regular file can't be created, so "file/Scrivel" has no place beside it for
    // settings.
    dir.Write("file", "a file, not a folder");
    TEnv env;
    env.Set("HOME", (d + "home").c_str());

    env.Set("XDG_CONFIG_HOME", (d + "config").c_str());
    TSettingsLocation s = IdeSettingsFile(d + "dist/Scrivel");
    EXPECT_EQ(s.File, d + "dist/Scrivel.ini");
    // XDG_CONFIG_HOME is set at this point, yet the existing, writable program folder comes first.
    EXPECT_FALSE(s.InConfigFolder);

    struct Case {
        std::string program;
        // Unset, empty and relative values all lead to .config below HOME; only an absolute path
        // is used.
        std::string xdg; // "-": not set
        std::string expect;
    };
    const Case cases[] = {
        {d + "gone/bin/Scrivel", d + "config", d + "config/scrivel/Scrivel.ini"},
        {d + "gone/bin/Scrivel.bin", d + "config/", d + "config/scrivel/Scrivel.ini"},
        {d + "file/Scrivel", "-", d + "home/.config/scrivel/Scrivel.ini"},
        {d + "gone/Scrivel", "relative/config", d + "home/.config/scrivel/Scrivel.ini"},
        {d + "gone/Scrivel", "", d + "home/.config/scrivel/Scrivel.ini"},
    };
    for (const Case& c : cases) {
        // Set takes a null pointer as "remove the variable", which differs from the empty text of
        // the last case.
        env.Set("XDG_CONFIG_HOME", c.xdg == "-" ? nullptr : c.xdg.c_str());
        s = IdeSettingsFile(c.program);
        EXPECT_EQ(s.File, c.expect) << c.program << " " << c.xdg;
        EXPECT_TRUE(s.InConfigFolder) << c.program;
    }
}

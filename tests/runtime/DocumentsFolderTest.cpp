// The documents folder found without Qt agrees with Qt's standard paths.

#include <cstdlib>
#include <optional>
#include <string>

#include <QStandardPaths>
#include <gtest/gtest.h>

#include "RuntimeKit.h"
#include "shared/files/SysFuncs.h"

using namespace rtkit;

namespace {

// Sets or clears an environment variable for the life of the object.
class TEnvVar {
public:
    // The old value is copied into a string before Set runs, because the pointer from getenv may
    // stop being valid once the environment changes. A variable that was not set leaves old_
    // empty, so the destructor clears it again instead of setting it to "".
    TEnvVar(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        Set(value);
    }
    ~TEnvVar() { Set(old_); }
    TEnvVar(const TEnvVar&) = delete;
    TEnvVar& operator=(const TEnvVar&) = delete;

private:
    // No value and an empty string differ here: the first removes the variable, the second sets it
    // to nothing.
    void Set(const std::optional<std::string>& value) {
        if (value) {
            setenv(name_, value->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // Kept as a bare pointer, so the name must outlive the object; the string literals used below
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

struct TDocsCase {
    const char* Label;
    // The user-dirs file's content; none when nullptr.
    const char* UserDirs;
    // Where the file lives: XDG_CONFIG_HOME set to home + "/cfg", or unset (~/.config).
    bool ConfigHomeSet;
    // Appended to the home folder to form $HOME ("/" gives a trailing slash, say).
    const char* HomeSuffix;
};

TEST(DocumentsFolder, AgreesWithQtStandardPaths) {
    const TDocsCase cases[] = {
        {"no file", nullptr, true, ""},
        {"no file, default config folder", nullptr, false, ""},
        {"home-relative quoted", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", true, ""},
        {"default config folder", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", false, ""},
        {"absolute unquoted, trailing slash", "XDG_DOCUMENTS_DIR=/srv/shared/docs/\n", true, ""},
        {"other keys and comments",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/D\"\nXDG_MUSIC_DIR=\"$HOME/M\"\n",
         true, ""},
        {"last line wins", "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", true, ""},
        {"no documents line", "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n", true, ""},
        {"CR LF lines", "XDG_DOCUMENTS_DIR=\"$HOME/Win\"\r\n", true, ""},
        {"home with trailing slash", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", true, "/"},
        {"home with dot parts", nullptr, true, "/./x/.."},
        {"home itself", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", true, ""},
        {"value holding the separator", "XDG_DOCUMENTS_DIR=\"$HOME/a_DIR=b\"\n", true, ""},
        {"leading blank does not count", " XDG_DOCUMENTS_DIR=\"$HOME/Sp\"\n", true, ""},
    };
    for (const TDocsCase& c : cases) {
        TTempDir dir;
        const std::string home = dir.Dir() + "/home";
        // The empty file puts the home folder itself on disk, also for the cases without a
        // user-dirs file.
        dir.Write("home/.keep", "");
        const std::string configHome = c.ConfigHomeSet ? home + "/cfg" : home + "/.config";
        if (c.UserDirs != nullptr) {
            // Write takes a path relative to the temporary folder, so that prefix and its slash
            // are cut off: with the folder /tmp/t, /tmp/t/home/cfg becomes home/cfg.
            dir.Write(configHome.substr(dir.Dir().size() + 1) + "/user-dirs.dirs", c.UserDirs);
        }
        // Both variables must be in place before Qt and the tested function are asked, and they
        // are put back at the end of each pass, before the folder goes.
        TEnvVar homeVar("HOME", home + c.HomeSuffix);
        TEnvVar configVar("XDG_CONFIG_HOME",
                          c.ConfigHomeSet ? std::optional<std::string>(configHome) : std::nullopt);
        // Qt answers under the same environment, so the table needs no expected paths.
        std::string expected =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
        // The tested function ends its answer with one slash. A slash already there is not
        // doubled, and the empty check keeps back() off an empty string.
        if (expected.empty() || expected.back() != '/') {
            expected += '/';
        }
        TSystemFunctions sys;
        EXPECT_EQ(sys.GetDocumentsFolder(), expected) << c.Label;
    }
}

} // namespace

#pragma once
// Hands a built one-file program to others: a Debian package of it (DebPackage.h), or an installation
// for the current user under ~/.local that can be taken back exactly.
//
// What is installed, in both cases: the program as "bin/{command}" (the program file name in lower
// case, without ".exe"), a desktop entry "applications/{package}.desktop" and the project icon as PNG
// pictures "icons/hicolor/{n}x{n}/apps/{package}.png" (16, 32 and 48 pixels, from the icon the builder
// writes into the program: the project's "appicon.bmp", or the loader's own). The package name is the project
// option "Package.Name", by default the command made Debian-valid. Further project options:
// "Package.Maintainer" (default "{Authorship.Name}
// <{Authorship.EMail}>"), "Package.Section" (default "misc"), "Package.Category" (the desktop entry's
// categories, default "Utility") and "Package.Depends" (added to the packages every program needs).
//
// A user installation writes the program to $HOME/.local/bin and the rest under $XDG_DATA_HOME
// (default $HOME/.local/share), and keeps the list of what it wrote, files and the folders it made, in
// "{data}/scrivel/installed/{package}.list". Uninstalling removes exactly those files, then those folders
// when they are empty, then the list.

#include <string>
#include <utility>
#include <vector>

#include "ide/project/DebPackage.h"
#include "ide/project/PackageFormat.h"

class TKSProject;

// The Debian packages that every built program needs: the C library, the C++ run-time, Qt 6 and what
// the engine it carries links to.
inline constexpr const char* kProgramDepends =
    "libc6, libstdc++6, libgcc-s1, libqt6core6, libqt6gui6, libqt6widgets6, qt6-qpa-plugins, libxml2, "
    "libssl3, libpcre2-8-0, zlib1g, libsodium23, libargon2-1";

struct TInstallable {
    std::string Command;
    std::string Package;
    std::string Title;
    std::string Comment;
    std::string Categories;
    std::string Program;                            // the program file's bytes
    std::vector<std::pair<int, std::string>> Icons; // size, PNG bytes
};

// Reads the program file `programPath` built from `project`. Throws EBuildError when it cannot be read
// or the package name given is not valid.
TInstallable MakeInstallable(TKSProject& project, const std::string& programPath);

// The package's control fields.
deb::TControl DebControlFor(TKSProject& project, const TInstallable& program);
// The package's files (under /usr).
std::vector<deb::TFile> DebFilesFor(TKSProject& project, const TInstallable& program, std::int64_t when);

// Writes "{package}_{version}_amd64.deb" beside the program file and returns its path. The time stamp
// of its files is $SOURCE_DATE_EPOCH when set, else now. Throws EBuildError.
std::string WriteDebPackage(TKSProject& project, const std::string& programPath);

// Where a user installation goes: $HOME/.local/bin/ and $XDG_DATA_HOME/ (or $HOME/.local/share/), both
// ending with "/". Throws EBuildError when HOME is not an absolute path.
struct TUserFolders {
    std::string Bin;
    std::string Data;
};
TUserFolders UserFolders();

// Installs the program for the user; returns the files written. Throws EBuildError, before writing
// anything, when one of the files exists and an earlier installation of the package did not write it;
// on a later failure what was written until then stays listed, so uninstalling still removes it.
std::vector<std::string> InstallForUser(TKSProject& project, const std::string& programPath,
                                        const TUserFolders& folders);
// Removes what the installation of the project's package wrote; returns the files removed. Throws
// EBuildError when the package is not installed for the user.
std::vector<std::string> UninstallForUser(TKSProject& project, const TUserFolders& folders);

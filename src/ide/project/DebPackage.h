#pragma once
// A Debian binary package (.deb) written by our own code, with no external tool: the ar archive of
// "debian-binary" ("2.0\n"), "control.tar.gz" (./control) and "data.tar.gz" (the files with every folder
// that leads to them), tar in the ustar format with owner root, gzip made with our DEFLATE encoder.
// Also the texts that go into such a package: the control file, the desktop entry, the copyright and
// changelog files, and the rules that make a name or a version Debian-valid.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace deb {

// One file of the installed system.
struct TFile {
    std::string Path; // absolute, "/usr/bin/calc"
    std::string Data;
    int Mode = 0644;
};

struct TControl {
    std::string Package;
    std::string Version;
    std::string Architecture = "amd64";
    std::string Maintainer; // "Name <mail>"
    std::string Section = "misc";
    std::string Priority = "optional";
    std::string Depends;
    std::string Homepage;
    std::string Summary;     // one line
    std::string Description; // more lines, may be empty
    std::uint64_t InstalledSizeKiB = 0;
};

// `name` made a Debian package name: lower-case letters, digits and "+-.", starting with a letter or
// digit, at least two characters (other characters become "-", runs of them one; a "-" or "." at the
// end is dropped; "-program" is added to a single character). "program" when nothing usable is left.
std::string PackageName(const std::string& name);
bool ValidPackageName(const std::string& name);
// A Debian version from the project's version keys: "{major}.{minor}.{build}", with "~{stage}" when the
// stage is set and is not "release" (a pre-release sorts before the release). Empty or non-numeric
// numbers count as 0 (major, build) and 1 (minor).
std::string VersionText(const std::string& major, const std::string& minor, const std::string& build,
                        const std::string& stage);

// The control file. Lines of the description that are empty become " .". Throws std::invalid_argument
// when the package name or the version is not valid, or a one-line field holds a line break.
std::string ControlText(const TControl& control);

// The text of a desktop entry for an application.
std::string DesktopEntry(const std::string& name, const std::string& comment, const std::string& exec,
                         const std::string& icon, const std::string& categories);

// The bytes of a tar archive (ustar) holding `files` and every folder leading to them, named "./...",
// owned by root, dated `mtime`. Throws std::invalid_argument for a path that is not absolute, holds
// "." or ".." parts, or is too long for the format.
std::string Tar(const std::vector<TFile>& files, std::int64_t mtime);
// `data` in the gzip format (no name, no time).
std::string Gzip(const std::string& data);
// An ar archive of the members (name, bytes), in order.
std::string Ar(const std::vector<std::pair<std::string, std::string>>& members, std::int64_t mtime);

// The package. The control's installed size is computed from the files when it is 0.
std::string MakeDeb(TControl control, const std::vector<TFile>& files, std::int64_t mtime);

} // namespace deb

/*
 * Turns a built program into a Debian package or an installation in the user's own folders. Both
 * ways start from MakeInstallable, which gathers names, texts, program bytes and icons from the
 * project. InstallForUser keeps a list of the files and folders it makes; a later installation
 * consults it before replacing a file, and UninstallForUser removes what it names. The list is
 * found by package name, so that name must be the same at both times. Failures detected here are
 * reported as EBuildError.
 */
#include "ide/project/Distribution.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>

#include "ide/project/KSProject.h"
#include "ide/project/PackageFormat.h"
#include "ide/project/ProjectBuilder.h"
#include "shared/files/SafeSave.h"
#include "shared/progdata/LoaderIcon.h"
#include "shared/text/AsciiText.h"

namespace fs = std::filesystem;

namespace {

// The project picture is prepared at 32 x 32, so that size is used unchanged and the others are
// scaled.
constexpr int kIconSizes[] = {16, 32, 48};

std::string Option(TKSProject& project, const std::string& key, const std::string& fallback) {
    const std::string v = project.Store.ReadString(key);
    // A value of nothing but spaces and tabs counts as unset. Any other value is returned
    // untrimmed.
    return v.find_first_not_of(" \t") == std::string::npos ? fallback : v;
}

// The program file name in lower case, without ".exe".
std::string CommandOf(TKSProject& project) {
    std::string name = ascii::Lower(project.Store.ReadString("Build.ExeName"));
    // "Calc.EXE" becomes "calc" because the name is already in lower case. A name that is just
    // ".exe" is left alone, as cutting it would leave nothing.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
        name.resize(name.size() - 4);
    // The name is appended to a bin folder later, so a slash or a dot name would point somewhere
    // else.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        throw EBuildError("No usable program file name is set (option \"Produced exe-file\")");
    return name;
}

std::string PackageOf(TKSProject& project) {
    const std::string given = Option(project, "Package.Name", "");
    if (given.empty())
        return deb::PackageName(CommandOf(project));
    // A name the user typed is refused when it breaks the rules, whereas one derived from the
    // program name is repaired by PackageName.
    if (!deb::ValidPackageName(given))
        throw EBuildError("The package name \"" + given +
                          "\" is not valid (lower-case letters, digits and \"+-.\", at least two)");
    return given;
}

// The icon the builder writes into the program: the project's picture "appicon.bmp", 32 x 32 from its
// top-left corner (padded with black), or the loader's own icon when the project has none.
QImage ProgramIcon(TKSProject& project) {
    const QString path = QString::fromUtf8(project.PrjPath() + "appicon.bmp");
    QImage picture;
    if (!picture.load(path, "BMP") || picture.isNull())
        return loadericon::IconToImage(loadericon::LoaderIconBytes());
    // Dropping any alpha channel first makes pixel() return opaque colours in the copy below.
    picture = picture.convertToFormat(QImage::Format_RGB888);
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::black);
    for (int y = 0; y < std::min(32, picture.height()); ++y)
        for (int x = 0; x < std::min(32, picture.width()); ++x)
            icon.setPixel(x, y, picture.pixel(x, y));
    return icon;
}

std::string Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The length is passed explicitly because PNG data contains NUL bytes.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::int64_t BuildTime() {
    // SOURCE_DATE_EPOCH is the usual variable for repeatable builds. It counts when the whole text
    // is a number of at least 0; "12x" or an empty value falls back to the clock.
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch != nullptr && *epoch != '\0') {
        char* end = nullptr;
        const long long v = std::strtoll(epoch, &end, 10);
        if (end != nullptr && *end == '\0' && v >= 0)
            return v;
    }
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::string ChangelogDate(std::int64_t when) {
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm utc{};
    // The time is broken down in UTC, which is what makes the fixed "+0000" in the format true.
    gmtime_r(&t, &utc);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    return buf;
}

// Quotes a path for the Exec key of a desktop entry when it needs it.
std::string ExecArgument(const std::string& path) {
    // Without quotes, a path such as "/home/a b/calc" would be read as a program and an argument.
    // Inside the quotes the four characters tested below take a backslash; a single quote needs
    // the quotes but no backslash.
    if (path.find_first_of(" \t\"'\\$`") == std::string::npos)
        return path;
    std::string q = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            q += '\\';
        q += c;
    }
    return q + "\"";
}

// What the installation list holds: files ("F path") and folders made ("D path"), in order.
struct TManifest {
    std::vector<std::string> Files;
    // Parents stand before their subfolders because MakeFolders works from the top down.
    // Uninstalling depends on this when it walks the list backwards.
    std::vector<std::string> Folders;
};

std::string ManifestPath(const TUserFolders& folders, const std::string& package) {
    return folders.Data + "scrivel/installed/" + package + ".list";
}

TManifest ReadManifest(const std::string& path) {
    TManifest m;
    // A missing file gives an empty manifest, which is what the first installation starts from.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // The length test protects the two index reads. Lines without an absolute path, or with
        // another letter in front, are skipped.
        if (line.size() > 2 && line[1] == ' ' && line[2] == '/') {
            if (line[0] == 'F')
                m.Files.push_back(line.substr(2));
            else if (line[0] == 'D')
                m.Folders.push_back(line.substr(2));
        }
    }
    return m;
}

void WriteManifest(const std::string& path, const TManifest& m) {
    std::string text;
    for (const std::string& d : m.Folders)
        text += "D " + d + "\n";
    for (const std::string& f : m.Files)
        text += "F " + f + "\n";
    // The writer reports failure as a text, and an empty one means success.
    const std::string err = WriteFileAtomically(path, text, 0644, TLinkWrite::Replace);
    if (!err.empty())
        throw EBuildError("Cannot write the installation list: " + err);
}

template <typename T> void AddOnce(std::vector<T>& list, const T& value) {
    // An entry already present keeps its place, so repeated installations do not disturb the order
    // of parents and subfolders.
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

// Makes the missing folders of `folder` (ending with "/"), recording each one made.
void MakeFolders(const std::string& folder, TManifest& m) {
    // Begins after the root slash: "/home/u/.local/" tries "/home", "/home/u" and
    // "/home/u/.local". The last part is reached just because of the closing slash.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        std::error_code ec;
        // Folders that already exist are not recorded, so uninstalling does not take away what was
        // there before.
        if (fs::is_directory(part, ec))
            continue;
        if (!fs::create_directory(part, ec) || ec)
            throw EBuildError("Cannot make the folder \"" + part + "\": " + ec.message());
        AddOnce(m.Folders, part);
    }
}

} // namespace

TInstallable MakeInstallable(TKSProject& project, const std::string& programPath) {
    TInstallable p;
    p.Command = CommandOf(project);
    p.Package = PackageOf(project);
    p.Title = Option(project, "Project.Title", project.Store.ReadString("Build.ExeName"));
    p.Comment = Option(project, "Project.Description", "");
    p.Categories = Option(project, "Package.Category", "Utility");
    std::ifstream in(programPath, std::ios::binary);
    std::ostringstream bytes;
    // Streaming a buffer that yields no bytes sets the fail bit, so an empty program file is
    // refused as well as an unreadable one.
    if (!in || !(bytes << in.rdbuf()))
        throw EBuildError("Cannot read the program \"" + programPath + "\"");
    p.Program = bytes.str();
    const QImage icon = ProgramIcon(project);
    for (const int size : kIconSizes) {
        // Each size is scaled from the 32 x 32 original, not from the previous result, so the
        // losses do not add up.
        const QImage scaled = size == icon.width()
                                  ? icon
                                  : icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        p.Icons.emplace_back(size, Png(scaled));
    }
    return p;
}

// Architecture and Priority keep the defaults of TControl. The installed size stays 0, which tells
// MakeDeb to compute it.
deb::TControl DebControlFor(TKSProject& project, const TInstallable& program) {
    deb::TControl c;
    c.Package = program.Package;
    c.Version = deb::VersionText(
        project.Store.ReadString("Version.Major"), project.Store.ReadString("Version.Minor"),
        project.Store.ReadString("Version.Build"), project.Store.ReadString("Version.Stage"));
    const std::string author = Option(project, "Authorship.Name", "Unknown");
    const std::string mail = Option(project, "Authorship.EMail", "unknown@localhost");
    // An explicit maintainer wins; otherwise the entry is put together from author and mail, each
    // with its own default.
    c.Maintainer = Option(project, "Package.Maintainer", author + " <" + mail + ">");
    c.Section = Option(project, "Package.Section", "misc");
    c.Homepage = Option(project, "Authorship.HomePage", "");
    const std::string extra = Option(project, "Package.Depends", "");
    // The project's own dependencies are added to the fixed ones and cannot replace them.
    c.Depends = std::string(kProgramDepends) + (extra.empty() ? "" : ", " + extra);
    // The summary must be a single line: a project description with a line break makes ControlText
    // throw, and no package is written.
    c.Summary = program.Comment.empty() ? program.Title : program.Comment;
    c.Description = Option(project, "Authorship.Comments", "");
    return c;
}

std::vector<deb::TFile> DebFilesFor(TKSProject& project, const TInstallable& program, std::int64_t when) {
    const deb::TControl c = DebControlFor(project, program);
    std::vector<deb::TFile> files;
    files.push_back({"/usr/bin/" + program.Command, program.Program, 0755});
    // The bare command is enough for Exec here, because /usr/bin is on the usual search path.
    // InstallForUser passes the full path instead.
    files.push_back({"/usr/share/applications/" + program.Package + ".desktop",
                     deb::DesktopEntry(program.Title, program.Comment, program.Command, program.Package,
                                       program.Categories),
                     0644});
    // The picture files carry the package name, the same text as the Icon key of the desktop
    // entry, which is how the desktop finds them in the hicolor theme.
    for (const auto& [size, png] : program.Icons)
        files.push_back({"/usr/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                             "/apps/" + program.Package + ".png",
                         png, 0644});
    const std::string doc = "/usr/share/doc/" + program.Package + "/";
    files.push_back(
        {doc + "copyright",
         "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\nUpstream-Name: " +
             program.Title + "\n\nFiles: *\nCopyright: " +
             Option(project, "Authorship.Company", Option(project, "Authorship.Name", "Unknown")) +
             "\nLicense: custom\n Distributed by its author.\n",
         0644});
    // The Debian changelog format prescribes the spacing: two spaces before the item, one before
    // "--" and two between maintainer and date.
    const std::string changelog = program.Package + " (" + c.Version +
                                  ") unstable; urgency=medium\n\n  * Built with Scrivel.\n\n -- " +
                                  c.Maintainer + "  " + ChangelogDate(when) + "\n";
    files.push_back({doc + "changelog.gz", deb::Gzip(changelog), 0644});
    return files;
}

std::string WriteDebPackage(TKSProject& project, const std::string& programPath) {
    const TInstallable program = MakeInstallable(project, programPath);
    // Read once, so that the archive entries and the changelog carry the same time.
    const std::int64_t when = BuildTime();
    const deb::TControl control = DebControlFor(project, program);
    std::string bytes;
    try {
        bytes = deb::MakeDeb(control, DebFilesFor(project, program, when), when);
    } catch (const std::exception& e) {
        throw EBuildError(std::string("Cannot make the package: ") + e.what());
    }
    std::string version = control.Version;
    // The package lands beside the program: "/out/calc.exe" with version 1.1.7 gives
    // "/out/calc_1.1.7_amd64.deb".
    const std::string path = fs::path(programPath).parent_path().string() + "/" + control.Package + "_" +
                             version + "_" + control.Architecture + ".deb";
    const std::string err = WriteFileAtomically(path, bytes, 0644, TLinkWrite::Replace);
    if (!err.empty())
        throw EBuildError("Cannot write the package: " + err);
    return path;
}

TUserFolders UserFolders() {
    const char* home = std::getenv("HOME");
    // A relative HOME is refused too, since the paths built from it must be absolute to be read
    // back from the list.
    if (home == nullptr || home[0] != '/')
        throw EBuildError("HOME is not set to a folder: nothing can be installed for the user");
    std::string h = home;
    if (h.back() != '/')
        h += '/';
    TUserFolders f;
    f.Bin = h + ".local/bin/";
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored in favour of the default. Both results end with "/",
    // because other functions append names to them directly.
    f.Data = data != nullptr && data[0] == '/' ? std::string(data) : h + ".local/share";
    if (f.Data.back() != '/')
        f.Data += '/';
    return f;
}

std::vector<std::string> InstallForUser(TKSProject& project, const std::string& programPath,
                                        const TUserFolders& folders) {
    const TInstallable program = MakeInstallable(project, programPath);
    const std::string manifestPath = ManifestPath(folders, program.Package);
    // Files from an earlier installation under another command name stay listed while the package
    // name is the same, so uninstalling removes them too.
    TManifest m = ReadManifest(manifestPath); // a second installation adds to the first's list

    std::vector<deb::TFile> files;
    const std::string bin = folders.Bin + program.Command;
    files.push_back({bin, program.Program, 0755});
    files.push_back({folders.Data + "applications/" + program.Package + ".desktop",
                     deb::DesktopEntry(program.Title, program.Comment, ExecArgument(bin), program.Package,
                                       program.Categories),
                     0644});
    for (const auto& [size, png] : program.Icons)
        files.push_back({folders.Data + "icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                             "/apps/" + program.Package + ".png",
                         png, 0644});

    // Files that something else put there are never overwritten (nor, later, removed).
    for (const deb::TFile& f : files) {
        std::error_code ec;
        // exists() follows links and reports false for one whose target is gone, so links are
        // tested separately. The loop ends before anything is written, which is what lets the
        // message promise that nothing was installed.
        if ((fs::exists(f.Path, ec) || fs::is_symlink(f.Path, ec)) &&
            std::find(m.Files.begin(), m.Files.end(), f.Path) == m.Files.end())
            throw EBuildError("\"" + f.Path + "\" exists and was not installed for \"" + program.Package +
                              "\"; nothing was installed");
    }
    // The folder of the list comes first, because the list is written before the first program
    // file.
    MakeFolders(fs::path(manifestPath).parent_path().string() + "/", m);
    // Holds just the files written in this run, while the list may also name older ones or one
    // whose writing failed.
    std::vector<std::string> written;
    try {
        for (const deb::TFile& f : files) {
            MakeFolders(fs::path(f.Path).parent_path().string() + "/", m);
            // Listed before it is written: a failure half-way still leaves it to uninstall.
            AddOnce(m.Files, f.Path);
            WriteManifest(manifestPath, m);
            const std::string err = WriteFileAtomically(f.Path, f.Data, f.Mode, TLinkWrite::Replace);
            if (!err.empty())
                throw EBuildError("Cannot install \"" + f.Path + "\": " + err);
            written.push_back(f.Path);
        }
    } catch (const EBuildError&) {
        // MakeFolders may have made some folders before it threw, and the last write of the list
        // does not know them yet.
        WriteManifest(manifestPath, m);
        throw;
    }
    WriteManifest(manifestPath, m);
    return written;
}

std::vector<std::string> UninstallForUser(TKSProject& project, const TUserFolders& folders) {
    // Needs the project's names and the list, but no built program.
    const std::string package = PackageOf(project);
    const std::string manifestPath = ManifestPath(folders, package);
    std::error_code ec;
    if (!fs::is_regular_file(manifestPath, ec))
        throw EBuildError("\"" + package + "\" is not installed for this user");
    const TManifest m = ReadManifest(manifestPath);
    std::vector<std::string> removed;
    for (const std::string& f : m.Files) {
        // Something else now at the path, such as a folder, stays, and a missing file is passed
        // over. For a link, the link itself is removed and not its target.
        if ((fs::is_symlink(f, ec) || fs::is_regular_file(f, ec)) && fs::remove(f, ec))
            removed.push_back(f);
    }
    // The list must go before the folders: the one it lies in may be recorded too, and would not
    // be empty otherwise.
    fs::remove(manifestPath, ec);
    // The folders the installation made, deepest first, each only when nothing else is in it.
    for (auto it = m.Folders.rbegin(); it != m.Folders.rend(); ++it)
        if (fs::is_directory(*it, ec) && fs::is_empty(*it, ec))
            fs::remove(*it, ec);
    return removed;
}

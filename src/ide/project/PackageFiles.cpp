#include "ide/project/PackageFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include <sys/stat.h>

#include "ide/project/PackageFormat.h"
#include "shared/progdata/CarriedLibList.h"
#include "shared/text/AsciiText.h"

namespace fs = std::filesystem;

namespace {

// Entries of a package besides the files: the project-folder entry. A package holds at most 65535.
constexpr std::size_t kMaxFiles = 65535 - 1;

// Names the package keeps for itself: the project-folder entry, the carried libraries and their list.
bool Reserved(const std::string& name) {
    const std::string prefix = carriedlibs::kEntryPrefix;
    return ascii::SameText(name, packageformat::kProjectPathEntry) ||
           ascii::SameText(name, carriedlibs::kListEntry) ||
           ascii::SameText(name.substr(0, prefix.size()), prefix);
}

bool Hidden(const std::string& name) {
    return !name.empty() && name[0] == '.';
}

// One folder tree to pack: the project folder or the script library.
struct TTree {
    fs::path Root;                 // canonical
    std::string What;              // "the project folder", for notes
    std::vector<std::string> Skip; // names left out at the top level
    // The real folders walked already (device and inode), so that each is packed once however many
    // links lead to it: a fan-out of links cannot make the walk explode.
    std::set<std::pair<dev_t, ino_t>> Visited;
    // Links to folders inside the tree, walked after every real folder (so that a folder is packed
    // under its own name rather than a link's): the link and its entry name.
    std::deque<std::pair<fs::path, std::string>> Links;
    TPackageContent* Out = nullptr;
};

// Marks the folder `path` (followed when a link) as walked; false when it was already, or cannot be
// read.
bool FirstVisit(TTree& tree, const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw EBuildError("Cannot read the folder \"" + path.string() + "\": " + std::strerror(errno));
    return tree.Visited.emplace(st.st_dev, st.st_ino).second;
}

enum class TPlace { Packed, NotPacked, Outside };

// Where `target` (canonical) lies: inside the tree at a place that is packed itself, at one that is
// not (hidden, "exe", the project file), or outside.
TPlace PlaceOf(const TTree& tree, const fs::path& target) {
    const fs::path rel = target.lexically_relative(tree.Root);
    if (rel.empty() || *rel.begin() == "..")
        return TPlace::Outside;
    if (rel == ".")
        return TPlace::Packed;
    bool top = true;
    for (const fs::path& part : rel) {
        const std::string name = part.string();
        if (Hidden(name) || (top && std::find(tree.Skip.begin(), tree.Skip.end(), name) != tree.Skip.end()))
            return TPlace::NotPacked;
        top = false;
    }
    return TPlace::Packed;
}

void Note(TTree& tree, const std::string& name, const std::string& why) {
    tree.Out->Notes.push_back("Not in the package: \"" + name + "\", " + why);
}

void Walk(TTree& tree, const fs::path& folder, const std::string& prefix);

// Walks the tree from its root: its real folders first, then the links to folders inside it, each real
// folder once.
void WalkTree(TTree& tree) {
    FirstVisit(tree, tree.Root);
    Walk(tree, tree.Root, "");
    while (!tree.Links.empty()) {
        const auto [link, entryName] = tree.Links.front();
        tree.Links.pop_front();
        if (!FirstVisit(tree, link)) {
            Note(tree, entryName, "a link to a folder that is packed already (under its own name)");
            continue;
        }
        Walk(tree, link, entryName + "/");
    }
}

void Walk(TTree& tree, const fs::path& folder, const std::string& prefix) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    if (ec)
        throw EBuildError("Cannot read the folder \"" + folder.string() + "\": " + ec.message());
    std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return a.path().filename().string() < b.path().filename().string();
    });

    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (Hidden(name))
            continue;
        if (prefix.empty() && std::find(tree.Skip.begin(), tree.Skip.end(), name) != tree.Skip.end())
            continue;
        const std::string entryName = prefix + name;

        std::error_code linkEc;
        if (entry.is_symlink(linkEc)) {
            std::error_code targetEc;
            const fs::path target = fs::canonical(entry.path(), targetEc);
            if (targetEc) {
                Note(tree, entryName, "a link that leads nowhere");
                continue;
            }
            const TPlace place = PlaceOf(tree, target);
            if (place != TPlace::Packed) {
                Note(tree, entryName,
                     place == TPlace::Outside ? "a link to a place outside " + tree.What
                                              : "a link to a hidden or left-out part of " + tree.What);
                continue;
            }
        }
        std::error_code statusEc;
        const fs::file_status status = entry.status(statusEc);
        if (fs::is_directory(status)) {
            if (entry.is_symlink(linkEc)) {
                tree.Links.emplace_back(entry.path(), entryName);
                continue;
            }
            if (!FirstVisit(tree, entry.path())) {
                Note(tree, entryName, "a folder that is packed already under another name");
                continue;
            }
            Walk(tree, entry.path(), entryName + "/");
        } else if (fs::is_regular_file(status)) {
            if (tree.Out->Files.size() >= kMaxFiles)
                throw EBuildError("The project has more files than a package can hold (" +
                                  std::to_string(kMaxFiles) + ")");
            tree.Out->Files.push_back({entryName, entry.path().string()});
        } else {
            Note(tree, entryName, "neither a file nor a folder");
        }
    }
}

} // namespace

TPackageContent CollectPackageFiles(const std::string& projectFolder, const std::string& projectFileName) {
    TPackageContent content;
    std::error_code ec;

    TTree project;
    project.Root = fs::canonical(projectFolder, ec);
    if (ec)
        throw EBuildError("Cannot read the project folder \"" + projectFolder + "\": " + ec.message());
    project.What = "the project folder";
    project.Skip = {"exe", projectFileName};
    project.Out = &content;
    WalkTree(project);

    // Names the runtime could not tell apart, and the name that means "serve the project folder".
    std::map<std::string, std::string> taken; // lower-case name -> name
    for (const TPackageFile& file : content.Files) {
        if (Reserved(file.Name))
            throw EBuildError(
                "The project file \"" + file.Name +
                "\" has a name that the package reserves; rename it to build a standalone program");
        const auto [at, fresh] = taken.emplace(ascii::Lower(file.Name), file.Name);
        if (!fresh)
            throw EBuildError("The project files \"" + at->second + "\" and \"" + file.Name +
                              "\" differ only in letter case; a standalone program cannot tell them apart");
    }

    // The script library beside the project folder, where the runtime looks for what the project lacks.
    const fs::path library = fs::path(projectFolder) / ".." / "KM.Inc";
    if (fs::is_symlink(library, ec)) {
        // It lies outside the project: a link there is not followed, wherever it leads.
        content.Notes.push_back("Not in the package: the script library folder \"" +
                                fs::path(library).lexically_normal().string() +
                                "\", a link (links outside the project are not followed)");
        return content;
    }
    if (!fs::is_directory(library, ec))
        return content;
    TPackageContent libraryContent;
    TTree lib;
    lib.Root = fs::canonical(library, ec);
    if (ec)
        throw EBuildError("Cannot read the script library folder \"" + library.string() +
                          "\": " + ec.message());
    lib.What = "the script library folder";
    lib.Out = &libraryContent;
    WalkTree(lib);
    content.Notes.insert(content.Notes.end(), libraryContent.Notes.begin(), libraryContent.Notes.end());
    for (TPackageFile& file : libraryContent.Files) {
        if (!taken.emplace(ascii::Lower(file.Name), file.Name).second)
            continue; // the project's own file of that name is the one the program reads
        if (Reserved(file.Name))
            continue;
        if (content.Files.size() >= kMaxFiles)
            throw EBuildError("The project and its script library have more files than a package can hold (" +
                              std::to_string(kMaxFiles) + ")");
        content.Files.push_back(std::move(file));
    }
    return content;
}

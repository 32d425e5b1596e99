/*
 * Loads and saves a project made of a key-value store and a window tree, the latter in a separate
 * file named by Resource.File. Open records the project's path and folder in the store as RunTime
 * values, and Save, ReadFile and Items work from these, so they depend on an earlier Open. Save
 * blanks the two values while it produces the text. Items merges the PHP files of the folder with
 * the windows of the tree into one sorted list.
 */
#include "KSProject.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "AsciiText.h"
#include "SafeSave.h"

namespace fs = std::filesystem;

namespace {

// Keeps the trailing slash so that callers can append a file name directly: "/p/a.ksp" gives
// "/p/", and a bare "a.ksp" gives an empty string.
std::string FolderOf(const std::string& fileName) {
    const auto slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

} // namespace

void TKSProject::Clear() {
    Store.Clear();
}

void TKSProject::Open(const std::string& fileName) {
    Clear();
    try {
        Store.LoadFromFile(fileName);
    } catch (const std::exception&) {
        // An unreadable project file opens as an empty store.
    }
    std::string path = fileName;
    // A relative name is resolved against the current directory, so later changes of that
    // directory do not matter. From "/home", "x/../a.ksp" becomes "/home/a.ksp". A name that
    // starts with a slash is used as given, and so is one that cannot be resolved.
    if (!path.empty() && path.front() != '/') {
        std::error_code ec;
        const fs::path abs = fs::absolute(path, ec);
        if (!ec)
            path = abs.lexically_normal().string();
    }
    // Written after loading so that the actual location replaces any values the file itself
    // contained.
    Store.WriteString("RunTime.FileName", path);
    Store.WriteString("RunTime.PrjPath", FolderOf(path));
    // Done even when no Resource.File is named, so the windows of the previous project do not
    // linger. Loading the window file lies outside the try block above, so an exception from it
    // reaches the caller.
    Windows.Clear();
    const std::string resource = Store.ReadString("Resource.File");
    if (!resource.empty())
        Windows.LoadFromFile(FolderOf(path) + resource);
}

std::string TKSProject::Save() {
    const std::string fileName = Store.ReadString("RunTime.FileName");
    const std::string prjPath = Store.ReadString("RunTime.PrjPath");
    // A project without a file name has nowhere to go; the empty result looks the same as success.
    if (fileName.empty())
        return {};
    // The location belongs to this session, so it is blanked for the text and put back before any
    // file is written. A failed write thus leaves the project with its path.
    Store.WriteString("RunTime.FileName", "");
    Store.WriteString("RunTime.PrjPath", "");
    const std::string text = Store.SaveToString();
    Store.WriteString("RunTime.FileName", fileName);
    Store.WriteString("RunTime.PrjPath", prjPath);

    std::string errors = WriteFileAtomically(fileName, text);
    const std::string resource = Store.ReadString("Resource.File");
    // Without a root element nothing is written, so an existing window file is not replaced by an
    // empty tree. This write is tried even if the first one failed, and two errors are joined by a
    // line break.
    if (!resource.empty() && Windows.Root()) {
        const std::string windowErr = WriteFileAtomically(prjPath + resource, Windows.SaveToString());
        if (!windowErr.empty())
            errors += (errors.empty() ? "" : "\n") + windowErr;
    }
    return errors;
}

std::string TKSProject::ReadFile(const std::string& relativeName) const {
    std::string prjPath;
    // Compares keys without regard to case and does not stop at a match, so the last one would
    // win. If the key is absent, the name is opened relative to the current directory.
    for (std::size_t i = 0; i < Store.Count(); ++i)
        if (ascii::SameText(Store.Key(i), "RunTime.PrjPath"))
            prjPath = Store.Value(i);
    std::ifstream in(prjPath + relativeName, std::ios::binary);
    // A file that cannot be opened gives the same empty string as an empty file.
    if (!in)
        return {};
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.bad() ? std::string() : data;
}

bool TKSProject::HasWindow(const std::string& id) const {
    const TXMLNode* root = Windows.Root();
    return root && root->FindChild("WINDOW", id) != nullptr;
}

std::vector<std::string> TKSProject::Items() const {
    std::string prjPath;
    for (std::size_t i = 0; i < Store.Count(); ++i)
        if (ascii::SameText(Store.Key(i), "RunTime.PrjPath"))
            prjPath = Store.Value(i);

    std::vector<std::string> items;
    auto contains = [&items](const std::string& name) {
        return std::any_of(items.begin(), items.end(),
                           [&](const std::string& s) { return ascii::SameText(s, name); });
    };
    std::error_code ec;
    if (!prjPath.empty()) {
        // The error_code forms make an unreadable folder end the loop instead of throwing; the
        // windows of the tree are still listed.
        for (fs::directory_iterator it(prjPath, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code fileEc;
            if (it->is_directory(fileEc))
                continue;
            const std::string name = it->path().filename().string();
            // The length test drops a file called just ".php", which would leave an empty id.
            if (name.size() <= 4 || !ascii::SameText(name.substr(name.size() - 4), ".php"))
                continue;
            const std::string id = name.substr(0, name.size() - 4);
            // A page with a window gives two entries: "login.php" adds "login" if such a window
            // exists, and then "login.php".
            if (HasWindow(id))
                items.push_back(id);
            items.push_back(name);
        }
    }
    if (const TXMLNode* root = Windows.Root()) {
        for (const auto& child : root->Children()) {
            if (!ascii::SameText(child->Name, "WINDOW"))
                continue;
            const std::string id = child->GetAttribute("id");
            // Adds windows that have no PHP file; those already listed by the loop above are
            // skipped, ignoring case.
            if (!id.empty() && !contains(id))
                items.push_back(id);
        }
    }
    // Removes only the file entry, in any letter case; a window with the id "Main" stays listed.
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](const std::string& s) { return ascii::SameText(s, "Main.php"); }),
                items.end());
    // Directory order is unspecified, so sorting makes the list predictable. A window id comes
    // directly before its file in comparison, as "login" is a prefix of "login.php", and names
    // that differ only in case keep the order in which they were found.
    std::stable_sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
        return ascii::Lower(a) < ascii::Lower(b);
    });
    return items;
}

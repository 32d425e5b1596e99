/*
 * Keeps two files in memory, the settings store and the window tree, and brings each back in line
 * with the disk. Opening loads the store first, because it supplies the name and folder from which
 * the window file's path is built and checked. Each file has a disk copy recording the bytes last
 * read, written or accepted; saving and syncing compare the IDE's content and the present file
 * with that record. For the tree there is also a baseline text, against which unsaved edits are
 * detected. The remaining methods answer questions about windows and list the project's items from
 * folder and tree together.
 */
#include "ide/project/KSProject.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "ide/codenav/CodeMgr.h"
#include "shared/files/SafeSave.h"
#include "shared/text/AsciiText.h"

namespace fs = std::filesystem;

namespace {

// Keeps the trailing slash, so a file name can be appended directly: "/home/a/p.ini" gives
// "/home/a/". Without a slash the result is empty.
std::string FolderOf(const std::string& fileName) {
    const auto slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

// The part before the first dot, so "RunTime.FileName" gives "RunTime"; a key without a dot has an
// empty section.
std::string SectionOf(const std::string& key) {
    const auto dot = key.find('.');
    return dot == std::string::npos ? std::string() : key.substr(0, dot);
}

bool IsRunTimeKey(const std::string& key) {
    return ascii::SameText(SectionOf(key), "RunTime");
}

// The keys of a store folded to lower case, without the run-time keys.
void CollectKeys(const TKestrumINI& store, std::set<std::string>& keys) {
    for (std::size_t i = 0; i < store.Count(); ++i)
        if (!IsRunTimeKey(store.Key(i)))
            keys.insert(ascii::Lower(store.Key(i)));
}

// The spelling of `folded` in the store, or `folded` itself.
std::string SpellingIn(const TKestrumINI& store, const std::string& folded) {
    // Compares against lower-cased keys, so `folded` must already be in lower case; the first
    // match wins.
    for (std::size_t i = 0; i < store.Count(); ++i)
        if (ascii::Lower(store.Key(i)) == folded)
            return store.Key(i);
    return folded;
}

std::string NotOverwritten(const char* what, const std::string& path) {
    return std::string("The ") + what + " \"" + path +
           "\" was changed by another program; Scrivel's copy was not written over it.";
}

} // namespace

void TKSProject::Clear() {
    Store.Clear();
}

void TKSProject::SetRunTimeKeys(const std::string& fileName) {
    Store.WriteString("RunTime.FileName", fileName);
    Store.WriteString("RunTime.PrjPath", FolderOf(fileName));
}

void TKSProject::LoadStoreFrom(const std::string& bytes, const std::string& fileName) {
    Clear();
    Store.LoadFromString(bytes);
    // The run-time keys are the IDE's own: whatever the file holds under [RunTime] is dropped.
    std::vector<std::string> runTime;
    // The keys are gathered first and deleted afterwards, since deleting inside this loop would
    // change the store while it is being indexed.
    for (std::size_t i = 0; i < Store.Count(); ++i)
        if (IsRunTimeKey(Store.Key(i)))
            runTime.push_back(Store.Key(i));
    for (const std::string& key : runTime)
        Store.DeleteKey(key);
    SetRunTimeKeys(fileName);
}

void TKSProject::Open(const std::string& fileName) {
    std::string path = fileName;
    if (!path.empty() && path.front() != '/') {
        // A relative name is resolved against the current directory, so later changes of that
        // directory don't affect the project. When this fails the name is kept as given.
        std::error_code ec;
        const fs::path abs = fs::absolute(path, ec);
        if (!ec)
            path = abs.lexically_normal().string();
    }
    openProblem_.clear();
    // An unreadable project file opens as an empty store.
    if (!projectDisk_.Load(path) && IsSpecialFile(path))
        openProblem_ = "The project file \"" + path + "\" is not a regular file; it was not read.";
    LoadStoreFrom(projectDisk_.Bytes(), path);
    // Must follow the loading of the store: the window file's path comes from Resource.File and
    // RunTime.PrjPath.
    LoadWindows();
}

std::string TKSProject::WindowFilePath(std::string& error) {
    error.clear();
    const std::string name = Store.ReadString("Resource.File");
    if (name.empty())
        return {};
    const std::string folder = PrjPath();
    // A backslash counts as a separator here too, and a zero byte is refused because system calls
    // would end the path at it.
    bool outside = name.front() == '/' || name.front() == '\\' || name.find('\0') != std::string::npos;
    // A ".." part, whichever separator surrounds it.
    for (std::size_t start = 0; !outside && start <= name.size();) {
        // Whole parts are compared, so "a/..\b" is refused at its second part, while "a..b" is a
        // single part and passes.
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        outside = name.compare(start, end - start, "..") == 0;
        start = end + 1;
    }
    if (!outside && !folder.empty()) {
        // Where the name leads once every symbolic link on the way is followed.
        std::error_code ec1, ec2;
        // parent_path only drops the trailing slash of the folder: "/p/app/" becomes "/p/app".
        // weakly_canonical also accepts a target that does not exist yet, which a first save
        // needs.
        const fs::path base = fs::weakly_canonical(fs::path(folder).parent_path(), ec1);
        const fs::path target = fs::weakly_canonical(folder + name, ec2);
        const fs::path rel = target.lexically_relative(base);
        // With base "/p/app", a target "/p/x.xml" gives "../x.xml" and is refused; "." is the
        // folder itself, not a file in it. The test for empty must precede the look at the first
        // part.
        outside = ec1 || ec2 || rel.empty() || rel == "." || *rel.begin() == "..";
    }
    if (outside) {
        error = "The window file \"" + name +
                "\" (Resource.File) lies outside the project folder; Scrivel neither reads nor writes it.";
        return {};
    }
    return folder + name;
}

void TKSProject::LoadWindows() {
    // Has to run while the old tree still exists, because Clear below destroys the nodes others
    // may point to.
    if (BeforeWindowsReplaced)
        BeforeWindowsReplaced();
    Windows.Clear();
    windowsDisk_.Forget();
    windowsText_.clear();
    std::string error;
    const std::string path = WindowFilePath(error);
    if (!error.empty())
        openProblem_ = error;
    if (path.empty())
        return;
    if (windowsDisk_.Load(path))
        Windows.LoadFromString(windowsDisk_.Bytes());
    else if (IsSpecialFile(path) && openProblem_.empty())
        openProblem_ = "The window file \"" + path + "\" is not a regular file; it was not read.";
    // The baseline is the tree written out again, not the file's bytes, so differences in layout
    // or comments alone don't count as an edit.
    windowsText_ = Windows.Root() ? Windows.SaveToString() : std::string();
}

void TKSProject::TakeWindows(const std::string& path, const std::string& bytes) {
    if (BeforeWindowsReplaced)
        BeforeWindowsReplaced();
    Windows.LoadFromString(bytes);
    windowsText_ = Windows.Root() ? Windows.SaveToString() : std::string();
    if (windowsDisk_.Path() == path)
        windowsDisk_.Accept(bytes);
    else
        windowsDisk_.Remember(path, bytes);
}

// Compares whole texts instead of keeping a flag, so an edit that is undone again counts as no
// change. Each call writes out the full tree.
bool TKSProject::WindowsChanged() const {
    return (Windows.Root() ? Windows.SaveToString() : std::string()) != windowsText_;
}

std::string TKSProject::ProjectText() {
    const std::string fileName = Store.ReadString("RunTime.FileName");
    const std::string prjPath = Store.ReadString("RunTime.PrjPath");
    // The run-time values are blanked only while the text is made and put back below; the folder
    // and file name would otherwise end up in the project file.
    Store.WriteString("RunTime.FileName", "");
    Store.WriteString("RunTime.PrjPath", "");
    std::string text = Store.SaveToString();
    Store.WriteString("RunTime.FileName", fileName);
    Store.WriteString("RunTime.PrjPath", prjPath);
    return text;
}

// The two files are handled independently: a refused or failed project file is noted in `errors`,
// and the window file is still tried.
std::string TKSProject::Save() {
    const std::string fileName = Store.ReadString("RunTime.FileName");
    if (fileName.empty())
        return {};
    std::string errors;
    auto fail = [&errors](const std::string& reason) { errors += (errors.empty() ? "" : "\n") + reason; };

    const std::string text = ProjectText();
    const TDiskCopy::TState project = projectDisk_.Check();
    if (project == TDiskCopy::TState::Changed) {
        fail(NotOverwritten("project file", fileName));
    } else if (text != projectDisk_.Bytes() || projectDisk_.WasMissing() ||
               project == TDiskCopy::TState::Missing) {
        // The disk copy is updated only after a successful write, so after a failure the next save
        // still sees a difference and tries again.
        const std::string err = WriteFileAtomically(fileName, text);
        if (err.empty())
            projectDisk_.Remember(fileName, text);
        else
            fail(err);
    }

    if (Store.ReadString("Resource.File").empty() || !Windows.Root())
        return errors;
    std::string refused;
    const std::string path = WindowFilePath(refused);
    if (!refused.empty()) {
        fail(refused);
        return errors;
    }
    if (path != windowsDisk_.Path()) {
        // Resource.File now names another file than the one read: written only where none is in the way.
        if (StampOf(path).Exists) {
            fail(NotOverwritten("window file", path));
            return errors;
        }
        windowsDisk_.RememberMissing(path);
    }
    const TDiskCopy::TState windows = windowsDisk_.Check();
    if (windows == TDiskCopy::TState::Changed) {
        fail(NotOverwritten("window file", path));
    } else if (WindowsChanged() || windowsDisk_.WasMissing() || windows == TDiskCopy::TState::Missing) {
        // Only a changed tree is written: a file read and left alone keeps its comments and layout.
        const std::string xml = Windows.SaveToString();
        const std::string err = WriteFileAtomically(path, xml);
        if (err.empty()) {
            windowsText_ = xml;
            windowsDisk_.Remember(path, xml);
        } else {
            fail(err);
        }
    }
    return errors;
}

// A three-way merge per key of the last known file (b), the file now (d) and the IDE's store (m).
// With b=1, d=2, m=1 the result is 2; with b=1, d=1, m=3 it is 3; with b=1, d=2, m=3 the method
// returns false before anything is altered. Equal changes on both sides are no conflict.
bool TKSProject::MergeProjectFile(const std::string& diskBytes) {
    TKestrumINI base, disk;
    base.LoadFromString(projectDisk_.Bytes());
    disk.LoadFromString(diskBytes);
    std::set<std::string> keys;
    CollectKeys(base, keys);
    CollectKeys(disk, keys);
    CollectKeys(Store, keys);
    // An absent key reads as empty, so a key that the IDE only read (and so created empty) is no change.
    std::vector<std::string> mine;
    for (const std::string& key : keys) {
        const std::string b = base.ValueOf(key), d = disk.ValueOf(key), m = Store.ValueOf(key);
        if (m != b && d != b && m != d)
            return false;
        if (m != b)
            mine.push_back(key);
    }
    // A copy is needed because LoadStoreFrom clears Store, and the IDE's own values are then
    // written back from it. A key the IDE removed comes back with an empty value.
    TKestrumINI merged = Store;
    const std::string fileName = Store.ReadString("RunTime.FileName");
    LoadStoreFrom(diskBytes, fileName);
    for (const std::string& key : mine)
        Store.WriteString(SpellingIn(merged, key), merged.ValueOf(key));
    // Keys the IDE holds empty (it read them) stay, so the option grid keeps its rows.
    for (std::size_t i = 0; i < merged.Count(); ++i)
        if (!IsRunTimeKey(merged.Key(i)) && !Store.HasKey(merged.Key(i)) && merged.Value(i).empty())
            Store.WriteString(merged.Key(i), "");
    // The disk's content becomes the new base, so the next save writes just because of the IDE's
    // own changes.
    projectDisk_.Accept(diskBytes);
    return true;
}

std::vector<TKSProject::TOutsideEdit> TKSProject::SyncWithDisk() {
    std::vector<TOutsideEdit> edits;
    const std::string fileName = Store.ReadString("RunTime.FileName");
    if (fileName.empty())
        return edits;
    std::string now;
    // The project file comes first, as a merge may bring in another Resource.File, which decides
    // the window file looked at below. A file that has gone missing is not reported; Save writes
    // it anew.
    if (projectDisk_.Check(&now) == TDiskCopy::TState::Changed)
        edits.push_back({TFile::Project, fileName, !MergeProjectFile(now)});

    // The window file, under the name the project file gives now.
    std::string refused;
    const std::string path = WindowFilePath(refused);
    if (path != windowsDisk_.Path()) {
        // With unsaved window edits the tree stays and nothing is reported; Save then writes it
        // under the new name only if no file exists there.
        if (!WindowsChanged()) {
            openProblem_.clear();
            LoadWindows();
            edits.push_back({TFile::Windows, path, false});
        }
    } else if (windowsDisk_.Check(&now) == TDiskCopy::TState::Changed) {
        const bool conflict = WindowsChanged();
        if (!conflict)
            TakeWindows(path, now);
        edits.push_back({TFile::Windows, path, conflict});
    }
    return edits;
}

void TKSProject::ResolveOutsideEdit(TFile file, bool takeDiskCopy) {
    std::string now;
    TDiskCopy& disk = file == TFile::Project ? projectDisk_ : windowsDisk_;
    // The file is checked afresh, so the content used is that of this moment, not of the earlier
    // sync.
    if (disk.Check(&now) != TDiskCopy::TState::Changed)
        return;
    if (!takeDiskCopy) {
        disk.Accept(now); // the IDE's copy replaces the file at the next save
        return;
    }
    if (file == TFile::Project) {
        // The windows are not reloaded here; if the new store names another window file, the next
        // SyncWithDisk notices the differing path.
        LoadStoreFrom(now, Store.ReadString("RunTime.FileName"));
        projectDisk_.Accept(now);
    } else {
        TakeWindows(windowsDisk_.Path(), now);
    }
}

std::string TKSProject::ReadFile(const std::string& relativeName) const {
    std::string data;
    // ValueOf is used since reading through ReadString can create the key, which a const method
    // must not do.
    ReadWholeFile(Store.ValueOf("RunTime.PrjPath") + relativeName, data);
    return data;
}

bool TKSProject::HasWindow(const std::string& id) const {
    const TXMLNode* root = Windows.Root();
    return root && root->FindChild("WINDOW", id) != nullptr;
}

int TKSProject::WindowsWithoutId() const {
    int count = 0;
    if (const TXMLNode* root = Windows.Root())
        for (const auto& child : root->Children())
            if (ascii::SameText(child->Name, "WINDOW") && child->GetAttribute("id").empty())
                ++count;
    return count;
}

std::vector<std::string> TKSProject::UnusableWindowIds() const {
    std::vector<std::string> ids;
    if (const TXMLNode* root = Windows.Root())
        for (const auto& child : root->Children())
            if (ascii::SameText(child->Name, "WINDOW")) {
                const std::string id = child->GetAttribute("id");
                if (!id.empty() && !TCodeManager::IsIdentifier(id))
                    ids.push_back(id);
            }
    return ids;
}

std::vector<std::string> TKSProject::Items() const {
    const std::string prjPath = Store.ValueOf("RunTime.PrjPath");
    std::vector<std::string> items;
    auto contains = [&items](const std::string& name) {
        return std::any_of(items.begin(), items.end(),
                           [&](const std::string& s) { return ascii::SameText(s, name); });
    };
    std::error_code ec;
    if (!prjPath.empty()) {
        for (fs::directory_iterator it(prjPath, ec), end; !ec && it != end; it.increment(ec)) {
            // A separate error code, so that one unreadable entry does not end the walk over the
            // folder.
            std::error_code fileEc;
            if (it->is_directory(fileEc))
                continue;
            const std::string name = it->path().filename().string();
            // The length test leaves out a file named just ".php", whose id would be empty.
            if (name.size() <= 4 || !ascii::SameText(name.substr(name.size() - 4), ".php"))
                continue;
            const std::string id = name.substr(0, name.size() - 4);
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
            // Skips windows already added with their class file: window "login" and file
            // "Login.php" give "Login" and "Login.php", in the file's spelling.
            if (!id.empty() && TCodeManager::IsIdentifier(id) && !contains(id))
                items.push_back(id);
        }
    }
    // Only the file goes; a window with the id "Main" stays in the list.
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](const std::string& s) { return ascii::SameText(s, "Main.php"); }),
                items.end());
    std::stable_sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
        return ascii::Lower(a) < ascii::Lower(b);
    });
    return items;
}

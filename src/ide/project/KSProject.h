#pragma once
// The IDE's current project: the project file's settings (a TKestrumINI, plus the run-time keys
// RunTime.FileName and RunTime.PrjPath while the project is open) and its window descriptions (a
// TXMLTree whose root's WINDOW children are the project's windows).
//
// The project remembers what it last read from or wrote to both files. A save writes a file only when
// the IDE's copy differs from it, and never over a file that another program changed meanwhile;
// SyncWithDisk takes such changes over (or lists them when the IDE changed the same file too).

#include <functional>
#include <string>
#include <vector>

#include "ide/app/DiskCopy.h"
#include "ide/project/KestrumIni.h"
#include "shared/xml/XML.h"

class TKSProject {
public:
    // The two files of a project that the IDE holds in memory.
    enum class TFile { Project, Windows };

    // A file that another program changed since the IDE read or wrote it.
    struct TOutsideEdit {
        TFile File;
        std::string Path;
        // True when the IDE holds unsaved changes of its own that the disk's content would replace:
        // nothing was taken over, ResolveOutsideEdit decides.
        bool Conflict = false;
    };

    // Removes every key of the store.
    void Clear();

    // Clears the store, loads the project file (a load error leaves the store empty; RunTime keys of
    // the file are dropped), sets RunTime.FileName to `fileName` and RunTime.PrjPath to its folder with a
    // trailing "/", and loads the window file named by Resource.File (unreadable or refused: no
    // windows; see OpenProblem).
    void Open(const std::string& fileName);
    // Why the last Open left the windows out (a refused Resource.File), empty when nothing went wrong.
    const std::string& OpenProblem() const { return openProblem_; }

    // Writes the project file (with empty run-time keys) and the window file, each only when the IDE's
    // copy differs from what the file holds (the window file: when the tree changed since it was read
    // or last written). Each is written to a temporary file first, which then replaces the old one. A
    // file that another program changed since it was read is not overwritten (SyncWithDisk first).
    // Returns an empty string on success, otherwise the reasons, one line per file that was not
    // written. The run-time keys keep their values in memory in every case. Without an open project
    // (RunTime.FileName empty) nothing is written.
    std::string Save();

    // Looks for changes that other programs made to the project file and the window file. A change is
    // taken over at once when the IDE holds no unsaved change that it would replace: for the window
    // file when the tree is as read or last written, for the project file when the IDE changed no key
    // that the other program changed too (the IDE's other changes are kept). Those are returned with
    // Conflict false; the others with Conflict true, left for ResolveOutsideEdit.
    std::vector<TOutsideEdit> SyncWithDisk();
    // `takeDiskCopy`: the file's content replaces the IDE's. Otherwise the IDE's copy stays and
    // replaces the file at the next save.
    void ResolveOutsideEdit(TFile file, bool takeDiskCopy);

    // The bytes of the project file `relativeName` (RunTime.PrjPath + name); empty when it cannot be
    // read.
    std::string ReadFile(const std::string& relativeName) const;

    // True when a WINDOW child of the window tree's root has the id (both ASCII case ignored).
    bool HasWindow(const std::string& id) const;
    // How many WINDOW children of the root have no id (they are not shown as tabs).
    int WindowsWithoutId() const;
    // The ids of WINDOW children that are not PHP class names ("../Other/Main"): a window id names its
    // class and its class file, so such an id is never shown as a tab nor used in a path.
    std::vector<std::string> UnusableWindowIds() const;

    // The items the main window shows as tabs after the fixed ones: every window id and every "*.php"
    // file of the project folder except Main.php, sorted ignoring case; a window whose class file
    // exists gives both "Id" and "Id.php". Ids that are not class names are left out.
    std::vector<std::string> Items() const;

    std::string FileName() { return Store.ReadString("RunTime.FileName"); }
    std::string PrjPath() { return Store.ReadString("RunTime.PrjPath"); }

    // The full path of Resource.File inside the project folder. Empty with `error` set when the name
    // is absolute, has a ".." part or leads (through symbolic links too) outside the project folder;
    // empty without error when no name is set.
    std::string WindowFilePath(std::string& error);

    TKestrumINI Store;
    TXMLTree Windows;
    // Called just before the window description tree is replaced (read again, from disk or another
    // file): whatever points into the tree (the designer, the inspector) lets go of it first.
    std::function<void()> BeforeWindowsReplaced;

private:
    std::string ProjectText();
    void SetRunTimeKeys(const std::string& fileName);
    void LoadStoreFrom(const std::string& bytes, const std::string& fileName);
    void LoadWindows();
    void TakeWindows(const std::string& path, const std::string& bytes);
    bool WindowsChanged() const;
    bool MergeProjectFile(const std::string& diskBytes);

    TDiskCopy projectDisk_;
    TDiskCopy windowsDisk_;
    // The tree's text when it was read or last written: the tree changed when its text differs.
    std::string windowsText_;
    std::string openProblem_;
};

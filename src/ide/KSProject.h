#pragma once
// The IDE's current project: the project file's settings (a TKestrumINI, plus the run-time keys
// RunTime.FileName and RunTime.PrjPath while the project is open) and its window descriptions (a
// TXMLTree whose root's WINDOW children are the project's windows).

#include <string>
#include <vector>

#include "KMINI.h"
#include "XML.h"

class TKSProject {
public:
    // Removes every key of the store.
    void Clear();

    // Clears the store, loads the project file (a load error leaves the store empty), sets
    // RunTime.FileName to `fileName` and RunTime.PrjPath to its folder with a trailing "/", and loads
    // the window file named by Resource.File (unreadable: no windows).
    void Open(const std::string& fileName);

    // Writes the project file (with empty run-time keys) and the window file; each is written to a
    // temporary file first and then replaces the old one. Returns an empty string on success,
    // otherwise the reasons, one line per file that could not be written. The run-time keys keep
    // their values in memory in every case. Without an open project (RunTime.FileName empty) nothing
    // is written.
    std::string Save();

    // The bytes of the project file `relativeName` (RunTime.PrjPath + name); empty when it cannot be
    // read.
    std::string ReadFile(const std::string& relativeName) const;

    // True when a WINDOW child of the window tree's root has the id (both ASCII case ignored).
    bool HasWindow(const std::string& id) const;

    // The items the main window shows as tabs after the fixed ones: every window id and every "*.php"
    // file of the project folder except Main.php, sorted ignoring case; a window whose class file
    // exists gives both "Id" and "Id.php".
    std::vector<std::string> Items() const;

    std::string FileName() { return Store.ReadString("RunTime.FileName"); }
    std::string PrjPath() { return Store.ReadString("RunTime.PrjPath"); }

    TKestrumINI Store;
    TXMLTree Windows;
};

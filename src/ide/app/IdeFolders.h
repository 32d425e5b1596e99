#pragma once
// Where the IDE finds its files. In the ready-to-run folder (build/dist) everything lies beside the
// program; installed (bin/Scrivel), the loader folder is in ../lib/scrivel/ and the data folders are
// in ../share/scrivel/. The settings file lies beside the program when that folder may be written, else
// in the user's configuration folder.

#include <string>

// The folder `name` ("loader", "prjzip", "cmps") with a trailing "/": {program folder}name/ when it
// exists, else the first of {program folder}../lib/scrivel/name/ and ../share/scrivel/name/ that
// exists; when none does, the one beside the program.
std::string IdeFolder(const std::string& programFolder, const std::string& name);

struct TSettingsLocation {
    std::string File;
    bool InConfigFolder = false;
};

// The settings file of the program file `programPath`: its path with ".ini" for its extension when
// the program's folder may be written; otherwise the program's file name with ".ini" in the folder
// "scrivel/" of the user's configuration folder ($XDG_CONFIG_HOME, or $HOME/.config/ when that is not
// set or not an absolute path).
TSettingsLocation IdeSettingsFile(const std::string& programPath);

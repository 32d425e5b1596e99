#pragma once
// The files that a standalone program carries in its package, so that it runs with no project folder
// and no script library beside it:
// - every file under the project folder except the output folder "exe", the project file and hidden
//   entries (a name starting with "." at any level);
// - then the files of the script library folder "KM.Inc" beside the project folder (where a running
//   program looks for units that its project folder lacks), except those whose name the project's own
//   files already use (letter case ignored, as the runtime looks names up in a package).
// Entry names are relative to the project folder (to KM.Inc for the library), with "/" between
// folders, in a stable order (sorted by name within each folder).
//
// Links are followed only when they lead to a place inside their own folder (the project folder or
// KM.Inc) that is itself packed (not hidden, not "exe", not the project file). Each real folder
// (device and inode) is packed once, under its own name: links to folders are walked after every real
// folder and left out, with a note, when their folder is packed already, so no fan-out of links can
// multiply the walk. A link that leads elsewhere or nowhere, a KM.Inc that is itself a link, and
// anything that is neither a file nor a folder (pipes, sockets, devices) are left out, each with a
// note saying why.

#include <string>
#include <vector>

struct TPackageFile {
    std::string Name; // the entry name
    std::string Path; // the file whose bytes the entry holds
};

struct TPackageContent {
    std::vector<TPackageFile> Files;
    std::vector<std::string> Notes; // one line per entry left out
};

// `projectFolder` ends with "/"; `projectFileName` is the project file's name inside it. Throws
// EBuildError (PackageFormat.h) when a folder cannot be read, when two files' names differ only in letter
// case (a package cannot tell them apart), when a file has a name that the package reserves (the
// project-folder entry, "scrivel.libs" and names under "scrivel.lib/"), or when there are more files than a
// package can hold.
TPackageContent CollectPackageFiles(const std::string& projectFolder, const std::string& projectFileName);

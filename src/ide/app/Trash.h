#pragma once
// Moving a file to the desktop's trash instead of deleting it, so that a removed file can be taken
// back (on Linux the freedesktop.org trash: the file goes to {data home}/Trash/files/ with an info
// record in {data home}/Trash/info/, or to the trash folder of its own volume).

#include <string>

// Moves `path` to the trash. True on success, with `trashedAs` the path it has there; otherwise false
// with a one-line reason in `error` (the file is left where it was).
bool MoveToTrash(const std::string& path, std::string& trashedAs, std::string& error);

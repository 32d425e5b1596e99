#pragma once
// The IDE's command line, usable without a display:
//   Scrivel --build FILE.ksp   opens the project, saves it, builds it, saves it again (with the raised
//                              build number) and prints the program's path
//   Scrivel --run FILE.ksp     the same, then runs the program (the log of an earlier run removed
//                              first), waits for it, prints its log on standard output and then the
//                              lines it wrote to its diagnostics channel on standard error, and exits
//                              with the program's exit status (128 + the signal when a signal ended
//                              it, 127 when it could not be started)
//   Scrivel --package deb FILE.ksp   builds the project standalone (as --build does) and writes a
//                              Debian package of the one-file program beside it; prints its path
//   Scrivel --install-user FILE.ksp  builds the project standalone and installs the program, its
//                              desktop entry and icons for the user under ~/.local; prints the files
//   Scrivel --uninstall-user FILE.ksp  removes what --install-user wrote; prints the files removed
//                              (see ide/project/Distribution.h)
//   --standalone after --build or --run makes a standalone program (the package holds the project's
//   files) whatever the project's option Build.Standalone says; what the package left out is listed
//   on standard error, one line each, and does not fail the build
// A project that cannot be opened, saved or built ends with exit code 1 and one line on standard
// error; wrong arguments with exit code 2.

#include <iosfwd>
#include <string>
#include <vector>

// True when the arguments (without the program name) ask for the command line.
bool IsCommandLine(const std::vector<std::string>& args);

// Performs the command. `loaderFolder` empty: the folder "loader" found from the program's folder
// (IdeFolder).
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const std::string& loaderFolder = {});

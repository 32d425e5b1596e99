#pragma once
// The IDE's command line, usable without a display:
//   Scrivel --build FILE.ksp   opens the project, saves it, builds it, saves it again (with the raised
//                              build number) and prints the program's path
//   Scrivel --run FILE.ksp     the same, then runs the program, waits for it and prints its log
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

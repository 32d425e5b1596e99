#pragma once
// What the builder and the collection of a standalone package's files share: the error a build
// throws and the fixed names of the program format (see ProjectBuilder.h for the layout).

#include <stdexcept>
#include <string_view>

// A build that could not be completed; what() is a one-line reason.
class EBuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace packageformat {

// The loader's file name in the loader folder.
constexpr const char* kLoaderName = "ScrivelLdr";
// The package entry that holds the project folder (empty in a standalone program's package).
constexpr const char* kProjectPathEntry = "scrivel.project.path";
// The project option that makes a build standalone ("1").
constexpr const char* kStandaloneKey = "Build.Standalone";
// The text that ends every built program.
constexpr std::string_view kMarker = "*KestrumBuilder*";

} // namespace packageformat

#pragma once
// Turns a project into a standalone program: a copy of the loader with the project's icon written
// over the loader's icon image and a package appended, written to {project}/exe/{Build.ExeName},
// with the engine files the program needs copied beside it.
//
// Program layout: loader bytes (icon image patched) | package (ZIP archive) | package length
// (32-bit little-endian) | "*KestrumBuilder*". The package's one entry "scrivel.project.path" holds
// the project folder followed by one more "/".

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

class TKSProject;

// A build that could not be completed; what() is a one-line reason.
class EBuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TProjectBuilder {
public:
    // `loaderFolder` holds the loader "ScrivelLdr" and the engine files (ending with "/").
    explicit TProjectBuilder(std::string loaderFolder);

    // Builds the project and returns the program's path. On success Version.Build of the project is
    // one higher (in memory). Throws EBuildError (the previous program file then stays as it was) when
    // any step fails, the copies of the engine files included; when the program name is not a plain
    // file name or is the name of a file written beside the program (or of its log file); when "exe"
    // is a link to a place outside the project folder. Links at the files written are replaced, never
    // written through.
    std::string BuildProject(TKSProject& project);

    static constexpr const char* kLoaderName = "ScrivelLdr";
    static constexpr const char* kProjectPathEntry = "scrivel.project.path";
    static constexpr std::string_view kMarker = "*KestrumBuilder*";

private:
    std::string loaderFolder_;
};

// The package for a project folder: the archive with the one entry, its length and the marker.
std::string MakePackage(const std::string& projectFolder);

// Where the icon pixels start in a program image: the icon marker searched in the 255 blocks of
// 4096 bytes that end at the end of `program` (offsets 0 to 4047 of each block; the first match in a
// block counts, the block farthest from the end wins), minus 3010. -1 when not found or when the
// 3200-byte image would not lie inside `program`.
std::int64_t FindIconPixels(std::string_view program);

// Writes the picture file `bmpPath` over the icon image of `program` (see FindIconPixels). Returns
// false and changes nothing when the file does not exist or cannot be read, or when no icon image is
// found. Throws EBuildError when the file is not a valid bitmap.
bool PatchIcon(std::string& program, const std::string& bmpPath);

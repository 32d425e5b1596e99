#pragma once
// Turns a project into a standalone program: a copy of the loader with the project's icon written
// over the loader's icon image and a package appended, written to {project}/exe/{Build.ExeName};
// in folder mode with the engine files the program needs copied beside it.
//
// Program layout: loader bytes (icon image patched) | package (ZIP archive) | package length
// (32-bit little-endian) | "*KestrumBuilder*". The package's entry "scrivel.project.path" holds the
// project folder followed by one more "/", so the program reads the project's files from there at run
// time. A standalone program's package instead holds the project's files themselves and the script
// library's (see PackageFiles.h), deflated, after an empty "scrivel.project.path" entry, and then the
// engine files that a folder-mode build copies beside the program (the engine library, our engine and
// window modules) with their list (shared/progdata/CarriedLibList.h): it is one file that runs wherever
// it is copied, with no project folder and nothing beside it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ide/project/PackageFormat.h"

class TKSProject;

class TProjectBuilder {
public:
    // `loaderFolder` holds the loader "ScrivelLdr" and the engine files (ending with "/").
    explicit TProjectBuilder(std::string loaderFolder);

    // Builds the project and returns the program's path. On success Version.Build of the project is
    // one higher (in memory). Throws EBuildError (the previous program file then stays as it was) when
    // any step fails, the copies of the engine files included; when the program name is not a plain
    // file name or is the name of a file written beside the program (or of its log file); when "exe"
    // is a link to a place outside the project folder. Links at the files written are replaced, never
    // written through. A standalone build also fails when the project's files cannot be packed
    // (CollectPackageFiles) or read, when one of them is no longer a regular file or changes while
    // it is packed (each named), or when the package would exceed 2 GiB; the files it left out are
    // listed in Notes().
    std::string BuildProject(TKSProject& project);

    // Whether the package holds the project's files (a standalone program). By default the project's
    // option Build.Standalone ("1") decides; this overrides it for the builds of this builder.
    void SetStandalone(bool standalone) { standalone_ = standalone; }
    // What the last build left out of the package, one line each.
    const std::vector<std::string>& Notes() const { return notes_; }

    static constexpr const char* kLoaderName = packageformat::kLoaderName;
    static constexpr const char* kProjectPathEntry = packageformat::kProjectPathEntry;
    static constexpr const char* kStandaloneKey = packageformat::kStandaloneKey;
    static constexpr std::string_view kMarker = packageformat::kMarker;

private:
    std::string loaderFolder_;
    std::optional<bool> standalone_;
    std::vector<std::string> notes_;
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

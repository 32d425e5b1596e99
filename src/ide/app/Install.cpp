/*
 * Unpacks zip archives into project folders. InstallSamples records the projects folder, collects
 * the archives and hands each one whose target doesn't exist to UnpackArchive. That reads the
 * whole archive into memory, lets LinkEntries scan the raw bytes for symbolic links, and passes
 * each entry name through SafeRelative before anything is written. Trouble with a single entry
 * ends up in the returned list, while an unreadable archive throws; InstallSamples logs both and
 * goes on.
 */
#include "ide/app/Install.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "ide/app/MultiLog.h"
#include "ide/project/KSProject.h"
#include "ide/project/KestrumIni.h"
#include "shared/archive/CRC32.h"
#include "shared/archive/PKZIP.h"
#include "shared/files/SafeSave.h"
#include "shared/text/AsciiText.h"

namespace fs = std::filesystem;

namespace {

// Little-endian, as zip stores its numbers. The caller must make sure that four bytes exist at
// `at`. The top byte is widened before the shift because a value of 128 or more would not fit a
// signed int.
std::uint32_t U32(const std::string& s, std::size_t at) {
    return static_cast<std::uint8_t>(s[at]) | (static_cast<std::uint8_t>(s[at + 1]) << 8) |
           (static_cast<std::uint8_t>(s[at + 2]) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24);
}
std::uint16_t U16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) |
                                      (static_cast<std::uint8_t>(s[at + 1]) << 8));
}

// Names of the entries the central directory marks as symbolic links (made on a Unix-like system,
// file type S_IFLNK in the upper half of the external attributes).
std::set<std::string> LinkEntries(const std::string& zip) {
    std::set<std::string> links;
    // The end record takes at least 22 bytes, so anything shorter has no central directory.
    if (zip.size() < 22)
        return links;
    const std::size_t lowest = zip.size() > 22 + 65535 ? zip.size() - 22 - 65535 : 0;
    // Searches backwards, since a comment of up to 65535 bytes may follow the end record. The
    // decrement happens after the comparison: for 100 bytes the positions tried run from 78 down
    // to 0, so the 22 bytes from `at` lie inside the data.
    for (std::size_t at = zip.size() - 22 + 1; at-- > lowest;) {
        if (U32(zip, at) != 0x06054b50)
            continue;
        std::size_t dir = U32(zip, at + 16);
        const std::size_t count = U16(zip, at + 10);
        // `count` comes from the file, so each step also checks that a full 46-byte header fits
        // and bears its signature; a damaged directory ends the walk early, keeping the links
        // found so far.
        for (std::size_t i = 0; i < count && dir + 46 <= zip.size() && U32(zip, dir) == 0x02014b50; ++i) {
            const std::uint8_t host = static_cast<std::uint8_t>(zip[dir + 5]);
            const std::uint32_t external = U32(zip, dir + 38);
            const std::size_t nameLen = U16(zip, dir + 28), extraLen = U16(zip, dir + 30),
                              commentLen = U16(zip, dir + 32);
            if (dir + 46 + nameLen > zip.size())
                break;
            // An attribute value of 0xA1FF0000 gives 0120777 in its upper half; masked, that is
            // 0120000, a link.
            if (host == 3 && ((external >> 16) & 0170000) == 0120000)
                links.insert(zip.substr(dir + 46, nameLen));
            dir += 46 + nameLen + extraLen + commentLen;
        }
        break;
    }
    return links;
}

// The entry's path below the target folder, or empty when the name must not be written: an absolute
// name, a drive name, or a ".." part. Backslashes count as separators; "." and empty parts drop out.
std::string SafeRelative(const std::string& name, bool& isFolder) {
    std::string n = name;
    std::replace(n.begin(), n.end(), '\\', '/');
    // Set before any refusal, so the caller can tell a folder entry from a file even when the
    // returned path is empty.
    isFolder = !n.empty() && n.back() == '/';
    if (n.empty() || n.front() == '/' || (n.size() >= 2 && n[1] == ':'))
        return {};
    std::string out;
    std::size_t start = 0;
    while (start <= n.size()) {
        std::size_t slash = n.find('/', start);
        if (slash == std::string::npos)
            slash = n.size();
        const std::string part = n.substr(start, slash - start);
        // Just a whole part of ".." is refused; a name such as "a..b" passes. For comparison,
        // "a\.\b//c.txt" comes out as "a/b/c.txt".
        if (part == "..")
            return {};
        if (!part.empty() && part != ".")
            out += (out.empty() ? "" : "/") + part;
        start = slash + 1;
    }
    return out;
}

} // namespace

std::vector<std::string> UnpackArchive(const std::string& archivePath, const std::string& folderIn) {
    std::string folder = folderIn;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    std::vector<std::string> skipped;

    TFileStream file(archivePath, TFileStream::Mode::Read);
    const std::string bytes = file.ReadRest();
    const std::set<std::string> links = LinkEntries(bytes);

    TMemoryStream stream(bytes);
    TPKZIP zip;
    // Open may fail and still have found entries; those are then unpacked as far as they can be.
    if (!zip.Open(&stream) && zip.Entries().empty())
        throw std::runtime_error("Not a readable archive: " + archivePath);

    for (std::size_t i = 0; i < zip.Entries().size(); ++i) {
        const std::string name = zip.Entries()[i].Name;
        bool isFolder = false;
        const std::string relative = SafeRelative(name, isFolder);
        if (relative.empty() || links.count(name)) {
            // A folder entry that leaves no path, such as "./", is passed over without being
            // listed. A refused file name or a link is listed.
            if (!relative.empty() || !isFolder)
                skipped.push_back(name);
            continue;
        }
        const fs::path path = fs::path(folder) / relative;
        std::error_code ec;
        // The error is not looked at here: if a file's parent folder could not be made, the write
        // below fails and the entry is listed as skipped.
        fs::create_directories(isFolder ? path : path.parent_path(), ec);
        if (isFolder || fs::is_directory(path, ec))
            continue;
        // Incomplete (sizes unknown, data cut short or undecodable) or failing its checksum: reported.
        const bool complete = zip.ExtractEntry(i);
        TZIPEntry& entry = zip.Entries()[i];
        if (!complete || TCRC32::Of(entry.Data.data(), entry.Data.size()) != entry.Crc32) {
            skipped.push_back(name);
            entry.Data.clear();
            continue;
        }
        const std::string err = WriteFileAtomically(path.string(), entry.Data);
        // Frees the unpacked data at once, so that the contents of all entries don't pile up in
        // memory.
        entry.Data.clear();
        entry.Data.shrink_to_fit();
        if (!err.empty())
            skipped.push_back(name);
    }
    return skipped;
}

void InstallSamples(TKestrumINI& settings, const std::string& documentsFolder,
                    const std::string& sampleFolder) {
    std::string docs = documentsFolder;
    if (docs.empty() || docs.back() != '/')
        docs += '/';
    const std::string projects = docs + "Scrivel/";
    // Written before the folder is created, so the setting holds this path even if creating it
    // fails.
    settings.WriteString("IDE.ProjectsFolder", projects);
    std::error_code ec;
    // A fresh account may have no documents folder yet: create it too, or nothing could be installed.
    fs::create_directories(projects, ec);

    std::vector<fs::path> archives;
    // A sample folder that cannot be opened sets `ec`, and the loop ends without an archive. The
    // per-file check has its own error code, so one odd file doesn't stop the listing.
    for (fs::directory_iterator it(sampleFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code fileEc;
        if (name.size() > 4 && ascii::SameText(name.substr(name.size() - 4), ".zip") &&
            it->is_regular_file(fileEc))
            archives.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the order of unpacking and of log lines
    // repeatable.
    std::sort(archives.begin(), archives.end());
    for (const fs::path& archive : archives) {
        const std::string target = projects + archive.stem().string() + "/";
        // Leaves a project folder that is already there untouched. It also settles duplicates: of
        // "A.ZIP" and "A.zip" the first in order is unpacked and the other passed over.
        if (fs::is_directory(target, ec))
            continue;
        if (!fs::create_directory(target, ec)) {
            multilog::LogLine("Install: cannot create " + target + ": " + ec.message());
            continue;
        }
        try {
            for (const std::string& name : UnpackArchive(archive.string(), target))
                multilog::LogLine("Install: skipped entry \"" + name + "\" of " + archive.string());
        } catch (const std::exception& e) {
            multilog::LogLine("Install: " + archive.string() + ": " + e.what());
        }
    }
}

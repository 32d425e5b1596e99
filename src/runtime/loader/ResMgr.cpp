#include "runtime/loader/ResMgr.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "shared/archive/PKZIP.h"
#include "shared/archive/StreamPack.h"
#include "shared/files/WholeFile.h"
#include "shared/text/Diag.h"

namespace runtime {

namespace {

constexpr std::size_t kMarkerSize = sizeof(kPackageMarker) - 1;
constexpr std::size_t kTrailerSize = kMarkerSize + 4;
static_assert(kMaxResourceSize == TPKZIP::kMaxEntrySize, "package entries and files share one bound");

enum class TReadResult { Read, Missing, TooLarge };

// The whole regular file at `path` (at most kMaxResourceSize bytes), read in one piece.
TReadResult ReadFolderResource(const std::string& path, std::string& data, std::uintmax_t& size) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return TReadResult::Missing;
    }
    size = std::filesystem::file_size(path, ec);
    if (ec) {
        return TReadResult::Missing;
    }
    if (size > kMaxResourceSize) {
        return TReadResult::TooLarge;
    }
    files::TWholeFile file = files::ReadWholeFile(path, kMaxResourceSize);
    switch (file.Status) {
    case files::TReadStatus::Read:
        data = std::move(file.Data);
        return TReadResult::Read;
    case files::TReadStatus::TooLarge: // it grew past the limit since its size was taken
        size = std::filesystem::file_size(path, ec);
        return TReadResult::TooLarge;
    case files::TReadStatus::Failed:
        break;
    }
    return TReadResult::Missing;
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

TResManager::TResManager(const std::string& programFile, std::string documentsFolder, TLogFunc log)
    : Diag(WriteDiagLine), documentsFolder_(std::move(documentsFolder)), log_(std::move(log)) {
    try {
        TFileStream program(programFile, TFileStream::Mode::Read);
        ReadPackage(program);
    } catch (const std::exception&) {
        // An unreadable program file carries no package.
    }
}

TResManager::TResManager(TStream& program, std::string documentsFolder, TLogFunc log)
    : Diag(WriteDiagLine), documentsFolder_(std::move(documentsFolder)), log_(std::move(log)) {
    ReadPackage(program);
}

TResManager::~TResManager() {
    pack_.reset();
    packStream_.reset();
}

void TResManager::ReadPackage(TStream& program) {
    // The package sits before a trailer of its length (32-bit little-endian) and the marker. Without
    // the marker the program carries no package; with it, a package that cannot be read whole (cut
    // short, a length that does not fit the file, not an archive, an entry running past its end) is
    // damaged, and the run must not look for its scripts anywhere else.
    bool marked = false;
    try {
        const std::int64_t size = program.Size();
        if (size < static_cast<std::int64_t>(kTrailerSize)) {
            return;
        }
        unsigned char trailer[kTrailerSize];
        program.SetPosition(size - static_cast<std::int64_t>(kTrailerSize));
        if (program.Read(trailer, kTrailerSize) != kTrailerSize ||
            std::memcmp(trailer + 4, kPackageMarker, kMarkerSize) != 0) {
            return;
        }
        marked = true;
        damaged_ = true;
        const std::int32_t length = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(trailer[0]) | (static_cast<std::uint32_t>(trailer[1]) << 8) |
            (static_cast<std::uint32_t>(trailer[2]) << 16) | (static_cast<std::uint32_t>(trailer[3]) << 24));
        const std::int64_t available = size - static_cast<std::int64_t>(kTrailerSize);
        if (length <= 0 || length > available) {
            return;
        }
        std::string bytes(static_cast<std::size_t>(length), '\0');
        program.SetPosition(available - length);
        if (program.Read(bytes.data(), bytes.size()) != bytes.size()) {
            return;
        }

        auto stream = std::make_unique<TMemoryStream>(std::move(bytes));
        {
            TPKZIP probe;
            stream->SetPosition(0);
            if (!probe.Open(stream.get()) || probe.Entries().empty()) {
                return;
            }
            for (const TZIPEntry& entry : probe.Entries()) {
                if (!entry.SizesKnown || entry.DataOffset < 0 ||
                    entry.DataOffset + static_cast<std::int64_t>(entry.CompressedSize) > length) {
                    return;
                }
            }
        }
        stream->SetPosition(0);
        auto pack = std::make_unique<TZIPStrPack>(stream.get());
        projectPath_ = pack->GetContent(kProjectPathEntry);
        packStream_ = std::move(stream);
        pack_ = std::move(pack);
        damaged_ = false;
    } catch (const std::exception&) {
        projectPath_.clear();
        pack_.reset();
        packStream_.reset();
        damaged_ = marked;
    }
}

std::string_view TResManager::PackageBytes() const {
    return packStream_ != nullptr ? std::string_view(packStream_->Bytes()) : std::string_view();
}

std::string TResManager::BaseFolder() const {
    if (!projectPath_.empty()) {
        return projectPath_.back() == '/' ? projectPath_ : projectPath_ + "/";
    }
    return documentsFolder_ + "KS Projects/CDAR/";
}

std::string TResManager::GetResource(const std::string& name) {
    log_("[.] Access to Res \"" + name + "\"");
    std::string data;
    if (damaged_) {
        log_("[x] Res \"" + name + "\" is not found.");
        return data;
    }
    if (FolderMode()) {
        // A backslash in a resource name separates folders, as scripts and descriptions write it.
        std::string relative = name;
        for (char& c : relative) {
            if (c == '\\') {
                c = '/';
            }
        }
        const std::string base = BaseFolder();
        std::string path = base + relative;
        if (!IsRegularFile(path)) {
            path = base + "../KM.Inc/" + relative;
        }
        std::uintmax_t size = 0;
        const TReadResult result = ReadFolderResource(path, data, size);
        if (result == TReadResult::Read) {
            log_("[.] DIR: \"" + name + "\" = " + std::to_string(data.size()) + " bytes.");
        } else {
            data.clear();
            if (result == TReadResult::TooLarge) {
                Diag("[?] Res \"" + name + "\" is not read: its " + std::to_string(size) +
                     " bytes are more than the " + std::to_string(kMaxResourceSize) +
                     " a resource may have.");
            }
            log_("[x] Res \"" + name + "\" is not found.");
        }
        return data;
    }
    bool complete = false;
    // Entries are named with "/" between folders; scripts and descriptions may use a backslash.
    std::string entry = name;
    if (!pack_->Contains(entry)) {
        std::replace(entry.begin(), entry.end(), '\\', '/');
    }
    try {
        data = pack_->GetContent(entry, &complete);
    } catch (const std::exception&) {
        data.clear();
    }
    if (!complete && pack_->Contains(entry)) {
        // Damaged, cut short, or claiming more than an entry may hold: what could be read is served.
        Diag("[?] Res \"" + name + "\": the package entry is damaged or larger than " +
             std::to_string(kMaxResourceSize) + " bytes; " + std::to_string(data.size()) +
             " bytes are served.");
    }
    log_("[.] ZIP: \"" + name + "\" = " + std::to_string(data.size()) + " bytes.");
    if (data.empty() && !pack_->Contains(entry)) {
        // Not a message of the log (which has none for this case): the diagnostics channel only.
        log_("[?] Res \"" + name + "\" is not in the package.");
    }
    return data;
}

} // namespace runtime

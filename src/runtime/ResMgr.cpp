#include "ResMgr.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "PKZIP.h"
#include "StreamPack.h"

namespace runtime {

namespace {

constexpr std::size_t kMarkerSize = sizeof(kPackageMarker) - 1;
constexpr std::size_t kTrailerSize = kMarkerSize + 4;

// The whole file, or false when it is not a regular file or cannot be read.
bool ReadWholeFile(const std::string& path, std::string& data) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

TResManager::TResManager(const std::string& programFile, std::string documentsFolder, TLogFunc log)
    : documentsFolder_(std::move(documentsFolder)), log_(std::move(log)) {
    ReadPackage(programFile);
}

TResManager::~TResManager() {
    pack_.reset();
    packStream_.reset();
}

void TResManager::ReadPackage(const std::string& programFile) {
    // The package sits before a trailer of its length (32-bit little-endian) and the marker. A trailer
    // that does not fit the file or a package that is not an archive means "no package".
    std::ifstream in(programFile, std::ios::binary);
    if (!in) {
        return;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < static_cast<std::streamoff>(kTrailerSize)) {
        return;
    }
    char trailer[kTrailerSize];
    in.seekg(size - static_cast<std::streamoff>(kTrailerSize));
    if (!in.read(trailer, kTrailerSize) || std::memcmp(trailer + 4, kPackageMarker, kMarkerSize) != 0) {
        return;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(trailer);
    const std::int32_t length =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (b[1] << 8) | (b[2] << 16) |
                                  (static_cast<std::uint32_t>(b[3]) << 24));
    const std::streamoff available = size - static_cast<std::streamoff>(kTrailerSize);
    if (length <= 0 || length > available) {
        return;
    }
    std::string bytes(static_cast<std::size_t>(length), '\0');
    in.seekg(available - length);
    if (!in.read(bytes.data(), length)) {
        return;
    }
    in.close();

    try {
        auto stream = std::make_unique<TMemoryStream>(std::move(bytes));
        {
            TPKZIP probe;
            stream->SetPosition(0);
            if (!probe.Open(stream.get()) || probe.Entries().empty()) {
                return;
            }
        }
        stream->SetPosition(0);
        auto pack = std::make_unique<TZIPStrPack>(stream.get());
        projectPath_ = pack->GetContent(kProjectPathEntry);
        packStream_ = std::move(stream);
        pack_ = std::move(pack);
    } catch (const std::exception&) {
        projectPath_.clear();
        pack_.reset();
        packStream_.reset();
    }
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
        if (ReadWholeFile(path, data)) {
            log_("[.] DIR: \"" + name + "\" = " + std::to_string(data.size()) + " bytes.");
        } else {
            data.clear();
            log_("[x] Res \"" + name + "\" is not found.");
        }
        return data;
    }
    try {
        // Entries are named with "/" between folders; scripts and descriptions may use a backslash.
        std::string entry = name;
        if (!pack_->Contains(entry)) {
            std::replace(entry.begin(), entry.end(), '\\', '/');
        }
        data = pack_->GetContent(entry);
    } catch (const std::exception&) {
        data.clear();
    }
    log_("[.] ZIP: \"" + name + "\" = " + std::to_string(data.size()) + " bytes.");
    if (data.empty() && !pack_->Contains(name)) {
        // Not a message of the log (which has none for this case): the diagnostics channel only.
        log_("[?] Res \"" + name + "\" is not in the package.");
    }
    return data;
}

} // namespace runtime

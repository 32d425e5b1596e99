#include "shared/archive/PKZIP.h"

#include "shared/archive/CRC32.h"
#include "shared/archive/Deflate.h"
#include "shared/archive/Inflate.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "shared/text/AsciiText.h"

namespace {

constexpr std::uint32_t kLocalSig = 0x04034B50;
constexpr std::uint32_t kCentralSig = 0x02014B50;
constexpr std::uint32_t kEndSig = 0x06054B50;
constexpr std::uint32_t kDescriptorSig = 0x08074B50;

constexpr std::uint16_t kFlagDescriptor = 0x0008; // sizes and CRC follow the data
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::size_t kEndRecordSize = 22; // with its signature
constexpr std::size_t kDirRecordSize = 46; // with its signature
constexpr std::size_t kMaxComment = 0xFFFF;

// DEFLATE expands at most 1032 times (a 258-byte match in two bits): a deflated entry never yields
// more than this per compressed byte, so a size field cannot make us fill memory its data cannot.
constexpr std::uint64_t kMaxExpansion = 1032;
constexpr std::uint64_t kExpansionSlack = 1024;

std::uint16_t get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t get32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void put16(std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// The fields that local headers and directory records share, from "version needed" to the sizes.
void putCommonFields(std::string& s, const TZIPEntry& e) {
    put16(s, e.VersionNeeded);
    put16(s, e.Flags);
    put16(s, e.Method);
    put16(s, e.ModTime);
    put16(s, e.ModDate);
    put32(s, e.Crc32);
    put32(s, e.CompressedSize);
    put32(s, e.UncompressedSize);
}

void putLocalFields(std::string& s, const TZIPEntry& e) {
    putCommonFields(s, e);
    put16(s, e.NameLength);
    put16(s, e.ExtraLength);
}

// The blocks of an extra field: id (u16), length (u16), data. Calls f(id, data, length) for each whole
// block.
template <class F> void forEachExtra(const unsigned char* p, std::size_t size, F f) {
    std::size_t at = 0;
    while (at + 4 <= size) {
        const std::uint16_t id = get16(p + at);
        const std::size_t len = get16(p + at + 2);
        if (at + 4 + len > size)
            return;
        f(id, p + at + 4, len);
        at += 4 + len;
    }
}

// The position of the first local header, directory or end signature at or after `from`, at any byte
// offset; `size` when there is none.
std::int64_t NextSignature(TStream& stream, std::int64_t from, std::int64_t size) {
    std::string chunk;
    std::int64_t at = from;
    while (at < size) {
        chunk.resize(static_cast<std::size_t>(std::min<std::int64_t>(size - at, 65536 + 3)));
        stream.SetPosition(at);
        chunk.resize(stream.Read(chunk.data(), chunk.size()));
        if (chunk.size() < 4)
            break;
        const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
        for (std::size_t i = 0; i + 4 <= chunk.size(); ++i) {
            const std::uint32_t v = get32(p + i);
            if (v == kLocalSig || v == kCentralSig || v == kEndSig)
                return at + static_cast<std::int64_t>(i);
        }
        at += static_cast<std::int64_t>(chunk.size()) - 3;
    }
    return size;
}

} // namespace

// --- TPKZIP ----------------------------------------------------------------------------------------

void TPKZIP::Clear() {
    fStream = nullptr;
    fEntries.clear();
    fDirectoryStart = -1;
    fDirectory.clear();
    fDirectoryRead = false;
    fScanStart = 0;
}

bool TPKZIP::Open(TStream* stream) {
    Clear();
    if (!stream)
        return false;
    fStream = stream;
    const std::int64_t size = stream->Size();
    fScanStart = stream->Position();
    std::int64_t pos = fScanStart;
    while (pos != size) {
        unsigned char sig[4];
        if (stream->Read(sig, 4) < 4)
            return false;
        const std::uint32_t value = get32(sig);
        if (value == kLocalSig) {
            const std::int64_t headerPos = pos;
            unsigned char h[kLocalHeaderSize];
            if (stream->Read(h, sizeof h) < sizeof h)
                return true; // header cut short: the scan ends
            TZIPEntry e;
            e.VersionNeeded = get16(h);
            e.Flags = get16(h + 2);
            e.Method = get16(h + 4);
            e.ModTime = get16(h + 6);
            e.ModDate = get16(h + 8);
            e.Crc32 = get32(h + 10);
            e.CompressedSize = get32(h + 14);
            e.UncompressedSize = get32(h + 18);
            e.NameLength = get16(h + 22);
            e.ExtraLength = get16(h + 24);
            e.Name.resize(e.NameLength);
            if (stream->Read(e.Name.data(), e.NameLength) < e.NameLength)
                return true; // name cut short: the scan ends
            if (!(e.Flags & kFlagDescriptor)) {
                e.DataOffset = stream->Seek(e.ExtraLength, TSeekOrigin::Current);
                pos = stream->Seek(e.CompressedSize, TSeekOrigin::Current);
                fEntries.push_back(std::move(e));
                continue;
            }
            // Sizes and CRC follow the data. The 64-bit descriptor form goes with a ZIP64 extra block.
            std::string extra(e.ExtraLength, '\0');
            extra.resize(stream->Read(extra.data(), extra.size()));
            bool zip64 = false;
            forEachExtra(
                reinterpret_cast<const unsigned char*>(extra.data()), extra.size(),
                [&](std::uint16_t id, const unsigned char*, std::size_t) { zip64 |= id == kZip64ExtraId; });
            e.DataOffset = stream->Seek(0, TSeekOrigin::Current);
            e.SizesKnown = SizesFromDirectory(headerPos, e);
            if (!e.SizesKnown) {
                // Where its data ends is unknown: the scan goes on at the next signature after it, so
                // the entries behind it are still listed.
                const std::int64_t from = e.DataOffset;
                fEntries.push_back(std::move(e));
                pos = NextSignature(*stream, from, size);
                stream->SetPosition(pos);
                continue;
            }
            pos = stream->Seek(e.CompressedSize, TSeekOrigin::Current);
            // Skip the descriptor: an optional signature, the CRC, then both sizes (4 or 8 bytes each).
            const std::size_t sizesLength = zip64 ? 16 : 8;
            unsigned char d[4];
            if (stream->Read(d, 4) == 4 && (get32(d) == kDescriptorSig || get32(d) == e.Crc32)) {
                std::int64_t skip = static_cast<std::int64_t>(sizesLength);
                if (get32(d) == kDescriptorSig)
                    skip += 4; // the CRC after the signature
                pos = stream->Seek(skip, TSeekOrigin::Current);
            } else {
                pos = stream->Seek(pos, TSeekOrigin::Begin);
            }
            fEntries.push_back(std::move(e));
        } else if (value == kCentralSig || value == kEndSig) {
            fDirectoryStart = pos;
            return true;
        } else {
            pos += 4;
        }
    }
    return true;
}

void TPKZIP::ReadDirectory(std::int64_t scanStart) {
    fDirectoryRead = true;
    fDirectory.clear();
    const std::int64_t here = fStream->Position();
    const std::int64_t size = fStream->Size();
    // The end record sits in the last 22 bytes plus at most a 65535-byte comment.
    const std::int64_t tailStart =
        std::max(scanStart, size - static_cast<std::int64_t>(kEndRecordSize + kMaxComment));
    if (size - tailStart < static_cast<std::int64_t>(kEndRecordSize)) {
        fStream->SetPosition(here);
        return;
    }
    std::string tail(static_cast<std::size_t>(size - tailStart), '\0');
    fStream->SetPosition(tailStart);
    tail.resize(fStream->Read(tail.data(), tail.size()));
    const auto* t = reinterpret_cast<const unsigned char*>(tail.data());
    std::int64_t endPos = -1;
    for (std::size_t at = tail.size() - kEndRecordSize + 1; at-- > 0;) {
        if (get32(t + at) == kEndSig && at + kEndRecordSize + get16(t + at + 20) <= tail.size()) {
            endPos = tailStart + static_cast<std::int64_t>(at);
            break;
        }
    }
    if (endPos < 0) {
        fStream->SetPosition(here);
        return;
    }
    const unsigned char* end = t + (endPos - tailStart);
    const std::int64_t dirSize = get32(end + 12);
    const std::int64_t dirOffset = get32(end + 16);
    // Where the directory really is: just before the end record. The difference to the offset it
    // states is the length of whatever precedes the archive in the stream; local header offsets move
    // by the same amount.
    const std::int64_t dirStart = endPos - dirSize;
    if (dirStart < scanStart) {
        fStream->SetPosition(here);
        return;
    }
    const std::int64_t bias = dirStart - dirOffset;
    std::string dir(static_cast<std::size_t>(dirSize), '\0');
    fStream->SetPosition(dirStart);
    dir.resize(fStream->Read(dir.data(), dir.size()));
    fStream->SetPosition(here);

    const auto* p = reinterpret_cast<const unsigned char*>(dir.data());
    std::size_t at = 0;
    while (at + kDirRecordSize <= dir.size() && get32(p + at) == kCentralSig) {
        const unsigned char* r = p + at;
        const std::size_t nameLength = get16(r + 28);
        const std::size_t extraLength = get16(r + 30);
        const std::size_t commentLength = get16(r + 32);
        const std::size_t next = at + kDirRecordSize + nameLength + extraLength + commentLength;
        if (next > dir.size())
            break;
        TDirRecord rec;
        rec.Crc32 = get32(r + 16);
        std::uint64_t packed = get32(r + 20);
        std::uint64_t unpacked = get32(r + 24);
        std::uint64_t offset = get32(r + 42);
        // Fields set to all ones stand in a ZIP64 extra block, in this order, as 64-bit values.
        forEachExtra(r + kDirRecordSize + nameLength, extraLength,
                     [&](std::uint16_t id, const unsigned char* d, std::size_t len) {
                         if (id != kZip64ExtraId)
                             return;
                         std::size_t used = 0;
                         for (std::uint64_t* field : {&unpacked, &packed, &offset}) {
                             if (*field != 0xFFFFFFFFu)
                                 continue;
                             if (used + 8 > len)
                                 return;
                             *field = static_cast<std::uint64_t>(get32(d + used)) |
                                      (static_cast<std::uint64_t>(get32(d + used + 4)) << 32);
                             used += 8;
                         }
                     });
        rec.Usable = packed < 0xFFFFFFFFu && unpacked < 0xFFFFFFFFu;
        rec.CompressedSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(packed, 0xFFFFFFFFu));
        rec.UncompressedSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(unpacked, 0xFFFFFFFFu));
        if (offset <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / 2))
            fDirectory.emplace_back(static_cast<std::int64_t>(offset) + bias, rec);
        at = next;
    }
    std::sort(fDirectory.begin(), fDirectory.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
}

bool TPKZIP::SizesFromDirectory(std::int64_t headerPos, TZIPEntry& e) {
    if (!fDirectoryRead)
        ReadDirectory(fScanStart);
    const auto it = std::lower_bound(fDirectory.begin(), fDirectory.end(), headerPos,
                                     [](const auto& rec, std::int64_t pos) { return rec.first < pos; });
    if (it == fDirectory.end() || it->first != headerPos || !it->second.Usable)
        return false;
    e.Crc32 = it->second.Crc32;
    e.CompressedSize = it->second.CompressedSize;
    e.UncompressedSize = it->second.UncompressedSize;
    return true;
}

void TPKZIP::AddEntry(const std::string& name, TStream& content, TZIPMethod method) {
    if (!fStream)
        throw std::logic_error("No archive stream is open");
    if (name.size() > 0xFFFF)
        throw std::length_error("Archive entry name too long: " + name.substr(0, 64) + "...");
    const std::int64_t size = content.Size();
    if (size > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max()) - 1)
        throw std::length_error("Archive entry too large: " + name);

    if (fDirectoryStart >= 0) {
        // The archive we opened ends in a directory: new entries take its place (a fresh one is written
        // by WriteDirectory), otherwise a front-to-back reader would stop at the old one.
        fStream->SetSize(fDirectoryStart);
        fDirectoryStart = -1;
    }
    if (method == TZIPMethod::Deflated && size > 0 && AddDeflated(name, content))
        return;

    TCRC32 crc;
    crc.Reset();
    crc.UpdateFromStream(content);
    const std::int64_t start = fStream->Seek(0, TSeekOrigin::End);

    TZIPEntry e;
    e.VersionNeeded = 20;
    e.Flags = 0;
    e.Method = 0;
    e.ModTime = 0x7A9A;
    e.ModDate = 0x30D8;
    e.Crc32 = crc.Value();
    e.CompressedSize = static_cast<std::uint32_t>(size);
    e.UncompressedSize = static_cast<std::uint32_t>(size);
    e.NameLength = static_cast<std::uint16_t>(name.size());
    e.ExtraLength = 0;
    e.Name = name;
    e.DataOffset = start + 4 + static_cast<std::int64_t>(kLocalHeaderSize + name.size());

    std::string header;
    put32(header, kLocalSig);
    putLocalFields(header, e);
    header += name;
    fStream->WriteString(header);
    fStream->CopyFrom(content);
    fEntries.push_back(std::move(e));
}

bool TPKZIP::AddDeflated(const std::string& name, TStream& content) {
    const std::int64_t start = fStream->Seek(0, TSeekOrigin::End);
    TZIPEntry e;
    e.VersionNeeded = 20;
    e.Method = 8;
    e.ModTime = 0x7A9A;
    e.ModDate = 0x30D8;
    e.NameLength = static_cast<std::uint16_t>(name.size());
    e.Name = name;
    e.DataOffset = start + 4 + static_cast<std::int64_t>(kLocalHeaderSize + name.size());
    try {
        // The header goes first with the sizes and CRC still zero; they are filled in afterwards.
        std::string header;
        put32(header, kLocalSig);
        putLocalFields(header, e);
        header += name;
        fStream->WriteString(header);

        TDeflater deflater([this](const void* p, std::size_t n) { fStream->Write(p, n); });
        TCRC32 crc;
        content.SetPosition(0);
        std::string chunk(1 << 16, '\0');
        while (const std::size_t n = content.Read(chunk.data(), chunk.size())) {
            if (deflater.BytesIn() + n > std::numeric_limits<std::uint32_t>::max() - 1)
                throw std::length_error("Archive entry too large: " + name);
            crc.Update(chunk.data(), n);
            deflater.Write(chunk.data(), n);
        }
        deflater.Finish();
        if (deflater.BytesOut() >= deflater.BytesIn()) {
            fStream->SetSize(start);
            return false;
        }
        e.Crc32 = crc.Value();
        e.CompressedSize = static_cast<std::uint32_t>(deflater.BytesOut());
        e.UncompressedSize = static_cast<std::uint32_t>(deflater.BytesIn());
        header.clear();
        put32(header, kLocalSig);
        putLocalFields(header, e);
        fStream->SetPosition(start);
        fStream->WriteString(header);
        fStream->Seek(0, TSeekOrigin::End);
    } catch (...) {
        try {
            fStream->SetSize(start);
        } catch (...) {
            // The stream failed already; the original error is the one to report.
        }
        throw;
    }
    fEntries.push_back(std::move(e));
    return true;
}

bool TPKZIP::ExtractEntry(std::size_t index) {
    bool complete = false;
    std::string data = ReadEntry(index, &complete);
    fEntries.at(index).Data = std::move(data);
    return complete;
}

std::string TPKZIP::ReadEntry(std::size_t index, bool* complete) {
    const TZIPEntry& e = fEntries.at(index);
    bool whole = false;
    std::string data;
    // Bytes of the archive from the entry's data to its end bound what the entry can hold.
    std::int64_t behind = 0;
    if (fStream)
        behind = std::max<std::int64_t>(0, fStream->Size() - e.DataOffset);
    // What the compressed bytes present can stand for, and never more than kMaxEntrySize.
    const std::int64_t packedSize = std::min<std::int64_t>(e.CompressedSize, behind);
    const std::uint64_t limit = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(packedSize) * kMaxExpansion + kExpansionSlack, kMaxEntrySize);
    const auto bounded = static_cast<std::size_t>(std::min<std::uint64_t>(e.UncompressedSize, limit));

    if (e.Method == 0) {
        // Exactly the entry's bytes present, never a filler for bytes the archive does not have.
        data.resize(static_cast<std::size_t>(std::min<std::int64_t>(e.UncompressedSize, packedSize)));
        if (fStream && !data.empty()) {
            fStream->SetPosition(e.DataOffset);
            data.resize(fStream->Read(data.data(), data.size()));
        }
        whole = data.size() == e.UncompressedSize;
    } else if (e.Method == 8) {
        data.assign(bounded, '?');
        std::string packed(static_cast<std::size_t>(packedSize), '\0');
        if (fStream && !packed.empty()) {
            fStream->SetPosition(e.DataOffset);
            packed.resize(fStream->Read(packed.data(), packed.size()));
        }
        TInflater inflater;
        // A stream that would run past the entry's size (or the bound) stops there: damage shows as
        // "?", and the decode takes no longer than the output it is allowed to make.
        const int result = inflater.InflateLimited(packed.data(), packed.size(), data.data(), data.size());
        whole = result == TInflater::Ok && inflater.OutputWritten() == e.UncompressedSize;
    } else {
        data.assign(bounded, '?');
    }
    if (complete)
        *complete = whole && e.SizesKnown && fStream != nullptr;
    return data;
}

void TPKZIP::WriteDirectory() {
    if (!fStream)
        throw std::logic_error("No archive stream is open");
    if (fEntries.size() > 0xFFFF)
        throw std::length_error("Too many archive entries");
    const std::int64_t start = fStream->Seek(0, TSeekOrigin::End);
    std::uint32_t dirSize = 0;
    std::string block;
    for (const TZIPEntry& e : fEntries) {
        put32(block, kCentralSig);
        put16(block, 20); // version made by
        putCommonFields(block, e);
        put16(block, static_cast<std::uint32_t>(e.Name.size()));
        put16(block, 0);          // extra length: the local extra fields of read entries are not carried over
        put16(block, 0);          // comment length
        put16(block, 0);          // disk number start
        put16(block, 0);          // internal attributes
        put32(block, 0x81800020); // external attributes
        put32(block, static_cast<std::uint32_t>(e.DataOffset - 30 - static_cast<std::int64_t>(e.Name.size()) -
                                                e.ExtraLength));
        block += e.Name;
        dirSize += static_cast<std::uint32_t>(46 + e.Name.size());
    }
    put32(block, kEndSig);
    put16(block, 0); // number of this disk
    put16(block, 0); // disk where the directory starts
    put16(block, static_cast<std::uint32_t>(fEntries.size()));
    put16(block, static_cast<std::uint32_t>(fEntries.size()));
    put32(block, dirSize);
    put32(block, static_cast<std::uint32_t>(start));
    put16(block, 0); // comment length
    fStream->WriteString(block);
}

int TPKZIP::IndexOf(const std::string& name) const {
    for (std::size_t i = fEntries.size(); i-- > 0;)
        if (ascii::SameText(fEntries[i].Name, name))
            return static_cast<int>(i);
    return -1;
}

// --- TZIPStrPack -----------------------------------------------------------------------------------

TZIPStrPack::TZIPStrPack(TStream* stream) {
    fZip.Open(stream);
}

TZIPStrPack::~TZIPStrPack() {
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; callers that care call Close first.
    }
}

void TZIPStrPack::AddStream(const std::string& name, TStream& content, TZIPMethod method) {
    if (fClosed)
        throw std::logic_error("The archive is already closed");
    fZip.AddEntry(name, content, method);
    fModified = true;
}

void TZIPStrPack::AddContent(const std::string& name, const std::string& bytes, TZIPMethod method) {
    TMemoryStream content(bytes);
    AddStream(name, content, method);
}

void TZIPStrPack::Close() {
    if (fClosed)
        return;
    fClosed = true;
    if (fModified)
        fZip.WriteDirectory();
}

std::unique_ptr<TStream> TZIPStrPack::GetStream(const std::string& name) {
    return std::make_unique<TMemoryStream>(GetContent(name));
}

std::string TZIPStrPack::GetContent(const std::string& name, bool* complete) {
    const int index = fZip.IndexOf(name);
    if (complete)
        *complete = false;
    if (index < 0)
        return {};
    return fZip.ReadEntry(static_cast<std::size_t>(index), complete);
}

std::vector<std::string> TZIPStrPack::Names() const {
    std::vector<std::string> names;
    names.reserve(fZip.Entries().size());
    for (const TZIPEntry& e : fZip.Entries())
        names.push_back(e.Name);
    return names;
}

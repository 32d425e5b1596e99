/*
 * Reads and writes ZIP archives over a stream that the caller provides. Open builds the entry list
 * from the local headers, front to back, and stops at the directory; AddEntry appends data behind
 * a new local header, and WriteDirectory ends the archive from the same list. ExtractEntry unpacks
 * one entry into its own Data. TZIPStrPack adds access by name and writes the directory once, in
 * Close or at the latest in its destructor, so the stream must outlive the pack.
 */
#include "PKZIP.h"

#include "CRC32.h"
#include "Deflate.h"
#include "Inflate.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "AsciiText.h"

namespace {

constexpr std::uint32_t kLocalSig = 0x04034B50;
constexpr std::uint32_t kCentralSig = 0x02014B50;
constexpr std::uint32_t kEndSig = 0x06054B50;

// A stored entry can hold at most the bytes behind it; DEFLATE expands at most 1032 times (a 258-byte
// match in two bits). An entry never yields more than this many bytes per archive byte behind its data,
// so a damaged size field cannot make us fill gigabytes of memory.
constexpr std::uint64_t kMaxExpansion = 1032;
// With 100 archive bytes behind the data the cap is 100 * 1032 + 1024 = 104224 bytes, whatever the
// size field claims.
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

} // namespace

// --- TPKZIP ----------------------------------------------------------------------------------------

void TPKZIP::Clear() {
    fStream = nullptr;
    fEntries.clear();
    // -1 means no directory was found; 0 is a real position, that of an archive without entries.
    fDirectoryStart = -1;
}

// Scans from the stream's current position, not from 0. Returns false for a null stream or when
// fewer than four bytes are left for a signature; entries found before that stay in the list. With
// nothing left to read it returns true and no entries.
bool TPKZIP::Open(TStream* stream) {
    Clear();
    if (!stream)
        return false;
    fStream = stream;
    const std::int64_t size = stream->Size();
    std::int64_t pos = stream->Position();
    while (pos != size) {
        unsigned char sig[4];
        if (stream->Read(sig, 4) < 4)
            return false;
        const std::uint32_t value = get32(sig);
        if (value == kLocalSig) {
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
            // Skipping the extra field leads to the data, and skipping the data to the next
            // signature, so the scan stays in step only if the header's compressed size is right.
            e.DataOffset = stream->Seek(e.ExtraLength, TSeekOrigin::Current);
            pos = stream->Seek(e.CompressedSize, TSeekOrigin::Current);
            fEntries.push_back(std::move(e));
        } else if (value == kCentralSig || value == kEndSig) {
            // pos is still the offset of the signature just read; AddEntry cuts the stream there.
            fDirectoryStart = pos;
            return true;
        } else {
            pos += 4;
        }
    }
    return true;
}

void TPKZIP::AddEntry(const std::string& name, TStream& content, TZIPMethod method) {
    if (!fStream)
        throw std::logic_error("No archive stream is open");
    if (name.size() > 0xFFFF)
        throw std::length_error("Archive entry name too long: " + name.substr(0, 64) + "...");
    const std::int64_t size = content.Size();
    // 0xFFFFFFFF in a size field refers to a ZIP64 record, so 4294967294 is the largest size
    // accepted. This check and the one on the name come before the old directory is cut off, so a
    // refusal here leaves the archive as it was.
    if (size > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max()) - 1)
        throw std::length_error("Archive entry too large: " + name);

    if (fDirectoryStart >= 0) {
        // The archive we opened ends in a directory: new entries take its place (a fresh one is written
        // by WriteDirectory), otherwise a front-to-back reader would stop at the old one.
        fStream->SetSize(fDirectoryStart);
        fDirectoryStart = -1;
    }
    // Empty content is stored directly. When AddDeflated returns false the stream is back at its
    // old end, and the plain copy below starts from there.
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
    // Signature, fixed fields and name come before the data: with start 0 and a 5-byte name this
    // is 4 + 26 + 5 = 35.
    e.DataOffset = start + 4 + static_cast<std::int64_t>(kLocalHeaderSize + name.size());

    std::string header;
    put32(header, kLocalSig);
    putLocalFields(header, e);
    header += name;
    fStream->WriteString(header);
    fStream->CopyFrom(content);
    fEntries.push_back(std::move(e));
}

// Compresses straight into the archive, since the sizes are known only at the end. The entry joins
// the list as the last step, so after a false return or an exception the list is unchanged and the
// stream is cut back to start.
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
        // Equal size counts as no gain: 10 bytes that deflate to 10 are dropped here and stored by
        // AddEntry.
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
        // Only the signature and the fixed fields are written again. They take the same 30 bytes
        // as before, so the name and data behind them stay intact.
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

// Data starts out as all "?", and bytes that are not read or unpacked keep that mark, as does the
// whole entry when its method is neither 0 nor 8. An index out of range throws.
void TPKZIP::ExtractEntry(std::size_t index) {
    TZIPEntry& e = fEntries.at(index);
    // Bytes of the archive from the entry's data to its end bound what the entry can hold.
    std::int64_t behind = 0;
    if (fStream)
        behind = std::max<std::int64_t>(0, fStream->Size() - e.DataOffset);
    const std::uint64_t limit = static_cast<std::uint64_t>(behind) * kMaxExpansion + kExpansionSlack;
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(e.UncompressedSize, limit));

    e.Data.assign(size, '?');
    if (!fStream)
        return;
    fStream->SetPosition(e.DataOffset);
    if (e.Method == 0) {
        const std::size_t got = fStream->Read(e.Data.data(), size);
        std::fill(e.Data.begin() + static_cast<std::ptrdiff_t>(got), e.Data.end(), '?');
    } else if (e.Method == 8) {
        // The packed size is cut to what lies behind the data, then to what the read delivered, so
        // the decoder gets only bytes that came from the archive.
        std::string packed(static_cast<std::size_t>(std::min<std::int64_t>(e.CompressedSize, behind)), '\0');
        packed.resize(fStream->Read(packed.data(), packed.size()));
        TInflater inflater;
        inflater.Inflate(packed.data(), packed.size(), e.Data.data(), e.Data.size()); // damage shows as "?"
    }
}

// Appends at the stream's end and does not record the place in fDirectoryStart, so a second call
// would add a second directory; TZIPStrPack prevents that with fClosed.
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
        // Goes back from the data to the local signature, 30 being 4 signature bytes plus 26 of
        // fixed fields. Data at 35 behind a 5-byte name and no extra field gives 0. The extra
        // length counts because the local header still has that field.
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

// Searches backwards so that the last of several equal names wins: with a, b, a, looking up "a"
// gives 2.
int TPKZIP::IndexOf(const std::string& name) const {
    for (std::size_t i = fEntries.size(); i-- > 0;)
        if (ascii::SameText(fEntries[i].Name, name))
            return static_cast<int>(i);
    return -1;
}

// --- TZIPStrPack -----------------------------------------------------------------------------------

TZIPStrPack::TZIPStrPack(TStream* stream) {
    // Open keeps the stream even when its scan returns false, so entries can still be added then.
    // With a null stream, adding throws and lookups find nothing.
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
    // Data added after the directory is written would lie behind it, where Open's scan does not
    // go.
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
    // Set before the directory is written: if that throws, the destructor's call returns at once
    // and does not write again. Lookups do not test this flag and go on working after Close.
    fClosed = true;
    if (fModified)
        fZip.WriteDirectory();
}

std::unique_ptr<TStream> TZIPStrPack::GetStream(const std::string& name) {
    return std::make_unique<TMemoryStream>(GetContent(name));
}

// A missing name gives the same empty string as an empty entry. Each call extracts anew, and the
// bytes also stay in the entry's Data.
std::string TZIPStrPack::GetContent(const std::string& name) {
    const int index = fZip.IndexOf(name);
    if (index < 0)
        return {};
    fZip.ExtractEntry(static_cast<std::size_t>(index));
    return fZip.Entries()[static_cast<std::size_t>(index)].Data;
}

std::vector<std::string> TZIPStrPack::Names() const {
    std::vector<std::string> names;
    names.reserve(fZip.Entries().size());
    for (const TZIPEntry& e : fZip.Entries())
        names.push_back(e.Name);
    return names;
}

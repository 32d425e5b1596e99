#pragma once
// The ZIP subset of the system: reading stored and deflated entries by walking the local headers, and
// writing stored or deflated entries with a central directory. TZIPStrPack puts a name-to-content
// interface on top.
//
// Reading a package:
//     TMemoryStream bytes(packageBytes);          // or TFileStream file(path, TFileStream::Mode::Read)
//     TZIPStrPack pack(&bytes);
//     std::string text = pack.GetContent("scrivel.project.path");
// Writing one:
//     TMemoryStream out;
//     { TZIPStrPack pack(&out); pack.AddContent("a", "abc"); }   // or pack.Close()
//     out.Bytes() is the complete archive.

#include "StreamPack.h"

#include <cstdint>
#include <string>
#include <vector>

// One entry of an archive. The first ten fields are those of a local file header after its signature.
// How AddEntry stores content. Deflated content that would not come out smaller is stored.
enum class TZIPMethod { Stored, Deflated };

struct TZIPEntry {
    std::uint16_t VersionNeeded = 0;
    std::uint16_t Flags = 0;
    std::uint16_t Method = 0; // 0 stored, 8 deflated
    std::uint16_t ModTime = 0;
    std::uint16_t ModDate = 0;
    std::uint32_t Crc32 = 0;
    std::uint32_t CompressedSize = 0;
    std::uint32_t UncompressedSize = 0;
    std::uint16_t NameLength = 0;
    std::uint16_t ExtraLength = 0;

    std::string Name;            // exactly as stored ("/" separators kept, no code-page conversion)
    std::int64_t DataOffset = 0; // position of the first data byte in the archive stream
    std::string Data;            // the content after ExtractEntry; empty until then
};

class TPKZIP {
public:
    // Size of the local header fields after the signature.
    static constexpr std::size_t kLocalHeaderSize = 26;

    // Forgets the archive stream and the entries.
    void Clear();
    // Scans stream from its current position (it is not rewound) and records the entries found.
    // The stream is not owned and must outlive the use of this object. Returns false when there is no
    // stream or the scan met a signature that could not be read whole.
    bool Open(TStream* stream);
    // Appends an entry holding content (from its position 0 to its end) to the archive stream.
    // Deflated content is read once, in pieces, and compressed straight into the archive stream.
    // Throws std::length_error for a name longer than 65535 bytes or content of 4 GiB or more, and
    // std::logic_error when no stream is open; an error while deflating leaves the archive as it was.
    void AddEntry(const std::string& name, TStream& content, TZIPMethod method = TZIPMethod::Stored);
    // Fills Entries()[index].Data: the stored or decoded content. Missing or undecodable bytes read as
    // "?"; an unknown method gives only "?".
    void ExtractEntry(std::size_t index);
    // Appends the central directory and its end record for all entries.
    void WriteDirectory();

    std::vector<TZIPEntry>& Entries() { return fEntries; }
    const std::vector<TZIPEntry>& Entries() const { return fEntries; }
    // Index of the last entry whose name equals name ignoring ASCII letter case, or -1.
    int IndexOf(const std::string& name) const;

private:
    // Writes a deflated entry; false (and the archive as it was) when that would not be smaller.
    bool AddDeflated(const std::string& name, TStream& content);

    TStream* fStream = nullptr;
    std::vector<TZIPEntry> fEntries;
    // Where the scan met an existing central directory (-1: none). Entries added later replace it, so
    // that the archive stays readable from front to back.
    std::int64_t fDirectoryStart = -1;
};

class TZIPStrPack : public TStreamPack {
public:
    // Opens the archive held in stream (not owned; it must outlive this object).
    explicit TZIPStrPack(TStream* stream);
    // Writes the directory when entries were added and Close was not called; errors are swallowed
    // here, so call Close to see them.
    ~TZIPStrPack() override;
    TZIPStrPack(const TZIPStrPack&) = delete;
    TZIPStrPack& operator=(const TZIPStrPack&) = delete;

    // Adds an entry with the content of stream (from position 0 to its end).
    void AddStream(const std::string& name, TStream& content, TZIPMethod method = TZIPMethod::Stored);
    void AddContent(const std::string& name, const std::string& bytes,
                    TZIPMethod method = TZIPMethod::Stored);
    // Writes the directory once if entries were added; the archive is complete afterwards. No entries
    // can be added after Close.
    void Close();

    // A new memory stream at position 0 with the content of the entry named name (ASCII case ignored);
    // empty when there is none. When several entries match, the last one counts.
    std::unique_ptr<TStream> GetStream(const std::string& name) override;
    // The same content as a byte string.
    std::string GetContent(const std::string& name);
    bool Contains(const std::string& name) const { return fZip.IndexOf(name) >= 0; }
    // Entry names in archive order.
    std::vector<std::string> Names() const;

    bool Modified() const { return fModified; }
    TPKZIP& Zip() { return fZip; }

private:
    TPKZIP fZip;
    bool fModified = false;
    bool fClosed = false;
};

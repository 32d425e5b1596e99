#pragma once
// The ZIP subset of the system: reading stored and deflated entries by walking the local headers, and
// writing stored or deflated entries with a central directory. TZIPStrPack puts a name-to-content
// interface on top.
//
// Entries written by streaming zippers carry their sizes and CRC only in a data descriptor after the
// data (flag bit 3); for those the reader takes the values from the archive's central directory.
// Extraction never yields more than the archive can hold: a stored entry gives the bytes present, a
// deflated one at most 1032 bytes per compressed byte (DEFLATE's own limit) and never more than
// kMaxEntrySize.
//
// Reading a package:
//     TMemoryStream bytes(packageBytes);          // or TFileStream file(path, TFileStream::Mode::Read)
//     TZIPStrPack pack(&bytes);
//     std::string text = pack.GetContent("scrivel.project.path");
// Writing one:
//     TMemoryStream out;
//     { TZIPStrPack pack(&out); pack.AddContent("a", "abc"); }   // or pack.Close()
//     out.Bytes() is the complete archive.

#include "shared/archive/StreamPack.h"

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
    // False when the entry's sizes follow its data (flag bit 3) and the central directory has no
    // usable record of it: its extent is unknown, it cannot be extracted and the scan ends after it.
    bool SizesKnown = true;
};

class TPKZIP {
public:
    // Size of the local header fields after the signature.
    static constexpr std::size_t kLocalHeaderSize = 26;
    // The most bytes one entry is extracted to, whatever its header claims.
    static constexpr std::size_t kMaxEntrySize = std::size_t{64} << 20;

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
    // Fills Entries()[index].Data with ReadEntry's content and returns whether it is complete.
    bool ExtractEntry(std::size_t index);
    // The content of an entry, without keeping it in the entry. A stored entry gives the bytes the
    // archive holds for it (up to its size); a deflated one is decoded into at most its size, bounded
    // as described above, with "?" for bytes that damaged data did not produce; an unknown method gives
    // only "?". `complete` tells whether the content is whole: all bytes present, the stream decoded
    // to exactly the entry's size, the sizes known.
    std::string ReadEntry(std::size_t index, bool* complete = nullptr);
    // Appends the central directory and its end record for all entries.
    void WriteDirectory();

    std::vector<TZIPEntry>& Entries() { return fEntries; }
    const std::vector<TZIPEntry>& Entries() const { return fEntries; }
    // Index of the last entry whose name equals name ignoring ASCII letter case, or -1.
    int IndexOf(const std::string& name) const;

private:
    // Writes a deflated entry; false (and the archive as it was) when that would not be smaller.
    bool AddDeflated(const std::string& name, TStream& content);

    // Sizes and CRC of an entry whose local header defers them to a data descriptor, from the
    // central directory; false when the directory has no usable record of the header at `headerPos`.
    bool SizesFromDirectory(std::int64_t headerPos, TZIPEntry& e);
    void ReadDirectory(std::int64_t scanStart);

    struct TDirRecord {
        std::uint32_t Crc32 = 0;
        std::uint32_t CompressedSize = 0;
        std::uint32_t UncompressedSize = 0;
        bool Usable = false; // false for sizes beyond 32 bits
    };

    TStream* fStream = nullptr;
    std::vector<TZIPEntry> fEntries;
    // The central directory's records by the stream position of their local header; read on the
    // first entry that needs it.
    std::vector<std::pair<std::int64_t, TDirRecord>> fDirectory;
    bool fDirectoryRead = false;
    std::int64_t fScanStart = 0; // where Open began: the archive cannot lie before it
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
    // The same content as a byte string (not kept in the archive object). `complete` as for
    // TPKZIP::ReadEntry; false when there is no such entry.
    std::string GetContent(const std::string& name, bool* complete = nullptr);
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

#pragma once
// Seekable byte streams (memory and file) and the base of named-content containers.
//
// The streams are deliberately small: the archive code needs reading, writing, seeking, the size and
// truncation. Bytes are carried in std::string (8-bit byte strings, no encoding). Failures of the
// underlying storage (a file that cannot be opened, read or written) are reported as EStreamError.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TSeekOrigin { Begin, Current, End };

class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to count bytes at the position and advances it; returns how many were read (fewer only
    // at the end of the stream).
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes count bytes at the position, growing the stream when needed; throws EStreamError on failure.
    virtual void Write(const void* buffer, std::size_t count) = 0;
    // Moves the position and returns the new one. A position beyond the end is allowed: reading there
    // gives nothing, writing there fills the gap with zero bytes. A negative result throws EStreamError.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual std::int64_t Size() = 0;
    // Cuts or extends (with zero bytes) the stream to size bytes; the position is not moved.
    virtual void SetSize(std::int64_t size) = 0;

    std::int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::Begin); }
    // Reads exactly count bytes or throws EStreamError.
    void ReadBuffer(void* buffer, std::size_t count);
    void WriteString(const std::string& bytes) { Write(bytes.data(), bytes.size()); }
    // The bytes from the position to the end; the position moves to the end.
    std::string ReadRest();
    // Copies everything of source from its position 0 to its end to this stream's position.
    void CopyFrom(TStream& source);
};

// A stream held in memory.
class TMemoryStream final : public TStream {
public:
    TMemoryStream() = default;
    // A stream holding bytes, positioned at 0.
    explicit TMemoryStream(std::string bytes) : fData(std::move(bytes)) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(fData.size()); }
    void SetSize(std::int64_t size) override;

    const std::string& Bytes() const { return fData; }

private:
    std::string fData;
    std::size_t fPos = 0;
};

// A stream over a file of the file system.
class TFileStream final : public TStream {
public:
    enum class Mode {
        Read,      // existing file, read only
        ReadWrite, // existing file, read and write
        Create     // new or emptied file, read and write
    };
    // Throws EStreamError when the file cannot be opened.
    TFileStream(const std::string& path, Mode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override;
    void SetSize(std::int64_t size) override;
    // Writes buffered bytes to the file; throws EStreamError on failure.
    void Flush();

private:
    enum class LastOp { None, Read, Write };
    void Switch(LastOp op);

    std::FILE* fFile = nullptr;
    LastOp fLast = LastOp::None;
    std::string fPath;
};

// Base of containers that hand out named content. The base holds nothing: GetStream gives no stream.
class TStreamPack {
public:
    virtual ~TStreamPack() = default;
    // A new stream, owned by the caller, with the content stored under name; nullptr when the
    // container has no such notion.
    virtual std::unique_ptr<TStream> GetStream(const std::string& name);
};

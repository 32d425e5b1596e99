/*
 * Implements byte streams over a string in memory and over a C FILE, together with the copy and
 * read-to-end loops that work on either through the virtual calls. Both kinds turn a seek into an
 * absolute position with resolveSeek, so they share one set of range rules. The file stream also
 * remembers whether its last transfer was a read or a write, and each transfer passes through
 * Switch before it touches the FILE.
 */
#include "shared/archive/StreamPack.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/types.h>
#include <unistd.h>

namespace {

std::int64_t resolveSeek(std::int64_t offset, TSeekOrigin origin, std::int64_t pos, std::int64_t size) {
    std::int64_t base = origin == TSeekOrigin::Begin ? 0 : origin == TSeekOrigin::Current ? pos : size;
    // The limit is tested by subtraction, so the sum is formed only once it is known to fit: base
    // 10 with offset max - 5 compares 10 > 5 and throws. A negative offset cannot overflow,
    // because base is a position or a size and not below zero.
    if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) || base + offset < 0)
        throw EStreamError("Stream seek out of range");
    return base + offset;
}

std::string systemError(const std::string& what, const std::string& path) {
    return what + " \"" + path + "\": " + std::strerror(errno);
}

} // namespace

// --- TStream ---------------------------------------------------------------------------------------

void TStream::ReadBuffer(void* buffer, std::size_t count) {
    if (Read(buffer, count) != count)
        throw EStreamError("Stream read error");
}

// Stops at the first read that returns nothing rather than at a short one, so the last partial
// chunk is still appended.
std::string TStream::ReadRest() {
    std::string result;
    char chunk[32768];
    for (;;) {
        const std::size_t n = Read(chunk, sizeof chunk);
        if (n == 0)
            break;
        result.append(chunk, n);
    }
    return result;
}

// The size is taken once, before the loop, and ReadBuffer throws if source then delivers less. A
// source of 70000 bytes is copied as 32768, 32768 and 4464. Source is left at its end, and this
// stream just behind the copied bytes.
void TStream::CopyFrom(TStream& source) {
    const std::int64_t size = source.Size();
    source.SetPosition(0);
    std::int64_t left = size;
    char chunk[32768];
    while (left > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, sizeof chunk));
        source.ReadBuffer(chunk, want);
        Write(chunk, want);
        left -= static_cast<std::int64_t>(want);
    }
}

// --- TMemoryStream ---------------------------------------------------------------------------------

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    // The position may lie beyond the end after a Seek or a shrinking SetSize; without this test
    // the subtraction below would wrap to a huge count.
    if (fPos >= fData.size())
        return 0;
    const std::size_t n = std::min(count, fData.size() - fPos);
    std::memcpy(buffer, fData.data() + fPos, n);
    fPos += n;
    return n;
}

void TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0)
        return;
    if (fPos > fData.size())
        fData.resize(fPos, '\0');
    if (fPos == fData.size()) {
        fData.append(static_cast<const char*>(buffer), count);
    } else {
        // Overwrites in place and grows only by the part that runs over the end: with 5 bytes held
        // and the position at 3, writing 4 bytes extends the data to 7.
        if (count > fData.size() - fPos)
            fData.resize(fPos + count);
        std::memcpy(fData.data() + fPos, buffer, count);
    }
    fPos += count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    const std::int64_t pos =
        resolveSeek(offset, origin, static_cast<std::int64_t>(fPos), static_cast<std::int64_t>(fData.size()));
    // Matters where size_t is narrower than 64 bits; the cast below would otherwise cut the
    // position.
    if (static_cast<std::uint64_t>(pos) > std::numeric_limits<std::size_t>::max())
        throw EStreamError("Stream seek out of range");
    fPos = static_cast<std::size_t>(pos);
    return pos;
}

void TMemoryStream::SetSize(std::int64_t size) {
    if (size < 0)
        throw EStreamError("Invalid stream size");
    fData.resize(static_cast<std::size_t>(size), '\0');
}

// --- TFileStream -----------------------------------------------------------------------------------

TFileStream::TFileStream(const std::string& path, Mode mode) : fPath(path) {
    const char* how = mode == Mode::Read ? "rb" : mode == Mode::ReadWrite ? "r+b" : "w+b";
    fFile = std::fopen(path.c_str(), how);
    if (!fFile)
        throw EStreamError(
            systemError(mode == Mode::Create ? "Cannot create file" : "Cannot open file", path));
}

TFileStream::~TFileStream() {
    // Closing also writes out what is still buffered, but its result is dropped here; call Flush
    // first to learn of a failure.
    if (fFile)
        std::fclose(fFile);
}

// C streams need a positioning call between a write and a read (and back); Switch makes one.
void TFileStream::Switch(LastOp op) {
    // Seeking to the current place satisfies the C rule without moving anything. After None no
    // call is needed, as nothing was transferred since opening or since the last Seek.
    if (fLast != op && fLast != LastOp::None && fseeko(fFile, ftello(fFile), SEEK_SET) != 0)
        throw EStreamError(systemError("Cannot seek in file", fPath));
    fLast = op;
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    Switch(LastOp::Read);
    const std::size_t n = std::fread(buffer, 1, count, fFile);
    // A short count means either the end of the file or a failure; only ferror tells them apart.
    if (n < count && std::ferror(fFile)) {
        std::clearerr(fFile);
        throw EStreamError(systemError("Cannot read file", fPath));
    }
    std::clearerr(fFile); // an end-of-file mark must not stick to later writes
    return n;
}

void TFileStream::Write(const void* buffer, std::size_t count) {
    Switch(LastOp::Write);
    if (count && std::fwrite(buffer, 1, count, fFile) != count) {
        std::clearerr(fFile);
        throw EStreamError(systemError("Cannot write file", fPath));
    }
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    // Size moves the file position to the end and back, so it is called only for End, the one
    // origin for which resolveSeek looks at the size.
    const std::int64_t pos =
        resolveSeek(offset, origin, ftello(fFile), origin == TSeekOrigin::End ? Size() : 0);
    if (fseeko(fFile, static_cast<off_t>(pos), SEEK_SET) != 0)
        throw EStreamError(systemError("Cannot seek in file", fPath));
    // The seek just made is itself a positioning call, so either a read or a write may follow
    // directly.
    fLast = LastOp::None;
    return pos;
}

// Measures by seeking to the end and back, which also counts bytes still in the write buffer.
// fLast stays as it was, so a later change of direction still goes through Switch.
std::int64_t TFileStream::Size() {
    const off_t here = ftello(fFile);
    if (here < 0 || fseeko(fFile, 0, SEEK_END) != 0)
        throw EStreamError(systemError("Cannot seek in file", fPath));
    const off_t end = ftello(fFile);
    if (fseeko(fFile, here, SEEK_SET) != 0)
        throw EStreamError(systemError("Cannot seek in file", fPath));
    return end;
}

void TFileStream::SetSize(std::int64_t size) {
    if (size < 0)
        throw EStreamError("Invalid stream size");
    // Buffered bytes must reach the file before it is resized; written later, they could grow it
    // again.
    Flush();
    if (ftruncate(fileno(fFile), static_cast<off_t>(size)) != 0)
        throw EStreamError(systemError("Cannot resize file", fPath));
}

void TFileStream::Flush() {
    if (std::fflush(fFile) != 0)
        throw EStreamError(systemError("Cannot write file", fPath));
}

// --- TStreamPack -----------------------------------------------------------------------------------

std::unique_ptr<TStream> TStreamPack::GetStream(const std::string&) {
    return nullptr;
}

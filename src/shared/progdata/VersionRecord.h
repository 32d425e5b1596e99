#pragma once
// The version record compiled into each of our programs, and the reader that finds it in a program
// file.
//
// The record is plain data in the program's read-only data: a tag, a fixed part laid out like a
// classic version block (signature 0xFEEF04BD, structure version, file and product versions, flag
// mask and flags, ...), a translation (language and code page), the product name and a check value
// over all of it. A program defines its record once with SCRIVEL_VERSION_RECORD; TFileVersionInfo
// (VerInfo.h) reads it back from the file on disk.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace version {

inline constexpr std::uint32_t kSignature = 0xFEEF04BDu;
inline constexpr std::uint32_t kStrucVersion = 0x00010000u;
// The pre-release bit of the flags.
inline constexpr std::uint32_t kPreRelease = 0x2u;
inline constexpr std::size_t kProductNameSize = 64;

// The fixed part: thirteen 32-bit values, little-endian in the file.
struct TFixedInfo {
    std::uint32_t Signature = kSignature;
    std::uint32_t StrucVersion = kStrucVersion;
    std::uint32_t FileVersionMS = 0;
    std::uint32_t FileVersionLS = 0;
    std::uint32_t ProductVersionMS = 0;
    std::uint32_t ProductVersionLS = 0;
    std::uint32_t FlagsMask = 0x3F;
    std::uint32_t Flags = 0;
    std::uint32_t FileOS = 0;
    std::uint32_t FileType = 1; // an application
    std::uint32_t FileSubtype = 0;
    std::uint32_t FileDateMS = 0;
    std::uint32_t FileDateLS = 0;
};

struct TRecord {
    std::array<char, 8> Tag{};
    TFixedInfo Fixed;
    std::uint16_t Language = 0; // 0 with CodePage 0: no translation listed
    std::uint16_t CodePage = 0;
    std::array<char, kProductNameSize> ProductName{}; // NUL-terminated
    std::uint32_t Check = 0;
};
static_assert(sizeof(TFixedInfo) == 52);
static_assert(sizeof(TRecord) == 8 + 52 + 4 + kProductNameSize + 4);

// The tag that opens every record: 8 bytes, the last one the record layout's revision.
inline constexpr std::array<char, 8> kTag = {'\x7F', 'S', 'C', 'R', 'V', 'E', 'R', '\x01'};

// The check value: FNV-1a over the record's bytes (little-endian fields) before Check.
constexpr std::uint32_t ComputeCheck(const TRecord& r) {
    std::uint32_t h = 2166136261u;
    auto byte = [&h](std::uint8_t b) {
        h ^= b;
        h *= 16777619u;
    };
    auto u32 = [&byte](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            byte(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    for (char c : r.Tag)
        byte(static_cast<std::uint8_t>(c));
    const TFixedInfo& f = r.Fixed;
    for (std::uint32_t v : {f.Signature, f.StrucVersion, f.FileVersionMS, f.FileVersionLS, f.ProductVersionMS,
                            f.ProductVersionLS, f.FlagsMask, f.Flags, f.FileOS, f.FileType, f.FileSubtype,
                            f.FileDateMS, f.FileDateLS})
        u32(v);
    byte(static_cast<std::uint8_t>(r.Language));
    byte(static_cast<std::uint8_t>(r.Language >> 8));
    byte(static_cast<std::uint8_t>(r.CodePage));
    byte(static_cast<std::uint8_t>(r.CodePage >> 8));
    for (char c : r.ProductName)
        byte(static_cast<std::uint8_t>(c));
    return h;
}

// A complete record: product version major.minor.release.build (file version the same), the
// pre-release flag, the US English / Windows-1252 translation and the product name (cut to 63 bytes).
constexpr TRecord MakeRecord(std::string_view productName, std::uint16_t major, std::uint16_t minor,
                             std::uint16_t release, std::uint16_t build, bool preRelease = false) {
    TRecord r;
    r.Tag = kTag;
    r.Fixed.ProductVersionMS = (std::uint32_t{major} << 16) | minor;
    r.Fixed.ProductVersionLS = (std::uint32_t{release} << 16) | build;
    r.Fixed.FileVersionMS = r.Fixed.ProductVersionMS;
    r.Fixed.FileVersionLS = r.Fixed.ProductVersionLS;
    r.Fixed.Flags = preRelease ? kPreRelease : 0;
    r.Language = 0x0409;
    r.CodePage = 0x04E4;
    for (std::size_t i = 0; i < productName.size() && i + 1 < kProductNameSize; ++i)
        r.ProductName[i] = productName[i];
    r.Check = ComputeCheck(r);
    return r;
}

// The record's bytes as they lie in a program file (little-endian fields).
std::string Serialize(const TRecord& record);

// The first valid record in `bytes` (tag, signature, structure version, terminated name and check value
// all as written by MakeRecord); nullopt when there is none.
std::optional<TRecord> FindRecord(std::string_view bytes);
// The same for a file; nullopt also when the file cannot be read.
std::optional<TRecord> FindRecordInFile(const std::string& path);

// The product name of a record (up to its first NUL).
std::string ProductName(const TRecord& record);

} // namespace version

// Defines the program's version record. Use once per program, at namespace scope in one source file
// of the program itself, e.g. SCRIVEL_VERSION_RECORD(ScrivelVersion, "Scrivel", 1, 0, 0, 1, false).
// The record is kept by compiler and linker even though no code reads it.
#define SCRIVEL_VERSION_RECORD(ident, name, major, minor, release, build, pre)                               \
    extern const ::version::TRecord ident;                                                                   \
    __attribute__((used)) const ::version::TRecord ident =                                                   \
        ::version::MakeRecord(name, major, minor, release, build, pre)

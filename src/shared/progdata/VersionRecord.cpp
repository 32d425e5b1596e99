/*
 * Converts version records to and from their byte form and searches a block of bytes or a file for
 * one. FindRecordInFile loads the file and hands it to FindRecord, which tries each place where
 * the tag occurs until Parse accepts one. Serialize, Parse and ComputeCheck must walk the fields
 * in the same order, or valid records are rejected.
 */
#include "shared/progdata/VersionRecord.h"

#include "shared/files/WholeFile.h"

namespace version {

namespace {

// Shifting makes the byte order independent of the host: 0xFEEF04BD is stored as BD 04 EF FE.
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(v >> (8 * i));
}

void PutU16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v);
    out += static_cast<char>(v >> 8);
}

std::uint32_t GetU32(std::string_view s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(s[at + i]);
    return v;
}

std::uint16_t GetU16(std::string_view s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) |
                                      (static_cast<std::uint8_t>(s[at + 1]) << 8));
}

// Reads a record from its serialized bytes (exactly sizeof(TRecord) of them) and validates it.
std::optional<TRecord> Parse(std::string_view s) {
    // Offsets run: tag 0, fixed fields 8, language 60, code page 62, name 64, check 128, end 132.
    TRecord r;
    std::size_t at = 0;
    for (auto& c : r.Tag)
        c = s[at++];
    std::uint32_t* fields[] = {
        &r.Fixed.Signature,        &r.Fixed.StrucVersion,     &r.Fixed.FileVersionMS, &r.Fixed.FileVersionLS,
        &r.Fixed.ProductVersionMS, &r.Fixed.ProductVersionLS, &r.Fixed.FlagsMask,     &r.Fixed.Flags,
        &r.Fixed.FileOS,           &r.Fixed.FileType,         &r.Fixed.FileSubtype,   &r.Fixed.FileDateMS,
        &r.Fixed.FileDateLS};
    for (std::uint32_t* f : fields) {
        *f = GetU32(s, at);
        at += 4;
    }
    r.Language = GetU16(s, at);
    r.CodePage = GetU16(s, at + 2);
    at += 4;
    for (auto& c : r.ProductName)
        c = s[at++];
    r.Check = GetU32(s, at);

    if (r.Tag != kTag || r.Fixed.Signature != kSignature || r.Fixed.StrucVersion != kStrucVersion)
        return std::nullopt;
    // The check is recomputed from the fields just read, so a change in any of them rejects the
    // record.
    if (r.ProductName.back() != '\0' || r.Check != ComputeCheck(r))
        return std::nullopt;
    return r;
}

} // namespace

std::string Serialize(const TRecord& r) {
    std::string out(r.Tag.data(), r.Tag.size());
    const TFixedInfo& f = r.Fixed;
    for (std::uint32_t v : {f.Signature, f.StrucVersion, f.FileVersionMS, f.FileVersionLS, f.ProductVersionMS,
                            f.ProductVersionLS, f.FlagsMask, f.Flags, f.FileOS, f.FileType, f.FileSubtype,
                            f.FileDateMS, f.FileDateLS})
        PutU32(out, v);
    PutU16(out, r.Language);
    PutU16(out, r.CodePage);
    out.append(r.ProductName.data(), r.ProductName.size());
    // Check is written as it stands; after changing a field, the caller must set it again with
    // ComputeCheck.
    PutU32(out, r.Check);
    return out;
}

std::optional<TRecord> FindRecord(std::string_view bytes) {
    const std::string_view tag(kTag.data(), kTag.size());
    // The tag bytes can also occur outside a record, so a rejected hit resumes the search one byte
    // further on.
    for (std::size_t at = bytes.find(tag); at != std::string_view::npos; at = bytes.find(tag, at + 1)) {
        // Later hits would have even fewer bytes left, so the search can end here.
        if (bytes.size() - at < sizeof(TRecord))
            break;
        if (auto r = Parse(bytes.substr(at, sizeof(TRecord))))
            return r;
    }
    return std::nullopt;
}

std::optional<TRecord> FindRecordInFile(const std::string& path) {
    const files::TWholeFile file = files::ReadWholeFile(path);
    if (!file)
        return std::nullopt;
    return FindRecord(file.Data);
}

std::string ProductName(const TRecord& record) {
    std::string name(record.ProductName.data(), record.ProductName.size());
    const auto nul = name.find('\0');
    // A record without a NUL gives all 64 characters; Parse lets none through.
    if (nul != std::string::npos)
        name.resize(nul);
    return name;
}

} // namespace version

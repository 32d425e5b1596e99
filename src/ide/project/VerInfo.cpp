/*
 * Reads a program's version record into decimal strings and puts them in place of the tokens of a
 * text template. Expand calls Read first, so each call opens the file anew and also changes what
 * the getters return. Until a read finds a record, the fields hold the same defaults that Read
 * starts from.
 */
#include "ide/project/VerInfo.h"

#include <cctype>

#include "shared/progdata/VersionRecord.h"

TFileVersionInfo::TFileVersionInfo(std::string fileName) : fileName_(std::move(fileName)) {}

void TFileVersionInfo::Read() {
    productName_ = "?";
    major_ = "0";
    minor_ = "1";
    release_ = "0";
    build_ = "1";
    preRelease_ = false;
    const auto record = version::FindRecordInFile(fileName_);
    if (!record)
        return;
    // Each of the two version fields packs two numbers, split at bit 16: a ProductVersionMS of
    // 0x00020005 gives major 2 and minor 5.
    const auto& f = record->Fixed;
    major_ = std::to_string(f.ProductVersionMS >> 16);
    minor_ = std::to_string(f.ProductVersionMS & 0xFFFF);
    release_ = std::to_string(f.ProductVersionLS >> 16);
    build_ = std::to_string(f.ProductVersionLS & 0xFFFF);
    // The flag counts only when the mask declares it valid too.
    preRelease_ = (f.FlagsMask & version::kPreRelease) && (f.Flags & version::kPreRelease);
    // With language and code page both 0 the name stays "?", though the numbers are already taken
    // over.
    if (record->Language != 0 || record->CodePage != 0)
        productName_ = version::ProductName(*record);
}

std::string TFileVersionInfo::Expand(const std::string& templ) {
    Read();
    std::string s = templ;
    // The closing brace belongs to each token, so {R} does not match the start of {RI}.
    s = ReplaceAllNoCase(s, "{P}", productName_);
    s = ReplaceAllNoCase(s, "{MAJ}", major_);
    s = ReplaceAllNoCase(s, "{MIN}", minor_);
    s = ReplaceAllNoCase(s, "{B}", build_);
    s = ReplaceAllNoCase(s, "{R}", preRelease_ ? " beta" : "");
    s = ReplaceAllNoCase(s, "{RI}", preRelease_ ? " beta " + release_ : "");
    return s;
}

std::string ReplaceAllNoCase(const std::string& text, const std::string& what, const std::string& with) {
    if (what.empty())
        return text;
    auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // Lowering works byte by byte and keeps the length, so a position found in `hay` also holds in
    // `text`.
    const std::string hay = lower(text), needle = lower(what);
    std::string out;
    std::size_t from = 0;
    // The search goes on behind the match in the unchanged input, so inserted text is never
    // searched again, and the loop ends even when `with` contains `what`.
    for (std::size_t at = hay.find(needle); at != std::string::npos;
         at = hay.find(needle, at + needle.size())) {
        out.append(text, from, at - from);
        out += with;
        from = at + needle.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

#pragma once
// Version information of a program file: reads the version record compiled into our programs
// (VersionRecord.h) and fills a text template with it. The About box shows "Version " followed by
// TFileVersionInfo(program).Expand("{MAJ}.{MIN}").

#include <string>

class TFileVersionInfo {
public:
    explicit TFileVersionInfo(std::string fileName);

    // Reads the record again, then replaces, each everywhere and ignoring letter case, in this order:
    // {P} product name, {MAJ} major, {MIN} minor, {B} build, {R} " beta" when pre-release (else
    // nothing), {RI} " beta " and the release when pre-release (else nothing). Without a record the
    // defaults hold: product "?", version 0.1, release 0, build 1, no pre-release.
    std::string Expand(const std::string& templ);

    const std::string& ProductName() const { return productName_; }
    const std::string& Major() const { return major_; }
    const std::string& Minor() const { return minor_; }
    const std::string& Release() const { return release_; }
    const std::string& Build() const { return build_; }

    // Reads the record into the values (defaults first).
    void Read();

private:
    std::string fileName_;
    std::string productName_ = "?";
    std::string major_ = "0";
    std::string minor_ = "1";
    std::string release_ = "0";
    std::string build_ = "1";
    bool preRelease_ = false;
};

// Replaces every occurrence of `what` (ASCII case ignored) in `text` by `with`.
std::string ReplaceAllNoCase(const std::string& text, const std::string& what, const std::string& with);

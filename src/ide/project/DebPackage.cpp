/*
 * Builds a Debian package entirely in memory. MakeDeb fills in the installed size, renders the
 * control text, packs it and the files into two separate tar archives, compresses both and joins
 * them with the format marker in an ar archive. One modification time passes through every layer
 * instead of a clock being read. PackageName, VersionText and DesktopEntry prepare texts that
 * callers put into the control record or the file list. Input that cannot be represented is
 * refused with std::invalid_argument.
 */
#include "ide/project/DebPackage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>

#include "shared/archive/CRC32.h"
#include "shared/archive/Deflate.h"

namespace deb {

namespace {

// Compares plain ASCII ranges, so the result does not depend on the locale and the bytes of UTF-8
// letters are refused.
bool IsLowerAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The value of `n` in `width - 1` octal digits (the lowest ones) and a NUL.
void Octal(char* field, std::size_t width, std::uint64_t n) {
    // Digits are filled in from the right: mode 0755 in a field of width 8 becomes "0000755" and a
    // NUL.
    field[width - 1] = '\0';
    for (std::size_t i = width - 1; i > 0; --i, n >>= 3)
        field[i - 1] = static_cast<char>('0' + (n & 7));
}

// `text` left-aligned in `width` characters, cut when longer.
std::string Padded(const std::string& text, std::size_t width) {
    // Cutting first guarantees that width - s.size() below cannot wrap around.
    std::string s = text.substr(0, width);
    s.append(width - s.size(), ' ');
    return s;
}

std::string Digits(const std::string& text, const char* fallback) {
    // Nine digits fit any unsigned long, so stoul cannot overflow. The trip through a number also
    // drops leading zeros: "007" becomes "7".
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return fallback;
    return std::to_string(std::stoul(text));
}

void CheckOneLine(const std::string& field, const std::string& value) {
    // A line break inside a value would end the field and let the rest be read as another field.
    if (value.find_first_of("\r\n") != std::string::npos)
        throw std::invalid_argument("The package field " + field + " must be one line");
}

// One ustar header (and the content padded to 512 bytes) for a file or, with `folder`, a folder.
void AddTarEntry(std::string& out, const std::string& name, const std::string& data, int mode, bool folder,
                 std::int64_t mtime) {
    // Starting from zeros leaves unused fields empty and ends every shorter text with a NUL.
    char h[512] = {};
    std::string prefix;
    std::string base = name;
    if (base.size() > 100) {
        // Split at the first "/" that leaves at most 100 bytes for the name; the start goes into the
        // prefix field.
        std::size_t cut = std::string::npos;
        for (std::size_t at = base.find('/'); at != std::string::npos; at = base.find('/', at + 1)) {
            // The first fitting slash gives the shortest prefix, so if that exceeds 155 bytes no
            // later slash can help. Requiring at least one byte after the slash keeps the closing
            // "/" of a folder from being chosen, which would leave an empty name.
            if (base.size() - at - 1 <= 100 && base.size() - at - 1 > 0) {
                cut = at;
                break;
            }
        }
        if (cut == std::string::npos || cut > 155)
            throw std::invalid_argument("The path \"" + name + "\" is too long for the package");
        prefix = base.substr(0, cut);
        // The slash at the cut is stored in neither field; a tar reader puts it back when it joins
        // prefix and name.
        base = base.substr(cut + 1);
    }
    // At most 100 bytes arrive here. A name of exactly 100 fills the field without a NUL, which
    // ustar permits.
    std::memcpy(h, base.data(), base.size());
    Octal(h + 100, 8, static_cast<std::uint64_t>(mode));
    Octal(h + 108, 8, 0);
    Octal(h + 116, 8, 0);
    Octal(h + 124, 12, folder ? 0 : data.size());
    Octal(h + 136, 12, static_cast<std::uint64_t>(std::max<std::int64_t>(mtime, 0)));
    // The checksum is defined with its own field counted as eight spaces, so they must be in
    // place, and every other field set, before the summing.
    std::memset(h + 148, ' ', 8);
    h[156] = folder ? '5' : '0';
    // Six bytes include the NUL that the ustar mark needs, while the version "00" after it has
    // none.
    std::memcpy(h + 257, "ustar", 6);
    std::memcpy(h + 263, "00", 2);
    std::memcpy(h + 265, "root", 4);
    std::memcpy(h + 297, "root", 4);
    std::memcpy(h + 345, prefix.data(), prefix.size());
    unsigned sum = 0;
    for (const char c : h)
        sum += static_cast<unsigned char>(c);
    // The largest possible sum, 512 * 255 = 130560, is 377000 in octal, so six digits always
    // suffice. The NUL follows them and the next line restores the closing space.
    std::snprintf(h + 148, 8, "%06o", sum);
    h[155] = ' ';
    out.append(h, sizeof h);
    if (!folder) {
        out += data;
        // Fills up to the next full block: 700 bytes get 324 zeros. The outer remainder makes the
        // padding 0, not 512, when the size is already a multiple.
        out.append((512 - data.size() % 512) % 512, '\0');
    }
}

} // namespace

std::string PackageName(const std::string& name) {
    std::string out;
    // "My App_2!" becomes "my-app-2". Unusable characters at the start vanish because a "-" is
    // added just after something else, and the last one is dropped by the loop below.
    for (const char raw : name) {
        const char c = static_cast<char>(raw >= 'A' && raw <= 'Z' ? raw - 'A' + 'a' : raw);
        if (IsLowerAlnum(c) || ((c == '+' || c == '.') && !out.empty()))
            out += c;
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    // A closing "+" is kept, so "C++" gives "c++".
    while (!out.empty() && (out.back() == '-' || out.back() == '.'))
        out.pop_back();
    if (out.empty())
        return "program";
    if (out.size() < 2)
        out += "-program";
    return out;
}

bool ValidPackageName(const std::string& name) {
    // The length test comes first, so name[0] exists when it is read.
    if (name.size() < 2 || !IsLowerAlnum(name[0]))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return IsLowerAlnum(c) || c == '+' || c == '-' || c == '.'; });
}

std::string VersionText(const std::string& major, const std::string& minor, const std::string& build,
                        const std::string& stage) {
    // "1", "", "07" and stage "Beta 2" give "1.1.7~beta2". The stage is compared with "release"
    // after lowering and filtering, so "Release" adds no suffix either.
    std::string v = Digits(major, "0") + "." + Digits(minor, "1") + "." + Digits(build, "0");
    std::string tag;
    for (const char raw : stage) {
        const char c = static_cast<char>(raw >= 'A' && raw <= 'Z' ? raw - 'A' + 'a' : raw);
        if (IsLowerAlnum(c))
            tag += c;
    }
    if (!tag.empty() && tag != "release")
        v += "~" + tag;
    return v;
}

std::string ControlText(const TControl& c) {
    if (!ValidPackageName(c.Package))
        throw std::invalid_argument("\"" + c.Package + "\" is not a valid package name");
    if (c.Version.empty() || !(c.Version[0] >= '0' && c.Version[0] <= '9') ||
        c.Version.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.+~-") !=
            std::string::npos)
        throw std::invalid_argument("\"" + c.Version + "\" is not a valid package version");
    for (const auto& [field, value] :
         std::vector<std::pair<std::string, std::string>>{{"Maintainer", c.Maintainer},
                                                          {"Section", c.Section},
                                                          {"Priority", c.Priority},
                                                          {"Depends", c.Depends},
                                                          {"Homepage", c.Homepage},
                                                          {"Description", c.Summary}})
        CheckOneLine(field, value);
    std::string t;
    t += "Package: " + c.Package + "\n";
    t += "Version: " + c.Version + "\n";
    t += "Architecture: " + c.Architecture + "\n";
    t += "Maintainer: " + c.Maintainer + "\n";
    t += "Installed-Size: " + std::to_string(c.InstalledSizeKiB) + "\n";
    // Optional fields are left out when empty, since a field without a value would not be a valid
    // entry.
    if (!c.Depends.empty())
        t += "Depends: " + c.Depends + "\n";
    t += "Section: " + c.Section + "\n";
    t += "Priority: " + c.Priority + "\n";
    if (!c.Homepage.empty())
        t += "Homepage: " + c.Homepage + "\n";
    t += "Description: " + c.Summary + "\n";
    std::size_t at = 0;
    // "a\n\nb" becomes " a", " ." and " b". A line break at the very end adds no extra line,
    // because the loop then stops at the end of the text.
    while (at < c.Description.size()) {
        std::size_t end = c.Description.find('\n', at);
        if (end == std::string::npos)
            end = c.Description.size();
        std::string line = c.Description.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Continuation lines of a control field must start with a space. A truly empty line would
        // end the record, hence the dot.
        t += line.find_first_not_of(" \t") == std::string::npos ? " .\n" : " " + line + "\n";
        at = end + 1;
    }
    return t;
}

std::string DesktopEntry(const std::string& name, const std::string& comment, const std::string& exec,
                         const std::string& icon, const std::string& categories) {
    // Each key takes one line, so a break inside a value would start a new, unintended key.
    auto oneLine = [](std::string s) {
        std::replace(s.begin(), s.end(), '\n', ' ');
        std::replace(s.begin(), s.end(), '\r', ' ');
        return s;
    };
    std::string t = "[Desktop Entry]\nType=Application\n";
    t += "Name=" + oneLine(name) + "\n";
    if (!comment.empty())
        t += "Comment=" + oneLine(comment) + "\n";
    // The command is written as given apart from line breaks, so quoting a path with spaces is up
    // to the caller.
    t += "Exec=" + oneLine(exec) + "\n";
    t += "Icon=" + oneLine(icon) + "\n";
    t += "Terminal=false\n";
    std::string cats = oneLine(categories);
    // A list value in a desktop entry ends with a semicolon: "Utility" becomes "Utility;".
    if (!cats.empty() && cats.back() != ';')
        cats += ';';
    if (!cats.empty())
        t += "Categories=" + cats + "\n";
    return t;
}

std::string Tar(const std::vector<TFile>& files, std::int64_t mtime) {
    std::set<std::string> folders;
    for (const TFile& f : files) {
        if (f.Path.size() < 2 || f.Path[0] != '/' || f.Path.back() == '/')
            throw std::invalid_argument("The path \"" + f.Path + "\" is not an absolute file path");
        // "/usr/bin/calc" adds "/usr/" and "/usr/bin/". The set removes repeats and sorts a folder
        // before what lies in it, so parents are written first.
        for (std::size_t slash = f.Path.find('/', 1); slash != std::string::npos;
             slash = f.Path.find('/', slash + 1))
            folders.insert(f.Path.substr(0, slash + 1));
        std::size_t at = 1;
        // Checks the path part by part: "/usr//calc" fails for its empty part and "/usr/../calc"
        // for "..", so an entry cannot lead outside its root.
        while (at <= f.Path.size()) {
            std::size_t end = f.Path.find('/', at);
            if (end == std::string::npos)
                end = f.Path.size();
            const std::string part = f.Path.substr(at, end - at);
            if (part.empty() || part == "." || part == "..")
                throw std::invalid_argument("The path \"" + f.Path + "\" is not a plain path");
            at = end + 1;
        }
    }
    std::string out;
    AddTarEntry(out, "./", {}, 0755, true, mtime);
    for (const std::string& folder : folders)
        AddTarEntry(out, "." + folder, {}, 0755, true, mtime);
    // Sorting pointers avoids copying the file contents and makes the order of entries independent
    // of the caller's order.
    std::vector<const TFile*> sorted;
    for (const TFile& f : files)
        sorted.push_back(&f);
    std::sort(sorted.begin(), sorted.end(), [](const TFile* a, const TFile* b) { return a->Path < b->Path; });
    for (const TFile* f : sorted)
        AddTarEntry(out, "." + f->Path, f->Data, f->Mode, false, mtime);
    out.append(1024, '\0'); // the end: two empty blocks
    return out;
}

std::string Gzip(const std::string& data) {
    // The bytes are listed singly because a string literal with these NULs would be cut at the
    // first one.
    std::string out = {'\x1f', '\x8b', '\x08', '\0', '\0', '\0', '\0', '\0', '\x02', '\x03'};
    out += TDeflater::Compress(data, 9);
    const std::uint32_t crc = TCRC32::Of(data.data(), data.size());
    const auto size = static_cast<std::uint32_t>(data.size());
    // The checksum and then the uncompressed length follow, lowest byte first: 0x11223344 is
    // written as 44 33 22 11. The length is kept modulo 2^32, as gzip defines it.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(crc >> (8 * i));
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(size >> (8 * i));
    return out;
}

std::string Ar(const std::vector<std::pair<std::string, std::string>>& members, std::int64_t mtime) {
    std::string out = "!<arch>\n";
    for (const auto& [name, data] : members) {
        if (name.empty() || name.size() > 16 || name.find('/') != std::string::npos)
            throw std::invalid_argument("\"" + name + "\" cannot name an ar member");
        // The columns add up to the 60 bytes of an ar member header: 16 + 12 + 6 + 6 + 8 + 10 and
        // the two closing characters.
        out += Padded(name, 16) + Padded(std::to_string(std::max<std::int64_t>(mtime, 0)), 12) +
               Padded("0", 6) + Padded("0", 6) + Padded("100644", 8) +
               Padded(std::to_string(data.size()), 10) + "`\n";
        out += data;
        // Members must start at even offsets. The filler byte is not counted in the size written
        // above.
        if (data.size() % 2 != 0)
            out += '\n';
    }
    return out;
}

std::string MakeDeb(TControl control, const std::vector<TFile>& files, std::int64_t mtime) {
    if (control.InstalledSizeKiB == 0) {
        std::set<std::string> folders;
        std::uint64_t kib = 0;
        for (const TFile& f : files) {
            // Each file is rounded up to whole KiB and each distinct folder counts as one more. A
            // single "/usr/bin/calc" of 1500 bytes gives 2 + 2 = 4, and an empty list still gives
            // 1.
            kib += (f.Data.size() + 1023) / 1024;
            for (std::size_t slash = f.Path.find('/', 1); slash != std::string::npos;
                 slash = f.Path.find('/', slash + 1))
                folders.insert(f.Path.substr(0, slash));
        }
        control.InstalledSizeKiB = std::max<std::uint64_t>(1, kib + folders.size());
    }
    const std::string controlTar = Tar({{"/control", ControlText(control), 0644}}, mtime);
    // The order of the members is part of the package format: marker first, then control, then
    // data.
    return Ar({{"debian-binary", "2.0\n"},
               {"control.tar.gz", Gzip(controlTar)},
               {"data.tar.gz", Gzip(Tar(files, mtime))}},
              mtime);
}

} // namespace deb

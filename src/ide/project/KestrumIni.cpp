/*
 * Keeps settings as an ordered vector of key/value lines, with a map from each lower-cased key to
 * its line's index. Loading turns INI text into dotted keys and passes each line through SetLine
 * to WriteString, which alone decides between replacing and appending. Saving sorts the lines in
 * place and cuts each key at its first dot again to rebuild the headers. The vector and the map
 * must change together: whatever moves lines ends with Reindex, since a stale index would make a
 * lookup hit another key's line.
 */
#include "ide/project/KestrumIni.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ios>
#include <numeric>
#include <system_error>

#include "shared/files/WholeFile.h"
#include "shared/text/AsciiText.h"

namespace {

// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would otherwise be
// negative and count as blank.
bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// Removes leading and trailing blanks and control characters.
std::string_view trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

[[noreturn]] void throwIoError(const std::string& what, const std::string& path, int err) {
    throw std::ios_base::failure(what + " \"" + path + "\"", std::error_code(err, std::generic_category()));
}

} // namespace

std::string TKestrumINI::ReadString(std::string_view key) {
    std::string result;
    if (auto it = FFolded.find(ascii::Lower(key)); it != FFolded.end())
        result = FLines[it->second].Value;
    // An existing line with an empty value is rewritten too, so it takes on the spelling of the
    // key passed here.
    if (result.empty())
        WriteString(key, "");
    return result;
}

void TKestrumINI::WriteString(std::string_view key, std::string_view value) {
    // Key "a=b" with value "c" becomes key "a" with value "b=c". The shortened key has no "=", so
    // the call recurses only once, and stored keys never contain one.
    if (const std::size_t eq = key.find('='); eq != std::string_view::npos) {
        // Stored as the line key=value, whose own key ends at the first "=": split where a loaded line
        // would be.
        WriteString(key.substr(0, eq), std::string(key.substr(eq + 1)) + "=" + std::string(value));
        return;
    }
    if (auto it = FFolded.find(ascii::Lower(key)); it != FFolded.end()) {
        TEntry& line = FLines[it->second];
        // Only the letter case can differ here, so the folded key in the map and its index stay
        // valid.
        line.Key = key;
        line.Value = value;
        return;
    }
    Append(std::string(key), std::string(value));
}

bool TKestrumINI::DeleteKey(std::string_view key) {
    const auto it = FFolded.find(ascii::Lower(key));
    if (it == FFolded.end())
        return false;
    FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(it->second));
    // Erasing shifts every later line down by one, which leaves their indexes in the map too high
    // until they are rebuilt.
    Reindex();
    return true;
}

bool TKestrumINI::HasKey(std::string_view key) const {
    return FFolded.count(ascii::Lower(key)) != 0;
}

std::string TKestrumINI::ValueOf(std::string_view key) const {
    const auto it = FFolded.find(ascii::Lower(key));
    return it == FFolded.end() ? std::string() : FLines[it->second].Value;
}

bool TKestrumINI::ReadBool(std::string_view key) {
    return ReadString(key) == "1";
}

void TKestrumINI::WriteBool(std::string_view key, bool value) {
    WriteString(key, value ? "1" : "0");
}

int TKestrumINI::ReadInteger(std::string_view key) {
    // An absent key is created by this read; its empty text then fails to parse and gives 0.
    const std::string text = ReadString(key);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // std::from_chars takes a leading "-" but no "+", so the plus is skipped here. "+5" gives 5,
    // while "+" and "+-5" keep their plus and end as 0.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    int value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, 10);
    // The whole text must be consumed: "12abc" parses as 12 but stops early, so it gives 0, as
    // does 2147483648, which overflows a 32-bit int.
    if (ec != std::errc() || end != last)
        return 0;
    return value;
}

void TKestrumINI::WriteInteger(std::string_view key, int value) {
    WriteString(key, std::to_string(value));
}

void TKestrumINI::SetLine(std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return;
    WriteString(line.substr(0, eq), line.substr(eq + 1));
}

TKestrumINI::TLineParts TKestrumINI::SplitLine(std::string_view line) {
    TLineParts parts;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return parts;
    const std::string_view key = line.substr(0, eq);
    parts.Value = line.substr(eq + 1);
    // Only the key is searched, so dots in the value do not count: "Project.Title=v1.2" gives
    // "Project", "Title" and "v1.2". With "A.B.C=1" the name is "B.C".
    const std::size_t dot = key.find('.');
    if (dot == std::string_view::npos) {
        parts.Name = key;
    } else {
        parts.Section = key.substr(0, dot);
        parts.Name = key.substr(dot + 1);
    }
    return parts;
}

void TKestrumINI::LoadFromString(std::string_view text) {
    std::string section;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        // Only the ends of the line are trimmed. Blanks around the "=" stay, so "a = b" is stored
        // with key "a " and value " b".
        const std::string_view line = trim(text.substr(pos, end - pos));
        // A line ends at CR LF, at a lone CR or at a lone LF.
        pos = end;
        if (pos < text.size())
            pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;

        if (line.empty())
            continue;
        if (line.front() == '[') {
            // The text between the first and the last character, whatever that last one is.
            section = line.size() >= 2 ? std::string(line.substr(1, line.size() - 2)) : std::string();
        } else if (line.find('=') != std::string_view::npos) {
            // Lines before any header, or under "[]", keep their key without a prefix.
            // SaveToString writes dotless keys under "[]", so they come back unchanged.
            if (section.empty())
                SetLine(line);
            else
                SetLine(section + "." + std::string(line));
        }
    }
}

void TKestrumINI::LoadFromFile(const std::string& path) {
    // A FIFO or device in the file's place is refused at once, never waited on or read without end.
    files::TWholeFile file = files::ReadRegularFile(path);
    if (file.NotRegular)
        throw std::ios_base::failure("Cannot read file \"" + path + "\": it is not a regular file",
                                     std::error_code(file.Error, std::generic_category()));
    // EIO stands in when the read failed without an error code, so the exception never carries
    // code 0, which means success.
    if (file.Status != files::TReadStatus::Read)
        throwIoError("Cannot read file", path, file.Error ? file.Error : EIO);
    LoadFromString(file.Data);
}

std::string TKestrumINI::SaveToString() {
    // Sorting brings keys with the same "section." prefix together, whatever their letter case, so
    // that they can share a header.
    Sort();
    std::string out;
    bool first = true;
    std::string previous;
    for (const TEntry& e : FLines) {
        const std::size_t dot = e.Key.find('.');
        const std::string_view key = e.Key;
        const std::string_view section = dot == std::string::npos ? std::string_view() : key.substr(0, dot);
        const std::string_view name = dot == std::string::npos ? key : key.substr(dot + 1);
        // The flag is needed because a first section that is empty equals the initial `previous`
        // and would get no "[]" header. The comparison is case-sensitive: "A.x" followed by "a.y"
        // gets two headers.
        if (first || section != previous) {
            if (!first)
                out += "\r\n";
            out += '[';
            out += section;
            out += "]\r\n";
            previous = section;
            first = false;
        }
        out += name;
        out += '=';
        out += e.Value;
        out += "\r\n";
    }
    out += "\r\n";
    return out;
}

bool TKestrumINI::SaveToFile(const std::string& path) {
    const std::string text = SaveToString();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
    // Closing can still report a write error, and it must happen even when the write has already
    // failed.
    if (std::fclose(f) != 0)
        ok = false;
    return ok;
}

void TKestrumINI::Clear() {
    FLines.clear();
    FFolded.clear();
}

std::string TKestrumINI::Line(std::size_t index) const {
    // An index past the end throws std::out_of_range.
    const TEntry& e = FLines.at(index);
    return e.Key + "=" + e.Value;
}

void TKestrumINI::Append(std::string key, std::string value) {
    // The size before the push is the new line's index, and the key must be folded before the next
    // statement moves it away. Callers make sure that the key is not stored yet.
    FFolded[ascii::Lower(key)] = FLines.size();
    FLines.push_back({std::move(key), std::move(value)});
}

void TKestrumINI::Sort() {
    // Whole lines compared with ASCII case folded.
    std::vector<std::string> folded;
    folded.reserve(FLines.size());
    // Folded keys are unique and hold no "=", so the keys alone settle the order and values never
    // do. The joining "=" still counts: "a.b=1" sorts before "a=1", because "." is less than "=".
    for (const TEntry& e : FLines)
        folded.push_back(ascii::Lower(e.Key) + "=" + ascii::Lower(e.Value));
    std::vector<std::size_t> order(FLines.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Indexes are sorted instead of entries, so `folded` stays aligned with FLines during the
    // comparisons and each entry is moved just once afterwards.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return folded[a] < folded[b]; });
    std::vector<TEntry> sorted;
    sorted.reserve(FLines.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(FLines[i]));
    FLines = std::move(sorted);
    Reindex();
}

void TKestrumINI::Reindex() {
    FFolded.clear();
    for (std::size_t i = 0; i < FLines.size(); ++i)
        FFolded[ascii::Lower(FLines[i].Key)] = i;
}

// The dotted-key settings store of the IDE.
//
// Settings are kept as an ordered list of lines "key=value". A key is dotted: the text before its first
// "." is the section, the rest the name ("Project.Title" is Title in section Project). On disk the store
// is an INI-style file with one "[section]" header per run of lines of the same section.
//
// Keys are names compared ignoring ASCII case, and the store holds exactly one line per key: writing
// "project.title" replaces the line of "Project.Title". So a file with a second section in other letter
// case ("[runtime]" beside "[RunTime]") cannot add a second value that a later sort would let win.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TKestrumINI {
public:
    // The parts of one stored line.
    struct TLineParts {
        std::string Section;
        std::string Name;
        std::string Value;
    };

    // The value of the line whose key equals `key` ignoring ASCII case. When that value is empty (or the
    // key is absent) the key is written with an empty value, so reading an absent key creates it.
    std::string ReadString(std::string_view key);
    // Replaces the line whose key equals `key` ignoring ASCII case by "key=value" (in its place, with
    // the spelling given now) or appends "key=value".
    void WriteString(std::string_view key, std::string_view value);
    // Removes the line of `key` (ASCII case ignored); false when there is none.
    bool DeleteKey(std::string_view key);
    // True when a line has the key (ASCII case ignored); nothing is created.
    bool HasKey(std::string_view key) const;
    // The key's value, empty when it is absent; nothing is created.
    std::string ValueOf(std::string_view key) const;
    // True exactly when the value is "1".
    bool ReadBool(std::string_view key);
    void WriteBool(std::string_view key, bool value);
    // The decimal value (32-bit, optional sign); 0 when empty, not a number or out of range.
    int ReadInteger(std::string_view key);
    void WriteInteger(std::string_view key, int value);

    // "key=value": WriteString of the part before the first "=" and the part after it. A line without
    // "=" is ignored.
    void SetLine(std::string_view line);
    // Section, name and value of a line "key=value"; three empty strings when it has no "=".
    static TLineParts SplitLine(std::string_view line);

    // Merges the settings of an INI-style file into the store (it is not cleared first). Throws
    // std::ios_base::failure (with the system's error code) when the file cannot be opened or read;
    // the store is then unchanged.
    void LoadFromFile(const std::string& path);
    // Merges settings from INI-style text (lines ended by CR LF, LF or CR).
    void LoadFromString(std::string_view text);

    // Sorts the lines (ASCII case ignored, whole lines; the order is kept afterwards) and writes the
    // store as a new file. Returns false when the file cannot be created or written; the sort has
    // happened either way.
    bool SaveToFile(const std::string& path);
    // Sorts as SaveToFile does and returns the file text: "[section]" headers, "name=value" lines,
    // an empty line between sections and one at the end, every line ended by CR LF.
    std::string SaveToString();

    // Removes every line.
    void Clear();

    // The lines in their current order.
    std::size_t Count() const { return FLines.size(); }
    std::string Line(std::size_t index) const;
    std::string Key(std::size_t index) const { return FLines.at(index).Key; }
    std::string Value(std::size_t index) const { return FLines.at(index).Value; }

private:
    struct TEntry {
        std::string Key; // never holds "="
        std::string Value;
    };
    void Append(std::string key, std::string value);
    void Sort();
    void Reindex();

    std::vector<TEntry> FLines;
    // Index of the line of each key folded to lower case.
    std::unordered_map<std::string, std::size_t> FFolded;
};

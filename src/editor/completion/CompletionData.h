#pragma once
// What the code editor's completion offers in PHP files: identifiers collected from PHP source text
// (classes, functions, methods with their parameter lists, $variables), from the script library's
// PHP units, from window descriptions (control ids) and the PHP engine's own functions (a list
// generated from the engine's reflection and compiled in, "PHPFuncs"); and the stock templates.
// Every entry carries a description, shown in the list (field 1 of a completion entry).

#include "editor/core/CompactString.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// Where an identifier comes from, in the order the list offers them: the project's own words (and
// the script library's), then the language's keywords, then the engine's functions.
enum class TEntryRank { Project = 0, Keyword = 1, Engine = 2 };

// One identifier: the text inserted and the text shown for it. UTF-8.
struct TCompletionEntry {
    std::string Name;
    std::string Description;
    TEntryRank Rank = TEntryRank::Project;
};

class TIdentifierCollector {
public:
    // The identifiers of PHP source text: classes, interfaces, traits and enums (with what they extend),
    // named functions and methods with their parameter lists and return types, and $variables. With
    // publicOnly, private and protected methods are left out and so are variables (a library's
    // insides). origin names the file in the descriptions.
    void AddPhpSource(std::string_view text, std::string_view origin, bool publicOnly = false);
    // Every *.php file of a folder (the script library), public identifiers only; false when the
    // folder cannot be read.
    bool AddLibraryFolder(const std::string& folder);
    // Control and window ids of a window description (XML text): every id="..." of its elements.
    void AddWindowDescription(std::string_view xml, std::string_view origin);
    // The PHP engine's functions with their signatures (the compiled-in "PHPFuncs" list), after the
    // PHP keywords (AddKeywords).
    void AddEngineFunctions();
    // The PHP keywords and language constructs (function, class, print, array, ...).
    void AddKeywords();
    // One entry; an entry whose name is already there is ignored (the first source wins).
    void Add(std::string name, std::string description, TEntryRank rank = TEntryRank::Project);

    const std::vector<TCompletionEntry>& Entries() const { return entries_; }
    void Clear();
    // The entries as completion identifiers "name<separator>description": the project's words, then
    // the keywords, then the engine's functions, each group sorted ignoring case.
    std::vector<TCompactString> Identifiers(TCompactView separator) const;

private:
    std::vector<TCompletionEntry> entries_;
    std::unordered_set<std::string> names_;
};

// One place identifiers come from, for CollectIdentifiers.
struct TIdentifierSource {
    enum class TKind { EngineFunctions, LibraryFolder, PhpFile, PhpText, WindowFile };
    TKind Kind = TKind::EngineFunctions;
    std::string Path;   // folder or file (UTF-8 on this platform's file names)
    std::string Text;   // PhpText: the source itself
    std::string Origin; // PhpText: the name shown in descriptions

    static TIdentifierSource Engine() { return {}; }
    static TIdentifierSource Library(std::string folder) {
        return {TKind::LibraryFolder, std::move(folder), {}, {}};
    }
    static TIdentifierSource Php(std::string file) { return {TKind::PhpFile, std::move(file), {}, {}}; }
    static TIdentifierSource PhpSource(std::string text, std::string origin) {
        return {TKind::PhpText, {}, std::move(text), std::move(origin)};
    }
    static TIdentifierSource Windows(std::string file) {
        return {TKind::WindowFile, std::move(file), {}, {}};
    }
};

// The identifiers of the sources, in their order (a name that comes twice keeps its first
// description). Files that cannot be read add nothing.
TIdentifierCollector CollectIdentifiers(const std::vector<TIdentifierSource>& sources);

// The stock templates as completion entries "name<separator>description<separator>body" (body with
// the caret mark "|" and the line-break marker "/n"): foreach, if, else, for, while, class, function,
// a click handler, and a few more.
std::vector<TCompactString> DefaultTemplates(TCompactView separator);

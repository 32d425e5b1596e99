// Collecting completion identifiers from PHP source, the script library, window descriptions and the
// engine's function list; the stock templates.

#include "editor/completion/CompletionData.h"

#include "editor/core/AdvLines.h"
#include "editor/core/UniChar.h"
#include "editor/highlight/WordList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <tuple>

namespace {

// Bytes from 0x80 up count as name characters, which keeps names with multi-byte UTF-8 characters
// in one piece.
bool IdentStart(unsigned char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}
bool IdentChar(unsigned char c) {
    return IdentStart(c) || (c >= '0' && c <= '9');
}
bool Space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
bool EqualNoCase(std::string_view a, std::string_view b) {
    // The lengths are compared first because std::equal reads as many characters from b as a has.
    // The casts matter: std::tolower is undefined for a negative char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
// Runs of white space become one space; the ends are trimmed.
std::string Collapse(std::string_view s) {
    std::string out;
    // A space is only noted here and written when another character follows, which drops white
    // space at the end; at the start it is not noted at all. "  int  $a,\n $b " becomes "int $a,
    // $b".
    bool space = false;
    for (char c : s) {
        if (Space(static_cast<unsigned char>(c))) {
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// A scanner over the PHP parts of a file (between "<?php" or "<?=" and "?>"), skipping comments,
// strings and heredocs, that hands out identifiers, variables and punctuation.
class TPhpScanner {
public:
    // The scanner starts outside PHP code, so text without an open tag gives no tokens. It keeps a
    // view: the text must outlive the scanner and its tokens.
    explicit TPhpScanner(std::string_view text) : s_(text) { SkipHtml(); }

    // End comes first and is the default kind, so an empty token means the end of the text.
    enum class TKind { End, Ident, Variable, Punct };
    struct TToken {
        TKind Kind = TKind::End;
        std::string_view Text;
        std::size_t Pos = 0;
    };

    // The order of the tests matters: comments go before punctuation so that their text is not
    // read as code, and "::" goes before the single characters. Strings and heredocs yield no
    // token; the loop just goes on behind them.
    TToken Next() {
        for (;;) {
            SkipSpaceAndComments();
            if (p_ >= s_.size())
                return {};
            const auto c = static_cast<unsigned char>(s_[p_]);
            if (c == '?' && At(p_ + 1) == '>') {
                p_ += 2;
                SkipHtml();
                return {TKind::Punct, ";", p_}; // a close tag ends a statement
            }
            if (c == '\'' || c == '"' || c == '`') {
                SkipQuoted(static_cast<char>(c));
                continue;
            }
            if (c == '<' && s_.substr(p_, 3) == "<<<") {
                SkipHeredoc();
                continue;
            }
            // A "$" without a name behind it falls through to punctuation, so "$$x" gives "$" and
            // then the variable "$x".
            if (c == '$' && IdentStart(At(p_ + 1))) {
                const std::size_t start = p_;
                ++p_;
                while (p_ < s_.size() && IdentChar(At(p_)))
                    ++p_;
                return {TKind::Variable, s_.substr(start, p_ - start), start};
            }
            // A backslash belongs to the name, so a qualified name such as "App\Model" comes out
            // as one token.
            if (IdentStart(c) || c == '\\') {
                const std::size_t start = p_;
                while (p_ < s_.size() && (IdentChar(At(p_)) || At(p_) == '\\'))
                    ++p_;
                return {TKind::Ident, s_.substr(start, p_ - start), start};
            }
            // Kept as one token so that AddPhpSource can tell "Foo::class" from a class
            // declaration.
            if (c == ':' && At(p_ + 1) == ':') {
                p_ += 2;
                return {TKind::Punct, "::", p_ - 2};
            }
            // The members of a braced list are evaluated from left to right, so p_ has already
            // moved on when the position is computed, and p_ - 1 is the character's own place.
            return {TKind::Punct, s_.substr(p_++, 1), p_ - 1};
        }
    }

    // The text from just after '(' (the scanner is past it) to the matching ')', strings and
    // comments kept as they are; the scanner ends after the ')'.
    std::string_view Balanced() {
        const std::size_t start = p_;
        // The depth starts at 1 for the parenthesis the caller has already read.
        int depth = 1;
        while (p_ < s_.size()) {
            const auto c = At(p_);
            // Strings are stepped over, so the parenthesis in a default value such as $a = ")"
            // does not end the list.
            if (c == '\'' || c == '"') {
                SkipQuoted(static_cast<char>(c));
                continue;
            }
            if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0)
                return s_.substr(start, p_++ - start);
            ++p_;
        }
        // Without a matching parenthesis the rest of the text is returned and the scanner is at
        // its end.
        return s_.substr(start);
    }

    // The text up to (not including) the next '{' or ';' (a return type), the scanner stays there.
    std::string_view UpToBody() {
        const std::size_t start = p_;
        // The brace is left unread on purpose: AddPhpSource must still meet it to count the depth
        // and open the class.
        while (p_ < s_.size() && At(p_) != '{' && At(p_) != ';')
            ++p_;
        return s_.substr(start, p_ - start);
    }

private:
    // Returns 0 beyond the end, so that looking ahead needs no length check.
    unsigned char At(std::size_t i) const { return i < s_.size() ? static_cast<unsigned char>(s_[i]) : 0; }

    void SkipHtml() {
        for (;;) {
            const std::size_t open = s_.find("<?", p_);
            if (open == std::string_view::npos) {
                p_ = s_.size();
                return;
            }
            p_ = open + 2;
            // "<?php" in either case, "<?=" and a bare "<?" all begin code. After an "x" the
            // search goes on behind that tag.
            if (EqualNoCase(s_.substr(p_, 3), "php"))
                p_ += 3;
            else if (At(p_) == '=')
                ++p_;
            else if (At(p_) == 'x' || At(p_) == 'X')
                continue; // "<?xml": not code
            return;
        }
    }

    void SkipSpaceAndComments() {
        while (p_ < s_.size()) {
            const auto c = At(p_);
            if (Space(c)) {
                ++p_;
            } else if ((c == '/' && At(p_ + 1) == '/') || (c == '#' && At(p_ + 1) != '[')) {
                // A line comment also ends before "?>", because PHP leaves code mode there even
                // inside such a comment. A "#[" is not a comment but the start of an attribute.
                while (p_ < s_.size() && At(p_) != '\n' && !(At(p_) == '?' && At(p_ + 1) == '>'))
                    ++p_;
            } else if (c == '/' && At(p_ + 1) == '*') {
                const std::size_t end = s_.find("*/", p_ + 2);
                p_ = end == std::string_view::npos ? s_.size() : end + 2;
            } else {
                return;
            }
        }
    }

    void SkipQuoted(char quote) {
        ++p_;
        while (p_ < s_.size()) {
            const char c = s_[p_];
            // The character after a backslash is skipped with it, so an escaped quote does not end
            // the string.
            if (c == '\\') {
                p_ += 2;
                continue;
            }
            ++p_;
            if (c == quote)
                return;
        }
        // A backslash as the very last character moves p_ one too far, and later substr calls
        // would throw for a start beyond the end.
        p_ = std::min(p_, s_.size());
    }

    void SkipHeredoc() {
        p_ += 3;
        while (At(p_) == ' ' || At(p_) == '\t')
            ++p_;
        // The label may stand in quotes; only the name between them is compared with the closing
        // line.
        const bool quoted = At(p_) == '\'' || At(p_) == '"';
        if (quoted)
            ++p_;
        const std::size_t start = p_;
        while (p_ < s_.size() && IdentChar(At(p_)))
            ++p_;
        const std::string_view label = s_.substr(start, p_ - start);
        // Without a label this is no heredoc. p_ is already past the "<<<", so the scan still
        // moves forward.
        if (label.empty())
            return;
        // The body ends at a line whose first non-blank text is the label, not followed by a name
        // character.
        std::size_t line = s_.find('\n', p_);
        while (line != std::string_view::npos) {
            std::size_t q = line + 1;
            while (At(q) == ' ' || At(q) == '\t')
                ++q;
            // The check behind the label keeps a line such as "EOTX" from closing a text labelled
            // EOT.
            if (s_.substr(q, label.size()) == label && !IdentChar(At(q + label.size()))) {
                p_ = q + label.size();
                return;
            }
            // The search starts at q and not behind it, since on an empty line q is itself at the
            // next line break.
            line = s_.find('\n', q);
        }
        p_ = s_.size();
    }

    std::string_view s_;
    std::size_t p_ = 0;
};

// The origin goes in parentheses behind two spaces, as in "foo()  (lib.php)"; an empty origin
// leaves the text as it is.
std::string WithOrigin(std::string text, std::string_view origin) {
    if (!origin.empty()) {
        text += "  (";
        text += origin;
        text += ')';
    }
    return text;
}

// AddPhpSource steps over these words, so they neither become names nor hide the declaration
// behind them.
bool IsModifier(std::string_view w) {
    for (std::string_view m :
         {"public", "private", "protected", "static", "abstract", "final", "readonly", "var"})
        if (EqualNoCase(w, m))
            return true;
    return false;
}

// The whole file, or nothing when it cannot be read (a source that went away adds no names).
std::string ReadFile(const std::filesystem::path& path) {
    try {
        // Only EFileError is turned into an empty text; other exceptions pass through.
        return TAdvLines::ReadFileBytes(path.string());
    } catch (const EFileError&) {
        return {};
    }
}

} // namespace

void TIdentifierCollector::Add(std::string name, std::string description, TEntryRank rank) {
    // The first description of a name wins and later ones are dropped, so the order in which
    // sources are added decides what the list shows. The insert copies the name, which can then be
    // moved into the entry.
    if (name.empty() || !names_.insert(name).second)
        return;
    entries_.push_back({std::move(name), std::move(description), rank});
}

void TIdentifierCollector::AddKeywords() {
    static constexpr const char* kKeywords[] = {
        "abstract",     "and",     "array",      "as",        "break",        "callable",   "case",
        "catch",        "class",   "clone",      "const",     "continue",     "declare",    "default",
        "do",           "echo",    "else",       "elseif",    "empty",        "enddeclare", "endfor",
        "endforeach",   "endif",   "endswitch",  "endwhile",  "enum",         "extends",    "false",
        "final",        "finally", "fn",         "for",       "foreach",      "function",   "global",
        "goto",         "if",      "implements", "include",   "include_once", "instanceof", "insteadof",
        "interface",    "isset",   "list",       "match",     "namespace",    "new",        "null",
        "or",           "print",   "private",    "protected", "public",       "readonly",   "require",
        "require_once", "return",  "static",     "switch",    "throw",        "trait",      "true",
        "try",          "unset",   "use",        "var",       "while",        "xor",        "yield",
        "bool",         "int",     "float",      "string",    "object",       "mixed",      "void",
        "iterable",     "never",   "self",       "parent",
    };
    for (const char* k : kKeywords)
        Add(k, std::string("keyword ") + k, TEntryRank::Keyword);
}

void TIdentifierCollector::Clear() {
    entries_.clear();
    // Both containers have to be emptied together, or Add would refuse names that no longer have
    // an entry.
    names_.clear();
}

// Reads the tokens once, counting braces to know whether a function belongs to a class. With
// publicOnly, variables and the private and protected methods of named classes are left out.
void TIdentifierCollector::AddPhpSource(std::string_view text, std::string_view origin, bool publicOnly) {
    TPhpScanner scan(text);
    // Depth is the brace depth inside the class body. A function met at exactly this depth is a
    // method; one nested in a method's body lies deeper and is listed as a plain function.
    struct TClassScope {
        std::string Name;
        int Depth;
    };
    std::vector<TClassScope> classes;
    // Holds the name between the declaration and its opening brace, which is where the class scope
    // begins.
    std::string pendingClass;
    int depth = 0;
    bool hidden = false; // private or protected seen in the current declaration
    // The token before the current one, needed to tell "new class" and "::class" from
    // declarations.
    std::string_view prev;
    for (TPhpScanner::TToken t = scan.Next(); t.Kind != TPhpScanner::TKind::End; t = scan.Next()) {
        using K = TPhpScanner::TKind;
        if (t.Kind == K::Variable) {
            if (!publicOnly && t.Text != "$this")
                Add(std::string(t.Text), WithOrigin("variable " + std::string(t.Text), origin));
            prev = t.Text;
            continue;
        }
        if (t.Kind == K::Punct) {
            if (t.Text == "{") {
                ++depth;
                if (!pendingClass.empty()) {
                    // The depth has been raised already: a class at file level is stored with 1,
                    // and its methods are met at depth 1.
                    classes.push_back({pendingClass, depth});
                    pendingClass.clear();
                }
            } else if (t.Text == "}") {
                // Compared before the depth falls, because the stored value is that of the body
                // being closed. A stray "}" cannot take the depth below 0.
                if (!classes.empty() && classes.back().Depth == depth)
                    classes.pop_back();
                depth = std::max(0, depth - 1);
            }
            // A brace or semicolon ends a declaration, so a "private" on a property does not hide
            // the method that follows.
            if (t.Text == "{" || t.Text == "}" || t.Text == ";")
                hidden = false;
            prev = t.Text;
            continue;
        }
        const std::string_view w = t.Text;
        if (IsModifier(w)) {
            if (EqualNoCase(w, "private") || EqualNoCase(w, "protected"))
                hidden = true;
            prev = w;
            continue;
        }
        const bool typeWord = EqualNoCase(w, "class") || EqualNoCase(w, "interface") ||
                              EqualNoCase(w, "trait") || EqualNoCase(w, "enum");
        if (typeWord && prev != "::" && !EqualNoCase(prev, "new")) {
            const TPhpScanner::TToken name = scan.Next();
            if (name.Kind != K::Ident)
                continue;
            std::string kind(w);
            std::transform(kind.begin(), kind.end(), kind.begin(), [](char c) {
                return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            });
            std::string desc = kind + " " + std::string(name.Text);
            // Takes what follows the name, so the description reads like "class A extends B". The
            // scanner stops at the brace, which then opens the class scope in the main loop.
            const std::string rest = Collapse(scan.UpToBody());
            if (!rest.empty())
                desc += " " + rest;
            Add(std::string(name.Text), WithOrigin(desc, origin));
            pendingClass = std::string(name.Text);
            prev = name.Text;
            continue;
        }
        if (EqualNoCase(w, "function")) {
            TPhpScanner::TToken name = scan.Next();
            // A function that returns by reference has an "&" before its name.
            if (name.Kind == K::Punct && name.Text == "&")
                name = scan.Next();
            if (name.Kind != K::Ident) { // a closure
                // Only the parameter list is skipped; the closure's body goes through the main
                // loop like other code.
                if (name.Kind == K::Punct && name.Text == "(")
                    scan.Balanced();
                prev = w;
                continue;
            }
            const TPhpScanner::TToken open = scan.Next();
            std::string params;
            if (open.Kind == K::Punct && open.Text == "(")
                params = Collapse(scan.Balanced());
            if (!publicOnly) {
                // The parameters are variables of the function's body.
                const std::string code = "<?php " + params;
                TPhpScanner inner(code);
                for (auto v = inner.Next(); v.Kind != K::End; v = inner.Next())
                    if (v.Kind == K::Variable)
                        Add(std::string(v.Text), WithOrigin("variable " + std::string(v.Text), origin));
            }
            const std::string ret = Collapse(scan.UpToBody()); // ": type" or nothing
            std::string sig = std::string(name.Text) + "(" + params + ")";
            // A return type joins directly, giving "area(float $r): float"; anything else is set
            // off by a space.
            if (!ret.empty())
                sig += ret.front() == ':' ? ret : " " + ret;
            const bool method = !classes.empty() && classes.back().Depth == depth;
            if (!(method && publicOnly && hidden)) {
                if (method)
                    Add(std::string(name.Text), WithOrigin(classes.back().Name + "::" + sig, origin));
                else
                    Add(std::string(name.Text), WithOrigin(sig, origin));
            }
            // Cleared here as well, so that a modifier counts for this one function only.
            hidden = false;
            prev = name.Text;
            continue;
        }
        prev = w;
    }
}

bool TIdentifierCollector::AddLibraryFolder(const std::string& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // Looks at the folder itself and not at its subfolders. The error_code forms report a failure
    // through ec instead of throwing.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& p = it->path();
        std::string ext = p.extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        if (ext == ".php" && it->is_regular_file(ec))
            files.push_back(p);
    }
    // A failed listing returns before a file is read, so it adds no names at all.
    if (ec)
        return false;
    // The order of a directory listing is unspecified, and Add keeps the first description of a
    // name; sorting makes the result the same each time.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& p : files)
        AddPhpSource(ReadFile(p), p.filename().string(), true);
    return true;
}

// Looks at one tag after another without building a tree, and takes a name from each start tag
// that has an id.
void TIdentifierCollector::AddWindowDescription(std::string_view xml, std::string_view origin) {
    std::size_t pos = 0;
    while ((pos = xml.find('<', pos)) != std::string_view::npos) {
        const std::size_t end = xml.find('>', pos);
        if (end == std::string_view::npos)
            return;
        const std::string_view tag = xml.substr(pos + 1, end - pos - 1);
        pos = end;
        // End tags, comments and declarations begin with "/", "!" or "?" and are passed over here.
        if (tag.empty() || !IdentStart(static_cast<unsigned char>(tag.front())))
            continue;
        std::size_t nameEnd = 0;
        while (nameEnd < tag.size() && IdentChar(static_cast<unsigned char>(tag[nameEnd])))
            ++nameEnd;
        // The attribute name must follow white space, so in a tag with tabid="3" id="ok" the "id"
        // inside "tabid" is rejected and the search goes on to the real one. The value is returned
        // as written, without its quotes; a missing attribute or closing quote gives an empty
        // string.
        auto attr = [&](std::string_view name) -> std::string {
            for (std::size_t a = tag.find(name); a != std::string_view::npos; a = tag.find(name, a + 1)) {
                if (a == 0 || !Space(static_cast<unsigned char>(tag[a - 1])))
                    continue;
                std::size_t q = a + name.size();
                while (q < tag.size() && Space(static_cast<unsigned char>(tag[q])))
                    ++q;
                if (q >= tag.size() || tag[q] != '=')
                    continue;
                ++q;
                while (q < tag.size() && Space(static_cast<unsigned char>(tag[q])))
                    ++q;
                if (q >= tag.size() || (tag[q] != '"' && tag[q] != '\''))
                    continue;
                const std::size_t close = tag.find(tag[q], q + 1);
                if (close == std::string_view::npos)
                    return {};
                return std::string(tag.substr(q + 1, close - q - 1));
            }
            return {};
        };
        const std::string id = attr("id");
        if (id.empty())
            continue;
        // The type attribute describes the control when there is one, spelled as written;
        // otherwise the element name does in lower case, so a Button with the id "ok" reads
        // "button ok".
        std::string kind = attr("type");
        if (kind.empty()) {
            kind = std::string(tag.substr(0, nameEnd));
            std::transform(kind.begin(), kind.end(), kind.begin(), [](char c) {
                return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            });
        }
        Add(id, WithOrigin(kind + " " + id, origin));
    }
}

void TIdentifierCollector::AddEngineFunctions() {
    // Keywords go in first, so a name that is also in the function list keeps its keyword entry.
    // They are there even when the word resource is not found.
    AddKeywords();
    const auto text = FindWordResource("PHPFuncs");
    if (!text)
        return;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        // Each line is a name, a tab and a description. The last line may lack its line break: nl
        // is then npos, and the whole rest is taken.
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t tab = line.find('\t');
        // A line without a tab or with nothing in front of it has no usable name.
        if (tab == std::string_view::npos || tab == 0)
            continue;
        Add(std::string(line.substr(0, tab)), std::string(line.substr(tab + 1)), TEntryRank::Engine);
    }
}

std::vector<TCompactString> TIdentifierCollector::Identifiers(TCompactView separator) const {
    std::vector<TCompactString> out;
    out.reserve(entries_.size());
    // The strings are built in the order of entries_, so index i means the same entry in both when
    // the keys are made below.
    for (const TCompletionEntry& e : entries_) {
        TCompactString s = TCompactString::FromUtf8(e.Name);
        s.append(separator);
        s.append(TCompactString::FromUtf8(e.Description));
        out.push_back(std::move(s));
    }
    // By rank, then ignoring case (a '$' sorts first), so that among the entries beginning with the
    // typed word the project's come first, each group alphabetically.
    auto key = [](const TCompactString& s) {
        std::u32string k = s.ToU32();
        for (char32_t& c : k)
            c = UniToLower(c);
        return k;
    };
    // The lower-case keys are made once per entry instead of at each comparison. The index makes
    // every key different, keeps entries that are otherwise equal in the order they were added,
    // and leads back to the string.
    std::vector<std::tuple<TEntryRank, std::u32string, std::size_t>> keys;
    keys.reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        keys.emplace_back(entries_[i].Rank, key(out[i]), i);
    std::sort(keys.begin(), keys.end());
    std::vector<TCompactString> sorted;
    sorted.reserve(out.size());
    // Each index occurs once, so every string can be moved out without being needed again.
    for (const auto& k : keys)
        sorted.push_back(std::move(out[std::get<2>(k)]));
    return sorted;
}

// Sources are read in the order given, and that order matters: a name found in two of them keeps
// the description from the first.
TIdentifierCollector CollectIdentifiers(const std::vector<TIdentifierSource>& sources) {
    TIdentifierCollector c;
    for (const TIdentifierSource& src : sources) {
        switch (src.Kind) {
        case TIdentifierSource::TKind::EngineFunctions:
            c.AddEngineFunctions();
            break;
        case TIdentifierSource::TKind::LibraryFolder:
            // The result is not used: a folder that cannot be listed adds nothing, and the other
            // sources are still read.
            c.AddLibraryFolder(src.Path);
            break;
        case TIdentifierSource::TKind::PhpFile: {
            std::error_code ec;
            // The form with ec does not throw, so a missing path is simply skipped.
            if (std::filesystem::is_regular_file(src.Path, ec))
                c.AddPhpSource(ReadFile(src.Path), std::filesystem::path(src.Path).filename().string());
            break;
        }
        case TIdentifierSource::TKind::PhpText:
            c.AddPhpSource(src.Text, src.Origin);
            break;
        case TIdentifierSource::TKind::WindowFile: {
            std::error_code ec;
            if (std::filesystem::is_regular_file(src.Path, ec))
                c.AddWindowDescription(ReadFile(src.Path),
                                       std::filesystem::path(src.Path).filename().string());
            break;
        }
        }
    }
    return c;
}

// Each entry is name, description and body, joined by the separator; TCompletion expands field 2.
// The separator passed here has to equal the Separator of the engine that gets the list.
std::vector<TCompactString> DefaultTemplates(TCompactView separator) {
    struct TTemplate {
        const char* Name;
        const char* Description;
        const char* Body;
    };
    // The bodies use "/n" for a line break and "|" for the caret, the defaults of TCompletion's
    // CRLF and CaretChar; an engine set to other marks would insert them as plain text. Every body
    // holds one caret mark: "foreach ($| as" puts the caret 10 characters in, right after the "$".
    static constexpr TTemplate kTemplates[] = {
        {"foreach", "foreach loop over an array", "foreach ($| as $value) {/n    /n}"},
        {"foreachk", "foreach loop with keys", "foreach ($| as $key => $value) {/n    /n}"},
        {"if", "if statement", "if (|) {/n    /n}"},
        {"ife", "if ... else statement", "if (|) {/n    /n} else {/n    /n}"},
        {"else", "else block", "else {/n    |/n}"},
        {"for", "for loop", "for ($i = 0; $i < |; $i++) {/n    /n}"},
        {"while", "while loop", "while (|) {/n    /n}"},
        {"switch", "switch statement", "switch (|) {/n    case :/n        break;/n    default:/n}"},
        {"try", "try ... catch block",
         "try {/n    |/n} catch (Exception $e) {/n    Rem($e->getMessage());/n}"},
        {"class", "class with a constructor", "class | {/n    function __construct() {/n    }/n}"},
        {"function", "function", "function |() {/n}"},
        {"method", "public method", "public function |() {/n}"},
        {"onclick", "click handler of a control", "function Ctl_|_onClick() {/n    /n}"},
        {"rem", "write a line to the program's log", "Rem(\"|\");"},
    };
    std::vector<TCompactString> out;
    for (const TTemplate& t : kTemplates) {
        TCompactString s = TCompactString::FromUtf8(t.Name);
        s.append(separator);
        s.append(TCompactString::FromUtf8(t.Description));
        s.append(separator);
        s.append(TCompactString::FromUtf8(t.Body));
        out.push_back(std::move(s));
    }
    return out;
}

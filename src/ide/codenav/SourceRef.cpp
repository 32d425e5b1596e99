#include "ide/codenav/SourceRef.h"

#include <filesystem>

namespace {

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal number at the start of `text` (at most 9 digits); -1 when there is none.
int NumberAt(std::string_view text, std::size_t* length) {
    std::size_t n = 0;
    while (n < text.size() && Digit(text[n]))
        ++n;
    if (n == 0 || n > 9)
        return -1;
    *length = n;
    int value = 0;
    for (std::size_t i = 0; i < n; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// "... in {file} on line {n}": the last " on line " followed by a number ends the place; the file
// starts after " in ": the first " in /" for a full path (paths may hold spaces and " in "), otherwise the
// last " in " (a bare name has none, while the message before it may).
std::optional<TSourceRef> EngineWording(std::string_view line) {
    constexpr std::string_view kOnLine = " on line ";
    std::size_t on = line.rfind(kOnLine);
    while (on != std::string_view::npos) {
        std::size_t length = 0;
        const int number = NumberAt(line.substr(on + kOnLine.size()), &length);
        const std::size_t after = on + kOnLine.size() + length;
        if (number > 0 && (after == line.size() || !Digit(line[after]))) {
            const std::string_view head = line.substr(0, on);
            std::size_t in = head.find(" in /");
            if (in == std::string_view::npos)
                in = head.rfind(" in ");
            if (in != std::string_view::npos) {
                const std::string_view file = Trimmed(head.substr(in + 4));
                if (!file.empty())
                    return TSourceRef{std::string(file), number};
            }
        }
        if (on == 0)
            break;
        on = line.rfind(kOnLine, on - 1);
    }
    return std::nullopt;
}

// A frame of a stack trace: "#{k} {file}({n}): {call}".
std::optional<TSourceRef> TraceWording(std::string_view line) {
    line = Trimmed(line);
    if (line.size() < 2 || line[0] != '#' || !Digit(line[1]))
        return std::nullopt;
    std::size_t pos = 1;
    while (pos < line.size() && Digit(line[pos]))
        ++pos;
    if (pos >= line.size() || line[pos] != ' ')
        return std::nullopt;
    const std::string_view rest = line.substr(pos + 1);
    const std::size_t close = rest.find("): ");
    if (close == std::string_view::npos)
        return std::nullopt;
    const std::size_t open = rest.rfind('(', close);
    if (open == std::string_view::npos || open == 0)
        return std::nullopt;
    std::size_t length = 0;
    const int number = NumberAt(rest.substr(open + 1), &length);
    if (number <= 0 || open + 1 + length != close)
        return std::nullopt;
    return TSourceRef{std::string(rest.substr(0, open)), number};
}

// The first line of an uncaught exception: "... in {file}:{n}" at the end of the line.
std::optional<TSourceRef> UncaughtWording(std::string_view line) {
    line = Trimmed(line);
    const std::size_t colon = line.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::size_t length = 0;
    const int number = NumberAt(line.substr(colon + 1), &length);
    if (number <= 0 || colon + 1 + length != line.size())
        return std::nullopt;
    const std::string_view head = line.substr(0, colon);
    std::size_t in = head.find(" in /");
    if (in == std::string_view::npos)
        in = head.rfind(" in ");
    if (in == std::string_view::npos)
        return std::nullopt;
    const std::string_view file = head.substr(in + 4);
    // A file has an extension, which tells it from "in host:80".
    const std::size_t dot = file.rfind('.');
    if (file.empty() || dot == std::string_view::npos ||
        (file.rfind('/') != std::string_view::npos && dot < file.rfind('/')))
        return std::nullopt;
    return TSourceRef{std::string(file), number};
}

// The script library's report of a failed handler: "... ({file}, line {n})".
std::optional<TSourceRef> LibraryWording(std::string_view line) {
    constexpr std::string_view kLine = ", line ";
    std::size_t at = line.rfind(kLine);
    while (at != std::string_view::npos) {
        std::size_t length = 0;
        const int number = NumberAt(line.substr(at + kLine.size()), &length);
        const std::size_t close = at + kLine.size() + length;
        const std::size_t open = line.rfind('(', at);
        if (number > 0 && close < line.size() && line[close] == ')' && open != std::string_view::npos &&
            open + 1 < at)
            return TSourceRef{std::string(line.substr(open + 1, at - open - 1)), number};
        if (at == 0)
            break;
        at = line.rfind(kLine, at - 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<TSourceRef> FindSourceRef(std::string_view line) {
    for (auto wording : {EngineWording, UncaughtWording, TraceWording, LibraryWording})
        if (auto ref = wording(line))
            return ref;
    return std::nullopt;
}

std::string ProjectFileName(const std::string& file, const std::string& projectFolder) {
    namespace fs = std::filesystem;
    if (file.empty() || projectFolder.empty())
        return {};
    fs::path relative;
    if (file.front() == '/') {
        // Compared as the same files: symbolic links and "." or ".." steps of either path resolved.
        std::error_code ec;
        const fs::path full = fs::weakly_canonical(fs::path(file), ec);
        if (ec)
            return {};
        const fs::path folder = fs::weakly_canonical(fs::path(projectFolder), ec);
        if (ec)
            return {};
        relative = full.lexically_relative(folder);
    } else {
        relative = fs::path(file).lexically_normal();
    }
    if (relative.empty() || relative.is_absolute())
        return {};
    for (const fs::path& part : relative)
        if (part == "..")
            return {};
    const std::string name = relative.generic_string();
    return name == "." ? std::string() : name;
}

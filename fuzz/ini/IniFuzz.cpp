// Feeds arbitrary bytes to the settings loader, checks every read against a plain scan of the lines,
// then saves, checks again and loads the saved text.
#include "ide/project/KestrumIni.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

std::string fold(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Every key has one line (ASCII case ignored), and a read yields that line's value.
void checkReads(TKestrumINI& ini) {
    std::unordered_map<std::string, std::string> last;
    const std::size_t count = ini.Count();
    for (std::size_t i = 0; i < count; ++i) {
        check(ini.Key(i).find('=') == std::string::npos);
        check(last.emplace(fold(ini.Key(i)), ini.Value(i)).second);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::string key = ini.Key(i);
        const std::string expected = last[fold(key)];
        check(ini.ReadString(key) == expected);
        ini.ReadInteger(key);
        const TKestrumINI::TLineParts parts = TKestrumINI::SplitLine(ini.Line(i));
        check(parts.Value == ini.Value(i));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TKestrumINI ini;
    ini.LoadFromString(text);
    checkReads(ini);
    const std::size_t before = ini.Count();
    const std::string saved = ini.SaveToString();
    check(ini.Count() == before);
    check(saved.size() >= 2 && saved.compare(saved.size() - 2, 2, "\r\n") == 0);
    checkReads(ini);

    TKestrumINI again;
    again.LoadFromString(saved);
    again.SaveToString();
    return 0;
}

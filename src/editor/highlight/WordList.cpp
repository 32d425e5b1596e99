// Keyword lists of the highlighter: parsing, upper-casing and hash lookup.

#include "editor/highlight/WordList.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Builds a fixed set of upper-case words from a text and answers membership queries without
// allocating. The constructor splits, sorts and hashes the words; a query upper-cases and hashes
// its candidate in one pass, then probes the table. Both sides must fold case and hash
// identically, or stored words would no longer be found.
constexpr char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// FNV-1a, one step per character; the words are short.
constexpr std::uint32_t kHashStart = 2166136261u;
constexpr std::uint32_t HashStep(std::uint32_t h, char c) {
    return (h ^ static_cast<unsigned char>(c)) * 16777619u;
}
// Slots are picked by the low bits, so the high bits are folded into them.
constexpr std::uint32_t HashEnd(std::uint32_t h) {
    return h ^ (h >> 15);
}

} // namespace

TWordList::TWordList(std::string_view text) {
    std::string word;
    auto add = [&] {
        // Dropping words of 64 or more characters keeps the shift into the 64-bit lengths_
        // defined.
        if (!word.empty() && word.size() < kMaxLength) {
            words_.push_back(word);
        }
        word.clear();
    };
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == ' ') {
            add();
        } else {
            word.push_back(Upper(c));
        }
    }
    // The last word may have no separator after it.
    add();
    std::sort(words_.begin(), words_.end());
    words_.erase(std::unique(words_.begin(), words_.end()), words_.end());

    std::size_t size = 16;
    // For 100 words the size doubles from 16 to 512, the first power of two not below 300. The
    // empty slots left over are what end every probe loop.
    while (size < words_.size() * 3) {
        size *= 2;
    }
    slots_.assign(size, TSlot{});
    mask_ = static_cast<std::uint32_t>(size - 1);
    for (const std::string& w : words_) {
        std::uint32_t h = kHashStart;
        for (char c : w) {
            h = HashStep(h, c);
        }
        h = HashEnd(h);
        std::uint32_t i = h & mask_;
        while (slots_[i].Length != 0) {
            i = (i + 1) & mask_;
        }
        // The offset is the pool's size before the word is appended, so this must precede the
        // append.
        slots_[i] = TSlot{h, static_cast<std::uint32_t>(pool_.size()), static_cast<std::uint32_t>(w.size())};
        pool_ += w;
        maxLength_ = std::max(maxLength_, w.size());
        lengths_ |= std::uint64_t{1} << w.size();
    }
}

TWordList TWordList::FromResource(std::string_view name) {
    const std::optional<std::string_view> text = FindWordResource(name);
    if (!text) {
        throw std::runtime_error("Resource " + std::string(name) + " not found");
    }
    TWordList list(*text);
    if (list.Count() == 0) {
        throw std::runtime_error("Resource " + std::string(name) + " holds no words");
    }
    return list;
}

bool TWordList::Find(const char* upper, std::size_t n, std::uint32_t hash) const {
    std::uint32_t i = hash & mask_;
    while (slots_[i].Length != 0) {
        const TSlot& s = slots_[i];
        // Comparing hash and length first leaves memcmp for likely matches.
        if (s.Hash == hash && s.Length == n && std::memcmp(pool_.data() + s.Offset, upper, n) == 0) {
            return true;
        }
        i = (i + 1) & mask_;
    }
    return false;
}

template <class TChar> bool TWordList::ContainsWord(std::basic_string_view<TChar> word) const {
    const std::size_t n = word.size();
    // Bit 0 is never set, so an empty word stops here, as does any lookup in a default-constructed
    // list, whose slots_ is empty.
    if (n >= kMaxLength || !(lengths_ >> n & 1)) {
        return false;
    }
    char buf[kMaxLength];
    std::uint32_t h = kHashStart;
    for (std::size_t i = 0; i < n; ++i) {
        const TChar c = word[i];
        if constexpr (sizeof(TChar) > 1) {
            // The lists hold ASCII words only: a wider character is never in one.
            if (c >= 0x80) {
                return false;
            }
        }
        buf[i] = Upper(static_cast<char>(c));
        h = HashStep(h, buf[i]);
    }
    return Find(buf, n, HashEnd(h));
}

bool TWordList::Contains(std::u32string_view word) const {
    return ContainsWord(word);
}

bool TWordList::Contains(std::string_view word) const {
    return ContainsWord(word);
}

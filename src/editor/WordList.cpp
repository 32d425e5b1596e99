// Keyword lists of the highlighter: parsing, upper-casing and hash lookup.

#include "WordList.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Changes ASCII letters only and does not depend on the locale.
constexpr char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Longest word a lookup takes; longer candidates cannot be in any list made of shorter words.
constexpr std::size_t kLookupBuffer = 64;

} // namespace

TWordList::TWordList(std::string_view text) {
    std::string word;
    auto add = [&] {
        // Lookups copy the word into a buffer of this size, so longer words are left out. This
        // also keeps maxLength_ within the buffer, which both Contains methods rely on.
        if (!word.empty() && word.size() <= kLookupBuffer) {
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
    // Takes the last word when the text does not end in a separator.
    add();
    std::sort(words_.begin(), words_.end());
    words_.erase(std::unique(words_.begin(), words_.end()), words_.end());

    std::size_t size = 16;
    // The size stays a power of two so that mask_ can replace a division. At most a third of the
    // slots fill up, so a probe always meets an empty one and ends: 100 words need 300 and get
    // 512.
    while (size < words_.size() * 3) {
        size *= 2;
    }
    slots_.assign(size, 0);
    mask_ = static_cast<std::uint32_t>(size - 1);
    for (std::size_t i = 0; i < words_.size(); ++i) {
        const std::string& w = words_[i];
        maxLength_ = std::max(maxLength_, w.size());
        std::uint32_t h = Hash(w.data(), w.size()) & mask_;
        while (slots_[h] != 0) {
            h = (h + 1) & mask_;
        }
        // Slots hold the word's index plus 1, since 0 marks an empty slot.
        slots_[h] = static_cast<std::uint32_t>(i + 1);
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

std::uint32_t TWordList::Hash(const char* s, std::size_t n) {
    // FNV-1a; the words are short, so this costs a few cycles per character.
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < n; ++i) {
        h = (h ^ static_cast<unsigned char>(s[i])) * 16777619u;
    }
    // Only the low bits survive the mask, so the high ones are folded into them.
    return h ^ (h >> 15);
}

// The word must already be upper-cased, as the stored ones are.
bool TWordList::Find(const char* upper, std::size_t n) const {
    std::uint32_t h = Hash(upper, n) & mask_;
    while (const std::uint32_t slot = slots_[h]) {
        const std::string& w = words_[slot - 1];
        if (w.size() == n && std::equal(w.begin(), w.end(), upper)) {
            return true;
        }
        h = (h + 1) & mask_;
    }
    return false;
}

bool TWordList::Contains(std::u32string_view word) const {
    if (word.empty() || word.size() > maxLength_) {
        return false;
    }
    char buf[kLookupBuffer];
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char32_t c = word[i];
        // Must come before the cast to char: U+0141 would be cut down to 0x41 and pass for "A".
        if (c >= 0x80) {
            return false;
        }
        buf[i] = Upper(static_cast<char>(c));
    }
    return Find(buf, word.size());
}

// Bytes from 0x80 up are compared unchanged here, not refused as in the other overload.
bool TWordList::Contains(std::string_view word) const {
    if (word.empty() || word.size() > maxLength_) {
        return false;
    }
    char buf[kLookupBuffer];
    for (std::size_t i = 0; i < word.size(); ++i) {
        buf[i] = Upper(word[i]);
    }
    return Find(buf, word.size());
}

#pragma once
// The highlighter's keyword lists: words compared ignoring ASCII case, looked up by a hash table so
// that the scanner can test every word of a line without allocating.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text of a word list compiled into the program ("PHPWrd", "HTMLTags", "JSWrd", "CSSWrd", and
// "PHPFuncs", the engine's functions with their signatures for completion), or nothing when there is
// no list of that name.
std::optional<std::string_view> FindWordResource(std::string_view name);

class TWordList {
public:
    TWordList() = default;
    // The words of text: CR, LF and space end a word; each word is kept once, in upper case.
    explicit TWordList(std::string_view text);
    // The compiled-in list of that name; std::runtime_error when there is none or it holds no word.
    static TWordList FromResource(std::string_view name);

    // Whether word, compared ignoring ASCII case, is in the list. Words with characters outside
    // ASCII are never in it.
    bool Contains(std::u32string_view word) const;
    bool Contains(std::string_view word) const;

    int Count() const { return static_cast<int>(words_.size()); }
    // The words in upper case, sorted.
    const std::vector<std::string>& Words() const { return words_; }

    // Words longer than this are never looked up.
    static constexpr std::size_t kMaxLength = 64;

private:
    struct TSlot {
        std::uint32_t Hash = 0;
        std::uint32_t Offset = 0; // into pool_
        std::uint32_t Length = 0; // 0: empty slot
    };
    bool Find(const char* upper, std::size_t n, std::uint32_t hash) const;
    // Contains for words of bytes or of code points.
    template <class TChar> bool ContainsWord(std::basic_string_view<TChar> word) const;

    std::vector<std::string> words_;
    std::string pool_; // the words one after another
    // Open addressing with linear probing; the size is a power of two, at most a third used.
    std::vector<TSlot> slots_;
    std::uint32_t mask_ = 0;
    std::size_t maxLength_ = 0;
    // Bit n set when some word has n characters (n < 64): most candidates stop here.
    std::uint64_t lengths_ = 0;
};

#pragma once
// The code editor's text type: a string of Unicode code points that takes one byte per code point
// while every code point in it is below 256, and four bytes per code point otherwise. Column access
// stays O(1) either way. Raw bytes of a file (code points U+DC00..U+DCFF, see TextCodec.h) are
// ordinary code points here. TCompactView is the non-owning view of either form; functions that only
// read text take a view, so a std::u32string, a U"..." literal and a TCompactString all pass.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TCompactView {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    constexpr TCompactView() noexcept = default;
    constexpr TCompactView(std::u32string_view s) noexcept : data_(s.data()), size_(s.size()), wide_(true) {}
    constexpr TCompactView(const char32_t* s) noexcept : TCompactView(std::u32string_view(s)) {}
    TCompactView(const std::u32string& s) noexcept : TCompactView(std::u32string_view(s)) {}
    // Bytes read as the code points 0..255 (Latin-1), not as UTF-8.
    static TCompactView Latin1(const unsigned char* p, std::size_t n) noexcept {
        TCompactView v;
        v.data_ = p;
        v.size_ = n;
        v.wide_ = false;
        return v;
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // Four bytes per code point (false: one byte per code point).
    bool wide() const noexcept { return wide_; }
    const unsigned char* narrow_data() const noexcept { return static_cast<const unsigned char*>(data_); }
    const char32_t* wide_data() const noexcept { return static_cast<const char32_t*>(data_); }

    char32_t operator[](std::size_t i) const noexcept { return wide_ ? wide_data()[i] : narrow_data()[i]; }
    char32_t front() const noexcept { return (*this)[0]; }
    char32_t back() const noexcept { return (*this)[size_ - 1]; }

    // Calls f(pointer, length) with the code units in their stored form (const unsigned char* or
    // const char32_t*), so that loops run over plain arrays.
    template <class F> decltype(auto) Visit(F&& f) const {
        if (wide_)
            return f(wide_data(), size_);
        return f(narrow_data(), size_);
    }

    TCompactView substr(std::size_t pos, std::size_t n = npos) const noexcept;
    std::size_t find(char32_t c, std::size_t from = 0) const noexcept;
    std::size_t find(TCompactView s, std::size_t from = 0) const noexcept;
    std::size_t rfind(char32_t c, std::size_t from = npos) const noexcept;
    std::size_t find_first_not_of(char32_t c, std::size_t from = 0) const noexcept;
    std::size_t find_last_not_of(char32_t c) const noexcept;
    // Whether every code point is below 256.
    bool IsNarrowable() const noexcept;

    std::u32string ToU32() const;
    void AppendTo(std::u32string& out) const;
    // UTF-8; raw bytes give back their byte.
    std::string ToUtf8() const;

    friend bool operator==(TCompactView a, TCompactView b) noexcept;

private:
    const void* data_ = nullptr;
    std::size_t size_ = 0;
    bool wide_ = false;
};

class TCompactString {
public:
    static constexpr std::size_t npos = TCompactView::npos;

    TCompactString() noexcept = default;
    TCompactString(TCompactView v) { assign(v); }
    TCompactString(std::u32string_view s) : TCompactString(TCompactView(s)) {}
    TCompactString(const char32_t* s) : TCompactString(TCompactView(s)) {}
    TCompactString(const std::u32string& s) : TCompactString(TCompactView(s)) {}
    TCompactString(std::size_t n, char32_t c) { append(n, c); }
    // Decodes UTF-8; bytes that are not valid UTF-8 become raw bytes (TextCodec.h).
    static TCompactString FromUtf8(std::string_view bytes);
    // Each byte is the code point of the same value.
    static TCompactString FromLatin1(std::string_view bytes);

    TCompactString(const TCompactString& o) { assign(o.View()); }
    TCompactString(TCompactString&& o) noexcept;
    TCompactString& operator=(const TCompactString& o);
    TCompactString& operator=(TCompactString&& o) noexcept;
    ~TCompactString();

    TCompactView View() const noexcept {
        return wide() ? TCompactView(std::u32string_view(WideData(), size_))
                      : TCompactView::Latin1(NarrowData(), size_);
    }
    operator TCompactView() const noexcept { return View(); }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    bool wide() const noexcept { return (cap_ & kWideBit) != 0; }
    std::size_t capacity() const noexcept { return cap_ & ~kWideBit; }
    // Bytes held on the heap for the code points.
    std::size_t MemoryUse() const noexcept { return capacity() * (wide() ? 4 : 1); }

    char32_t operator[](std::size_t i) const noexcept { return wide() ? WideData()[i] : NarrowData()[i]; }
    char32_t back() const noexcept { return (*this)[size_ - 1]; }
    void Set(std::size_t i, char32_t c);

    void clear() noexcept { size_ = 0; }
    // Empties the string and keeps its buffer for code points of the given form (the capacity is
    // what the buffer's bytes hold in that form).
    void ClearAs(bool wide) noexcept;
    // Makes the string n one-byte code points whose bytes the caller writes (reading a file into it).
    unsigned char* WriteNarrow(std::size_t n);
    void reserve(std::size_t n);
    void shrink_to_fit();
    // Back to one byte per code point when every code point allows it (edits never narrow by
    // themselves, so that a long line is not scanned on every change).
    void Narrow();

    TCompactString& assign(TCompactView v);
    TCompactString& append(TCompactView v) { return replace(size_, 0, v); }
    TCompactString& append(std::size_t n, char32_t c);
    TCompactString& push_back(char32_t c) { return append(1, c); }
    TCompactString& insert(std::size_t pos, TCompactView v) { return replace(pos, 0, v); }
    TCompactString& insert(std::size_t pos, std::size_t n, char32_t c);
    TCompactString& erase(std::size_t pos, std::size_t n = npos);
    // Replaces n code points at pos (both clamped to the string) by v; v may view this string.
    TCompactString& replace(std::size_t pos, std::size_t n, TCompactView v);
    TCompactString& operator+=(TCompactView v) { return append(v); }
    TCompactString& operator+=(char32_t c) { return append(1, c); }
    void resize(std::size_t n, char32_t c = U' ');

    TCompactString substr(std::size_t pos, std::size_t n = npos) const { return View().substr(pos, n); }
    std::size_t find(char32_t c, std::size_t from = 0) const noexcept { return View().find(c, from); }
    std::size_t find(TCompactView s, std::size_t from = 0) const noexcept { return View().find(s, from); }
    std::size_t find_first_not_of(char32_t c, std::size_t from = 0) const noexcept {
        return View().find_first_not_of(c, from);
    }
    std::size_t find_last_not_of(char32_t c) const noexcept { return View().find_last_not_of(c); }

    std::u32string ToU32() const { return View().ToU32(); }
    std::string ToUtf8() const { return View().ToUtf8(); }

    friend bool operator==(const TCompactString& a, TCompactView b) noexcept { return a.View() == b; }

private:
    static constexpr std::uint32_t kWideBit = 0x80000000u;
    static constexpr std::size_t kMaxSize = 0x7FFFFFF0u;

    unsigned char* NarrowData() const noexcept { return static_cast<unsigned char*>(data_); }
    char32_t* WideData() const noexcept { return static_cast<char32_t*>(data_); }
    // Room for at least n code points in the current form (wide when `wide`), keeping the content.
    void Grow(std::size_t n, bool wide);
    void Release() noexcept;

    void* data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t cap_ = 0; // capacity in code points, top bit: wide form
};

TCompactString operator+(TCompactView a, TCompactView b);
inline TCompactString operator+(const TCompactString& a, TCompactView b) {
    return a.View() + b;
}

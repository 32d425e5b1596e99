#pragma once
// The code editor's text type: a string of Unicode code points stored with the fewest bytes per code
// point that every code point in it allows: one byte while all are below 256, two while all are below
// 65536 (Cyrillic, CJK, the raw bytes of a file), four otherwise (emoji and other characters beyond
// the basic plane). Column access stays O(1) in every form. Raw bytes of a file (code points
// U+DC00..U+DCFF, see TextCodec.h) are ordinary code points here; the two-byte form holds code points,
// not UTF-16 (there are no surrogate pairs). TCompactView is the non-owning view of any form;
// functions that only read text take a view, so a std::u32string, a U"..." literal and a
// TCompactString all pass.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TCompactView {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    constexpr TCompactView() noexcept = default;
    constexpr TCompactView(std::u32string_view s) noexcept : data_(s.data()), size_(s.size()), unit_(4) {}
    constexpr TCompactView(const char32_t* s) noexcept : TCompactView(std::u32string_view(s)) {}
    TCompactView(const std::u32string& s) noexcept : TCompactView(std::u32string_view(s)) {}
    // Bytes read as the code points 0..255 (Latin-1), not as UTF-8.
    static TCompactView Latin1(const unsigned char* p, std::size_t n) noexcept { return {p, n, 1}; }
    // Code points below 65536, two bytes each.
    static TCompactView Basic(const char16_t* p, std::size_t n) noexcept { return {p, n, 2}; }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // Bytes per code point: 1, 2 or 4.
    int unit() const noexcept { return unit_; }
    const unsigned char* narrow_data() const noexcept { return static_cast<const unsigned char*>(data_); }
    const char16_t* basic_data() const noexcept { return static_cast<const char16_t*>(data_); }
    const char32_t* wide_data() const noexcept { return static_cast<const char32_t*>(data_); }
    const void* data() const noexcept { return data_; }

    char32_t operator[](std::size_t i) const noexcept {
        return unit_ == 1 ? narrow_data()[i] : unit_ == 2 ? basic_data()[i] : wide_data()[i];
    }
    char32_t front() const noexcept { return (*this)[0]; }
    char32_t back() const noexcept { return (*this)[size_ - 1]; }

    // Calls f(pointer, length) with the code units in their stored form (const unsigned char*,
    // const char16_t* or const char32_t*), so that loops run over plain arrays.
    template <class F> decltype(auto) Visit(F&& f) const {
        if (unit_ == 4)
            return f(wide_data(), size_);
        if (unit_ == 2)
            return f(basic_data(), size_);
        return f(narrow_data(), size_);
    }

    TCompactView substr(std::size_t pos, std::size_t n = npos) const noexcept;
    std::size_t find(char32_t c, std::size_t from = 0) const noexcept;
    std::size_t find(TCompactView s, std::size_t from = 0) const noexcept;
    std::size_t rfind(char32_t c, std::size_t from = npos) const noexcept;
    std::size_t find_first_not_of(char32_t c, std::size_t from = 0) const noexcept;
    std::size_t find_last_not_of(char32_t c) const noexcept;
    // The fewest bytes per code point that hold every code point of the text (1 when empty).
    int MinUnit() const noexcept;

    std::u32string ToU32() const;
    void AppendTo(std::u32string& out) const;
    // UTF-8; raw bytes give back their byte.
    std::string ToUtf8() const;

    friend bool operator==(TCompactView a, TCompactView b) noexcept;

private:
    constexpr TCompactView(const void* p, std::size_t n, std::uint8_t unit) noexcept
        : data_(p), size_(n), unit_(unit) {}
    const void* data_ = nullptr;
    std::size_t size_ = 0;
    std::uint8_t unit_ = 1;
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

    TCompactView View() const noexcept;
    operator TCompactView() const noexcept { return View(); }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // Bytes per code point of the stored form: 1, 2 or 4.
    int unit() const noexcept { return 1 << (cap_ >> kUnitShift); }
    std::size_t capacity() const noexcept { return cap_ & kCapMask; }
    // Bytes held on the heap for the code points.
    std::size_t MemoryUse() const noexcept { return capacity() * static_cast<std::size_t>(unit()); }

    char32_t operator[](std::size_t i) const noexcept;
    char32_t back() const noexcept { return (*this)[size_ - 1]; }
    void Set(std::size_t i, char32_t c);

    void clear() noexcept { size_ = 0; }
    // Empties the string and keeps its buffer for code points of the given width (the capacity is
    // what the buffer's bytes hold at that width).
    void ClearAs(int unit) noexcept;
    // Makes the string n one-byte code points whose bytes the caller writes (reading a file into it).
    unsigned char* WriteNarrow(std::size_t n) { return static_cast<unsigned char*>(WriteUnits(n, 1)); }
    // Makes the string n code points `unit` bytes wide that the caller writes (then resize to what
    // was written).
    void* WriteUnits(std::size_t n, int unit);
    void reserve(std::size_t n);
    void shrink_to_fit();
    // Down to the fewest bytes per code point the text allows (edits never narrow by themselves, so
    // that a long line is not scanned on every change).
    void Narrow();

    TCompactString& assign(TCompactView v);
    TCompactString& append(TCompactView v) { return replace(size_, 0, v); }
    TCompactString& append(std::size_t n, char32_t c);
    TCompactString& push_back(char32_t c);
    TCompactString& insert(std::size_t pos, TCompactView v) { return replace(pos, 0, v); }
    TCompactString& insert(std::size_t pos, std::size_t n, char32_t c);
    TCompactString& erase(std::size_t pos, std::size_t n = npos);
    // Replaces n code points at pos (both clamped to the string) by v; v may view this string.
    TCompactString& replace(std::size_t pos, std::size_t n, TCompactView v);
    TCompactString& operator+=(TCompactView v) { return append(v); }
    TCompactString& operator+=(char32_t c) { return push_back(c); }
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
    static constexpr int kUnitShift = 30;
    static constexpr std::uint32_t kCapMask = (1u << kUnitShift) - 1;
    static constexpr std::size_t kMaxSize = kCapMask - 16;
    static int UnitIndex(int unit) noexcept { return unit == 4 ? 2 : unit == 2 ? 1 : 0; }

    void* Data() const noexcept { return data_; }
    // Room for at least n code points `unit` bytes wide, keeping the content (converted when the
    // width changes).
    void Grow(std::size_t n, int unit);
    void SetCap(std::size_t cap, int unit) noexcept {
        cap_ = static_cast<std::uint32_t>(cap) | (static_cast<std::uint32_t>(UnitIndex(unit)) << kUnitShift);
    }
    void Release() noexcept;

    void* data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t cap_ = 0; // capacity in code points; top two bits: the width (0: 1, 1: 2, 2: 4 bytes)
};

TCompactString operator+(TCompactView a, TCompactView b);
inline TCompactString operator+(const TCompactString& a, TCompactView b) {
    return a.View() + b;
}

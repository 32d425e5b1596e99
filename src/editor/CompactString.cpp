// The editor's code-point string, one or four bytes per code point.

#include "CompactString.h"

#include "TextCodec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

// ---- TCompactView ---------------------------------------------------------------------------------

TCompactView TCompactView::substr(std::size_t pos, std::size_t n) const noexcept {
    // Both values are clamped, so no position is out of range: on "abcdef", substr(4, npos) gives
    // "ef" and substr(9, 2) gives an empty view. The position has to be clamped first, or size_ -
    // pos could wrap around.
    pos = std::min(pos, size_);
    n = std::min(n, size_ - pos);
    TCompactView v = *this;
    // The offset must be added to the typed pointer, because one step is four bytes in the wide
    // form and one in the narrow. The result still points into the same buffer and copies nothing.
    v.data_ =
        wide_ ? static_cast<const void*>(wide_data() + pos) : static_cast<const void*>(narrow_data() + pos);
    v.size_ = n;
    return v;
}

std::size_t TCompactView::find(char32_t c, std::size_t from) const noexcept {
    if (from >= size_)
        return npos;
    if (!wide_) {
        // memchr compares only the low byte, so without this test a search for U+0141 would stop
        // at 'A' (0x41).
        if (c > 0xFF)
            return npos;
        const void* hit = std::memchr(narrow_data() + from, static_cast<int>(c), size_ - from);
        return hit ? static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - narrow_data()) : npos;
    }
    const char32_t* p = wide_data();
    for (std::size_t i = from; i < size_; ++i)
        if (p[i] == c)
            return i;
    return npos;
}

// Jumps from one occurrence of the first code point to the next and compares the rest there. The
// two views may have different forms, since operator[] yields char32_t for both.
std::size_t TCompactView::find(TCompactView s, std::size_t from) const noexcept {
    // An empty text is found at from itself, up to and including the end of the view.
    if (s.size_ == 0)
        return from <= size_ ? from : npos;
    if (s.size_ > size_)
        return npos;
    const char32_t first = s[0];
    for (std::size_t i = find(first, from); i != npos && i + s.size_ <= size_; i = find(first, i + 1)) {
        std::size_t k = 1;
        while (k < s.size_ && (*this)[i + k] == s[k])
            ++k;
        if (k == s.size_)
            return i;
    }
    return npos;
}

std::size_t TCompactView::rfind(char32_t c, std::size_t from) const noexcept {
    if (size_ == 0)
        return npos;
    // i is a count of code points to look at, one more than the last index allowed. With size 5,
    // from = npos gives 5 and from = 2 gives 3. Clamping before adding 1 keeps npos from wrapping
    // to 0.
    std::size_t i = std::min(from, size_ - 1) + 1;
    if (!wide_) {
        if (c > 0xFF)
            return npos;
        const void* hit = memrchr(narrow_data(), static_cast<int>(c), i);
        return hit ? static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - narrow_data()) : npos;
    }
    while (i-- > 0)
        if (wide_data()[i] == c)
            return i;
    return npos;
}

std::size_t TCompactView::find_first_not_of(char32_t c, std::size_t from) const noexcept {
    return Visit([&](const auto* p, std::size_t n) -> std::size_t {
        for (std::size_t i = from; i < n; ++i)
            if (p[i] != c)
                return i;
        return npos;
    });
}

std::size_t TCompactView::find_last_not_of(char32_t c) const noexcept {
    return Visit([&](const auto* p, std::size_t n) -> std::size_t {
        // The test comes before the decrement takes effect in the body, so the unsigned index
        // visits n - 1 down to 0 and stops on an empty view.
        for (std::size_t i = n; i-- > 0;)
            if (p[i] != c)
                return i;
        return npos;
    });
}

// Constant time for the narrow form, but a scan up to the first code point above 255 for the wide
// one.
bool TCompactView::IsNarrowable() const noexcept {
    if (!wide_)
        return true;
    const char32_t* p = wide_data();
    for (std::size_t i = 0; i < size_; ++i)
        if (p[i] > 0xFF)
            return false;
    return true;
}

std::u32string TCompactView::ToU32() const {
    std::u32string r;
    AppendTo(r);
    return r;
}

void TCompactView::AppendTo(std::u32string& out) const {
    if (wide_) {
        out.append(wide_data(), size_);
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + size_);
    const unsigned char* p = narrow_data();
    // The bytes are unsigned, so 0xE9 widens to U+00E9 and is not sign-extended.
    for (std::size_t i = 0; i < size_; ++i)
        out[at + i] = p[i];
}

std::string TCompactView::ToUtf8() const {
    std::string out;
    out.reserve(size_ + size_ / 8);
    Visit([&](const auto* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            // Only values below 0x80 are the same in UTF-8. A narrow byte such as 0xE9 is a code
            // point, not a UTF-8 byte, and must be encoded too.
            if (p[i] < 0x80)
                out.push_back(static_cast<char>(p[i]));
            else
                textcodec::AppendUtf8(out, p[i]);
        }
    });
    return out;
}

bool operator==(TCompactView a, TCompactView b) noexcept {
    if (a.size_ != b.size_)
        return false;
    if (a.wide_ == b.wide_) {
        // Views in the same form compare as raw memory. Mixed forms go through the loop below, so
        // equal text compares equal whatever its storage.
        const std::size_t unit = a.wide_ ? 4 : 1;
        return a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_ * unit) == 0;
    }
    for (std::size_t i = 0; i < a.size_; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// ---- TCompactString -------------------------------------------------------------------------------

TCompactString TCompactString::FromUtf8(std::string_view bytes) {
    TCompactString r;
    // The byte count is enough room as long as each decoding step uses at least one byte per code
    // point. The string starts narrow and widens when push_back meets the first code point above
    // 255.
    r.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        // Runs of ASCII go in as they are.
        const unsigned char* q = p;
        while (q < end && *q < 0x80)
            ++q;
        if (q > p) {
            r.append(TCompactView::Latin1(p, static_cast<std::size_t>(q - p)));
            p = q;
            continue;
        }
        char32_t cp = 0;
        // The loop relies on the decoder returning at least 1, otherwise p would not advance.
        p += textcodec::DecodeCodePoint(p, static_cast<std::size_t>(end - p), cp);
        r.push_back(cp);
    }
    return r;
}

TCompactString TCompactString::FromLatin1(std::string_view bytes) {
    return TCompactString(
        TCompactView::Latin1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

TCompactString::TCompactString(TCompactString&& o) noexcept : data_(o.data_), size_(o.size_), cap_(o.cap_) {
    // The source must give up the pointer, or both destructors would free the same buffer.
    o.data_ = nullptr;
    o.size_ = 0;
    o.cap_ = 0;
}

TCompactString& TCompactString::operator=(const TCompactString& o) {
    if (this != &o)
        assign(o.View());
    return *this;
}

TCompactString& TCompactString::operator=(TCompactString&& o) noexcept {
    // Without this test a self-move would free the buffer and then take it back.
    if (this != &o) {
        Release();
        data_ = o.data_;
        size_ = o.size_;
        cap_ = o.cap_;
        o.data_ = nullptr;
        o.size_ = 0;
        o.cap_ = 0;
    }
    return *this;
}

TCompactString::~TCompactString() {
    Release();
}

void TCompactString::Release() noexcept {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
    cap_ = 0;
}

// Ensures room for n code points and can widen, but does not convert wide content to narrow: the
// branch for a change of form reads the old buffer as bytes. Callers wanting the narrow form must
// first call ClearAs or Release on a wide string. If allocation fails, the fields still describe
// the old buffer.
void TCompactString::Grow(std::size_t n, bool wide) {
    if (n > kMaxSize)
        throw std::length_error("text too long");
    const bool isWide = this->wide();
    if (wide == isWide && n <= capacity())
        return;
    // Starting from the present capacity matters when widening with an n below size_, as replace
    // can do: the old content still fits.
    std::size_t cap = std::max(n, capacity());
    // Growth is by half, which keeps repeated appends cheap: a full capacity of 16 asked for 17
    // becomes 24. The result is capped at kMaxSize, which leaves the top bit of cap_ free for the
    // form.
    if (n > capacity())
        cap = std::max(n, std::min<std::size_t>(kMaxSize, capacity() + capacity() / 2));
    // The smallest buffer is 16 bytes in either form.
    cap = std::max<std::size_t>(cap, wide ? 4 : 16);
    if (wide == isWide) {
        void* p = std::realloc(data_, cap * (wide ? 4 : 1));
        if (!p)
            throw std::bad_alloc();
        data_ = p;
    } else {
        // Widening: the code points move into a new buffer of four bytes each.
        auto* p = static_cast<char32_t*>(std::malloc(cap * 4));
        if (!p)
            throw std::bad_alloc();
        const unsigned char* old = NarrowData();
        for (std::size_t i = 0; i < size_; ++i)
            p[i] = old[i];
        std::free(data_);
        data_ = p;
    }
    cap_ = static_cast<std::uint32_t>(cap) | (wide ? kWideBit : 0);
}

void TCompactString::ClearAs(bool wide) noexcept {
    size_ = 0;
    if (wide == this->wide())
        return;
    // The byte count must be read before cap_ changes. A wide capacity of 6 is 24 bytes and
    // becomes a narrow capacity of 24; a narrow 18 becomes a wide 4.
    const std::size_t bytes = MemoryUse();
    cap_ = static_cast<std::uint32_t>(wide ? bytes / 4 : std::min<std::size_t>(bytes, kMaxSize)) |
           (wide ? kWideBit : 0);
}

// Clearing first lets a wide buffer be reused as bytes and meets Grow's precondition. The size
// already counts all n bytes, so the caller has to fill them before reading the string. With n = 0
// and no buffer the result is null.
unsigned char* TCompactString::WriteNarrow(std::size_t n) {
    ClearAs(false);
    Grow(n, false);
    size_ = static_cast<std::uint32_t>(n);
    return NarrowData();
}

void TCompactString::reserve(std::size_t n) {
    if (n > capacity())
        Grow(n, wide());
}

void TCompactString::shrink_to_fit() {
    if (capacity() == size_)
        return;
    // An empty string drops its buffer, and with it the wide form, so realloc is not called with a
    // size of zero.
    if (size_ == 0) {
        Release();
        return;
    }
    const bool w = wide();
    void* p = std::realloc(data_, static_cast<std::size_t>(size_) * (w ? 4 : 1));
    // A failed realloc leaves the old block valid, so the string simply keeps its larger buffer.
    if (!p)
        return;
    data_ = p;
    cap_ = size_ | (w ? kWideBit : 0);
}

void TCompactString::Narrow() {
    if (!wide() || !View().IsNarrowable())
        return;
    if (size_ == 0) {
        Release();
        return;
    }
    auto* p = static_cast<unsigned char*>(std::malloc(size_));
    // Narrowing only saves memory, so on failure the string stays wide with its content intact.
    if (!p)
        return;
    const char32_t* old = WideData();
    for (std::size_t i = 0; i < size_; ++i)
        p[i] = static_cast<unsigned char>(old[i]);
    std::free(data_);
    data_ = p;
    cap_ = size_;
}

void TCompactString::Set(std::size_t i, char32_t c) {
    if (i >= size_)
        return;
    // The first code point above 255 converts the whole string. The form is then asked again
    // below, since Grow may have changed it.
    if (!wide() && c > 0xFF)
        Grow(size_, true);
    if (wide())
        WideData()[i] = c;
    else
        NarrowData()[i] = static_cast<unsigned char>(c);
}

TCompactString& TCompactString::assign(TCompactView v) {
    // The buffer and its form are kept, so a wide string emptied this way is still wide.
    if (v.empty()) {
        size_ = 0;
        return *this;
    }
    // A view of this string itself: take a copy first.
    const auto* b = static_cast<const unsigned char*>(data_);
    const auto* vp = v.wide() ? reinterpret_cast<const unsigned char*>(v.wide_data()) : v.narrow_data();
    // The range test is in bytes, so it works for either form. The copy starts without a buffer
    // and therefore cannot enter this branch again.
    if (b && vp >= b && vp < b + MemoryUse()) {
        TCompactString copy(v);
        *this = std::move(copy);
        return *this;
    }
    // A wide view whose code points all fit in a byte is stored narrow, at the cost of one scan.
    const bool w = v.wide() && !v.IsNarrowable();
    // With the size at 0, the string stays a valid empty one if Grow throws.
    size_ = 0;
    if (w != wide() || v.size() > capacity()) {
        // Start over in the form the text needs (a narrow text does not keep a wide buffer).
        if (w != wide())
            Release();
        Grow(v.size(), w);
    }
    size_ = static_cast<std::uint32_t>(v.size());
    if (w) {
        std::memcpy(WideData(), v.wide_data(), v.size() * 4);
    } else if (!v.wide()) {
        std::memcpy(NarrowData(), v.narrow_data(), v.size());
    } else {
        unsigned char* d = NarrowData();
        const char32_t* s = v.wide_data();
        for (std::size_t i = 0; i < v.size(); ++i)
            d[i] = static_cast<unsigned char>(s[i]);
    }
    return *this;
}

TCompactString& TCompactString::append(std::size_t n, char32_t c) {
    return insert(size_, n, c);
}

TCompactString& TCompactString::insert(std::size_t pos, std::size_t n, char32_t c) {
    if (n == 0)
        return *this;
    pos = std::min<std::size_t>(pos, size_);
    // A wide string stays wide whatever is inserted; a narrow one widens only when c needs it.
    const bool w = wide() || c > 0xFF;
    Grow(size_ + n, w);
    if (w) {
        char32_t* d = WideData();
        // The tail moves before the gap is filled, and memmove allows the overlap. Inserting two
        // 'x' at 1 in "abcd" moves "bcd" from 1 to 3, giving "axxbcd".
        std::memmove(d + pos + n, d + pos, (size_ - pos) * 4);
        std::fill(d + pos, d + pos + n, c);
    } else {
        unsigned char* d = NarrowData();
        std::memmove(d + pos + n, d + pos, size_ - pos);
        std::memset(d + pos, static_cast<int>(c), n);
    }
    size_ = static_cast<std::uint32_t>(size_ + n);
    return *this;
}

TCompactString& TCompactString::erase(std::size_t pos, std::size_t n) {
    // The empty view is narrow, so erasing does not change the form. With n = npos everything from
    // pos on goes.
    return replace(pos, n, {});
}

// The common path for append, insert and erase of views: make room, move the tail, copy the new
// text into the gap. Replacing the first 5 of "hello world" by "bye" gives size 11 - 5 + 3 = 9,
// and the tail of 6 moves from 5 to 3.
TCompactString& TCompactString::replace(std::size_t pos, std::size_t n, TCompactView v) {
    pos = std::min<std::size_t>(pos, size_);
    n = std::min<std::size_t>(n, size_ - pos);
    const auto* b = static_cast<const unsigned char*>(data_);
    const auto* vp = v.wide() ? reinterpret_cast<const unsigned char*>(v.wide_data()) : v.narrow_data();
    // Growing may free the buffer and moving the tail may overwrite it, so a view into it would
    // not survive either step.
    if (!v.empty() && b && vp >= b && vp < b + MemoryUse()) {
        const TCompactString copy(v); // the text to put in lies in this string's own buffer
        return replace(pos, n, copy.View());
    }
    const std::size_t m = v.size();
    const std::size_t newSize = size_ - n + m;
    // The new text is scanned only when this string is narrow and the view is wide.
    const bool w = wide() || (v.wide() && !v.IsNarrowable());
    if (newSize > capacity() || w != wide())
        Grow(newSize, w);
    // Computed from the old size_, which must not be updated until the tail has moved.
    const std::size_t tail = size_ - pos - n;
    if (w) {
        char32_t* d = WideData();
        if (m != n)
            std::memmove(d + pos + m, d + pos + n, tail * 4);
        if (v.wide())
            std::memcpy(d + pos, v.wide_data(), m * 4);
        else
            for (std::size_t i = 0; i < m; ++i)
                d[pos + i] = v.narrow_data()[i];
    } else {
        unsigned char* d = NarrowData();
        // An empty string may have no buffer at all, so the null pointer is kept away from memmove
        // and memcpy.
        if (m != n && tail > 0)
            std::memmove(d + pos + m, d + pos + n, tail);
        if (!v.wide()) {
            if (m > 0)
                std::memcpy(d + pos, v.narrow_data(), m);
        } else {
            for (std::size_t i = 0; i < m; ++i)
                d[pos + i] = static_cast<unsigned char>(v.wide_data()[i]);
        }
    }
    size_ = static_cast<std::uint32_t>(newSize);
    return *this;
}

void TCompactString::resize(std::size_t n, char32_t c) {
    // Cutting keeps the buffer and the form, even if no wide code point remains.
    if (n <= size_)
        size_ = static_cast<std::uint32_t>(n);
    else
        append(n - size_, c);
}

TCompactString operator+(TCompactView a, TCompactView b) {
    TCompactString r;
    // One allocation is enough while both texts fit in bytes; a wide one makes append move the
    // text to a new buffer.
    r.reserve(a.size() + b.size());
    r.append(a);
    r.append(b);
    return r;
}

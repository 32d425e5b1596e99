// The editor's code-point string, one, two or four bytes per code point.

#include "editor/core/CompactString.h"

#include "editor/core/TextCodec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---- Loops over the stored forms, several code points at a time where the processor allows ------

namespace {

// Boundary cases: U+00FF gives 1, U+0100 gives 2, U+FFFF gives 2 and U+10000 gives 4.
int UnitOf(char32_t c) {
    return c < 0x100 ? 1 : c < 0x10000 ? 2 : 4;
}

// A miss is reported as n in all three overloads; TCompactView::find turns that into npos. The
// range check has to come first because memchr looks only at the low byte: U+0141 would otherwise
// match a stored 0x41. Testing from against n keeps n - from from wrapping.
std::size_t FindIn(const unsigned char* p, std::size_t from, std::size_t n, char32_t c) {
    if (c > 0xFF || from >= n)
        return n;
    const void* hit = std::memchr(p + from, static_cast<int>(c), n - from);
    return hit ? static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - p) : n;
}

std::size_t FindIn(const char16_t* p, std::size_t from, std::size_t n, char32_t c) {
    if (c > 0xFFFF)
        return n;
    std::size_t i = from;
#if defined(__SSE2__)
    // The cast keeps the low 16 bits, which is exact only because larger code points have returned
    // above.
    const __m128i needle = _mm_set1_epi16(static_cast<short>(c));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // The mask has two bits per 16-bit lane, so the lowest set bit is halved to get the lane.
        // A first match in lane 3 sets bits 6 and 7; ctz gives 6, and 6 / 2 is 3.
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, needle));
        if (mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
    }
#endif
    // Handles the last code points, fewer than eight, which a full vector load would read past.
    for (; i < n; ++i)
        if (p[i] == c)
            return i;
    return n;
}

// Needs no range check, since every char32_t value fits the stored form. Here each lane gives four
// mask bits: a first match in lane 2 sets bits 8 to 11, and 8 / 4 is 2.
std::size_t FindIn(const char32_t* p, std::size_t from, std::size_t n, char32_t c) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi32(static_cast<int>(c));
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi32(v, needle));
        if (mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 4);
    }
#endif
    for (; i < n; ++i)
        if (p[i] == c)
            return i;
    return n;
}

// The bitwise or of all code points: below 256 (or 65536) exactly when every one is.
template <class T> std::uint32_t OrAll(const T* p, std::size_t n) {
    std::uint32_t any = 0;
    for (std::size_t i = 0; i < n; ++i)
        any |= p[i];
    return any;
}

#if defined(__SSE2__)
// A non-template overload wins over the template for the same pointer type, so Visit callers reach
// it without naming it; one-byte text still uses the template.
std::uint32_t OrAll(const char32_t* p, std::size_t n) {
    std::size_t i = 0;
    __m128i acc = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4)
        acc = _mm_or_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    // The four lanes hold separate partial results and are folded into one value before the tail
    // is added.
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
    std::uint32_t any = lanes[0] | lanes[1] | lanes[2] | lanes[3];
    for (; i < n; ++i)
        any |= p[i];
    return any;
}

std::uint32_t OrAll(const char16_t* p, std::size_t n) {
    std::size_t i = 0;
    __m128i acc = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8)
        acc = _mm_or_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    alignas(16) std::uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
    std::uint32_t any = 0;
    for (std::uint16_t l : lanes)
        any |= l;
    for (; i < n; ++i)
        any |= p[i];
    return any;
}
#endif

// d[i] = s[i] from one form to another; narrowing copies only code points known to fit.
template <class D, class S> void CopyUnits(D* d, const S* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        d[i] = static_cast<D>(s[i]);
}

#if defined(__SSE2__)
// Narrows sixteen code points a round in two steps, 32 to 16 to 8 bits. Both packs saturate
// instead of cutting off high bits, so the result is exact only for values up to 255, which the
// caller must ensure.
template <> void CopyUnits(unsigned char* d, const char32_t* s, std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const auto* q = reinterpret_cast<const __m128i*>(s + i);
        const __m128i a = _mm_packs_epi32(_mm_loadu_si128(q), _mm_loadu_si128(q + 1));
        const __m128i b = _mm_packs_epi32(_mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(a, b));
    }
    for (; i < n; ++i)
        d[i] = static_cast<unsigned char>(s[i]);
}

template <> void CopyUnits(unsigned char* d, const char16_t* s, std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const auto* q = reinterpret_cast<const __m128i*>(s + i);
        // packus reads its input as signed 16-bit values and clamps to 0..255, so code points that
        // fit come through unchanged and in order.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_packus_epi16(_mm_loadu_si128(q), _mm_loadu_si128(q + 1)));
    }
    for (; i < n; ++i)
        d[i] = static_cast<unsigned char>(s[i]);
}

// Widens by interleaving with zero: bytes become 16-bit values in lo and hi, then each half
// becomes two vectors of 32-bit values. The low halves are stored first to keep the text order.
template <> void CopyUnits(char32_t* d, const unsigned char* s, std::size_t n) {
    std::size_t i = 0;
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        auto* out = reinterpret_cast<__m128i*>(d + i);
        _mm_storeu_si128(out, _mm_unpacklo_epi16(lo, zero));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(lo, zero));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(hi, zero));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(hi, zero));
    }
    for (; i < n; ++i)
        d[i] = s[i];
}

template <> void CopyUnits(char16_t* d, const unsigned char* s, std::size_t n) {
    std::size_t i = 0;
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        auto* out = reinterpret_cast<__m128i*>(d + i);
        _mm_storeu_si128(out, _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(v, zero));
    }
    for (; i < n; ++i)
        d[i] = s[i];
}
#endif

// Copies n code points of the view to dst, stored `unit` bytes wide (each must fit).
void CopyTo(void* dst, int unit, TCompactView v) {
    v.Visit([&](const auto* s, std::size_t n) {
        if (unit == 4)
            CopyUnits(static_cast<char32_t*>(dst), s, n);
        else if (unit == 2)
            CopyUnits(static_cast<char16_t*>(dst), s, n);
        else
            CopyUnits(static_cast<unsigned char*>(dst), s, n);
    });
}

} // namespace

// ---- TCompactView ---------------------------------------------------------------------------------

TCompactView TCompactView::substr(std::size_t pos, std::size_t n) const noexcept {
    // pos is clamped first so that size_ - pos cannot wrap. A pos past the end gives an empty
    // view, and n = npos means the rest of the text.
    pos = std::min(pos, size_);
    n = std::min(n, size_ - pos);
    return {static_cast<const unsigned char*>(data_) + pos * unit_, n, unit_};
}

std::size_t TCompactView::find(char32_t c, std::size_t from) const noexcept {
    if (from >= size_)
        return npos;
    const std::size_t i = Visit([&](const auto* p, std::size_t n) { return FindIn(p, from, n, c); });
    return i < size_ ? i : npos;
}

// An empty s is found at from itself, even at the end of the text. Otherwise the fast single code
// point search proposes starts and the rest is compared through operator[], so the two views may
// have different widths. Searching "aab" in "aaab" rejects start 0 at its third code point and
// returns 1.
std::size_t TCompactView::find(TCompactView s, std::size_t from) const noexcept {
    if (s.size_ == 0)
        return from <= size_ ? from : npos;
    if (s.size_ > size_)
        return npos;
    const char32_t first = s[0];
    // A start too close to the end for all of s stops the search, which also keeps i + k inside
    // the text.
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
    // i is one past the last position to look at. With size 5 and from 2 it is 3, so 2, 1 and 0
    // are checked. Clamping before adding 1 keeps from = npos from wrapping to 0, and the empty
    // case has returned because size_ - 1 would wrap.
    std::size_t i = std::min(from, size_ - 1) + 1;
    if (unit_ == 1) {
        if (c > 0xFF)
            return npos;
        const void* hit = memrchr(narrow_data(), static_cast<int>(c), i);
        return hit ? static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - narrow_data()) : npos;
    }
    while (i-- > 0)
        if ((*this)[i] == c)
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
        // The test comes before the decrement, so index 0 is still visited and an empty text skips
        // the loop.
        for (std::size_t i = n; i-- > 0;)
            if (p[i] != c)
                return i;
        return npos;
    });
}

int TCompactView::MinUnit() const noexcept {
    if (unit_ == 1)
        return 1;
    // One or over the text replaces a test per code point: 0x41 | 0x416 is 0x457, so two bytes are
    // needed. An empty text gives 0 and thus one byte.
    const std::uint32_t any = Visit([](const auto* p, std::size_t n) { return OrAll(p, n); });
    return any < 0x100 ? 1 : any < 0x10000 ? 2 : 4;
}

std::u32string TCompactView::ToU32() const {
    std::u32string r;
    AppendTo(r);
    return r;
}

// The view must not look into out, because resize may move the buffer it points to.
void TCompactView::AppendTo(std::u32string& out) const {
    const std::size_t at = out.size();
    out.resize(at + size_);
    CopyTo(out.data() + at, 4, *this);
}

std::string TCompactView::ToUtf8() const {
    std::string out;
    // Enough for pure ASCII plus an eighth: 800 code points reserve 900 bytes. Text with more
    // multi-byte characters makes the string grow as usual.
    out.reserve(size_ + size_ / 8);
    Visit([&](const auto* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            if (p[i] < 0x80)
                out.push_back(static_cast<char>(p[i]));
            else
                textcodec::AppendUtf8(out, p[i]);
        }
    });
    return out;
}

// Compares code points, not storage: the same text held in one byte and in four bytes is equal.
// Equal widths allow a memcmp, with the empty case taken first because data_ may be null.
bool operator==(TCompactView a, TCompactView b) noexcept {
    if (a.size_ != b.size_)
        return false;
    if (a.unit_ == b.unit_)
        return a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_ * a.unit_) == 0;
    for (std::size_t i = 0; i < a.size_; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// ---- TCompactString -------------------------------------------------------------------------------

TCompactString TCompactString::FromUtf8(std::string_view bytes) {
    TCompactString r;
    // UTF-8 spends at least one byte per code point, so the byte count bounds the length. Grow
    // keeps the capacity in code points when a wider character arrives, so this bound survives a
    // change of width.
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
        // The decoder's return value is the only advance here, so the loop relies on it being at
        // least 1.
        p += textcodec::DecodeCodePoint(p, static_cast<std::size_t>(end - p), cp);
        r.push_back(cp);
    }
    return r;
}

TCompactString TCompactString::FromLatin1(std::string_view bytes) {
    return TCompactString(
        TCompactView::Latin1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

// The source ends up empty, without a buffer and back at width 1, so its destructor frees nothing
// that now belongs here.
TCompactString::TCompactString(TCompactString&& o) noexcept : data_(o.data_), size_(o.size_), cap_(o.cap_) {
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
    // Without this test a self-move would free the buffer and lose the text.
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

// The view borrows data_ and the current width, so it must not be used after a change that
// reallocates, converts or frees the buffer.
TCompactView TCompactString::View() const noexcept {
    switch (unit()) {
    case 4:
        return TCompactView(std::u32string_view(static_cast<const char32_t*>(data_), size_));
    case 2:
        return TCompactView::Basic(static_cast<const char16_t*>(data_), size_);
    default:
        return TCompactView::Latin1(static_cast<const unsigned char*>(data_), size_);
    }
}

char32_t TCompactString::operator[](std::size_t i) const noexcept {
    switch (unit()) {
    case 4:
        return static_cast<const char32_t*>(data_)[i];
    case 2:
        return static_cast<const char16_t*>(data_)[i];
    default:
        return static_cast<const unsigned char*>(data_)[i];
    }
}

void TCompactString::Release() noexcept {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
    // Zero also clears the width bits, so a released string is a one-byte string again.
    cap_ = 0;
}

// Does nothing if width and room already suffice. More room means at least half as much again:
// from capacity 100, a request for 101 gives 150 and one for 200 gives 200. If allocation fails
// the old buffer, size and width are untouched, so the string keeps its text.
void TCompactString::Grow(std::size_t n, int unit) {
    if (n > kMaxSize)
        throw std::length_error("text too long");
    const int old = this->unit();
    if (unit == old && n <= capacity())
        return;
    std::size_t cap = std::max(n, capacity());
    if (n > capacity())
        cap = std::max(n, std::min<std::size_t>(kMaxSize, capacity() + capacity() / 2));
    // The smallest buffer is 16 bytes, which is 16, 8 or 4 code points depending on the width.
    cap = std::max<std::size_t>(cap, 16 / static_cast<std::size_t>(unit));
    if (unit == old) {
        void* p = std::realloc(data_, cap * static_cast<std::size_t>(unit));
        if (!p)
            throw std::bad_alloc();
        data_ = p;
    } else {
        // A new width: the code points move into a new buffer.
        void* p = std::malloc(cap * static_cast<std::size_t>(unit));
        if (!p)
            throw std::bad_alloc();
        // View() still reads the old width from cap_, so SetCap has to wait until the conversion
        // is done.
        CopyTo(p, unit, View());
        std::free(data_);
        data_ = p;
    }
    SetCap(cap, unit);
}

void TCompactString::ClearAs(int unit) noexcept {
    size_ = 0;
    if (unit == this->unit())
        return;
    // The buffer is reinterpreted, not reallocated: 100 code points of four bytes become a
    // capacity of 400 at one byte. The cap at kMaxSize keeps the count clear of the width bits.
    const std::size_t bytes = MemoryUse();
    SetCap(std::min<std::size_t>(bytes / static_cast<std::size_t>(unit), kMaxSize), unit);
}

void* TCompactString::WriteUnits(std::size_t n, int unit) {
    // Clearing first makes the widths agree, so Grow has no old text to convert. The n units hold
    // no defined text until the caller writes them, and the pointer may be null when n is 0.
    ClearAs(unit);
    Grow(n, unit);
    size_ = static_cast<std::uint32_t>(n);
    return data_;
}

void TCompactString::reserve(std::size_t n) {
    if (n > capacity())
        Grow(n, unit());
}

void TCompactString::shrink_to_fit() {
    if (capacity() == size_)
        return;
    // An empty string gives its buffer back entirely, which also avoids a realloc to zero bytes.
    if (size_ == 0) {
        Release();
        return;
    }
    const int u = unit();
    void* p = std::realloc(data_, static_cast<std::size_t>(size_) * static_cast<std::size_t>(u));
    // A failed realloc leaves the old block valid, so the string simply stays larger.
    if (!p)
        return;
    data_ = p;
    SetCap(size_, u);
}

void TCompactString::Narrow() {
    const int u = unit();
    if (u == 1)
        return;
    const int need = View().MinUnit();
    if (need == u)
        return;
    if (size_ == 0) {
        Release();
        return;
    }
    void* p = std::malloc(static_cast<std::size_t>(size_) * static_cast<std::size_t>(need));
    // Narrowing only saves memory, so on failure the wide form stays and the text is unchanged.
    if (!p)
        return;
    CopyTo(p, need, View());
    std::free(data_);
    data_ = p;
    SetCap(size_, need);
}

// An index past the end is ignored. A code point too wide for the current form converts the whole
// string first; a smaller one leaves the width alone.
void TCompactString::Set(std::size_t i, char32_t c) {
    if (i >= size_)
        return;
    const int u = std::max(unit(), UnitOf(c));
    Grow(size_, u);
    if (u == 4)
        static_cast<char32_t*>(data_)[i] = c;
    else if (u == 2)
        static_cast<char16_t*>(data_)[i] = static_cast<char16_t>(c);
    else
        static_cast<unsigned char*>(data_)[i] = static_cast<unsigned char>(c);
}

TCompactString& TCompactString::assign(TCompactView v) {
    // Empty text keeps the buffer and its width for reuse.
    if (v.empty()) {
        size_ = 0;
        return *this;
    }
    // A view of this string itself: take a copy first.
    const auto* b = static_cast<const unsigned char*>(data_);
    const auto* vp = static_cast<const unsigned char*>(v.data());
    // The test covers the whole capacity. The copy is needed because Release or Grow below could
    // free the text being read; it is built in a fresh string with no buffer, so this branch is
    // not taken again.
    if (b && vp >= b && vp < b + MemoryUse()) {
        TCompactString copy(v);
        *this = std::move(copy);
        return *this;
    }
    const int u = v.MinUnit();
    // With size 0, Grow has no old code points to convert. Should it throw, the string is left
    // empty.
    size_ = 0;
    if (u != unit())
        Release(); // start over in the width the text needs (a narrow text keeps no wide buffer)
    Grow(v.size(), u);
    size_ = static_cast<std::uint32_t>(v.size());
    if (u == v.unit())
        std::memcpy(data_, v.data(), v.size() * static_cast<std::size_t>(u));
    else
        CopyTo(data_, u, v);
    return *this;
}

TCompactString& TCompactString::push_back(char32_t c) {
    const int u = std::max(unit(), UnitOf(c));
    // Both conditions are needed: a full buffer, or a code point too wide for the present form
    // even when there is room.
    if (size_ + 1u > capacity() || u != unit())
        Grow(size_ + 1u, u);
    if (u == 4)
        static_cast<char32_t*>(data_)[size_] = c;
    else if (u == 2)
        static_cast<char16_t*>(data_)[size_] = static_cast<char16_t>(c);
    else
        static_cast<unsigned char*>(data_)[size_] = static_cast<unsigned char>(c);
    ++size_;
    return *this;
}

TCompactString& TCompactString::append(std::size_t n, char32_t c) {
    return insert(size_, n, c);
}

TCompactString& TCompactString::insert(std::size_t pos, std::size_t n, char32_t c) {
    if (n == 0)
        return *this;
    pos = std::min<std::size_t>(pos, size_);
    const int u = std::max(unit(), UnitOf(c));
    Grow(size_ + n, u);
    auto* d = static_cast<unsigned char*>(data_);
    const auto us = static_cast<std::size_t>(u);
    // Opens a gap of n before filling it; memmove is used since the ranges may overlap. Inserting
    // 2 at position 1 of "abcd" moves "bcd" from 1 to 3 and fills 1 and 2. Offsets are in bytes,
    // hence the factor us.
    std::memmove(d + (pos + n) * us, d + pos * us, (size_ - pos) * us);
    if (u == 4)
        std::fill_n(static_cast<char32_t*>(data_) + pos, n, c);
    else if (u == 2)
        std::fill_n(static_cast<char16_t*>(data_) + pos, n, static_cast<char16_t>(c));
    else
        std::memset(d + pos, static_cast<int>(c), n);
    size_ = static_cast<std::uint32_t>(size_ + n);
    return *this;
}

TCompactString& TCompactString::erase(std::size_t pos, std::size_t n) {
    // An empty view has width 1, so erasing neither scans nor widens, and the shorter result keeps
    // the buffer.
    return replace(pos, n, {});
}

// Backs append, insert of a view and erase, so their clamping and aliasing rules are the ones
// here.
TCompactString& TCompactString::replace(std::size_t pos, std::size_t n, TCompactView v) {
    pos = std::min<std::size_t>(pos, size_);
    n = std::min<std::size_t>(n, size_ - pos);
    const auto* b = static_cast<const unsigned char*>(data_);
    const auto* vp = static_cast<const unsigned char*>(v.data());
    if (!v.empty() && b && vp >= b && vp < b + MemoryUse()) {
        // Growing could move the buffer and shifting the tail could overwrite the source. The copy
        // has its own buffer, so the second call goes straight on.
        const TCompactString copy(v); // the text to put in lies in this string's own buffer
        return replace(pos, n, copy.View());
    }
    const std::size_t m = v.size();
    const std::size_t newSize = size_ - n + m;
    // The width grows only when the text put in needs it (the view is scanned only when it is
    // stored wider than this string).
    const int u = v.unit() <= unit() ? unit() : std::max(unit(), v.MinUnit());
    if (newSize > capacity() || u != unit())
        Grow(newSize, u);
    const auto us = static_cast<std::size_t>(u);
    auto* d = static_cast<unsigned char*>(data_);
    const std::size_t tail = size_ - pos - n;
    // The tail moves before v is written, or a longer v would overwrite it. Replacing 2 code
    // points at 1 of "hello" by "XYZ" moves "lo" from 3 to 4, then writes 1 to 3, giving "hXYZlo".
    if (m != n && tail > 0)
        std::memmove(d + (pos + m) * us, d + (pos + n) * us, tail * us);
    if (m > 0) {
        if (v.unit() == u)
            std::memcpy(d + pos * us, v.data(), m * us);
        else
            CopyTo(d + pos * us, u, v);
    }
    size_ = static_cast<std::uint32_t>(newSize);
    return *this;
}

// Shrinking only lowers the size and keeps the buffer; growing fills with c, which may widen the
// string.
void TCompactString::resize(std::size_t n, char32_t c) {
    if (n <= size_)
        size_ = static_cast<std::uint32_t>(n);
    else
        append(n - size_, c);
}

TCompactString operator+(TCompactView a, TCompactView b) {
    TCompactString r;
    // Reserves at one byte per code point; a wider operand converts the buffer when appended, and
    // the capacity in code points carries over.
    r.reserve(a.size() + b.size());
    r.append(a);
    r.append(b);
    return r;
}

#include "shared/archive/CRC32.h"

#include "shared/archive/StreamPack.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SCRIVEL_CRC_CLMUL 1
#endif

namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// The byte table of the reflected polynomial 0xEDB88320 (tables[0]) and seven more derived from it, so
// that eight bytes can be folded in with eight independent look-ups. All are constants of the program,
// computed by the compiler.
constexpr Tables makeTables() {
    Tables t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    for (std::uint32_t n = 0; n < 256; ++n)
        for (int k = 1; k < 8; ++k)
            t[k][n] = t[0][t[k - 1][n] & 0xFF] ^ (t[k - 1][n] >> 8);
    return t;
}

constexpr Tables kTables = makeTables();
static_assert(kTables[0][1] == 0x77073096u && kTables[0][255] == 0x2D02EF8Du);

std::uint32_t load32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v; // little-endian hosts only (x86, ARM as configured by the build)
}

std::uint32_t updateTables(std::uint32_t crc, const unsigned char* p, std::size_t len) {
    while (len && (reinterpret_cast<std::uintptr_t>(p) & 7)) {
        crc = kTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
        --len;
    }
    while (len >= 8) {
        const std::uint32_t a = load32(p) ^ crc;
        const std::uint32_t b = load32(p + 4);
        crc = kTables[7][a & 0xFF] ^ kTables[6][(a >> 8) & 0xFF] ^ kTables[5][(a >> 16) & 0xFF] ^
              kTables[4][a >> 24] ^ kTables[3][b & 0xFF] ^ kTables[2][(b >> 8) & 0xFF] ^
              kTables[1][(b >> 16) & 0xFF] ^ kTables[0][b >> 24];
        p += 8;
        len -= 8;
    }
    while (len--)
        crc = kTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

#ifdef SCRIVEL_CRC_CLMUL
#define SCRIVEL_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

SCRIVEL_CLMUL_TARGET inline __m128i load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// x * k (both 64-bit halves) folded onto data.
SCRIVEL_CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i data) {
    const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(hi, lo), data);
}

// Folding constants: a pair (x^(D+32) mod P, x^(D-32) mod P), bit-reflected and shifted left by one,
// moves 128 bits of state D bits further along the data.
alignas(16) const std::uint64_t kFold128[] = {0x01751997d0, 0x00ccaa009e};

// Folds the remaining whole 16-byte blocks into the state x1 and reduces it to the running value.
SCRIVEL_CLMUL_TARGET std::uint32_t finishClmul(__m128i x1, const unsigned char* buf, std::size_t len) {
    alignas(16) static const std::uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const std::uint64_t poly[] = {0x01db710641, 0x01f7011641};
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold128));
    while (len >= 16) {
        x1 = fold(x1, k, load(buf));
        buf += 16;
        len -= 16;
    }

    // 128 bits to 64.
    const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i x2b = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2b);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2b = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, mask32);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k, 0x00), x2b);

    // Barrett reduction to 32 bits.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2b = _mm_and_si128(x1, mask32);
    x2b = _mm_clmulepi64_si128(x2b, k, 0x10);
    x2b = _mm_and_si128(x2b, mask32);
    x2b = _mm_clmulepi64_si128(x2b, k, 0x00);
    x1 = _mm_xor_si128(x1, x2b);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

// Carry-less multiplication folding (the method of Intel's white paper "Fast CRC Computation for Generic
// Polynomials Using PCLMULQDQ"), with the constants of the reflected CRC-32 polynomial. Takes the
// running (not complemented) value; len is at least 64 and a multiple of 16.
SCRIVEL_CLMUL_TARGET std::uint32_t updateClmul(std::uint32_t crc, const unsigned char* buf, std::size_t len) {
    alignas(16) static const std::uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};

    __m128i x1 = _mm_xor_si128(load(buf), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load(buf + 16);
    __m128i x3 = load(buf + 32);
    __m128i x4 = load(buf + 48);
    buf += 64;
    len -= 64;

    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    while (len >= 64) {
        x1 = fold(x1, k, load(buf));
        x2 = fold(x2, k, load(buf + 16));
        x3 = fold(x3, k, load(buf + 32));
        x4 = fold(x4, k, load(buf + 48));
        buf += 64;
        len -= 64;
    }

    const __m128i k3k4v = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold128));
    x1 = fold(x1, k3k4v, x2);
    x1 = fold(x1, k3k4v, x3);
    x1 = fold(x1, k3k4v, x4);
    return finishClmul(x1, buf, len);
}

bool haveClmul() {
    static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return have;
}

#define SCRIVEL_VCLMUL_TARGET __attribute__((target("vpclmulqdq,avx2,pclmul,sse4.1")))

SCRIVEL_VCLMUL_TARGET inline __m256i load256(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// A pair of folding constants in both 128-bit lanes.
SCRIVEL_VCLMUL_TARGET inline __m256i pair(std::uint64_t plus, std::uint64_t minus) {
    return _mm256_setr_epi64x(static_cast<long long>(plus), static_cast<long long>(minus),
                              static_cast<long long>(plus), static_cast<long long>(minus));
}

// Both 128-bit lanes of x times k, folded onto data.
SCRIVEL_VCLMUL_TARGET inline __m256i fold256(__m256i x, __m256i k, __m256i data) {
    const __m256i lo = _mm256_clmulepi64_epi128(x, k, 0x00);
    const __m256i hi = _mm256_clmulepi64_epi128(x, k, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(hi, lo), data);
}

// The same folding with 256-bit registers, two 128-bit folds per instruction (VPCLMULQDQ): four
// registers over 128 bytes at a time, folded into one and then into 128 bits for the rest. len is at
// least 256 and a multiple of 16.
SCRIVEL_VCLMUL_TARGET std::uint32_t updateVclmul(std::uint32_t crc, const unsigned char* buf,
                                                 std::size_t len) {
    __m256i y1 =
        _mm256_xor_si256(load256(buf), _mm256_setr_epi32(static_cast<int>(crc), 0, 0, 0, 0, 0, 0, 0));
    __m256i y2 = load256(buf + 32);
    __m256i y3 = load256(buf + 64);
    __m256i y4 = load256(buf + 96);
    buf += 128;
    len -= 128;

    const __m256i k1024 = pair(0x01e88ef372, 0x014a7fe880);
    while (len >= 128) {
        y1 = fold256(y1, k1024, load256(buf));
        y2 = fold256(y2, k1024, load256(buf + 32));
        y3 = fold256(y3, k1024, load256(buf + 64));
        y4 = fold256(y4, k1024, load256(buf + 96));
        buf += 128;
        len -= 128;
    }

    const __m256i k256 = pair(0x00f1da05aa, 0x015a546366);
    y1 = fold256(y1, k256, y2);
    y1 = fold256(y1, k256, y3);
    y1 = fold256(y1, k256, y4);
    const __m128i k128 = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold128));
    const __m128i x1 = fold(_mm256_castsi256_si128(y1), k128, _mm256_extracti128_si256(y1, 1));
    return finishClmul(x1, buf, len);
}

bool haveVclmul() {
    static const bool have =
        haveClmul() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq");
    return have;
}
#endif

} // namespace

void TCRC32::Update(const void* data, std::size_t len) {
    const auto* p = static_cast<const unsigned char*>(data);
#ifdef SCRIVEL_CRC_CLMUL
    if (len >= 256 && haveVclmul()) {
        const std::size_t bulk = len & ~static_cast<std::size_t>(15);
        fValue = updateVclmul(fValue, p, bulk);
        p += bulk;
        len -= bulk;
    } else if (len >= 128 && haveClmul()) {
        const std::size_t bulk = len & ~static_cast<std::size_t>(15);
        fValue = updateClmul(fValue, p, bulk);
        p += bulk;
        len -= bulk;
    }
#endif
    fValue = updateTables(fValue, p, len);
}

void TCRC32::UpdateFromStream(TStream& stream) {
    stream.SetPosition(0);
    std::int64_t left = stream.Size();
    unsigned char chunk[32768];
    while (left > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, sizeof chunk));
        const std::size_t got = stream.Read(chunk, want);
        Update(chunk, got);
        if (got < want)
            break; // the stream is shorter than its size said; never spin on it
        left -= static_cast<std::int64_t>(got);
    }
}

std::uint32_t TCRC32::Of(const void* data, std::size_t len) {
    TCRC32 crc;
    crc.Update(data, len);
    return crc.Value();
}

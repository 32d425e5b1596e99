#include "shared/archive/Deflate.h"

#include "shared/archive/DeflateTables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

// How the encoder works:
// - Input is copied into a window of twice 32 KiB. Every position is entered into a hash table keyed
//   by its next three bytes; positions with the same key are chained (newest first) through `prev`,
//   indexed by position modulo 32 KiB. When the scan position nears the end of the window, the upper
//   half moves down and every stored position drops by 32 KiB (0 means "none").
// - Lazy matching: the longest match at a position is kept back one step; if the next position has a
//   longer match, the byte is sent as a literal instead. How long the chains are followed and when a
//   match counts as long enough depend on the level.
// - Literals and matches are tallied into a block of up to 16384 symbols with their counts. A full
//   block (or the end of the input) is written as dynamic, fixed or stored, whichever is smallest;
//   stored is possible while the block's bytes are still in the window.
// - Bits go out low bit first through a 64-bit buffer; Huffman codes are kept bit-reversed so that
//   they can be sent the same way.

namespace {

constexpr unsigned kWSize = 32768;
constexpr unsigned kWMask = kWSize - 1;
constexpr unsigned kMinMatch = 3;
constexpr unsigned kMaxMatch = 258;
constexpr unsigned kMinLookahead = kMaxMatch + kMinMatch + 1; // enough bytes ahead for any match
constexpr unsigned kMaxDist = kWSize - kMinLookahead;
constexpr unsigned kWindowBytes = 2 * kWSize;
constexpr unsigned kWindowSlack = kMaxMatch + 16; // match comparison may read this far past the data
constexpr unsigned kHashBits = 15;
constexpr unsigned kHashSize = 1u << kHashBits;
constexpr unsigned kTooFar = 4096; // a 3-byte match farther back than this costs more than literals
constexpr unsigned kBlockSymbols = 16384;
constexpr std::size_t kStoredMax = 65535;
constexpr std::size_t kSinkChunk = 65536;

using deflate_tables::kCodeLenCodes;
using deflate_tables::kDistCodes;
using deflate_tables::kEndOfBlock;
using deflate_tables::kLitLenCodes;
constexpr unsigned kMaxBits = 15;
constexpr unsigned kMaxCodeLenBits = 7;

// Search effort per level: reduce the chain to a quarter once a match of `good` bytes is in hand; try
// the next position only while the match is shorter than `lazy`; stop at a match of `nice` bytes;
// follow at most `chain` links.
struct TLevel {
    unsigned good, lazy, nice, chain;
};
constexpr TLevel kLevels[10] = {
    {0, 0, 0, 0},    {4, 4, 8, 4},      {4, 5, 16, 8},     {4, 6, 32, 32},       {4, 4, 16, 16},
    {8, 16, 32, 32}, {8, 16, 128, 128}, {8, 32, 128, 256}, {32, 128, 258, 1024}, {32, 258, 258, 4096},
};

using deflate_tables::kCodeLenOrder;
using deflate_tables::kDistBase;
using deflate_tables::kDistExtra;
using deflate_tables::kLengthBase;
using deflate_tables::kLengthCodes;
using deflate_tables::kLengthExtra;

// Symbol of a match length (length - 3) and of a distance (distance - 1: below 256 directly, else
// 256 + (distance - 1) / 128, as every distance code from 16 on spans a multiple of 128).
struct TSymbolTables {
    std::uint8_t Length[256] = {};
    std::uint8_t Dist[512] = {};
};
constexpr TSymbolTables MakeSymbolTables() {
    TSymbolTables t;
    for (unsigned c = 0; c < kLengthCodes; ++c)
        for (unsigned n = 0; n < (1u << kLengthExtra[c]); ++n)
            if (kLengthBase[c] - 3 + n < 256)
                t.Length[kLengthBase[c] - 3 + n] = static_cast<std::uint8_t>(c);
    t.Length[255] = 28; // 258 has a code of its own, although code 27's extra bits could reach it
    for (unsigned c = 0; c < 30; ++c)
        for (unsigned n = 0; n < (1u << kDistExtra[c]); ++n) {
            const unsigned d = kDistBase[c] - 1 + n;
            t.Dist[d < 256 ? d : 256 + (d >> 7)] = static_cast<std::uint8_t>(c);
        }
    return t;
}
constexpr TSymbolTables kSymbols = MakeSymbolTables();

inline unsigned DistSymbol(unsigned distMinus1) {
    return distMinus1 < 256 ? kSymbols.Dist[distMinus1] : kSymbols.Dist[256 + (distMinus1 >> 7)];
}

// Code lengths of an optimal prefix code limited to `maxBits` for the counts in freq[0..n). Unused
// symbols get 0. When fewer than two symbols are used, unused ones are given a count of 1 until two
// are, so the code is always complete (decoders refuse most incomplete codes).
void BuildLengths(const std::uint32_t* freqIn, unsigned n, unsigned maxBits, std::uint8_t* lengths) {
    std::array<std::uint32_t, 288> freq{};
    std::array<std::uint16_t, 288> sym{};
    unsigned m = 0;
    for (unsigned i = 0; i < n; ++i) {
        freq[i] = freqIn[i];
        lengths[i] = 0;
        if (freq[i])
            sym[m++] = static_cast<std::uint16_t>(i);
    }
    for (unsigned i = 0; m < 2 && i < n; ++i)
        if (!freq[i]) {
            freq[i] = 1;
            sym[m++] = static_cast<std::uint16_t>(i);
        }
    std::sort(sym.begin(), sym.begin() + m, [&freq](std::uint16_t a, std::uint16_t b) {
        return freq[a] != freq[b] ? freq[a] < freq[b] : a < b;
    });

    // Huffman's construction with two queues: the sorted leaves and the internal nodes, which are
    // made in order of weight.
    std::array<std::uint32_t, 2 * 288> weight{};
    std::array<std::uint16_t, 2 * 288> parent{};
    std::array<std::uint16_t, 2 * 288> depth{};
    for (unsigned k = 0; k < m; ++k)
        weight[k] = freq[sym[k]];
    unsigned leaf = 0, node = m, next = m;
    auto take = [&]() {
        if (leaf < m && (node >= next || weight[leaf] <= weight[node]))
            return leaf++;
        return node++;
    };
    for (unsigned k = 0; k + 1 < m; ++k) {
        const unsigned a = take();
        const unsigned b = take();
        weight[next] = weight[a] + weight[b];
        parent[a] = parent[b] = static_cast<std::uint16_t>(next);
        ++next;
    }
    const unsigned root = 2 * m - 2;
    depth[root] = 0;
    std::array<unsigned, 290> count{};
    for (unsigned k = root; k-- > 0;) {
        depth[k] = static_cast<std::uint16_t>(depth[parent[k]] + 1);
        if (k < m)
            ++count[depth[k]];
    }

    // Lengths above the limit: move those codes to the limit, then lengthen shorter codes until the
    // code fits again (each step removes one code at the limit and splits a shorter one into two).
    unsigned total = 0;
    for (unsigned len = maxBits + 1; len < count.size(); ++len) {
        count[maxBits] += count[len];
        count[len] = 0;
    }
    for (unsigned len = 1; len <= maxBits; ++len)
        total += count[len] << (maxBits - len);
    while (total > (1u << maxBits)) {
        --count[maxBits];
        for (unsigned len = maxBits - 1; len > 0; --len)
            if (count[len]) {
                --count[len];
                count[len + 1] += 2;
                break;
            }
        --total;
    }
    // The least frequent symbols get the longest codes.
    unsigned k = 0;
    for (unsigned len = maxBits; len > 0; --len)
        for (unsigned c = 0; c < count[len]; ++c)
            lengths[sym[k++]] = static_cast<std::uint8_t>(len);
}

// Bit-reversed canonical codes for the lengths.
void MakeCodes(const std::uint8_t* lengths, unsigned n, std::uint16_t* codes) {
    unsigned count[kMaxBits + 1] = {};
    for (unsigned i = 0; i < n; ++i)
        ++count[lengths[i]];
    count[0] = 0;
    unsigned next[kMaxBits + 2] = {};
    unsigned code = 0;
    for (unsigned bits = 1; bits <= kMaxBits; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    for (unsigned i = 0; i < n; ++i) {
        const unsigned len = lengths[i];
        if (!len) {
            codes[i] = 0;
            continue;
        }
        unsigned c = next[len]++, r = 0;
        for (unsigned b = 0; b < len; ++b, c >>= 1)
            r = (r << 1) | (c & 1);
        codes[i] = static_cast<std::uint16_t>(r);
    }
}

struct TFixedCodes {
    std::uint8_t LitLen[288] = {};
    std::uint8_t Dist[30] = {};
};
constexpr TFixedCodes MakeFixed() {
    TFixedCodes f;
    for (unsigned i = 0; i < 288; ++i)
        f.LitLen[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    for (unsigned i = 0; i < 30; ++i)
        f.Dist[i] = 5;
    return f;
}
constexpr TFixedCodes kFixed = MakeFixed();

// One code-length symbol of a dynamic header: a length (0-15) or a repeat (16, 17, 18) with its
// extra bits.
struct TCodeLenSym {
    std::uint8_t Sym, Extra, ExtraBits;
};

// Run-length coding of one tree's lengths with the symbols 16 (repeat the previous length 3-6 times),
// 17 (3-10 zeros) and 18 (11-138 zeros).
void RunLengths(const std::uint8_t* lengths, unsigned n, std::vector<TCodeLenSym>& out) {
    unsigned i = 0;
    while (i < n) {
        const std::uint8_t len = lengths[i];
        unsigned run = 1;
        while (i + run < n && lengths[i + run] == len)
            ++run;
        i += run;
        if (len == 0) {
            while (run >= 11) {
                const unsigned r = std::min(run, 138u);
                out.push_back({18, static_cast<std::uint8_t>(r - 11), 7});
                run -= r;
            }
            if (run >= 3) {
                out.push_back({17, static_cast<std::uint8_t>(run - 3), 3});
                run = 0;
            }
        } else {
            out.push_back({len, 0, 0});
            --run;
            while (run >= 3) {
                const unsigned r = std::min(run, 6u);
                out.push_back({16, static_cast<std::uint8_t>(r - 3), 2});
                run -= r;
            }
        }
        for (; run > 0; --run)
            out.push_back({len, 0, 0});
    }
}

// Length of the common prefix of a and b, at most `max` bytes; may read up to 7 bytes past it.
inline unsigned CommonLength(const std::uint8_t* a, const std::uint8_t* b, unsigned max) {
    unsigned len = 0;
    while (len < max) {
        std::uint64_t x, y;
        std::memcpy(&x, a + len, 8);
        std::memcpy(&y, b + len, 8);
        if (const std::uint64_t diff = x ^ y)
            return std::min(max, len + static_cast<unsigned>(__builtin_ctzll(diff) >> 3));
        len += 8;
    }
    return max;
}

inline unsigned Hash3(const std::uint8_t* p) {
    const std::uint32_t v =
        p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
    return (v * 0x9E3779B1u) >> (32 - kHashBits);
}

} // namespace

struct TDeflater::TState {
    TSink Sink;
    TLevel Cfg{};
    bool StoredOnly = false;
    bool Finished = false;
    std::uint64_t BytesIn = 0;
    std::uint64_t BytesOut = 0;

    // Window and match finder.
    std::vector<std::uint8_t> Window = std::vector<std::uint8_t>(kWindowBytes + kWindowSlack, 0);
    std::vector<std::uint16_t> Head = std::vector<std::uint16_t>(kHashSize, 0);
    std::vector<std::uint16_t> Prev = std::vector<std::uint16_t>(kWSize, 0);
    unsigned StrStart = 0;       // the position being coded
    unsigned Lookahead = 0;      // bytes from StrStart on that are in the window
    std::int64_t BlockStart = 0; // window position of the current block's first byte (negative: gone)
    unsigned MatchStart = 0;
    unsigned MatchLength = kMinMatch - 1;
    unsigned PrevLength = kMinMatch - 1;
    unsigned PrevMatch = 0;
    bool MatchAvailable = false; // the byte before StrStart still waits to be sent

    // The block being collected: literal or length-3 with its distance (0 for a literal).
    std::vector<std::uint8_t> SymLit = std::vector<std::uint8_t>(kBlockSymbols);
    std::vector<std::uint16_t> SymDist = std::vector<std::uint16_t>(kBlockSymbols);
    unsigned Symbols = 0;
    std::uint32_t LitFreq[kLitLenCodes] = {};
    std::uint32_t DistFreq[kDistCodes] = {};

    // Stored-only level: the bytes of the current stored block.
    std::string Raw;

    // Output.
    std::vector<std::uint8_t> Out;
    std::uint64_t BitBuf = 0;
    unsigned BitCount = 0;

    void PutBits(std::uint32_t value, unsigned count) {
        BitBuf |= static_cast<std::uint64_t>(value) << BitCount;
        BitCount += count;
        if (BitCount >= 32) {
            const std::uint32_t word = static_cast<std::uint32_t>(BitBuf);
            const std::uint8_t bytes[4] = {
                static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
            Out.insert(Out.end(), bytes, bytes + 4);
            BitBuf >>= 32;
            BitCount -= 32;
        }
    }
    // Pads to a byte boundary and moves every whole byte to Out.
    void AlignBits() {
        BitCount = (BitCount + 7) & ~7u;
        while (BitCount > 0) {
            Out.push_back(static_cast<std::uint8_t>(BitBuf));
            BitBuf >>= 8;
            BitCount -= 8;
        }
        BitBuf = 0;
    }
    void Drain(bool all) {
        if (Out.empty() || (!all && Out.size() < kSinkChunk))
            return;
        BytesOut += Out.size();
        Sink(Out.data(), Out.size());
        Out.clear();
    }

    unsigned Insert(unsigned pos) {
        const unsigned h = Hash3(&Window[pos]);
        const unsigned old = Head[h];
        Prev[pos & kWMask] = static_cast<std::uint16_t>(old);
        Head[h] = static_cast<std::uint16_t>(pos);
        return old;
    }

    void Slide() {
        std::memcpy(Window.data(), Window.data() + kWSize, kWSize);
        std::memset(Window.data() + kWSize, 0, kWSize);
        StrStart -= kWSize;
        BlockStart -= kWSize;
        MatchStart = MatchStart >= kWSize ? MatchStart - kWSize : 0;
        for (std::uint16_t& h : Head)
            h = static_cast<std::uint16_t>(h >= kWSize ? h - kWSize : 0);
        for (std::uint16_t& p : Prev)
            p = static_cast<std::uint16_t>(p >= kWSize ? p - kWSize : 0);
    }

    unsigned LongestMatch(unsigned cur) {
        unsigned chain = Cfg.chain;
        const std::uint8_t* scan = &Window[StrStart];
        unsigned best = PrevLength;
        const unsigned nice = std::min(Cfg.nice, Lookahead);
        const unsigned limit = StrStart > kMaxDist ? StrStart - kMaxDist : 0;
        if (PrevLength >= Cfg.good)
            chain >>= 2;
        do {
            const std::uint8_t* match = &Window[cur];
            if (match[best] != scan[best] || match[best - 1] != scan[best - 1] || match[0] != scan[0] ||
                match[1] != scan[1])
                continue;
            const unsigned len = CommonLength(scan, match, kMaxMatch);
            if (len > best) {
                MatchStart = cur;
                best = len;
                if (len >= nice)
                    break;
            }
        } while ((cur = Prev[cur & kWMask]) > limit && --chain != 0);
        return std::min(best, Lookahead);
    }

    bool TallyLiteral(std::uint8_t c) {
        SymLit[Symbols] = c;
        SymDist[Symbols] = 0;
        ++Symbols;
        ++LitFreq[c];
        return Symbols == kBlockSymbols;
    }
    bool TallyMatch(unsigned dist, unsigned len) {
        SymLit[Symbols] = static_cast<std::uint8_t>(len - kMinMatch);
        SymDist[Symbols] = static_cast<std::uint16_t>(dist);
        ++Symbols;
        ++LitFreq[257 + kSymbols.Length[len - kMinMatch]];
        ++DistFreq[DistSymbol(dist - 1)];
        return Symbols == kBlockSymbols;
    }

    // Bits of the block's symbols with the given code lengths (extra bits included).
    std::uint64_t DataBits(const std::uint8_t* litLen, const std::uint8_t* distLen) const {
        std::uint64_t bits = 0;
        for (unsigned s = 0; s < kLitLenCodes; ++s)
            bits += static_cast<std::uint64_t>(LitFreq[s]) * litLen[s];
        for (unsigned c = 0; c < kLengthCodes; ++c)
            bits += static_cast<std::uint64_t>(LitFreq[257 + c]) * kLengthExtra[c];
        for (unsigned d = 0; d < kDistCodes; ++d)
            bits += static_cast<std::uint64_t>(DistFreq[d]) * (distLen[d] + kDistExtra[d]);
        return bits;
    }

    void SendSymbols(const std::uint8_t* litLen, const std::uint16_t* litCode, const std::uint8_t* distLen,
                     const std::uint16_t* distCode) {
        for (unsigned i = 0; i < Symbols; ++i) {
            const unsigned dist = SymDist[i];
            const unsigned lit = SymLit[i];
            if (dist == 0) {
                PutBits(litCode[lit], litLen[lit]);
                continue;
            }
            const unsigned lc = kSymbols.Length[lit];
            PutBits(litCode[257 + lc], litLen[257 + lc]);
            if (kLengthExtra[lc])
                PutBits(lit + kMinMatch - kLengthBase[lc], kLengthExtra[lc]);
            const unsigned dc = DistSymbol(dist - 1);
            PutBits(distCode[dc], distLen[dc]);
            if (kDistExtra[dc])
                PutBits(dist - kDistBase[dc], kDistExtra[dc]);
        }
        PutBits(litCode[kEndOfBlock], litLen[kEndOfBlock]);
    }

    void SendStored(const std::uint8_t* data, std::size_t size, bool last) {
        std::size_t done = 0;
        do {
            const std::size_t n = std::min(size - done, kStoredMax);
            const bool final = last && done + n == size;
            PutBits(final ? 1 : 0, 3);
            AlignBits();
            const std::uint8_t header[4] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                            static_cast<std::uint8_t>(~n),
                                            static_cast<std::uint8_t>(~n >> 8)};
            Out.insert(Out.end(), header, header + 4);
            Out.insert(Out.end(), data + done, data + done + n);
            done += n;
            Drain(false);
        } while (done < size);
    }

    // Writes the collected symbols as one block of the smallest kind and starts the next block.
    void FlushBlock(bool last) {
        LitFreq[kEndOfBlock] = 1;

        std::uint8_t litLen[kLitLenCodes], distLen[kDistCodes];
        BuildLengths(LitFreq, kLitLenCodes, kMaxBits, litLen);
        BuildLengths(DistFreq, kDistCodes, kMaxBits, distLen);
        unsigned hlit = kLitLenCodes, hdist = kDistCodes;
        while (hlit > 257 && litLen[hlit - 1] == 0)
            --hlit;
        while (hdist > 1 && distLen[hdist - 1] == 0)
            --hdist;
        std::vector<TCodeLenSym> header;
        RunLengths(litLen, hlit, header);
        RunLengths(distLen, hdist, header);
        std::uint32_t clFreq[kCodeLenCodes] = {};
        for (const TCodeLenSym& s : header)
            ++clFreq[s.Sym];
        std::uint8_t clLen[kCodeLenCodes];
        BuildLengths(clFreq, kCodeLenCodes, kMaxCodeLenBits, clLen);
        unsigned hclen = kCodeLenCodes;
        while (hclen > 4 && clLen[kCodeLenOrder[hclen - 1]] == 0)
            --hclen;

        std::uint64_t dynamicBits = 3 + 5 + 5 + 4 + 3 * hclen + DataBits(litLen, distLen);
        for (const TCodeLenSym& s : header)
            dynamicBits += clLen[s.Sym] + s.ExtraBits;
        const std::uint64_t fixedBits = 3 + DataBits(kFixed.LitLen, kFixed.Dist);
        const std::size_t rawSize =
            StrStart - static_cast<std::size_t>(std::max<std::int64_t>(BlockStart, 0));
        const bool rawKept = BlockStart >= 0;
        const std::uint64_t storedBits =
            8 * (static_cast<std::uint64_t>(rawSize) +
                 5 * std::max<std::uint64_t>(1, (rawSize + kStoredMax - 1) / kStoredMax)) +
            7;

        if (rawKept && storedBits < std::min(dynamicBits, fixedBits)) {
            SendStored(&Window[static_cast<std::size_t>(BlockStart)], rawSize, last);
        } else if (fixedBits <= dynamicBits) {
            std::uint16_t litCode[288], distCode[30];
            MakeCodes(kFixed.LitLen, 288, litCode);
            MakeCodes(kFixed.Dist, 30, distCode);
            PutBits((last ? 1 : 0) | (1 << 1), 3);
            SendSymbols(kFixed.LitLen, litCode, kFixed.Dist, distCode);
        } else {
            std::uint16_t litCode[kLitLenCodes], distCode[kDistCodes], clCode[kCodeLenCodes];
            MakeCodes(litLen, kLitLenCodes, litCode);
            MakeCodes(distLen, kDistCodes, distCode);
            MakeCodes(clLen, kCodeLenCodes, clCode);
            PutBits((last ? 1 : 0) | (2 << 1), 3);
            PutBits(hlit - 257, 5);
            PutBits(hdist - 1, 5);
            PutBits(hclen - 4, 4);
            for (unsigned i = 0; i < hclen; ++i)
                PutBits(clLen[kCodeLenOrder[i]], 3);
            for (const TCodeLenSym& s : header) {
                PutBits(clCode[s.Sym], clLen[s.Sym]);
                if (s.ExtraBits)
                    PutBits(s.Extra, s.ExtraBits);
            }
            SendSymbols(litLen, litCode, distLen, distCode);
        }

        Symbols = 0;
        std::fill(std::begin(LitFreq), std::end(LitFreq), 0u);
        std::fill(std::begin(DistFreq), std::end(DistFreq), 0u);
        BlockStart = StrStart;
        Drain(false);
    }

    // Codes the window's bytes while enough lie ahead for any match (all of them when `flush`).
    void Compress(bool flush) {
        for (;;) {
            if (Lookahead < kMinLookahead && !flush)
                return;
            if (Lookahead == 0)
                break;
            unsigned hashHead = 0;
            if (Lookahead >= kMinMatch)
                hashHead = Insert(StrStart);

            PrevLength = MatchLength;
            PrevMatch = MatchStart;
            MatchLength = kMinMatch - 1;
            if (hashHead != 0 && PrevLength < Cfg.lazy && StrStart - hashHead <= kMaxDist) {
                MatchLength = LongestMatch(hashHead);
                if (MatchLength == kMinMatch && StrStart - MatchStart > kTooFar)
                    MatchLength = kMinMatch - 1;
            }

            if (PrevLength >= kMinMatch && MatchLength <= PrevLength) {
                // The match that starts at the previous byte is at least as good: send it.
                const unsigned maxInsert = StrStart + Lookahead - kMinMatch;
                const bool full = TallyMatch(StrStart - 1 - PrevMatch, PrevLength);
                // Enter the strings inside the match; the first two are already in.
                Lookahead -= PrevLength - 1;
                for (unsigned n = PrevLength - 2; n > 0; --n)
                    if (++StrStart <= maxInsert)
                        Insert(StrStart);
                MatchAvailable = false;
                MatchLength = kMinMatch - 1;
                ++StrStart;
                if (full)
                    FlushBlock(false);
            } else if (MatchAvailable) {
                // No better match here than at the byte before: that byte goes out as a literal.
                if (TallyLiteral(Window[StrStart - 1]))
                    FlushBlock(false);
                ++StrStart;
                --Lookahead;
            } else {
                MatchAvailable = true;
                ++StrStart;
                --Lookahead;
            }
        }
        if (MatchAvailable) {
            TallyLiteral(Window[StrStart - 1]); // the block has room: it is flushed when full
            MatchAvailable = false;
        }
    }
};

TDeflater::TDeflater(TSink sink, int level) : s_(std::make_unique<TState>()) {
    level = std::clamp(level, 0, 9);
    s_->Sink = std::move(sink);
    s_->Cfg = kLevels[level];
    s_->StoredOnly = level == 0;
    s_->Out.reserve(kSinkChunk + 4096);
}

TDeflater::~TDeflater() = default;

void TDeflater::Write(const void* data, std::size_t size) {
    TState& s = *s_;
    if (s.Finished)
        throw std::logic_error("TDeflater::Write after Finish");
    const auto* p = static_cast<const std::uint8_t*>(data);
    s.BytesIn += size;
    if (s.StoredOnly) {
        while (size > 0) {
            const std::size_t n = std::min(size, kStoredMax - s.Raw.size());
            s.Raw.append(reinterpret_cast<const char*>(p), n);
            p += n;
            size -= n;
            if (s.Raw.size() == kStoredMax) {
                s.SendStored(reinterpret_cast<const std::uint8_t*>(s.Raw.data()), s.Raw.size(), false);
                s.Raw.clear();
            }
        }
        return;
    }
    while (size > 0) {
        // The window slides only when it is full, so that the output does not depend on how the input
        // was cut into pieces. Coding stops with fewer than kMinLookahead bytes ahead, so the scan
        // position is then past kWSize + kMaxDist and nothing still needed lies in the lower half.
        if (s.StrStart + s.Lookahead == kWindowBytes)
            s.Slide();
        const std::size_t n = std::min<std::size_t>(size, kWindowBytes - (s.StrStart + s.Lookahead));
        std::memcpy(&s.Window[s.StrStart + s.Lookahead], p, n);
        s.Lookahead += static_cast<unsigned>(n);
        p += n;
        size -= n;
        s.Compress(false);
    }
}

void TDeflater::Finish() {
    TState& s = *s_;
    if (s.Finished)
        return;
    s.Finished = true;
    if (s.StoredOnly) {
        s.SendStored(reinterpret_cast<const std::uint8_t*>(s.Raw.data()), s.Raw.size(), true);
        s.Raw.clear();
    } else {
        s.Compress(true);
        s.FlushBlock(true);
    }
    s.AlignBits();
    s.Drain(true);
}

std::uint64_t TDeflater::BytesIn() const {
    return s_->BytesIn;
}

std::uint64_t TDeflater::BytesOut() const {
    return s_->BytesOut + s_->Out.size();
}

std::string TDeflater::Compress(std::string_view data, int level) {
    std::string out;
    TDeflater deflater([&out](const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); },
                       level);
    deflater.Write(data.data(), data.size());
    deflater.Finish();
    return out;
}

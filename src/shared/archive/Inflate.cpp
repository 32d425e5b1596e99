#include "shared/archive/Inflate.h"

#include "shared/archive/DeflateTables.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

// How the decoder works:
// - Bits are read through a 64-bit buffer, refilled eight bytes at a time while at least eight input
//   bytes remain and one byte at a time near the end, where bytes past the input read as zero.
// - Huffman codes are decoded through multi-bit lookup tables: a primary table indexed by the next
//   few bits and, for longer codes, sub-tables indexed by the bits that follow. Each 32-bit entry says
//   what the code means (literal, end of block, length or distance base, link to a sub-table, invalid)
//   and how many bits it takes; a length or distance entry takes its extra bits in the same step, and
//   a primary literal entry may hold the literal whose code follows as well.
// - Output goes through a 32 KiB window. The buffer holds the previous window (the history that
//   distances reach back into) followed by room for two windows, so that a match is a plain forward
//   copy. Each full window is flushed where it lies; only when the room is used up are the last
//   window and what ran past it moved to the front.
// - A block is decoded by a fast loop while the input has at least kFastInput bytes left: one
//   bounds check per round, branch-free refills, up to eight literals per refill, each entry looked
//   up before the work that does not depend on it, matches copied in words. The last bytes of the
//   input go through a careful loop that reads zero bits past the input's end and stops a stream that
//   needs more than a few of them. That loop starts where a decoder that takes one code at a time
//   (refilling before any code that is not a literal of the primary table and whenever it runs short
//   of bits for a look-up) would stand, so a stream that runs past its input stops at the same code,
//   with the same windows written, however the fast loop took the codes before.

namespace {

constexpr unsigned kWindow = 32768;
constexpr unsigned kRoom = 3 * kWindow;   // history plus two windows
constexpr unsigned kSlack = 512;          // matches and literal pairs may run past the room by this much
constexpr std::size_t kPadLimit = 8;      // zero bytes past the input end a stream may consume
constexpr std::ptrdiff_t kFastInput = 24; // input bytes the fast loop needs for one round

constexpr unsigned kLitBits = 11; // primary width of literal/length tables
constexpr unsigned kDistBits = 8; // primary width of distance tables
constexpr unsigned kCodeLenBits = 7;

// Bounds of the tables: primary table plus one sub-table of at most 2^(15 - root) entries per symbol
// longer than root.
constexpr unsigned kLitCap = (1u << kLitBits) + 288 * (1u << (15 - kLitBits));
constexpr unsigned kDistCap = (1u << kDistBits) + 32 * (1u << (15 - kDistBits));
constexpr unsigned kCodeLenCap = 1u << kCodeLenBits;

// Table entry:
//   bits 0-5    bits the entry takes: the code (for a length or distance with its extra bits; for a
//               literal pair both codes; for a link the primary bits)
//   bit 6       literal pair: a second literal in bits 24-31
//   bit 7       literal (every code-length symbol is one too)
//   bits 8-11   length of the (first) code; for a link the width of its sub-table
//   bit 12      end of block
//   bit 13      link to a sub-table
//   bit 14      a code that means nothing
//   bits 16-31  value: literal byte(s), length or distance base, sub-table offset, code-length symbol
enum : std::uint32_t {
    kPair = 1u << 6,
    kLiteral = 1u << 7,
    kEob = 1u << 12,
    kLink = 1u << 13,
    kInvalid = 1u << 14,
};

constexpr std::uint32_t makeEntry(std::uint32_t kind, std::uint32_t value, std::uint32_t codeLen,
                                  std::uint32_t extra) {
    return kind | (value << 16) | (codeLen << 8) | (codeLen + extra);
}
inline unsigned entryBits(std::uint32_t e) {
    return e & 63;
}
inline unsigned entryCodeLen(std::uint32_t e) {
    return (e >> 8) & 15;
}
inline unsigned entryValue(std::uint32_t e) {
    return e >> 16;
}

using deflate_tables::kCodeLenCodes;
using deflate_tables::kCodeLenOrder;
using deflate_tables::kDistBase;
using deflate_tables::kDistCodes;
using deflate_tables::kDistExtra;
using deflate_tables::kLengthBase;
using deflate_tables::kLengthCodes;
using deflate_tables::kLengthExtra;
using deflate_tables::kLitLenCodes;

enum class Alphabet { LitLen, Dist, CodeLen };

std::uint32_t symbolEntry(Alphabet alphabet, unsigned sym, unsigned bits) {
    switch (alphabet) {
    case Alphabet::CodeLen:
        return makeEntry(kLiteral, sym, bits, 0);
    case Alphabet::LitLen:
        if (sym < 256)
            return makeEntry(kLiteral, sym, bits, 0);
        if (sym == 256)
            return makeEntry(kEob, 0, bits, 0);
        if (sym - 257 < kLengthCodes)
            return makeEntry(0, kLengthBase[sym - 257], bits, kLengthExtra[sym - 257]);
        return makeEntry(kInvalid, 0, bits, 0);
    case Alphabet::Dist:
        if (sym < kDistCodes)
            return makeEntry(0, kDistBase[sym], bits, kDistExtra[sym]);
        return makeEntry(kInvalid, 0, bits, 0);
    }
    return makeEntry(kInvalid, 0, bits, 0);
}

// Look-ups take a fixed number of bits per alphabet (kLitBits, kDistBits, kCodeLenBits). `bits` is
// the width the code set asks for: the requested width clamped to its shortest and longest code. A
// narrower table (no code longer than its width) is repeated up to the look-up width.
struct Table {
    std::uint32_t* entries;
    unsigned capacity;
    unsigned bits = 0;  // 0 when the code set is empty and no table exists
    bool pairs = false; // some primary entries hold two literals
};

// Where the bits of a primary index hold a literal's code and, right behind it, the whole code of a
// second literal, the entry decodes both. Indices are visited downwards, so the entry at index >> len
// (lower) is still a single literal when it is read. Written without branches, as whether a slot
// pairs follows no pattern; a primary entry takes at most 16 bits.
// True when it made a pair.
bool pairLiterals(std::uint32_t* table, unsigned root) {
    bool made = false;
    for (unsigned i = 1u << root; i-- > 0;) {
        const std::uint32_t first = table[i];
        const std::uint32_t second = table[i >> (entryBits(first) & 31)];
        const bool pair = (first & second & kLiteral) && entryBits(first) + entryBits(second) <= root;
        table[i] = pair ? first + entryBits(second) + kPair + ((second >> 16) << 24) : first;
        made |= pair;
    }
    return made;
}

// Builds the lookup table of a canonical Huffman code from n code lengths (0 to 15). Returns 0 for a
// complete set (or a single code of length 1) and for an empty set (no table), 1 for an incomplete set,
// 2 for an over-subscribed set and 3 when the table would not fit.
int buildTable(const std::uint8_t* lens, unsigned n, Alphabet alphabet, unsigned wantBits,
               unsigned lookupBits, Table& table) {
    unsigned count[16] = {};
    for (unsigned i = 0; i < n; ++i)
        ++count[lens[i]];
    count[0] = 0;
    unsigned maxLen = 15;
    while (maxLen > 0 && count[maxLen] == 0)
        --maxLen;
    table.bits = 0;
    if (maxLen == 0)
        return 0;
    unsigned minLen = 1;
    while (count[minLen] == 0)
        ++minLen;
    const unsigned width = std::clamp(wantBits, minLen, maxLen);
    // Only an incomplete set (never decoded with) can have its shortest code above the look-up width.
    const unsigned root = std::min(width, lookupBits);

    int left = 1;
    for (unsigned len = 1; len <= 15; ++len) {
        left = 2 * left - static_cast<int>(count[len]);
        if (left < 0)
            return 2;
    }
    const int result = (left > 0 && maxLen > 1) ? 1 : 0;

    unsigned offs[16];
    offs[1] = 0;
    for (unsigned len = 1; len < 15; ++len)
        offs[len + 1] = offs[len] + count[len];
    std::uint16_t sorted[288];
    for (unsigned sym = 0; sym < n; ++sym)
        if (lens[sym])
            sorted[offs[lens[sym]]++] = static_cast<std::uint16_t>(sym);
    const unsigned symbols = offs[15];

    std::uint32_t* const out = table.entries;
    const std::uint32_t invalid = makeEntry(kInvalid, 0, 0, 0);
    unsigned used = 1u << root;
    // A primary table of the asked-for width that would not fit counts as a failed allocation, even
    // where the look-up width is narrower (only an incomplete set is that wide).
    if ((1u << width) > table.capacity || (1u << lookupBits) > table.capacity)
        return 3;
    // A complete set fills every slot; only an incomplete one leaves slots for unused codes.
    const bool incomplete = left > 0;
    if (incomplete)
        std::fill(out, out + used, invalid);

    unsigned remaining[16];
    std::copy(count, count + 16, remaining);
    const unsigned mask = (1u << root) - 1;
    unsigned huff = 0;         // the current code, bit-reversed (the stream sends codes high bit first)
    unsigned curr = root;      // width of the table being filled
    unsigned drop = 0;         // bits that index the primary table when filling a sub-table
    unsigned low = ~0u;        // primary index of the current sub-table
    std::uint32_t* next = out; // the table being filled
    for (unsigned i = 0; i < symbols; ++i) {
        const unsigned sym = sorted[i];
        const unsigned len = lens[sym];
        if (len > root && (huff & mask) != low) {
            // Start a sub-table just wide enough for the codes that share these primary bits.
            if (drop == 0)
                drop = root;
            next += 1u << curr;
            curr = len - drop;
            int room = 1 << curr;
            while (curr + drop < maxLen) {
                room -= static_cast<int>(remaining[curr + drop]);
                if (room <= 0)
                    break;
                ++curr;
                room <<= 1;
            }
            if (used + (1u << curr) > table.capacity)
                return 3;
            used += 1u << curr;
            if (incomplete)
                std::fill(next, next + (1u << curr), invalid);
            low = huff & mask;
            out[low] = kLink | (static_cast<std::uint32_t>(next - out) << 16) | (curr << 8) | root;
        }
        const std::uint32_t e = symbolEntry(alphabet, sym, len - drop);
        const unsigned step = 1u << (len - drop);
        unsigned fill = 1u << curr;
        do {
            fill -= step;
            next[(huff >> drop) + fill] = e;
        } while (fill != 0);

        unsigned incr = 1u << (len - 1);
        while (huff & incr)
            incr >>= 1;
        huff = incr ? (huff & (incr - 1)) + incr : 0;
        --remaining[len];
    }
    for (unsigned size = 1u << root; size < (1u << lookupBits); size *= 2)
        std::memcpy(out + size, out, size * sizeof *out);
    table.bits = width;
    // Pairs pay for the pass over the table only where literals are common: where their codes take
    // three quarters of the code space or more (a code of length l takes 2^-l of it).
    if (alphabet == Alphabet::LitLen) {
        unsigned literalSpace = 0; // in units of 2^-15
        for (unsigned sym = 0; sym < std::min(n, 256u); ++sym)
            if (lens[sym])
                literalSpace += 1u << (15 - lens[sym]);
        table.pairs = literalSpace >= 3u << 13 && pairLiterals(out, lookupBits);
    }
    return result;
}

struct FixedTables {
    std::uint32_t lit[1u << kLitBits];
    std::uint32_t dist[1u << kDistBits];
    Table litTable{lit, 1u << kLitBits};
    Table distTable{dist, 1u << kDistBits};
    FixedTables() {
        std::uint8_t lens[288];
        std::fill(lens, lens + 144, 8);
        std::fill(lens + 144, lens + 256, 9);
        std::fill(lens + 256, lens + 280, 7);
        std::fill(lens + 280, lens + 288, 8);
        buildTable(lens, 288, Alphabet::LitLen, 9, kLitBits, litTable);
        std::fill(lens, lens + 30, 5);
        // Incomplete (codes 30 and 31 are unused, and invalid): accepted.
        buildTable(lens, 30, Alphabet::Dist, 5, kDistBits, distTable);
    }
};

const FixedTables& fixedTables() {
    static const FixedTables tables;
    return tables;
}

inline std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v; // little-endian hosts
}

inline std::uint64_t lowBits(unsigned n) {
    return (std::uint64_t{1} << n) - 1;
}

inline void store64(std::uint8_t* p, std::uint64_t v) {
    std::memcpy(p, &v, 8);
}

inline void store16(std::uint8_t* p, std::uint32_t v) {
    const std::uint16_t h = static_cast<std::uint16_t>(v);
    std::memcpy(p, &h, 2);
}

inline void copy16(std::uint8_t* dst, const std::uint8_t* src) {
    std::uint8_t v[16];
    std::memcpy(v, src, 16);
    std::memcpy(dst, v, 16);
}

// Copies a match of length bytes that starts distance bytes back, as if one byte at a time (an
// overlapping match repeats its start). Writes up to 31 bytes past the match.
inline void copyMatch(std::uint8_t* dst, unsigned distance, unsigned length) {
    const std::uint8_t* src = dst - distance;
    std::uint8_t* const end = dst + length;
    if (distance >= 16) {
        // Sixteen bytes at a time, each loaded from bytes already in place. Most matches are short:
        // the first 32 bytes go without a loop.
        copy16(dst, src);
        copy16(dst + 16, src + 16);
        while (dst + 32 < end) {
            dst += 32;
            src += 32;
            copy16(dst, src);
            copy16(dst + 16, src + 16);
        }
    } else if (distance >= 8) {
        // Word by word, each word loaded from bytes already in place.
        store64(dst, load64(src));
        store64(dst + 8, load64(src + 8));
        store64(dst + 16, load64(src + 16));
        store64(dst + 24, load64(src + 24));
        while (dst + 32 < end) {
            dst += 32;
            src += 32;
            store64(dst, load64(src));
            store64(dst + 8, load64(src + 8));
            store64(dst + 16, load64(src + 16));
            store64(dst + 24, load64(src + 24));
        }
    } else if (distance == 1) {
        const std::uint64_t v = 0x0101010101010101ull * *src;
        do {
            store64(dst, v);
            store64(dst + 8, v);
            dst += 16;
        } while (dst < end);
    } else {
        // A period of 2 to 7 bytes: the first bytes one at a time until the match is a period that is a
        // multiple of the distance and at least a word behind, then words from that far back.
        static constexpr std::uint8_t kPeriod[8] = {0, 0, 8, 9, 8, 10, 12, 14};
        const unsigned period = kPeriod[distance];
        unsigned i = 0;
        for (; i < period - distance && i < length; ++i)
            dst[i] = src[i];
        for (; i < length; i += 8)
            store64(dst + i, load64(dst + i - period));
    }
}

constexpr int kStopped = -1;     // the fast loop stopped near the end of the input
constexpr int kHistoryFull = -2; // the first window was flushed: every distance is in reach now

// The working state of one decode.
struct Decoder {
    const std::uint8_t* inStart;
    const std::uint8_t* in;
    const std::uint8_t* inEnd;
    std::uint64_t bitBuf = 0; // bits at and above bitCount are either zero or the next input bits
    unsigned bitCount = 0;
    std::size_t pad = 0; // zero bytes added past the end of the input

    std::uint8_t* out;
    std::size_t outLeft;
    std::size_t written = 0;
    bool limited = false; // the output size is a hard limit (InflateLimited)
    bool full = false;    // limited: the output took all it could and the stream produced more

    // Where the fast loop last ended a match (bit count in its low six bits).
    const std::uint8_t* resumeIn = nullptr;
    unsigned resumeBits = 0;

    unsigned pos = kWindow;     // next free byte of win
    unsigned base = kWindow;    // the current window is win[base, base + kWindow)
    unsigned history = kWindow; // lowest byte a distance may reach: kWindow until the first flush

    alignas(16) std::uint8_t win[kRoom + kSlack];
    std::uint32_t litEntries[kLitCap];
    std::uint32_t distEntries[kDistCap];
    std::uint32_t codeLenEntries[kCodeLenCap];
    std::uint8_t lens[kLitLenCodes + kDistCodes];

    // Fills the bit buffer to at least 56 bits. False once the stream has consumed more than the
    // allowed zero padding past its input.
    bool refill() {
        if (inEnd - in >= 8) {
            bitBuf |= load64(in) << bitCount;
            in += (63 - bitCount) >> 3;
            bitCount |= 56;
            return true;
        }
        while (bitCount < 56) {
            std::uint64_t byte = 0;
            if (in < inEnd)
                byte = *in++;
            else
                ++pad;
            bitBuf |= byte << bitCount;
            bitCount += 8;
        }
        return pad * 8 <= bitCount + kPadLimit * 8;
    }
    bool need(unsigned n) { return bitCount >= n || refill(); }
    void drop(unsigned n) {
        bitBuf >>= n;
        bitCount -= n;
    }
    unsigned take(unsigned n) {
        const unsigned v = static_cast<unsigned>(bitBuf & lowBits(n));
        drop(n);
        return v;
    }
    // The number of bits read so far, counted from the start of the input.
    std::uint64_t position() const { return 8 * (static_cast<std::uint64_t>(in - inStart) + pad) - bitCount; }
    // Reads from bit `at` of the input on, with the bit buffer as a refill at that bit leaves it.
    void seek(std::uint64_t at) {
        in = inStart + at / 8;
        pad = 0;
        bitBuf = 0;
        bitCount = 0;
        refill();
        drop(static_cast<unsigned>(at % 8));
        refill();
    }

    void emit(const std::uint8_t* p, std::size_t n) {
        if (n > outLeft && limited) {
            full = true; // what fits is written, then the decode stops
            n = outLeft;
        }
        if (n == 0 || outLeft < n)
            return; // a flush that does not fit is dropped
        std::memcpy(out, p, n);
        out += n;
        outLeft -= n;
        written += n;
    }
    bool windowFull() const { return pos >= base + kWindow; }
    // Flushes the full current window, which becomes the history; whatever ran past it starts the
    // next one. When the room is used up, the history and what follows move to the front.
    void flushWindow() {
        emit(win + base, kWindow);
        base += kWindow;
        history = 0;
        if (base + kWindow > kRoom) {
            const unsigned from = base - kWindow;
            std::memmove(win, win + from, pos - from);
            pos -= from;
            base = kWindow;
        }
    }

    int stored();
    int huffman(const Table& lit, const Table& dist);
    int fast(const Table& lit, const Table& dist);
    bool replay(const Table& lit, std::uint64_t from, std::uint64_t to);
    int careful(const Table& lit, const Table& dist, bool inRun);
    int dynamic();
    int run();
};

int Decoder::stored() {
    drop(bitCount & 7);
    if (!need(32))
        return TInflater::BadData;
    const unsigned len = take(16);
    const unsigned nlen = take(16);
    if (len != (nlen ^ 0xFFFF))
        return TInflater::BadData;
    // Hand the whole bytes still in the bit buffer back to the input (padding bytes sit on top).
    const std::size_t held = bitCount / 8;
    const std::size_t padHeld = std::min(pad, held);
    in -= held - padHeld;
    pad -= padHeld;
    bitBuf = 0;
    bitCount = 0;

    std::size_t left = len;
    while (left > 0) {
        const std::size_t room = base + kWindow - pos;
        const std::size_t n = std::min(left, room);
        const std::size_t avail = static_cast<std::size_t>(inEnd - in);
        const std::size_t real = std::min(n, avail);
        std::memcpy(win + pos, in, real);
        in += real;
        std::memset(win + pos + real, 0, n - real);
        pad += n - real;
        pos += static_cast<unsigned>(n);
        left -= n;
        if (pad > kPadLimit)
            return TInflater::BadData;
        if (windowFull()) {
            flushWindow();
            if (full)
                return TInflater::OutputFull;
        }
    }
    return TInflater::Ok;
}

// Codes of a block: the fast loop while the input lasts, then the careful loop, entered where a
// decoder that refills only at the codes below would stand:
// - before every code that is not a literal of the primary table, and
// - before a literal when fewer bits are held than the primary table's width.
int Decoder::huffman(const Table& lit, const Table& dist) {
    if (lit.bits == 0)
        return TInflater::BadData; // no code at all, not even end of block
    bool inRun = false;
    if (inEnd - in >= kFastInput) {
        resumeIn = in; // the block's start is such a refill point
        resumeBits = bitCount;
        const int r = fast(lit, dist);
        if (r != kStopped)
            return r;
        inRun =
            replay(lit, 8 * static_cast<std::uint64_t>(resumeIn - inStart) - (resumeBits & 63), position());
    }
    return careful(lit, dist, inRun);
}

// The distance table of blocks without distance codes: every look-up finds an invalid code.
struct NoDistance {
    std::uint32_t entries[1u << kDistBits];
    constexpr NoDistance() : entries() {
        for (std::uint32_t& e : entries)
            e = kInvalid;
    }
};
constexpr NoDistance kNoDistance;

// Decodes while at least kFastInput input bytes are left at the start of a round. Returns a result
// code when the block ended or failed, or kStopped with the decoder's state where it stopped (the last
// match it ended is in resumeIn and resumeBits). Until the first window is flushed (kEarly) distances
// are checked against the start of the output; the loop returns kHistoryFull after that flush.
// With kBmi2 the caller runs on a processor with BMI2 (and is compiled for it); kPairs: the
// literal/length table has literal pairs.
template <bool kEarly, bool kBmi2, bool kPairs>
[[gnu::always_inline]] inline int fastLoop(Decoder& d, const Table& lit, const Table& dist) {
    const std::uint32_t* const lt = lit.entries;
    const std::uint32_t* const dt = dist.bits ? dist.entries : kNoDistance.entries;
    constexpr std::uint64_t litMask = (1u << kLitBits) - 1;
    constexpr std::uint64_t distMask = (1u << kDistBits) - 1;

    // The state lives in locals here: stores to the window may alias any member.
    const std::uint8_t* ip = d.in;
    const std::uint8_t* const ipLast = d.inEnd - kFastInput;
    std::uint64_t bb = d.bitBuf;
    unsigned bc = d.bitCount;
    std::uint8_t* const win = d.win;
    std::uint8_t* op = win + d.pos;
    std::uint8_t* windowEnd = win + d.base + kWindow;
    const std::uint8_t* const lowest = win + d.history;
    // Where the window's bytes go when it is flushed, as a distance from the window. Their lines are
    // fetched into the cache while the window fills (a hint only: the address need not be valid),
    // so that the flush copies within the cache.
    std::uintptr_t flushDelta = 0;
    const auto aimFlush = [&] {
        if (d.outLeft >= kWindow)
            flushDelta =
                reinterpret_cast<std::uintptr_t>(d.out) - reinterpret_cast<std::uintptr_t>(win + d.base);
        else
            flushDelta = 0; // the window will be dropped
    };
    const auto fetchFlushTarget = [&] {
        __builtin_prefetch(
            reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(op) + flushDelta + 1024), 1);
    };
    aimFlush();

    // Only the low six bits of bc count: consuming subtracts whole entries, whose bits 0-5 are the
    // bits taken.
    const auto refill = [&] {
        bb |= load64(ip) << (bc & 63);
        ip += (~bc & 63) >> 3;
        bc |= 56;
    };
    const auto consume = [&](std::uint32_t e) {
        bb >>= e & 63;
        bc -= e;
    };
    // A literal entry: one or two literals.
    const auto literals = [&](std::uint32_t e) {
        consume(e);
        if constexpr (kPairs) {
            store16(op, e >> 16);
            op += 1 + ((e >> 6) & 1);
        } else {
            *op++ = static_cast<std::uint8_t>(e >> 16);
        }
    };
    // The value of a length or distance entry: its base plus the extra bits behind its code. Bits
    // 6-7 and 12-15 of such an entry are 0, so its low byte is the bits it takes and its second byte
    // the length of its code.
    const auto valueOf = [&](std::uint32_t e) {
        std::uint64_t taken;
        if constexpr (kBmi2) {
#if defined(__x86_64__)
            asm("bzhi %2, %1, %0" : "=r"(taken) : "r"(bb), "r"(static_cast<std::uint64_t>(e)));
#endif
        } else {
            taken = bb & lowBits(e & 63);
        }
        return entryValue(e) + static_cast<unsigned>(taken >> ((e >> 8) & 0xFF));
    };
    // Hands the state back; a window that has just filled is flushed (before an error too: a
    // decoder that flushes each window at once would have written it).
    const auto leave = [&](int result) {
        d.in = ip;
        d.bitBuf = bb;
        d.bitCount = bc & 63;
        d.pos = static_cast<unsigned>(op - win);
        if (d.windowFull())
            d.flushWindow();
        return result;
    };

    // Each round starts with at least 56 bits held and the entry of the next code looked up; it has
    // at most three refills, so it needs fewer than kFastInput input bytes. A refill only adds bits
    // above those held: an entry looked up before it stays valid.
    refill();
    std::uint32_t e = lt[bb & litMask];
    for (;;) {
        if (op >= windowEnd) {
            d.pos = static_cast<unsigned>(op - win);
            d.flushWindow();
            if (d.full)
                return leave(TInflater::OutputFull);
            op = win + d.pos;
            windowEnd = win + d.base + kWindow;
            aimFlush();
        }
        if (ip > ipLast)
            break;
        if (kEarly && d.history == 0)
            return leave(kHistoryFull);

        if (e & kLiteral) {
            // Up to four primary entries of literals (at most 11 bits each).
            literals(e);
            e = lt[bb & litMask];
            if (e & kLiteral) {
                literals(e);
                e = lt[bb & litMask];
                if (e & kLiteral) {
                    literals(e);
                    e = lt[bb & litMask];
                    if (e & kLiteral) {
                        literals(e);
                        e = lt[bb & litMask];
                        refill();
                        continue;
                    }
                }
            }
            refill();
        }
        if (e & (kLink | kEob | kInvalid)) {
            if (e & kLink) {
                consume(e);
                e = lt[entryValue(e) + (bb & lowBits(entryCodeLen(e)))];
                if (e & kLiteral) {
                    consume(e);
                    *op++ = static_cast<std::uint8_t>(entryValue(e));
                    e = lt[bb & litMask];
                    refill();
                    continue;
                }
            }
            if (e & kInvalid)
                return leave(TInflater::BadData);
            if (e & kEob) {
                consume(e);
                return leave(TInflater::Ok);
            }
        }
        // A length takes at most 20 bits with its extra bits and leaves at least 36; a distance of
        // the primary table takes at most 8 + 13 bits and leaves at least 15 for the next look-up.
        const unsigned length = valueOf(e);
        consume(e);
        e = dt[bb & distMask];
        if (e & (kLink | kInvalid)) {
            if (e & kInvalid)
                return leave(TInflater::BadData); // also: a length code in a block without distances
            consume(e);
            refill();
            e = dt[entryValue(e) + (bb & lowBits(entryCodeLen(e)))];
            if (e & kInvalid)
                return leave(TInflater::BadData);
        }
        const unsigned distance = valueOf(e);
        consume(e);
        if (kEarly && distance > static_cast<std::size_t>(op - lowest))
            return leave(TInflater::BadData); // reaches back before the first byte of output
        d.resumeIn = ip;
        d.resumeBits = bc;

        // The next entry is looked up before the copy, which does not depend on it.
        e = lt[bb & litMask];
        copyMatch(op, distance, length);
        op += length;
        fetchFlushTarget();
        refill();
    }
    return leave(kStopped);
}

template <bool kBmi2>
[[gnu::always_inline]] inline int fastLoops(Decoder& d, const Table& lit, const Table& dist) {
    int r = kHistoryFull;
    if (d.history)
        r = lit.pairs ? fastLoop<true, kBmi2, true>(d, lit, dist)
                      : fastLoop<true, kBmi2, false>(d, lit, dist);
    if (r != kHistoryFull)
        return r;
    return lit.pairs ? fastLoop<false, kBmi2, true>(d, lit, dist)
                     : fastLoop<false, kBmi2, false>(d, lit, dist);
}

int fastGeneric(Decoder& d, const Table& lit, const Table& dist) {
    return fastLoops<false>(d, lit, dist);
}

#if defined(__x86_64__)
// The same loop with the bit-field instructions of BMI2 (shifts by any register, masks in one step).
[[gnu::target("bmi2")]] int fastBmi2(Decoder& d, const Table& lit, const Table& dist) {
    return fastLoops<true>(d, lit, dist);
}
#endif

int Decoder::fast(const Table& lit, const Table& dist) {
#if defined(__x86_64__)
    static const bool haveBmi2 = __builtin_cpu_supports("bmi2");
    if (haveBmi2)
        return fastBmi2(*this, lit, dist);
#endif
    return fastGeneric(*this, lit, dist);
}

// Reads the literals from `from` (a refill point) to `to` again the way the careful loop takes them,
// one code at a time, so that it stands at `to` as it would have had it decoded them itself. True when
// it is then inside a run of literals (enough bits held to look up the next code without a refill).
bool Decoder::replay(const Table& lit, std::uint64_t from, std::uint64_t to) {
    const std::uint32_t* const lt = lit.entries;
    constexpr std::uint64_t litMask = (1u << kLitBits) - 1;
    seek(from);
    bool atRefill = true;
    while (position() < to) {
        std::uint32_t e;
        if (atRefill) {
            refill();
            e = lt[bitBuf & litMask];
            if (e & kLink) {
                drop(entryBits(e));
                e = lt[entryValue(e) + (bitBuf & lowBits(entryCodeLen(e)))];
            }
        } else {
            e = lt[bitBuf & litMask];
            if (!(e & kLiteral)) {
                atRefill = true; // a long code: looked up after a refill
                continue;
            }
        }
        drop(entryCodeLen(e)); // the first literal of a pair only
        atRefill = bitCount < lit.bits;
    }
    return !atRefill;
}

// One code at a time, refilling before each code that is not a primary literal and whenever fewer bits
// than the primary width are held; bytes past the input's end read as zero bits.
int Decoder::careful(const Table& lit, const Table& dist, bool inRun) {
    const std::uint32_t* const lt = lit.entries;
    const std::uint32_t* const dt = dist.entries;
    constexpr std::uint64_t litMask = (1u << kLitBits) - 1;
    constexpr std::uint64_t distMask = (1u << kDistBits) - 1;
    for (;;) {
        std::uint32_t e;
        if (inRun) {
            inRun = false;
            e = lt[bitBuf & litMask];
            if (!(e & kLiteral))
                continue;
        } else {
            // 56 bits cover the longest symbol: 15 + 5 bits of length, 15 + 13 bits of distance.
            if (!refill())
                return TInflater::BadData;
            e = lt[bitBuf & litMask];
            if (e & kLink) {
                drop(entryBits(e));
                e = lt[entryValue(e) + (bitBuf & lowBits(entryCodeLen(e)))];
            }
        }
        if (e & kLiteral) {
            // Literals run on without a refill while the bits held cover the next primary look-up and
            // its code; anything else goes back through the refill above.
            do {
                drop(entryCodeLen(e));
                win[pos++] = static_cast<std::uint8_t>(entryValue(e));
                if (windowFull()) {
                    flushWindow();
                    if (full)
                        return TInflater::OutputFull;
                }
                if (bitCount < lit.bits)
                    break;
                e = lt[bitBuf & litMask];
            } while (e & kLiteral);
            continue;
        }
        if (e & kInvalid)
            return TInflater::BadData;
        if (e & kEob) {
            drop(entryBits(e));
            return TInflater::Ok;
        }
        const unsigned length =
            entryValue(e) + static_cast<unsigned>((bitBuf & lowBits(entryBits(e))) >> entryCodeLen(e));
        drop(entryBits(e));

        if (dist.bits == 0)
            return TInflater::BadData; // a length code in a block without distance codes
        e = dt[bitBuf & distMask];
        if (e & kLink) {
            drop(entryBits(e));
            e = dt[entryValue(e) + (bitBuf & lowBits(entryCodeLen(e)))];
        }
        if (e & kInvalid)
            return TInflater::BadData;
        const unsigned distance =
            entryValue(e) + static_cast<unsigned>((bitBuf & lowBits(entryBits(e))) >> entryCodeLen(e));
        drop(entryBits(e));
        if (distance > pos - history)
            return TInflater::BadData; // reaches back before the first byte of output

        copyMatch(win + pos, distance, length);
        pos += length;
        if (windowFull()) {
            flushWindow();
            if (full)
                return TInflater::OutputFull;
        }
    }
}

int Decoder::dynamic() {
    if (!need(14))
        return TInflater::BadData;
    const unsigned hlit = take(5) + 257;
    const unsigned hdist = take(5) + 1;
    const unsigned hclen = take(4) + 4;
    if (hlit > kLitLenCodes || hdist > kDistCodes)
        return TInflater::BadData;

    std::uint8_t codeLens[kCodeLenCodes] = {};
    for (unsigned i = 0; i < hclen; ++i) {
        if (!need(3))
            return TInflater::BadData;
        codeLens[kCodeLenOrder[i]] = static_cast<std::uint8_t>(take(3));
    }
    Table cl{codeLenEntries, kCodeLenCap};
    if (const int r = buildTable(codeLens, kCodeLenCodes, Alphabet::CodeLen, kCodeLenBits, kCodeLenBits, cl))
        return r;
    if (cl.bits == 0)
        return TInflater::BadData; // no code-length code to read the lengths with

    const unsigned total = hlit + hdist;
    const std::uint64_t clMask = lowBits(cl.bits);
    unsigned prev = 0;
    for (unsigned i = 0; i < total;) {
        if (!need(14))
            return TInflater::BadData;
        const std::uint32_t e = codeLenEntries[bitBuf & clMask];
        if (e & kInvalid)
            return TInflater::BadData;
        drop(entryBits(e));
        const unsigned sym = entryValue(e);
        if (sym < 16) {
            lens[i++] = static_cast<std::uint8_t>(sym);
            prev = sym;
            continue;
        }
        unsigned repeat;
        unsigned value = 0;
        if (sym == 16) {
            repeat = 3 + take(2);
            value = prev;
        } else if (sym == 17) {
            repeat = 3 + take(3);
            prev = 0;
        } else {
            repeat = 11 + take(7);
            prev = 0;
        }
        if (i + repeat > total)
            return TInflater::BadData;
        std::fill(lens + i, lens + i + repeat, static_cast<std::uint8_t>(value));
        i += repeat;
    }

    Table lit{litEntries, kLitCap};
    Table dist{distEntries, kDistCap};
    if (const int r = buildTable(lens, hlit, Alphabet::LitLen, kLitBits, kLitBits, lit))
        return r;
    if (const int r = buildTable(lens + hlit, hdist, Alphabet::Dist, kDistBits, kDistBits, dist))
        return r;
    return huffman(lit, dist);
}

int Decoder::run() {
    bool last = false;
    while (!last) {
        if (!need(3))
            return TInflater::BadData;
        last = take(1) != 0;
        int r = TInflater::Ok;
        switch (take(2)) {
        case 0:
            r = stored();
            break;
        case 1:
            r = huffman(fixedTables().litTable, fixedTables().distTable);
            break;
        case 2:
            r = dynamic();
            break;
        default:
            return TInflater::BadBlock;
        }
        if (r != TInflater::Ok)
            return r; // what is still in the window is not flushed
    }
    emit(win + base, pos - base);
    return full ? TInflater::OutputFull : TInflater::Ok;
}

} // namespace

int TInflater::Inflate(const void* input, std::size_t inputSize, void* output, std::size_t outputSize) {
    return Run(input, inputSize, output, outputSize, false);
}

int TInflater::InflateLimited(const void* input, std::size_t inputSize, void* output,
                              std::size_t outputSize) {
    return Run(input, inputSize, output, outputSize, true);
}

int TInflater::Run(const void* input, std::size_t inputSize, void* output, std::size_t outputSize,
                   bool limited) {
    fWritten = 0;
    std::unique_ptr<Decoder> d(new (std::nothrow) Decoder);
    if (!d)
        return OutOfMemory;
    d->inStart = static_cast<const std::uint8_t*>(input);
    d->in = d->inStart;
    d->inEnd = d->in + (input ? inputSize : 0);
    d->out = static_cast<std::uint8_t*>(output);
    d->outLeft = output ? outputSize : 0;
    d->limited = limited;
    const int result = d->run();
    fWritten = d->written;
    return result;
}

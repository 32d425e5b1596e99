#include "Inflate.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

// How the decoder works:
// - Bits are read through a 64-bit buffer, refilled eight bytes at a time while at least eight input
//   bytes remain and one byte at a time near the end, where bytes past the input read as zero.
// - Huffman codes are decoded through multi-bit lookup tables: a primary table indexed by the next
//   few bits and, for longer codes, sub-tables indexed by the bits that follow. Each 32-bit entry says
//   what the code means (literal, end of block, length or distance base with its extra bits, link to a
//   sub-table, invalid) and how many bits it takes.
// - Output goes through a 32 KiB window. The buffer holds the previous window (the history that
//   distances reach back into) followed by the window being filled, so that a match is a plain forward
//   copy. When the current window is full it is flushed and becomes the history.

namespace {

constexpr unsigned kWindow = 32768;
constexpr unsigned kChunk = 2 * kWindow; // the current window ends here
constexpr unsigned kSlack = 258 + 16;    // a match may run past the window end by this much
constexpr std::size_t kPadLimit = 8;     // zero bytes past the input end a stream may consume

constexpr unsigned kLitBits = 11; // primary width of literal/length tables
constexpr unsigned kDistBits = 8; // primary width of distance tables
constexpr unsigned kCodeLenBits = 7;

// Bounds of the tables: primary table plus one sub-table of at most 2^(15 - root) entries per symbol
// longer than root.
constexpr unsigned kLitCap = (1u << kLitBits) + 288 * (1u << (15 - kLitBits));
constexpr unsigned kDistCap = (1u << kDistBits) + 32 * (1u << (15 - kDistBits));
constexpr unsigned kCodeLenCap = 1u << kCodeLenBits;

// Table entry: bits 0-7 bits taken, 8-23 value, 24-27 extra bits (or sub-table width), 28-31 kind.
enum : std::uint32_t {
    kBase = 0,           // length or distance base; extra bits follow
    kEob = 1u << 28,     // end of block
    kLink = 2u << 28,    // link to a sub-table: value is its offset, extra its width
    kInvalid = 4u << 28, // a code that means nothing
    kLiteral = 8u << 28, // a literal byte (and every code-length symbol)
};

constexpr std::uint32_t makeEntry(std::uint32_t kind, std::uint32_t value, std::uint32_t extra,
                                  std::uint32_t bits) {
    return kind | (extra << 24) | (value << 8) | bits;
}
inline unsigned entryBits(std::uint32_t e) {
    return e & 0xFF;
}
inline unsigned entryValue(std::uint32_t e) {
    return (e >> 8) & 0xFFFF;
}
inline unsigned entryExtra(std::uint32_t e) {
    return (e >> 24) & 0xF;
}

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                         33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kCodeLenOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

enum class Alphabet { LitLen, Dist, CodeLen };

std::uint32_t symbolEntry(Alphabet alphabet, unsigned sym, unsigned bits) {
    switch (alphabet) {
    case Alphabet::CodeLen:
        return makeEntry(kLiteral, sym, 0, bits);
    case Alphabet::LitLen:
        if (sym < 256)
            return makeEntry(kLiteral, sym, 0, bits);
        if (sym == 256)
            return makeEntry(kEob, 0, 0, bits);
        if (sym - 257 < 29)
            return makeEntry(kBase, kLengthBase[sym - 257], kLengthExtra[sym - 257], bits);
        return makeEntry(kInvalid, 0, 0, bits);
    case Alphabet::Dist:
        if (sym < 30)
            return makeEntry(kBase, kDistBase[sym], kDistExtra[sym], bits);
        return makeEntry(kInvalid, 0, 0, bits);
    }
    return makeEntry(kInvalid, 0, 0, bits);
}

struct Table {
    std::uint32_t* entries;
    unsigned capacity;
    unsigned bits = 0; // primary width; 0 when the code set is empty and no table exists
};

// Builds the lookup table of a canonical Huffman code from n code lengths (0 to 15). Returns 0 for a
// complete set (or a single code of length 1) and for an empty set (no table), 1 for an incomplete set,
// 2 for an over-subscribed set and 3 when the table would not fit.
int buildTable(const std::uint8_t* lens, unsigned n, Alphabet alphabet, unsigned wantBits, Table& table) {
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
    const unsigned root = std::clamp(wantBits, minLen, maxLen);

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
    if (used > table.capacity)
        return 3;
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
            std::fill(next, next + (1u << curr), invalid);
            low = huff & mask;
            out[low] = makeEntry(kLink, static_cast<std::uint32_t>(next - out), curr, root);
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
    table.bits = root;
    return result;
}

struct FixedTables {
    std::uint32_t lit[512];
    std::uint32_t dist[32];
    Table litTable{lit, 512};
    Table distTable{dist, 32};
    FixedTables() {
        std::uint8_t lens[288];
        std::fill(lens, lens + 144, 8);
        std::fill(lens + 144, lens + 256, 9);
        std::fill(lens + 256, lens + 280, 7);
        std::fill(lens + 280, lens + 288, 8);
        buildTable(lens, 288, Alphabet::LitLen, 9, litTable);
        std::fill(lens, lens + 30, 5);
        buildTable(lens, 30, Alphabet::Dist, 5, distTable); // incomplete (codes 30, 31 unused): accepted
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

// The working state of one decode.
struct Decoder {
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

    unsigned pos = kWindow;     // next free byte of win; the current window is win[kWindow, kChunk)
    unsigned history = kWindow; // lowest byte a distance may reach: kWindow until the first flush

    alignas(16) std::uint8_t win[kChunk + kSlack];
    std::uint32_t litEntries[kLitCap];
    std::uint32_t distEntries[kDistCap];
    std::uint32_t codeLenEntries[kCodeLenCap];
    std::uint8_t lens[286 + 30];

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
    // Flushes the full current window; whatever ran past it starts the next one.
    void flushWindow() {
        emit(win + kWindow, kWindow);
        std::memmove(win, win + kWindow, pos - kWindow);
        pos -= kWindow;
        history = 0;
    }

    int stored();
    int huffman(const Table& lit, const Table& dist);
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
        const std::size_t room = kChunk - pos;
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
        if (pos == kChunk) {
            flushWindow();
            if (full)
                return TInflater::OutputFull;
        }
    }
    return TInflater::Ok;
}

int Decoder::huffman(const Table& lit, const Table& dist) {
    if (lit.bits == 0)
        return TInflater::BadData; // no code at all, not even end of block
    const std::uint32_t* const lt = lit.entries;
    const std::uint32_t* const dt = dist.entries;
    const std::uint64_t litMask = lowBits(lit.bits);
    const std::uint64_t distMask = lowBits(dist.bits);
    for (;;) {
        // 56 bits cover the longest symbol: 15 + 5 bits of length, 15 + 13 bits of distance.
        if (!refill())
            return TInflater::BadData;
        std::uint32_t e = lt[bitBuf & litMask];
        if (e & kLink) {
            drop(lit.bits);
            e = lt[entryValue(e) + (bitBuf & lowBits(entryExtra(e)))];
        }
        if (static_cast<std::int32_t>(e) < 0) {
            // Literals run on without a refill while the bits held cover the next primary look-up and
            // its code; anything else goes back through the refill above.
            do {
                drop(entryBits(e));
                win[pos++] = static_cast<std::uint8_t>(entryValue(e));
                if (pos == kChunk) {
                    flushWindow();
                    if (full)
                        return TInflater::OutputFull;
                }
                if (bitCount < lit.bits)
                    break;
                e = lt[bitBuf & litMask];
            } while (static_cast<std::int32_t>(e) < 0);
            continue;
        }
        if (e & kInvalid)
            return TInflater::BadData;
        drop(entryBits(e));
        if (e & kEob)
            return TInflater::Ok;
        const unsigned length = entryValue(e) + take(entryExtra(e));

        if (dist.bits == 0)
            return TInflater::BadData; // a length code in a block without distance codes
        e = dt[bitBuf & distMask];
        if (e & kLink) {
            drop(dist.bits);
            e = dt[entryValue(e) + (bitBuf & lowBits(entryExtra(e)))];
        }
        if (e & kInvalid)
            return TInflater::BadData;
        drop(entryBits(e));
        const unsigned distance = entryValue(e) + take(entryExtra(e));
        if (distance > pos - history)
            return TInflater::BadData; // reaches back before the first byte of output

        std::uint8_t* dst = win + pos;
        const std::uint8_t* src = dst - distance;
        if (distance >= 8) {
            // Eight bytes at a time; may write up to seven bytes past the match, into bytes not yet
            // produced.
            std::uint8_t* const end = dst + length;
            do {
                std::memcpy(dst, src, 8);
                dst += 8;
                src += 8;
            } while (dst < end);
        } else if (distance == 1) {
            std::memset(dst, *src, length);
        } else {
            for (unsigned i = 0; i < length; ++i)
                dst[i] = src[i];
        }
        pos += length;
        if (pos >= kChunk) {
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
    if (hlit > 286 || hdist > 30)
        return TInflater::BadData;

    std::uint8_t codeLens[19] = {};
    for (unsigned i = 0; i < hclen; ++i) {
        if (!need(3))
            return TInflater::BadData;
        codeLens[kCodeLenOrder[i]] = static_cast<std::uint8_t>(take(3));
    }
    Table cl{codeLenEntries, kCodeLenCap};
    if (const int r = buildTable(codeLens, 19, Alphabet::CodeLen, kCodeLenBits, cl))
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
    if (const int r = buildTable(lens, hlit, Alphabet::LitLen, kLitBits, lit))
        return r;
    if (const int r = buildTable(lens + hlit, hdist, Alphabet::Dist, kDistBits, dist))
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
    emit(win + kWindow, pos - kWindow);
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
    d->in = static_cast<const std::uint8_t*>(input);
    d->inEnd = d->in + (input ? inputSize : 0);
    d->out = static_cast<std::uint8_t*>(output);
    d->outLeft = output ? outputSize : 0;
    d->limited = limited;
    const int result = d->run();
    fWritten = d->written;
    return result;
}

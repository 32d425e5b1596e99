/*
 * Checks TInflater, the raw DEFLATE decoder, on two kinds of stream: those zlib packs from known
 * data, and those written bit by bit to hit one rule or one defect. The helper inflate() decodes
 * into a buffer prefilled with '#', so a test can tell the bytes the decoder wrote from those it
 * left alone. Dynamic turns code lengths into codes through canonical() and must write its header
 * before any symbol. Many expected sizes follow from output reaching the caller in windows of
 * 32768 bytes.
 */
#include "shared/archive/Inflate.h"
#include "ZipTestUtil.h"

#include <gtest/gtest.h>

#include <map>

using ziptest::BitWriter;

namespace {

// The outcome of one decode. out is not cut to written, so the bytes behind written can still be
// compared with the fill.
struct Decoded {
    int result;
    std::string out; // the whole output buffer
    std::size_t written;
};

// Decodes into a buffer of capacity bytes that starts filled with '#'.
Decoded inflate(const std::string& in, std::size_t capacity) {
    Decoded d{0, std::string(capacity, '#'), 0};
    TInflater inflater;
    d.result = inflater.Inflate(in.data(), in.size(), d.out.data(), d.out.size());
    d.written = inflater.OutputWritten();
    return d;
}

// Canonical Huffman codes (RFC 1951) of a list of code lengths.
std::vector<std::uint32_t> canonical(const std::vector<unsigned>& lens) {
    // Codes of one length are consecutive numbers, given out in symbol order. For lengths {1, 2,
    // 2}: count[1] is 1 and count[2] is 2, next[1] becomes 0 and next[2] becomes (0 + 1) << 1 = 2,
    // so the codes are 0, 10 and 11 in binary.
    unsigned count[16] = {}, next[16] = {};
    for (unsigned l : lens)
        if (l)
            ++count[l];
    // Length 0 means an unused symbol and is not counted above; count[0] has to stay 0 because the
    // first round adds it in.
    for (unsigned bits = 1, code = 0; bits < 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<std::uint32_t> codes(lens.size());
    for (std::size_t i = 0; i < lens.size(); ++i)
        if (lens[i])
            codes[i] = next[lens[i]]++;
    return codes;
}

// A dynamic block header. The code-length code gives 4 bits to symbols 0 to 12 and 5 bits to 13 to 18
// (complete), so any length and any repeat can be written; lengths are written one symbol each unless
// a sequence of raw code-length symbols (symbol, extra bits value) is given.
struct Dynamic {
    std::vector<unsigned> lit, dist;
    std::vector<std::uint32_t> litCodes, distCodes;

    // The codes are computed from the members, as the parameters have been moved from by then.
    // This works because lit and dist are declared, and so initialized, before litCodes and
    // distCodes.
    Dynamic(std::vector<unsigned> litLens, std::vector<unsigned> distLens)
        : lit(std::move(litLens)), dist(std::move(distLens)), litCodes(canonical(lit)),
          distCodes(canonical(dist)) {}

    static std::vector<unsigned> clLens() {
        // 13 codes of 4 bits and 6 of 5 bits fill the code space exactly: 13/16 + 6/32 = 1.
        std::vector<unsigned> l(19, 4);
        for (unsigned s = 13; s < 19; ++s)
            l[s] = 5;
        return l;
    }
    // hlit and hdist replace the counts the header claims, 0 meaning the true size of lit or dist.
    // A non-empty seq replaces the lengths themselves, so a test can write a header that
    // contradicts its own tables.
    void header(BitWriter& w, bool final, std::vector<std::pair<unsigned, unsigned>> seq = {},
                unsigned hlit = 0, unsigned hdist = 0) const {
        w.bits(final, 1);
        w.bits(2, 2);
        // Counts are stored less their minimum: 258 literal/length codes are written as 1, and a
        // claimed 287 still fits the 5 bits, as 30.
        w.bits((hlit ? hlit : static_cast<unsigned>(lit.size())) - 257, 5);
        w.bits((hdist ? hdist : static_cast<unsigned>(dist.size())) - 1, 5);
        w.bits(19 - 4, 4);
        static const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        const auto cl = clLens();
        for (unsigned s : order)
            w.bits(cl[s], 3);
        const auto clCodes = canonical(cl);
        // Both sets of lengths form one sequence without a border. A length of 0 to 15 is its own
        // symbol and needs no extra bits.
        if (seq.empty()) {
            for (unsigned l : lit)
                seq.push_back({l, 0});
            for (unsigned l : dist)
                seq.push_back({l, 0});
        }
        // Symbol 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros and 18
        // writes 11 to 138; the extra bits hold the count less its minimum. So {18, 86} stands for
        // 97 zeros.
        for (auto [sym, extra] : seq) {
            w.code(clCodes[sym], cl[sym]);
            if (sym == 16)
                w.bits(extra, 2);
            else if (sym == 17)
                w.bits(extra, 3);
            else if (sym == 18)
                w.bits(extra, 7);
        }
    }
    // Codes go through code() and plain numbers through bits(), since DEFLATE packs codes from
    // their highest bit and other fields from their lowest.
    void litSym(BitWriter& w, unsigned sym) const { w.code(litCodes[sym], lit[sym]); }
    void distSym(BitWriter& w, unsigned sym) const { w.code(distCodes[sym], dist[sym]); }
};

// Literal/length lengths of 257 (or more) symbols with the given ones set.
std::vector<unsigned> lengths(std::size_t n, std::map<unsigned, unsigned> set) {
    std::vector<unsigned> l(n, 0);
    for (auto [sym, len] : set)
        l[sym] = len;
    return l;
}

// --- Streams made by zlib ---------------------------------------------------------------------------

TEST(Inflate, DecodesZlibStreamsOfEveryLevelAndStrategy) {
    std::string mixed =
        ziptest::textBytes(60000, 1) + ziptest::randomBytes(30000, 2) + std::string(50000, 'z');
    for (int i = 0; i < 2000; ++i)
        mixed += "ab";
    const std::vector<std::pair<const char*, std::string>> inputs = {
        {"empty", ""},
        {"one byte", "a"},
        {"text", ziptest::textBytes(200000, 4)},
        {"random", ziptest::randomBytes(100000, 5)},
        {"mixed", mixed},
    };
    struct Mode {
        int level, strategy;
    };
    // Ten levels and four strategies make 14 modes, each run on all 5 inputs. Level 0 gives stored
    // blocks, Z_FIXED rules out dynamic codes, Z_HUFFMAN_ONLY uses no matches and Z_RLE only
    // matches at distance 1.
    std::vector<Mode> modes;
    for (int level = 0; level <= 9; ++level)
        modes.push_back({level, Z_DEFAULT_STRATEGY});
    for (int strategy : {Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED})
        modes.push_back({6, strategy});

    for (const auto& [name, data] : inputs) {
        for (const Mode& m : modes) {
            const std::string packed = ziptest::zlibDeflate(data, m.level, m.strategy);
            const Decoded d = inflate(packed, data.size() + 10);
            ASSERT_EQ(d.result, TInflater::Ok) << name << " level " << m.level << " strategy " << m.strategy;
            ASSERT_EQ(d.written, data.size()) << name << " level " << m.level << " strategy " << m.strategy;
            ASSERT_TRUE(d.out == data + "##########")
                << name << " level " << m.level << " strategy " << m.strategy;
        }
    }
}

TEST(Inflate, OutputOfExactlyOneWindow) {
    const std::string data = ziptest::textBytes(32768, 8);
    const Decoded d = inflate(ziptest::zlibDeflate(data, 6), 32768);
    EXPECT_EQ(d.result, TInflater::Ok);
    EXPECT_EQ(d.written, 32768u);
    EXPECT_TRUE(d.out == data);
}

// 70000 bytes are two full windows and 4464 bytes. With room for 40000, the first window leaves
// 7232 bytes free; the second does not fit and is dropped whole, while the last 4464 do fit and
// land right behind the first. The result is still Ok, so only OutputWritten shows the gap.
TEST(Inflate, WindowThatDoesNotFitIsDroppedAndLaterPartialWindowWritten) {
    const std::string data = ziptest::textBytes(70000, 9);
    const Decoded d = inflate(ziptest::zlibDeflate(data, 6), 40000);
    EXPECT_EQ(d.result, TInflater::Ok);
    EXPECT_EQ(d.written, 32768u + 4464u);
    EXPECT_TRUE(d.out.substr(0, 32768) == data.substr(0, 32768));
    EXPECT_TRUE(d.out.substr(32768, 4464) == data.substr(65536));
    EXPECT_EQ(d.out.substr(32768 + 4464), std::string(40000 - 32768 - 4464, '#'));
}

// A hard output limit keeps every byte that fits, in order, and stops the decode there: through
// Huffman blocks, stored blocks, and exactly at the limit.
TEST(Inflate, LimitedOutputKeepsWhatFitsAndStops) {
    // InflateLimited cuts a window that does not fit instead of dropping it: with room for 40000,
    // 7232 bytes of the second window are kept. OutputFull is reported only if data is left over,
    // so a limit equal to the 70000 bytes gives Ok.
    const std::string text = ziptest::textBytes(70000, 9);
    const std::string random = ziptest::randomBytes(70000, 12);
    struct Case {
        const char* label;
        std::string data;
        int level;
        std::size_t capacity;
        int result;
    };
    const Case cases[] = {
        {"huffman, cut inside the second window", text, 6, 40000, TInflater::OutputFull},
        {"stored blocks", random, 0, 50000, TInflater::OutputFull},
        {"limit of exactly one window", text, 6, 32768, TInflater::OutputFull},
        {"limit equal to the stream", text, 6, 70000, TInflater::Ok},
        {"limit beyond the stream", text, 6, 80000, TInflater::Ok},
    };
    for (const Case& c : cases) {
        const std::string packed = ziptest::zlibDeflate(c.data, c.level);
        std::string out(c.capacity, '#');
        TInflater inflater;
        EXPECT_EQ(inflater.InflateLimited(packed.data(), packed.size(), out.data(), out.size()), c.result)
            << c.label;
        const std::size_t kept = std::min(c.capacity, c.data.size());
        EXPECT_EQ(inflater.OutputWritten(), kept) << c.label;
        EXPECT_TRUE(out.substr(0, kept) == c.data.substr(0, kept)) << c.label;
        EXPECT_EQ(out.substr(kept), std::string(c.capacity - kept, '#')) << c.label;
    }
}

TEST(Inflate, TruncatedOrCorruptedStreamsEndWithAResult) {
    const std::string data = ziptest::textBytes(100000, 10) + ziptest::randomBytes(20000, 11);
    const std::string packed = ziptest::zlibDeflate(data, 9);
    for (std::size_t cut = 0; cut < packed.size(); cut += 97) {
        const Decoded d = inflate(packed.substr(0, cut), data.size());
        EXPECT_TRUE(d.result == TInflater::BadData || d.result == TInflater::BadBlock) << cut;
    }
    std::mt19937 rng(12);
    // One flipped bit may still leave a valid stream that decodes to other bytes, so only the
    // range of the result and the output size are checked. The fixed seed makes a failure
    // repeatable.
    for (int i = 0; i < 300; ++i) {
        std::string bad = packed;
        bad[rng() % bad.size()] ^= static_cast<char>(1 << (rng() % 8));
        const Decoded d = inflate(bad, data.size());
        EXPECT_LE(d.written, data.size());
        EXPECT_GE(d.result, 0);
        EXPECT_LE(d.result, 2);
    }
}

// --- Hand-made streams -------------------------------------------------------------------------------

TEST(Inflate, EmptyFinalStoredBlockSucceedsWithoutOutput) {
    // The explicit length 5 keeps the NUL bytes in the string. The first byte sets the final bit
    // and type 0, then come LEN 0 and NLEN 0xFFFF, its complement.
    const Decoded d = inflate(std::string("\x01\x00\x00\xFF\xFF", 5), 4);
    EXPECT_EQ(d.result, TInflater::Ok);
    EXPECT_EQ(d.out, "####");
}

TEST(Inflate, EmptyInputReadsAsZeroBitsAndFails) {
    const Decoded d = inflate("", 4);
    EXPECT_EQ(d.result, TInflater::BadData); // a stored block with LEN 0 and NLEN 0
    EXPECT_EQ(d.out, "####");
}

TEST(Inflate, InputEndingEarlyReadsAsZeroBits) {
    BitWriter w; // fixed block: 'a', end of block (seven zero bits), the last byte left off
    w.bits(1, 1);
    w.bits(1, 2);
    ziptest::fixedLitLen(w, 'a');
    ziptest::fixedLitLen(w, 256);
    const std::string full = w.data();
    // 3 header bits, 8 for 'a' and 7 for the end code make 18, so the third byte holds just the
    // last two zeros of the end code. Zero bits read past the input replace them exactly.
    ASSERT_EQ(full.size(), 3u);
    ASSERT_EQ(full[2], '\0');
    const Decoded d = inflate(full.substr(0, 2), 1);
    EXPECT_EQ(d.result, TInflater::Ok);
    EXPECT_EQ(d.out, "a");
}

TEST(Inflate, StreamThatWouldDecodeZeroBitsForeverStops) {
    // The literal 'a' has the one-bit code 0, so the zero bits past the end would be 'a' forever.
    const Dynamic dyn(lengths(258, {{'a', 1}, {256, 2}, {257, 2}}), {1});
    BitWriter w;
    dyn.header(w, true);
    dyn.litSym(w, 'a');
    // Nothing written means that the decoder gave up before the repeated 'a' filled its first
    // window, not when the 100000 bytes of output ran out.
    const Decoded d = inflate(w.data(), 100000);
    EXPECT_EQ(d.result, TInflater::BadData);
    EXPECT_EQ(d.written, 0u);
}

TEST(Inflate, ErrorKeepsFlushedWindowsAndDropsTheRest) {
    const std::string data = ziptest::randomBytes(40000, 13);
    BitWriter w;
    w.bits(0, 1); // stored, not final
    w.bits(0, 2);
    w.align();
    w.bits(40000, 16);
    w.bits(40000 ^ 0xFFFF, 16);
    w.bytes(data);
    w.bits(1, 1); // block type 3
    w.bits(3, 2);
    // The stored data decodes fully, but only its first window has been flushed when the bad block
    // is met; the other 7232 bytes are lost.
    const Decoded d = inflate(w.data(), 50000);
    EXPECT_EQ(d.result, TInflater::BadBlock);
    EXPECT_EQ(d.written, 32768u);
    EXPECT_TRUE(d.out.substr(0, 32768) == data.substr(0, 32768));
    EXPECT_EQ(d.out.substr(32768), std::string(50000 - 32768, '#'));
}

// Streams with one defect each, and the result they give.
TEST(Inflate, DefectiveStreamsGiveTheirResult) {
    struct Case {
        const char* name;
        std::string stream;
        int result;
    };
    std::vector<Case> cases;
    auto fixedHeader = [](BitWriter& w) {
        w.bits(1, 1);
        w.bits(1, 2);
    };
    for (unsigned distCode : {30u, 31u}) {
        BitWriter w;
        fixedHeader(w);
        ziptest::fixedLitLen(w, 'a');
        ziptest::fixedLitLen(w, 257);
        w.code(distCode, 5);
        cases.push_back({"fixed distance code 30/31", w.data(), TInflater::BadData});
    }
    {
        BitWriter w;
        fixedHeader(w);
        ziptest::fixedLitLen(w, 286);
        cases.push_back({"fixed length code 286", w.data(), TInflater::BadData});
    }
    {
        BitWriter w; // distance 2 after one byte
        fixedHeader(w);
        ziptest::fixedLitLen(w, 'a');
        ziptest::fixedLitLen(w, 257);
        w.code(1, 5);
        ziptest::fixedLitLen(w, 256);
        cases.push_back({"distance before the first byte", w.data(), TInflater::BadData});
    }
    {
        BitWriter w;
        w.bits(1, 1);
        w.bits(3, 2);
        cases.push_back({"block type 3", w.data(), TInflater::BadBlock});
    }
    {
        BitWriter w;
        w.bits(1, 1);
        w.bits(0, 2);
        w.align();
        w.bits(5, 16);
        w.bits(5, 16);
        cases.push_back({"stored LEN/NLEN mismatch", w.data(), TInflater::BadData});
    }
    const std::vector<unsigned> goodLit = lengths(258, {{'a', 1}, {256, 2}, {257, 2}});
    // Adds one dynamic block per call. Only a case expected to be Ok gets a literal and an end
    // code; codes made from broken lengths would mean nothing.
    auto dynamicCase = [&](const char* name, std::vector<unsigned> lit, std::vector<unsigned> dist,
                           int result, std::vector<std::pair<unsigned, unsigned>> seq = {}, unsigned hlit = 0,
                           unsigned hdist = 0) {
        const Dynamic dyn(std::move(lit), std::move(dist));
        BitWriter w;
        dyn.header(w, true, std::move(seq), hlit, hdist);
        if (result == TInflater::Ok) {
            dyn.litSym(w, 'a');
            dyn.litSym(w, 256);
        }
        w.bytes(std::string(4, '\xFF')); // never zero bits after the header
        cases.push_back({name, w.data(), result});
    };
    dynamicCase("HLIT above 286", goodLit, {1}, TInflater::BadData, {}, 287);
    dynamicCase("HDIST above 30", goodLit, {1}, TInflater::BadData, {}, 0, 31);
    // An incomplete set leaves codes unused: 1/2 + 1/4 = 3/4 here, 1/4 in the next case. That
    // gives BadData, while an over-subscribed set such as 3 * 1/2 gives BadBlock.
    dynamicCase("incomplete literal/length set", lengths(258, {{'a', 1}, {256, 2}}), {1}, TInflater::BadData);
    dynamicCase("incomplete distance set", goodLit, {2}, TInflater::BadData);
    dynamicCase("over-subscribed literal/length set", lengths(258, {{'a', 1}, {256, 1}, {257, 1}}), {1},
                TInflater::BadBlock);
    dynamicCase("over-subscribed distance set", goodLit, {1, 1, 1}, TInflater::BadBlock);
    dynamicCase("empty literal/length set", lengths(258, {}), {1}, TInflater::BadData);
    dynamicCase("empty distance set, literals only", goodLit, {0}, TInflater::Ok);
    // 258 + 1 lengths: 'a' is 97 zeros then a 1, then 18 with 127 = 138 zeros runs past the end.
    dynamicCase("repeat past the declared lengths", goodLit, {1}, TInflater::BadData,
                {{18, 97 - 11}, {1, 0}, {18, 127}, {18, 127}});
    dynamicCase("repeat of length 0 first", goodLit, {1}, TInflater::BadData,
                {{16, 3}, {18, 127}, {18, 127}});

    // Bytes behind the stream are never read, but they let the decoder take its fast path.
    for (const std::string& tail : {std::string(), std::string(64, '\xFF')}) {
        for (const Case& c : cases) {
            const Decoded d = inflate(c.stream + tail, 16);
            EXPECT_EQ(d.result, c.result) << c.name << " tail " << tail.size();
            if (c.result != TInflater::Ok) {
                EXPECT_EQ(d.out, std::string(16, '#')) << c.name << " tail " << tail.size();
            }
        }
    }
}

TEST(Inflate, SingleOneBitCodeCountsAsComplete) {
    // One distance code of 1 bit fills only half its code space, which DEFLATE allows for a single
    // distance code. The match copies 3 bytes from distance 1, overlapping itself, so 'a' becomes
    // "aaaa".
    const Dynamic dyn(lengths(258, {{'a', 1}, {256, 2}, {257, 2}}), {1});
    BitWriter w;
    dyn.header(w, true);
    dyn.litSym(w, 'a');
    dyn.litSym(w, 257); // length 3
    dyn.distSym(w, 0);  // distance 1
    dyn.litSym(w, 256);
    const Decoded d = inflate(w.data(), 4);
    EXPECT_EQ(d.result, TInflater::Ok);
    EXPECT_EQ(d.out, "aaaa");

    BitWriter bad; // the unused distance code 1
    dyn.header(bad, true);
    dyn.litSym(bad, 'a');
    dyn.litSym(bad, 257);
    bad.code(1, 1);
    EXPECT_EQ(inflate(bad.data(), 4).result, TInflater::BadData);
}

TEST(Inflate, LengthCodeWithoutDistanceCodesIsBadData) {
    const Dynamic dyn(lengths(258, {{'a', 1}, {256, 2}, {257, 2}}), {0});
    BitWriter w;
    dyn.header(w, true);
    dyn.litSym(w, 'a');
    dyn.litSym(w, 257);
    w.bits(0xFF, 8);
    EXPECT_EQ(inflate(w.data(), 8).result, TInflater::BadData);
}

// Long codes (up to 15 bits) go through sub-tables; both code sets are complete.
TEST(Inflate, LongCodesThroughSubTables) {
    // The lengths fill the code space: 1/2 down to 1/2^13 leave 1/2^13 free, which one code of 14
    // bits and two of 15 take up. In dist, a second 14-bit code closes the gap in the same way.
    std::vector<unsigned> lit(286, 0);
    for (unsigned i = 0; i < 13; ++i)
        lit['A' + i] = i + 1; // 'A' 1 bit ... 'M' 13 bits
    lit[257] = 14;
    lit['O'] = 15;
    lit[256] = 15;
    std::vector<unsigned> dist(30, 0);
    for (unsigned i = 0; i < 14; ++i)
        dist[i] = i + 1;
    dist[14] = 14;
    const Dynamic dyn(lit, dist);
    BitWriter w;
    dyn.header(w, true);
    for (unsigned i = 0; i < 13; ++i)
        dyn.litSym(w, 'A' + i);
    dyn.litSym(w, 'O');
    // 14 letters are out by now. The first match makes three more 'O', 17 bytes in all, so
    // distance 17 then reaches back to the very first byte and copies "ABC".
    dyn.litSym(w, 257); // length 3
    dyn.distSym(w, 0);  // distance 1
    dyn.litSym(w, 257); // length 3
    dyn.distSym(w, 8);  // distance 17 + 3 extra bits
    w.bits(0, 3);
    dyn.litSym(w, 256);
    const std::string expect = "ABCDEFGHIJKLMOOOOABC";
    for (const std::string& tail : {std::string(), std::string(64, '\xFF')}) {
        const Decoded d = inflate(w.data() + tail, expect.size());
        EXPECT_EQ(d.result, TInflater::Ok);
        EXPECT_EQ(d.out, expect);
    }
}

// Matches of every short distance (the copy handles distances below 8, below 16 and beyond
// differently) and of lengths around its word sizes, against the bytes they stand for.
TEST(Inflate, RepeatsOfEveryShortDistance) {
    std::mt19937 rng(15);
    std::string data;
    for (unsigned period = 1; period <= 40; ++period) {
        for (unsigned length : {3u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 100u, 258u, 1000u}) {
            std::string pattern;
            for (unsigned i = 0; i < period; ++i)
                pattern += static_cast<char>('A' + rng() % 26);
            // The first period bytes are new and the length bytes after them repeat at distance
            // period: 3 and 7 give a run like "XYZXYZXYZX". The random number behind each run
            // keeps neighbours from joining.
            std::string run;
            while (run.size() < period + length)
                run += pattern;
            data += run.substr(0, period + length) + '|' + std::to_string(rng()) + '|';
        }
    }
    const std::string packed = ziptest::zlibDeflate(data, 9);
    const Decoded d = inflate(packed, data.size());
    EXPECT_EQ(d.result, TInflater::Ok);
    EXPECT_TRUE(d.out == data);
}

TEST(Inflate, BytesBeyondTheStreamAreIgnored) {
    const std::string data = ziptest::textBytes(5000, 14);
    const Decoded d = inflate(ziptest::zlibDeflate(data, 6) + "garbage after the end", data.size());
    EXPECT_EQ(d.result, TInflater::Ok);
    EXPECT_TRUE(d.out == data);
}

} // namespace

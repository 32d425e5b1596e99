// TDeflater: every stream it writes decodes with zlib and with our own TInflater to the input, for
// inputs of every kind and size, at several levels and however the input is cut into pieces; the
// code lengths stay within DEFLATE's limits when the counts are skewed; the chosen block kinds keep
// the output small.

#include "shared/archive/Deflate.h"
#include "shared/archive/Inflate.h"

#include <gtest/gtest.h>

#include "ZipTestUtil.h"

#include <algorithm>
#include <random>

using namespace ziptest;

namespace {

// Raw DEFLATE decoded by zlib; throws when zlib refuses the stream or it does not end exactly.
std::string zlibInflate(const std::string& packed, std::size_t expected) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        throw std::runtime_error("inflateInit2");
    std::string out(expected + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z, Z_FINISH);
    const uLong used = z.total_in;
    out.resize(z.total_out);
    inflateEnd(&z);
    if (r != Z_STREAM_END)
        throw std::runtime_error("zlib inflate: " + std::to_string(r));
    if (used != packed.size())
        throw std::runtime_error("zlib inflate: stream ends before the data does");
    return out;
}

std::string ourInflate(const std::string& packed, std::size_t expected, int* result) {
    std::string out(expected, '\0');
    TInflater inflater;
    *result = inflater.Inflate(packed.data(), packed.size(), out.data(), out.size());
    out.resize(inflater.OutputWritten());
    return out;
}

// Each byte value b occurs fib(b) times (b < 24), shuffled: Huffman's code for these counts is far
// deeper than 15 bits, so the lengths must be limited.
std::string fibonacciBytes(unsigned seed) {
    std::string s;
    unsigned a = 1, b = 1;
    for (int sym = 0; sym < 24; ++sym) {
        s.append(a, static_cast<char>(sym));
        const unsigned c = a + b;
        a = b;
        b = c;
    }
    std::shuffle(s.begin(), s.end(), std::mt19937(seed));
    return s;
}

struct TInput {
    const char* Name;
    std::string Bytes;
};

std::vector<TInput> Inputs() {
    std::string runs;
    for (int i = 0; i < 300; ++i)
        runs.append(static_cast<std::size_t>(1 + i * 7 % 400), static_cast<char>('a' + i % 3));
    std::string mixed =
        textBytes(200000, 3) + randomBytes(100000, 4) + std::string(70000, '\0') + textBytes(50000, 5);
    std::string farRepeat = randomBytes(30000, 6);
    farRepeat += farRepeat.substr(0, 30000); // matches at distances near the window's reach
    return {
        {"empty", ""},
        {"one byte", "x"},
        {"two bytes", "xy"},
        {"three equal bytes", "zzz"},
        {"run of 1 MB", std::string(1 << 20, 'a')},
        {"short runs", runs},
        {"random 100", randomBytes(100, 1)},
        {"random 1 MB", randomBytes((1 << 20) + 17, 2)},
        {"text 1.5 MB", textBytes(1536 * 1024 + 3, 7)},
        {"mixed", mixed},
        {"repeat 30000 back", farRepeat},
        {"skewed counts", fibonacciBytes(8)},
        {"all byte values",
         [] {
             std::string s;
             for (int i = 0; i < 256 * 3; ++i)
                 s += static_cast<char>(i * 37);
             return s;
         }()},
    };
}

} // namespace

TEST(Deflate, RoundTripsThroughZlibAndOurInflater) {
    for (const TInput& in : Inputs()) {
        for (int level : {0, 1, 6, 9}) {
            SCOPED_TRACE(std::string(in.Name) + " at level " + std::to_string(level));
            const std::string packed = TDeflater::Compress(in.Bytes, level);
            ASSERT_EQ(zlibInflate(packed, in.Bytes.size()), in.Bytes);
            int result = -1;
            ASSERT_EQ(ourInflate(packed, in.Bytes.size(), &result), in.Bytes);
            EXPECT_EQ(result, TInflater::Ok);
        }
    }
}

TEST(Deflate, OutputDoesNotDependOnHowTheInputIsCut) {
    const std::string data = textBytes(300000, 11) + randomBytes(90000, 12) + std::string(100000, 'q');
    const std::string whole = TDeflater::Compress(data);
    for (std::size_t piece : {1u, 7u, 262u, 4093u, 65536u, 100001u}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        std::string out;
        std::size_t calls = 0;
        TDeflater d([&](const void* p, std::size_t n) {
            out.append(static_cast<const char*>(p), n);
            ++calls;
        });
        for (std::size_t at = 0; at < data.size(); at += piece)
            d.Write(data.data() + at, std::min(piece, data.size() - at));
        d.Finish();
        d.Finish(); // a second Finish adds nothing
        EXPECT_EQ(out, whole);
        EXPECT_EQ(d.BytesIn(), data.size());
        EXPECT_EQ(d.BytesOut(), out.size());
        EXPECT_GT(calls, 1u); // the output leaves in pieces, not all at the end
    }
}

TEST(Deflate, SizesStayCloseToZlib) {
    struct TCase {
        const char* Name;
        std::string Bytes;
        double MaxRatioToZlib; // our size / zlib's size at level 6
    };
    const TCase cases[] = {
        {"text", textBytes(1 << 20, 21), 1.10},
        {"random", randomBytes(1 << 20, 22), 1.001},
        {"run", std::string(1 << 20, 'r'), 1.10},
        {"skewed", fibonacciBytes(23), 1.05},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const double ours = static_cast<double>(TDeflater::Compress(c.Bytes).size());
        const double zlib = static_cast<double>(zlibDeflate(c.Bytes, 6).size());
        EXPECT_LE(ours / zlib, c.MaxRatioToZlib) << ours << " bytes against zlib's " << zlib;
    }
    // Stored blocks bound what incompressible data costs: a 5-byte header per block of some 16 KiB.
    const std::string noise = randomBytes(1 << 20, 24);
    EXPECT_LE(TDeflater::Compress(noise).size(), noise.size() + noise.size() / 2000);
    // Empty input is one fixed block holding only its end code.
    EXPECT_EQ(TDeflater::Compress(""), std::string("\x03\x00", 2));
}

TEST(Deflate, WriteAfterFinishIsRefusedAndSinkErrorsReachTheCaller) {
    TDeflater d([](const void*, std::size_t) {});
    d.Finish();
    EXPECT_THROW(d.Write("a", 1), std::logic_error);

    TDeflater failing([](const void*, std::size_t) { throw std::runtime_error("disk full"); });
    EXPECT_THROW(
        {
            const std::string data = randomBytes(200000, 30);
            failing.Write(data.data(), data.size());
            failing.Finish();
        },
        std::runtime_error);
}

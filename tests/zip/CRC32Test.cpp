#include "shared/archive/CRC32.h"
#include "ZipTestUtil.h"
#include "shared/archive/StreamPack.h"

#include <gtest/gtest.h>

namespace {

TEST(CRC32, KnownValues) {
    TCRC32 crc;
    EXPECT_EQ(crc.Value(), 0u); // nothing folded in
    crc.Update("123456789", 9);
    EXPECT_EQ(crc.Value(), 0xCBF43926u);
    EXPECT_EQ(TCRC32::Of("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
    crc.Reset();
    EXPECT_EQ(crc.Value(), 0u);
}

// Lengths around the sizes where the bulk paths start and end, at every alignment, against zlib.
TEST(CRC32, MatchesZlibForAllLengthsAndAlignments) {
    const std::string data = ziptest::randomBytes(5000, 7);
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t len : {0,   1,   7,   8,   15,  16,  63,  64,  65,  127,  128,  129, 143,
                                255, 256, 257, 271, 383, 384, 385, 511, 512, 1000, 4097, 4984}) {
            const auto* p = reinterpret_cast<const unsigned char*>(data.data() + offset);
            ASSERT_EQ(TCRC32::Of(p, len), crc32(0, p, static_cast<uInt>(len))) << offset << " " << len;
        }
    }
}

TEST(CRC32, PiecewiseUpdateEqualsOneUpdate) {
    const std::string data = ziptest::textBytes(100000, 3);
    TCRC32 crc;
    std::size_t at = 0;
    for (std::size_t piece = 1; at < data.size(); piece = piece * 3 + 1) {
        const std::size_t n = std::min(piece, data.size() - at);
        crc.Update(data.data() + at, n);
        at += n;
    }
    EXPECT_EQ(crc.Value(), TCRC32::Of(data.data(), data.size()));
}

TEST(CRC32, UpdateFromStreamReadsAllFromStartWithoutReset) {
    const std::string data = ziptest::randomBytes(100000, 5); // more than one 32 KiB chunk
    TMemoryStream stream(data);
    stream.SetPosition(5000); // ignored: the stream is read from 0

    TCRC32 crc;
    crc.UpdateFromStream(stream);
    EXPECT_EQ(crc.Value(), TCRC32::Of(data.data(), data.size()));

    TCRC32 prefixed; // the running value is kept: the stream continues what came before
    prefixed.Update("xy", 2);
    prefixed.UpdateFromStream(stream);
    const std::string both = "xy" + data;
    EXPECT_EQ(prefixed.Value(), TCRC32::Of(both.data(), both.size()));
}

} // namespace

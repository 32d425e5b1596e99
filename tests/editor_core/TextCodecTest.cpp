// Lossless decoding of file bytes into lines of code points and back.

#include "editor/core/TextCodec.h"

#include <gtest/gtest.h>

#include <random>

using namespace textcodec;

namespace {

// One raw-byte code point as a string.
std::u32string R(unsigned char b) {
    return std::u32string(1, RawByte(b));
}

std::string RoundTrip(const std::string& bytes) {
    const TDecodedFile f = DecodeFile(bytes);
    return EncodeFile(f.Lines, f.LineEnd, f.FinalBreak);
}

} // namespace

TEST(TextCodecTest, DecodesValidUtf8ToCodePoints) {
    EXPECT_EQ(DecodeUtf8("Gr\xC3\xBC\xC3\x9F"
                         "e \xE2\x82\xAC \xF0\x9F\x98\x80"),
              U"Grüße € 😀");
    EXPECT_EQ(EncodeUtf8(U"Grüße € 😀"), "Gr\xC3\xBC\xC3\x9F"
                                        "e \xE2\x82\xAC \xF0\x9F\x98\x80");
}

TEST(TextCodecTest, InvalidBytesBecomeRawBytesOneEach) {
    struct Case {
        std::string bytes;
        std::u32string text;
    };
    const Case cases[] = {
        {"a\xFF"
         "b",
         std::u32string(U"a") + R(0xFF) + std::u32string(U"b")},
        {"\xC0\xAF", R(0xC0) + R(0xAF)},                             // overlong '/'
        {"\xED\xA0\x80", R(0xED) + R(0xA0) + R(0x80)},               // encoded surrogate
        {"\xF4\x90\x80\x80", R(0xF4) + R(0x90) + R(0x80) + R(0x80)}, // above U+10FFFF
        {"x\xE2\x82", std::u32string(U"x") + R(0xE2) + R(0x82)},     // cut off at the end
        {"\xE2(\xA1", R(0xE2) + std::u32string(U"(") + R(0xA1)},     // broken continuation
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeUtf8(c.bytes), c.text);
        EXPECT_EQ(EncodeUtf8(c.text), c.bytes);
    }
}

TEST(TextCodecTest, LineEndsAndFinalBreak) {
    struct Case {
        std::string bytes;
        TLineEnd end;
        std::vector<std::u32string> lines;
        bool finalBreak;
    };
    const Case cases[] = {
        {"", TLineEnd::CrLf, {U""}, false},
        {"a\r\nb", TLineEnd::CrLf, {U"a", U"b"}, false},
        {"a\r\nb\r\n", TLineEnd::CrLf, {U"a", U"b"}, true},
        {"a\nb\n\n", TLineEnd::Lf, {U"a", U"b", U""}, true},
        {"a\rb", TLineEnd::Cr, {U"a", U"b"}, false},
        // A lone CR in a CR LF file stays inside its line.
        {"a\rb\r\nc", TLineEnd::CrLf, {std::u32string(U"a") + R(0x0D) + std::u32string(U"b"), U"c"}, false},
        // Mixed breaks: cut at LF, the CRs before some of them are kept in their lines.
        {"a\r\nb\nc", TLineEnd::Lf, {std::u32string(U"a") + R(0x0D), U"b", U"c"}, false},
        // NUL never ends the text.
        {std::string("a\0b", 3),
         TLineEnd::CrLf,
         {std::u32string(U"a") + R(0x00) + std::u32string(U"b")},
         false},
    };
    for (const Case& c : cases) {
        const TDecodedFile f = DecodeFile(c.bytes);
        EXPECT_EQ(f.LineEnd, c.end) << c.bytes;
        EXPECT_EQ(f.Lines, c.lines) << c.bytes;
        EXPECT_EQ(f.FinalBreak, c.finalBreak) << c.bytes;
        EXPECT_EQ(RoundTrip(c.bytes), c.bytes);
    }
}

TEST(TextCodecTest, KeepsSpecialCharacters) {
    // Byte-order mark, no-break space, line and paragraph separators are ordinary characters.
    const std::string bytes = "\xEF\xBB\xBF<?php\r\n$a = \"x\xC2\xA0y\xE2\x80\xA8z\xE2\x80\xA9\";\r\n";
    const TDecodedFile f = DecodeFile(bytes);
    ASSERT_EQ(f.Lines.size(), 2u);
    EXPECT_EQ(f.Lines[0], U"\uFEFF<?php");
    EXPECT_EQ(f.Lines[1], U"$a = \"x\u00A0y\u2028z\u2029\";");
    EXPECT_EQ(RoundTrip(bytes), bytes);
}

TEST(TextCodecTest, EveryByteStringSurvivesARoundTrip) {
    std::mt19937 rng(7);
    const char alphabet[] = {'a',    ' ',    '\r',   '\n',   '\0',   '\t',
                             '\x80', '\xBF', '\xC3', '\xE2', '\xF0', '\xFF'};
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        const int len = static_cast<int>(rng() % 40);
        for (int i = 0; i < len; ++i) {
            bytes.push_back(rng() % 3 == 0 ? static_cast<char>(rng() & 0xFF)
                                           : alphabet[rng() % sizeof alphabet]);
        }
        ASSERT_EQ(RoundTrip(bytes), bytes);
        ASSERT_EQ(EncodeUtf8(DecodeUtf8(bytes)), bytes);
    }
}

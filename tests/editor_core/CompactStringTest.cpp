// The editor's code-point string against std::u32string: every edit gives the same code points, and a
// string is never wider than the widest code point it took in needs (one byte per code point until one
// above 255 goes in, two until one beyond the basic plane).

#include "editor/core/CompactString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

TEST(CompactString, RandomEditsMatchAU32String) {
    std::mt19937 rng(5);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Code points of each width: 0..4 one byte, 5..8 two bytes, 9 four bytes.
    const char32_t pool[] = {U'a',     U' ',     U'\r',     U'\xE9',   U'\xFF',
                             U'\x100', U'\x416', U'\x4E2D', U'\xDC80', U'\x1F600'};
    const int widest[] = {4, 8, 9};
    auto unitOf = [](const std::u32string& s) {
        char32_t m = 0;
        for (char32_t c : s)
            m = std::max(m, c);
        return m < 0x100 ? 1 : m < 0x10000 ? 2 : 4;
    };
    for (int round = 0; round < 300; ++round) {
        const int limit = widest[round % 3]; // the widest code point this round uses
        auto randomText = [&](int n) {
            std::u32string s;
            for (int i = 0; i < n; ++i)
                s.push_back(pool[pick(0, limit)]);
            return s;
        };
        std::u32string ref = randomText(pick(0, 20));
        TCompactString s(ref);
        EXPECT_EQ(s.unit(), unitOf(ref));
        for (int step = 0; step < 30; ++step) {
            const std::size_t pos = static_cast<std::size_t>(pick(0, static_cast<int>(ref.size())));
            const std::size_t n = static_cast<std::size_t>(pick(0, 5));
            switch (pick(0, 5)) {
            case 0: {
                const std::u32string ins = randomText(pick(0, 6));
                s.insert(pos, ins);
                ref.insert(pos, ins);
                break;
            }
            case 1:
                s.erase(pos, n);
                ref.erase(pos, std::min(n, ref.size() - pos));
                break;
            case 2: { // a piece of the string itself goes in elsewhere
                const std::u32string piece = ref.substr(pos, n);
                const auto at = static_cast<std::size_t>(pick(0, static_cast<int>(ref.size())));
                s.replace(at, 1, s.View().substr(pos, n));
                ref.replace(at, std::min<std::size_t>(1, ref.size() - at), piece);
                break;
            }
            case 3: {
                const char32_t c = pool[pick(0, limit)];
                s.append(n, c);
                ref.append(n, c);
                break;
            }
            case 4:
                if (!ref.empty()) {
                    const std::size_t i = pos < ref.size() ? pos : 0;
                    const char32_t c = pool[pick(0, limit)];
                    s.Set(i, c);
                    ref[i] = c;
                }
                break;
            default: {
                const std::u32string with = randomText(pick(0, 4));
                s.replace(pos, n, with);
                ref.replace(pos, std::min(n, ref.size() - pos), with);
                break;
            }
            }
            ASSERT_EQ(s.ToU32(), ref) << "round " << round << " step " << step;
            ASSERT_EQ(s.size(), ref.size());
            ASSERT_LE(s.unit(), limit == 4 ? 1 : limit == 8 ? 2 : 4) << "round " << round;
            ASSERT_GE(s.unit(), unitOf(ref));
            const TCompactString copy = s;
            ASSERT_TRUE(copy == s.View());
        }
        s.Narrow();
        EXPECT_EQ(s.unit(), unitOf(ref));
        EXPECT_EQ(s.ToU32(), ref);
    }
}

TEST(CompactString, FindsAndConverts) {
    const TCompactString s = TCompactString::FromUtf8("Gr\xC3\xBC\xC3\x9F"
                                                      "e \xE4\xB8\xAD\xFF!");
    EXPECT_EQ(s.ToU32(), std::u32string(U"Grüße 中\xDCFF!"));
    EXPECT_EQ(s.unit(), 2);
    EXPECT_EQ(s.find(U'中'), 6u);
    EXPECT_EQ(s.find(U"e "), 4u);
    EXPECT_EQ(s.View().rfind(U'!'), 8u);
    EXPECT_EQ(s.find_first_not_of(U'G'), 1u);
    // UTF-8 out: the raw byte is written back as the byte it was.
    EXPECT_EQ(s.ToUtf8(), "Gr\xC3\xBC\xC3\x9F"
                          "e \xE4\xB8\xAD\xFF!");
    const TCompactString narrow(U"ab\xFF c");
    EXPECT_EQ(narrow.unit(), 1);
    EXPECT_EQ(TCompactString(U"a😀").unit(), 4);
    EXPECT_EQ(narrow.View().rfind(U' '), 3u);
    EXPECT_EQ(narrow.find(U'中'), TCompactString::npos);
    EXPECT_TRUE(narrow == U"ab\xFF c");
    EXPECT_FALSE(narrow == U"ab\xFF d");
}

#include "AEFuncs.h"

#include <gtest/gtest.h>

TEST(AEFuncs, WordBeforeFindsTheWordAroundAPosition) {
    struct Case {
        const char* s;
        int p;
        const char* word;
    } cases[] = {
        {"foo bar", 2, "foo"}, {"foo bar", 3, "foo"}, {"foo bar", 4, " "}, {"foo bar", 7, "bar"},
        {"a+bc", 4, "bc"},     {"foo", 0, ""},        {"foo", 4, ""},      {"$x = 1", 2, "$x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WordBefore(c.s, c.p), c.word) << c.s << " @" << c.p;
}

TEST(AEFuncs, WordBoundsOnWordsAndDelimiters) {
    struct Case {
        const char* s;
        int p, start, end;
        const char* word;
    } cases[] = {
        {"foo bar ", 2, 1, 4, "foo"}, // inside a word
        {"foo bar ", 4, 1, 4, "foo"}, // on the space just after a word: that word
        {"foo  bar ", 5, 5, 6, " "},  // delimiter between delimiters: the character itself
        {"foo bar ", 5, 5, 8, "bar"}, // first letter
        {"(x)", 1, 1, 2, "("},        // a delimiter at the start counts as after a delimiter
    };
    for (const Case& c : cases) {
        const TWordBounds wb = WordBounds(c.s, c.p);
        EXPECT_EQ(wb.Start, c.start) << c.s << " @" << c.p;
        EXPECT_EQ(wb.End, c.end) << c.s << " @" << c.p;
        EXPECT_EQ(wb.Word, c.word) << c.s << " @" << c.p;
    }
    EXPECT_EQ(WordBounds("abc", 0).Word, "");
    EXPECT_EQ(WordBounds("abc", 4).Word, "");
}

TEST(AEFuncs, ExtractFieldCountsSeparators) {
    EXPECT_EQ(ExtractField("print=prints a line", 0, "="), "print");
    EXPECT_EQ(ExtractField("print=prints a line", 1, "="), "prints a line");
    EXPECT_EQ(ExtractField("a=b=c", 2, "="), "c");
    EXPECT_EQ(ExtractField("a=b", 2, "="), "");
    EXPECT_EQ(ExtractField("=b", 0, "="), "");
    EXPECT_EQ(ExtractField("a=b", -1, "="), "");
    EXPECT_EQ(ExtractField("a/nb/nc", 1, "/n"), "b");
}

TEST(AEFuncs, SplitAtSpaceCutsAfterTheLastSpace) {
    EXPECT_EQ(SplitAtSpace("one two", 5).Head, "one ");
    EXPECT_EQ(SplitAtSpace("one two", 5).Rest, "two");
    EXPECT_EQ(SplitAtSpace("abcdefgh", 5).Head, "abcde"); // no space: cut at the width
    EXPECT_EQ(SplitAtSpace(" bcdefgh", 5).Head, " bcde"); // a space at position 1 does not count
    EXPECT_EQ(SplitAtSpace("abc", 5).Rest, "");
}

TEST(AEFuncs, SmallHelpers) {
    EXPECT_EQ(Spaces(3), "   ");
    EXPECT_EQ(Spaces(-1), "");
    EXPECT_EQ(ReplaceAll("aXbXX", "X", "YY"), "aYYbYYYY");
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa"); // scanning goes on after each replacement
    EXPECT_EQ(TrimSpaces("  a\t "), "a\t");
    EXPECT_EQ(TrimLeftSpaces("  a "), "a ");
    EXPECT_EQ(TrimRightSpaces("  a "), "  a");
    EXPECT_EQ(ToggleCase("aB1\xE9\xC9"), "Ab1\xC9\xE9");
    EXPECT_EQ(AnsiUpperCase("\xFF\x9A"), "\x9F\x8A");
    EXPECT_EQ(ExpandTabs("x\ty", 4), "x    y");
    EXPECT_EQ(ExpandTabs("x\ty", 0), "xy");
    EXPECT_TRUE(IsDelimiter('\\'));
    EXPECT_FALSE(IsDelimiter('$'));
    EXPECT_FALSE(IsDelimiter('|'));
    int words = 0;
    for (int c = 0; c < 256; ++c)
        words += IsCompletionWordChar(static_cast<unsigned char>(c));
    EXPECT_EQ(words, 130);
}

// The break search reads blocks of bytes: a break in any place of a block, in the tail after the last
// whole block, or none at all, must be found at its exact position.
TEST(AEFuncsTest, FindLineBreakFindsTheFirstCrOrLf) {
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 40u}) {
        for (std::size_t at = 0; at <= length; ++at) {
            for (char brk : {'\r', '\n'}) {
                std::string s(length, 'a');
                s += "\x80\x0D\xFF"; // high bytes are not breaks; the CR after them comes later
                if (at < length)
                    s[at] = brk;
                const char* hit = FindLineBreak(s.data(), s.data() + length);
                EXPECT_EQ(static_cast<std::size_t>(hit - s.data()), at) << length << " " << at;
            }
        }
    }
    const std::string text = "0123456789abcdef\x8D\x8A\xAD\n";
    EXPECT_EQ(FindLineBreak(text.data(), text.data() + text.size()) - text.data(), 19);
}

#include "editor/core/AEFuncs.h"

#include "EditorFixture.h"

#include <gtest/gtest.h>

TEST(AEFuncs, WordBeforeFindsTheWordAroundAPosition) {
    struct Case {
        const char32_t* s;
        int p;
        const char32_t* word;
    } cases[] = {
        {U"foo bar", 2, U"foo"},
        {U"foo bar", 3, U"foo"},
        {U"foo bar", 4, U" "},
        {U"foo bar", 7, U"bar"},
        {U"a+bc", 4, U"bc"},
        {U"foo", 0, U""},
        {U"foo", 4, U""},
        {U"$x = 1", 2, U"$x"},
        {U"Grüße_ПРИВЕТ+x", 3, U"Grüße_ПРИВЕТ"}, // letters of any script are word characters
    };
    for (const Case& c : cases)
        EXPECT_EQ(WordBefore(c.s, c.p), c.word) << U8(c.s) << " @" << c.p;
}

TEST(AEFuncs, WordBoundsOnWordsAndDelimiters) {
    struct Case {
        const char32_t* s;
        int p, start, end;
        const char32_t* word;
    } cases[] = {
        {U"foo bar ", 2, 1, 4, U"foo"}, // inside a word
        {U"foo bar ", 4, 1, 4, U"foo"}, // on the space just after a word: that word
        {U"foo  bar ", 5, 5, 6, U" "},  // delimiter between delimiters: the character itself
        {U"foo bar ", 5, 5, 8, U"bar"}, // first letter
        {U"(x)", 1, 1, 2, U"("},        // a delimiter at the start counts as after a delimiter
        {U"a 中文 b", 4, 3, 5, U"中文"},
    };
    for (const Case& c : cases) {
        const TWordBounds wb = WordBounds(c.s, c.p);
        EXPECT_EQ(wb.Start, c.start) << U8(c.s) << " @" << c.p;
        EXPECT_EQ(wb.End, c.end) << U8(c.s) << " @" << c.p;
        EXPECT_EQ(wb.Word, c.word) << U8(c.s) << " @" << c.p;
    }
    EXPECT_EQ(WordBounds(U"abc", 0).Word, U"");
    EXPECT_EQ(WordBounds(U"abc", 4).Word, U"");
}

TEST(AEFuncs, ExtractFieldCountsSeparators) {
    EXPECT_EQ(ExtractField(U"print=prints a line", 0, U"="), U"print");
    EXPECT_EQ(ExtractField(U"print=prints a line", 1, U"="), U"prints a line");
    EXPECT_EQ(ExtractField(U"a=b=c", 2, U"="), U"c");
    EXPECT_EQ(ExtractField(U"a=b", 2, U"="), U"");
    EXPECT_EQ(ExtractField(U"=b", 0, U"="), U"");
    EXPECT_EQ(ExtractField(U"a=b", -1, U"="), U"");
    EXPECT_EQ(ExtractField(U"a/nb/nc", 1, U"/n"), U"b");
    EXPECT_EQ(ExtractField(U"ä→b→c", 1, U"→"), U"b");
}

TEST(AEFuncs, SplitAtSpaceCutsAfterTheLastSpace) {
    EXPECT_EQ(SplitAtSpace(U"one two", 5).Head, U"one ");
    EXPECT_EQ(SplitAtSpace(U"one two", 5).Rest, U"two");
    EXPECT_EQ(SplitAtSpace(U"abcdefgh", 5).Head, U"abcde"); // no space: cut at the width
    EXPECT_EQ(SplitAtSpace(U" bcdefgh", 5).Head, U" bcde"); // a space at position 1 does not count
    EXPECT_EQ(SplitAtSpace(U"abc", 5).Rest, U"");
    EXPECT_EQ(SplitAtSpace(U"ёж ёжик", 5).Head, U"ёж "); // counted in characters, not bytes
}

TEST(AEFuncs, SmallHelpers) {
    EXPECT_EQ(Spaces(3), U"   ");
    EXPECT_EQ(Spaces(-1), U"");
    EXPECT_EQ(ReplaceAll(U"aXbXX", U"X", U"YY"), U"aYYbYYYY");
    EXPECT_EQ(ReplaceAll(U"aaa", U"a", U"aa"), U"aaaaaa"); // scanning goes on after each replacement
    EXPECT_EQ(TrimSpaces(U"  a\t "), U"a\t");
    EXPECT_EQ(TrimLeftSpaces(U"  a "), U"a ");
    EXPECT_EQ(TrimRightSpaces(U"  a "), U"  a");
    EXPECT_EQ(ExpandTabs(U"x\ty", 4), U"x    y");
    EXPECT_EQ(ExpandTabs(U"x\ty", 0), U"xy");
    EXPECT_TRUE(IsDelimiter('\\'));
    EXPECT_FALSE(IsDelimiter('$'));
    EXPECT_FALSE(IsDelimiter('|'));
    EXPECT_FALSE(IsDelimiter(U'ß'));
}

// Case conversion follows the Unicode simple case mappings, in every script; characters without a
// one-to-one mapping (ß has no single upper-case letter) stay as they are.
TEST(AEFuncs, CaseConversionIsUnicode) {
    struct Case {
        const char32_t *in, *upper, *lower, *toggled;
    } cases[] = {
        {U"aB1éÉ", U"AB1ÉÉ", U"ab1éé", U"Ab1Éé"},
        {U"ÿš", U"ŸŠ", U"ÿš", U"ŸŠ"},
        {U"Grüße ПРИВЕТ", U"GRÜßE ПРИВЕТ", U"grüße привет", U"gRÜßE привет"},
        {U"ǅ ΣΑΣ", U"Ǆ ΣΑΣ", U"ǆ σασ", U"ǆ σασ"},
        {U"中😀\xDCFF", U"中😀\xDCFF", U"中😀\xDCFF", U"中😀\xDCFF"}, // no case; raw bytes stay
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpperCase(c.in), c.upper) << U8(c.in);
        EXPECT_EQ(LowerCase(c.in), c.lower) << U8(c.in);
        EXPECT_EQ(ToggleCase(c.in), c.toggled) << U8(c.in);
    }
}

// Completion's word characters: '_', backspace and the letters, marks and digits of any script
// (the Cyrillic letters included); punctuation, symbols and spaces of any script are not.
TEST(AEFuncs, CompletionWordCharactersAreUnicodeLettersAndDigits) {
    for (char32_t c :
         {U'_', U'\b', U'a', U'Z', U'7', U'é', U'ß', U'Ж', U'ё', U'Ё', U'中', U'٣', U'\u0301', U'ª'})
        EXPECT_TRUE(IsCompletionWordChar(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U' ', U'$', U'-', U'\u00A0', U'«', U'€', U'²', U'。', U'😀', U'\xDC80'})
        EXPECT_FALSE(IsCompletionWordChar(c)) << static_cast<unsigned>(c);
    int words = 0;
    for (char32_t c = 0; c < 256; ++c)
        words += IsCompletionWordChar(c);
    // backspace, '_', 10 digits, 52 ASCII letters, ª µ º and the 62 letters from U+00C0 to U+00FF
    EXPECT_EQ(words, 129);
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

#pragma once
// Text helpers shared by the code editor's modules. A character is one Unicode code point; positions
// given as "1-based" follow the editor's word and field rules, everything else is 0-based.

#include "editor/core/CompactString.h"

// The word delimiters: NUL, LF, CR, space and % ( ) * + , - . / : ; < = > [ \ ] { }. Every other code
// point (letters of any script, digits, '_', '$', quotes, raw bytes...) is a word character.
bool IsDelimiter(char32_t c);

// Word characters of completion: backspace (8), '_', and the letters, combining marks and decimal
// digits of every script.
bool IsCompletionWordChar(char32_t c);

// n spaces; empty for n <= 0.
TCompactString Spaces(int n);
// Whether c occurs in s.
bool CharIn(char32_t c, TCompactView s);

// The word around 1-based position p (see the editor's word rules); empty when p is outside s.
TCompactString WordBefore(TCompactView s, int p);

struct TWordBounds {
    int Start = 0; // 1-based
    int End = 0;   // 1-based, exclusive
    TCompactString Word;
};
// Bounds of the word at 1-based position p; Start = End = 0 and an empty word when p is outside s.
TWordBounds WordBounds(TCompactView s, int p);

// The n-th field (from 0) of s, fields separated by sep.
TCompactString ExtractField(TCompactView s, int n, TCompactView sep);
// Every occurrence of find replaced by with, scanning on after each replacement.
TCompactString ReplaceAll(TCompactView s, TCompactView find, TCompactView with);

struct TSplitAtSpace {
    TCompactString Head;
    TCompactString Rest;
};
// Cuts s for wrapping at w: when s is longer than w, Head is the first a characters where a is the
// 1-based position of the last space within the first w characters if it is at least 2, else w.
TSplitAtSpace SplitAtSpace(TCompactView s, int w);
// The length of the head SplitAtSpace would cut (s.size() when s fits in w or w < 1).
int WrapCut(TCompactView s, int w);

// Remove spaces (only ' ') from both ends, the left or the right.
TCompactString TrimSpaces(TCompactView s);
TCompactString TrimLeftSpaces(TCompactView s);
TCompactString TrimRightSpaces(TCompactView s);
// The number of spaces s starts with.
int LeadingSpaces(TCompactView s);

// Case conversion by the Unicode simple case mappings (the length never changes).
TCompactString UpperCase(TCompactView s);
TCompactString LowerCase(TCompactView s);
// Upper-case characters become lower case and every other character upper case.
TCompactString ToggleCase(TCompactView s);

// Every TAB replaced by tabWidth spaces (TAB vanishes when tabWidth is 0); s unchanged without TAB.
TCompactString ExpandTabs(TCompactView s, int tabWidth);

// The first CR or LF in [p, end), or end when there is none.
const unsigned char* FindLineBreak(const unsigned char* p, const unsigned char* end);
const char16_t* FindLineBreak(const char16_t* p, const char16_t* end);
const char32_t* FindLineBreak(const char32_t* p, const char32_t* end);
inline const char* FindLineBreak(const char* p, const char* end) {
    return reinterpret_cast<const char*>(FindLineBreak(reinterpret_cast<const unsigned char*>(p),
                                                       reinterpret_cast<const unsigned char*>(end)));
}

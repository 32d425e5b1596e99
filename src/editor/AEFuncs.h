#pragma once
// Text helpers shared by the code editor's modules. Strings are 8-bit byte strings; positions given
// as "1-based" follow the editor's word and field rules, everything else is 0-based.

#include <string>
#include <string_view>

// The word delimiters: NUL, LF, CR, space and % ( ) * + , - . / : ; < = > [ \ ] { }.
bool IsDelimiter(unsigned char c);
inline bool IsDelimiter(char c) {
    return IsDelimiter(static_cast<unsigned char>(c));
}

// Word characters of completion: backspace (8), '_', digits, ASCII letters and the Cyrillic letters
// of the Windows-1251 code page (0xC0..0xFF, 0xA8, 0xB8).
bool IsCompletionWordChar(unsigned char c);

// n spaces; empty for n <= 0.
std::string Spaces(int n);
// Whether c occurs in s.
bool CharIn(char c, std::string_view s);

// The word around 1-based position p (see the editor's word rules); empty when p is outside s.
std::string WordBefore(std::string_view s, int p);

struct TWordBounds {
    int Start = 0; // 1-based
    int End = 0;   // 1-based, exclusive
    std::string Word;
};
// Bounds of the word at 1-based position p; Start = End = 0 and an empty word when p is outside s.
TWordBounds WordBounds(std::string_view s, int p);

// The n-th field (from 0) of s, fields separated by sep.
std::string ExtractField(std::string_view s, int n, std::string_view sep);
// Every occurrence of find replaced by with, scanning on after each replacement.
std::string ReplaceAll(std::string_view s, std::string_view find, std::string_view with);

struct TSplitAtSpace {
    std::string Head;
    std::string Rest;
};
// Cuts s for wrapping at w: when s is longer than w, Head is the first a characters where a is the
// 1-based position of the last space within the first w characters if it is at least 2, else w.
TSplitAtSpace SplitAtSpace(std::string_view s, int w);
// The length of the head SplitAtSpace would cut (s.size() when s fits in w or w < 1).
int WrapCut(std::string_view s, int w);

// Remove spaces (only ' ') from both ends, the left or the right.
std::string TrimSpaces(std::string_view s);
std::string TrimLeftSpaces(std::string_view s);
std::string TrimRightSpaces(std::string_view s);

// Case conversion in the editor's 8-bit code page (Windows-1252 letters above 127 included).
char AnsiUpper(char c);
char AnsiLower(char c);
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
// Upper-case characters become lower case and every other character upper case.
std::string ToggleCase(std::string_view s);

// Every TAB replaced by tabWidth spaces (TAB vanishes when tabWidth is 0); s unchanged without TAB.
std::string ExpandTabs(std::string_view s, int tabWidth);

// The first CR or LF in [p, end), or end when there is none.
const char* FindLineBreak(const char* p, const char* end);

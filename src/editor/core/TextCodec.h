#pragma once
// How the bytes of a file become the editor's text and back, without losing a byte.
//
// The editor works on Unicode code points. Bytes are read as UTF-8; every byte that is not part of a
// valid UTF-8 sequence is kept as a "raw byte" code point U+DC00 + byte (the low-surrogate range, which
// valid UTF-8 never produces), and written back as that byte. A file is cut into lines at its own line
// break (CR LF, LF or CR, see DetectLineEnd); NUL bytes and CR bytes that are not part of that line
// break are kept as raw bytes inside their line, so the editor never splits or ends a line at them.
// Decoding and encoding again gives back the same bytes for every input.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textcodec {

constexpr char32_t kRawByteBase = 0xDC00;

// Whether c stands for a byte kept as it was read.
inline bool IsRawByte(char32_t c) {
    return c >= kRawByteBase && c <= kRawByteBase + 0xFF;
}
inline char32_t RawByte(unsigned char b) {
    return kRawByteBase + b;
}
inline unsigned char RawByteValue(char32_t c) {
    return static_cast<unsigned char>(c - kRawByteBase);
}

// Code points of valid UTF-8; each byte of an invalid, overlong, surrogate, out-of-range or cut-off
// sequence becomes a raw byte on its own (decoding resumes at the next byte).
std::u32string DecodeUtf8(std::string_view bytes);
// UTF-8 of the text; raw bytes give their byte, other code points their UTF-8 form (code points that
// cannot be encoded, surrogates outside the raw range or values above U+10FFFF, give U+FFFD).
std::string EncodeUtf8(std::u32string_view text);
void AppendUtf8(std::string& out, char32_t c);
// The code point that starts at p (left > 0 bytes available) and the number of bytes it takes: a
// valid UTF-8 sequence, or one byte as a raw byte. NUL and CR come back as themselves.
std::size_t DecodeCodePoint(const unsigned char* p, std::size_t left, char32_t& cp);

enum class TLineEnd { CrLf, Lf, Cr };

// The line break of a file: CR LF when every LF follows a CR (and there is one); LF when there is an
// LF not preceded by CR; CR when there is no LF but a CR; CR LF for text without any break (the
// editor's default for new files).
TLineEnd DetectLineEnd(std::string_view bytes);
std::string_view LineEndBytes(TLineEnd end);

struct TDecodedFile {
    std::vector<std::u32string> Lines; // at least one line
    TLineEnd LineEnd = TLineEnd::CrLf;
    bool FinalBreak = false; // the last line was followed by a line break
};

// The file's lines: cut at its line break; the last break does not start an empty line.
TDecodedFile DecodeFile(std::string_view bytes);
// The bytes of lines joined by the line break, with a final break when asked for.
std::string EncodeFile(const std::vector<std::u32string>& lines, TLineEnd end, bool finalBreak);

} // namespace textcodec

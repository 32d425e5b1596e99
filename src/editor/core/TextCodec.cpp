// Lossless UTF-8 decoding and line splitting of the files the editor opens.

#include "editor/core/TextCodec.h"

namespace textcodec {

namespace {

// Length of the valid UTF-8 sequence at p (1..4), or 0 when the bytes there do not form one.
std::size_t ValidSequence(const unsigned char* p, std::size_t left, char32_t& cp) {
    // Reads the first byte before looking at left, so the caller must have at least one byte
    // there. On a 0 result cp may hold a half-built value.
    const unsigned char b0 = p[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t n;
    char32_t min;
    // C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF, so they end
    // in the last branch together with stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        cp = b0 & 0x1F;
        // The smallest code point that needs n bytes; the final check uses it to refuse overlong
        // forms, such as E0 80 80, which gives 0.
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // Has to come before the loop, which reads up to p[n - 1].
    if (left < n) {
        return 0;
    }
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Refusing surrogates keeps raw bytes unambiguous: ED B0 80 would otherwise decode to U+DC00,
    // the code point for a raw zero byte.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return n;
}

// Decodes bytes [p, end) into out. With keepNulCr, NUL and CR bytes become raw bytes too (a file's
// lines hold them that way, so that they never end or split a line).
void DecodeInto(std::u32string& out, const unsigned char* p, const unsigned char* end, bool keepNulCr) {
    while (p < end) {
        if (*p < 0x80) {
            const char32_t c = *p;
            out.push_back(keepNulCr && (c == 0 || c == '\r') ? RawByte(static_cast<unsigned char>(c)) : c);
            ++p;
            continue;
        }
        char32_t cp = 0;
        const std::size_t n = ValidSequence(p, static_cast<std::size_t>(end - p), cp);
        if (n == 0) {
            // Only one byte is consumed, so a valid character right after a broken one survives:
            // E2 41 becomes raw E2, then 'A'.
            out.push_back(RawByte(*p));
            ++p;
        } else {
            out.push_back(cp);
            p += n;
        }
    }
}

} // namespace

std::size_t DecodeCodePoint(const unsigned char* p, std::size_t left, char32_t& cp) {
    const std::size_t n = ValidSequence(p, left, cp);
    if (n == 0) {
        cp = RawByte(*p);
        return 1;
    }
    return n;
}

std::u32string DecodeUtf8(std::string_view bytes) {
    std::u32string out;
    // A code point takes at least one byte, so this is enough for the whole result.
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    DecodeInto(out, p, p + bytes.size(), false);
    return out;
}

void AppendUtf8(std::string& out, char32_t c) {
    // Must precede the surrogate test below, since U+DC00 to U+DCFF lies in that range and would
    // be written as U+FFFD.
    if (IsRawByte(c)) {
        out.push_back(static_cast<char>(RawByteValue(c)));
        return;
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = 0xFFFD;
    }
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // U+00E9 gives C3 A9: the upper bits 3 go into the lead byte, the lower six, 0x29, into
        // the next.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        AppendUtf8(out, c);
    }
    return out;
}

TLineEnd DetectLineEnd(std::string_view bytes) {
    bool sawLf = false;
    bool sawCr = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            // One lone LF settles it for the whole file: "a\r\nb\nc" is Lf, and the CR after "a"
            // stays in its line as a raw byte.
            if (i == 0 || bytes[i - 1] != '\r') {
                return TLineEnd::Lf;
            }
            sawLf = true;
        } else if (bytes[i] == '\r') {
            sawCr = true;
        }
    }
    // Every LF seen here follows a CR, so lone CRs elsewhere do not change the answer.
    if (sawLf) {
        return TLineEnd::CrLf;
    }
    return sawCr ? TLineEnd::Cr : TLineEnd::CrLf;
}

std::string_view LineEndBytes(TLineEnd end) {
    switch (end) {
    case TLineEnd::Lf:
        return "\n";
    case TLineEnd::Cr:
        return "\r";
    case TLineEnd::CrLf:
        break;
    }
    return "\r\n";
}

TDecodedFile DecodeFile(std::string_view bytes) {
    TDecodedFile file;
    file.LineEnd = DetectLineEnd(bytes);
    const std::string_view brk = LineEndBytes(file.LineEnd);
    auto base = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t start = 0;
    for (;;) {
        const std::size_t hit = bytes.find(brk, start);
        const std::size_t stop = hit == std::string_view::npos ? bytes.size() : hit;
        std::u32string line;
        line.reserve(stop - start);
        // No LF can be left inside a line: a CrLf file has none without its CR, and a Cr file has
        // none at all.
        DecodeInto(line, base + start, base + stop, true);
        file.Lines.push_back(std::move(line));
        if (hit == std::string_view::npos) {
            break;
        }
        start = hit + brk.size();
        // "a\n" ends here with one line and FinalBreak set; empty input leaves above with one
        // empty line and no final break.
        if (start == bytes.size()) {
            file.FinalBreak = true;
            break;
        }
    }
    return file;
}

std::string EncodeFile(const std::vector<std::u32string>& lines, TLineEnd end, bool finalBreak) {
    const std::string_view brk = LineEndBytes(end);
    std::size_t size = 0;
    for (const auto& line : lines) {
        size += line.size() + brk.size();
    }
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (char32_t c : lines[i]) {
            AppendUtf8(out, c);
        }
        // A single empty line without a final break gives no bytes, which matches what DecodeFile
        // makes of an empty file.
        if (i + 1 < lines.size() || finalBreak) {
            out.append(brk);
        }
    }
    return out;
}

} // namespace textcodec

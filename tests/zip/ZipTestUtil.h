#pragma once
// Helpers of the zip tests: raw DEFLATE streams made by zlib, a bit writer for hand-made streams, and
// sample data of several kinds.

#include <zlib.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace ziptest {

// Raw DEFLATE (no wrapper) of data, made by zlib.
inline std::string zlibDeflate(const std::string& data, int level, int strategy = Z_DEFAULT_STRATEGY) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&z, data.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int r = deflate(&z, Z_FINISH);
    deflateEnd(&z);
    if (r != Z_STREAM_END)
        throw std::runtime_error("deflate");
    out.resize(z.total_out);
    return out;
}

// Writes a DEFLATE bit stream: fields low bit first, Huffman codes high bit first.
class BitWriter {
public:
    void bits(std::uint32_t value, unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            bit((value >> i) & 1);
    }
    void code(std::uint32_t code, unsigned length) {
        for (unsigned i = length; i-- > 0;)
            bit((code >> i) & 1);
    }
    void bytes(const std::string& s) {
        for (unsigned char c : s)
            bits(c, 8);
    }
    void align() {
        while (fCount % 8)
            bit(0);
    }
    std::string data() const { return fOut; }

private:
    void bit(unsigned b) {
        if (fCount % 8 == 0)
            fOut.push_back('\0');
        if (b)
            fOut.back() = static_cast<char>(fOut.back() | (1 << (fCount % 8)));
        ++fCount;
    }
    std::string fOut;
    std::size_t fCount = 0;
};

// Fixed-code literal/length code of symbol sym.
inline void fixedLitLen(BitWriter& w, unsigned sym) {
    if (sym < 144)
        w.code(0x30 + sym, 8);
    else if (sym < 256)
        w.code(0x190 + sym - 144, 9);
    else if (sym < 280)
        w.code(sym - 256, 7);
    else
        w.code(0xC0 + sym - 280, 8);
}

// A raw DEFLATE stream that decodes to 1 + 258 * matches bytes "z": one fixed-code block of a literal
// and then matches of length 258 at distance 1, 13 bits each (about one byte per 160 of output).
inline std::string deflateBomb(std::size_t matches) {
    BitWriter w;
    w.bits(1, 1); // final block
    w.bits(1, 2); // fixed codes
    fixedLitLen(w, 'z');
    for (std::size_t i = 0; i < matches; ++i) {
        fixedLitLen(w, 285); // length 258
        w.code(0, 5);        // distance 1
    }
    fixedLitLen(w, 256);
    return w.data();
}

inline std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng());
    return s;
}

// Text-like data: words from a small vocabulary, so that it compresses like prose or source code.
inline std::string textBytes(std::size_t n, unsigned seed) {
    static const char* const words[] = {"function", "return", "$this->",       "window", "(",
                                        ");\n",     "{\n",    "}\n",           "if",     "else",
                                        "the",      "of",     "button",        "click",  "= ",
                                        "\"text\"", "    ",   "A()->WndEvent", "class",  "public"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) {
        s += words[rng() % 20];
        s += ' ';
    }
    s.resize(n);
    return s;
}

} // namespace ziptest

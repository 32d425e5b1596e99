// Decodes the same DEFLATE streams with TInflater and with zlib, and checksums the same bytes with
// TCRC32 and zlib's crc32; prints throughput and the ratios ours/zlib (above 1.0: ours is faster).
//
// The corpus is made here: text, PHP-like source code, binary records, already-compressed (random)
// bytes and a mix of all, compressed by zlib at levels 1, 6 and 9 in pieces of 256 KiB to 2 MiB, so that
// every decoder sees stored, fixed and dynamic blocks. Each round decodes every piece; several rounds
// give at least 64 MiB of output per decoder, and the best round of each decoder counts.

#include "CRC32.h"
#include "Inflate.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string makeText(std::size_t n, std::mt19937& rng) {
    static const char* const words[] = {
        "the",     "window", "of",     "a",   "program",  "shows",   "its",     "buttons", "and",
        "when",    "user",   "clicks", "one", "script",   "runs",    "handler", "that",    "was",
        "written", "for",    "it",     "in",  "designer", "project", "file"};
    std::string s;
    std::size_t sentence = 0;
    while (s.size() < n) {
        s += words[rng() % 25];
        s += ++sentence % 13 == 0 ? ".\n" : " ";
    }
    s.resize(n);
    return s;
}

std::string makeSource(std::size_t n, std::mt19937& rng) {
    std::string s;
    int id = 0;
    while (s.size() < n) {
        const int k = static_cast<int>(rng() % 6);
        const std::string v = "$var" + std::to_string(rng() % 50);
        switch (k) {
        case 0:
            s += "    public function onClick" + std::to_string(++id) + "($sender)\n    {\n";
            break;
        case 1:
            s += "        " + v + " = $this->GetProperty(\"Caption\", " + std::to_string(rng() % 1000) +
                 ");\n";
            break;
        case 2:
            s += "        if (" + v + " > 0) {\n            Rem(\"value \" . " + v + ");\n        }\n";
            break;
        case 3:
            s += "    }\n\n";
            break;
        case 4:
            s += "        A()->WndEvent(\"{onClick}\");\n";
            break;
        default:
            s += "        // " + makeText(40 + rng() % 40, rng) + "\n";
            break;
        }
    }
    s.resize(n);
    return s;
}

std::string makeBinary(std::size_t n, std::mt19937& rng) {
    // Records of little-endian integers and floats with small variations, like a bitmap or a table.
    std::string s;
    std::uint32_t value = 1000;
    while (s.size() < n) {
        value += rng() % 16;
        const float f = static_cast<float>(value) * 0.25f;
        s.append(reinterpret_cast<const char*>(&value), 4);
        s.append(reinterpret_cast<const char*>(&f), 4);
        const std::uint16_t tag = static_cast<std::uint16_t>(rng() % 4);
        s.append(reinterpret_cast<const char*>(&tag), 2);
        s.append(6, '\0');
    }
    s.resize(n);
    return s;
}

std::string makeRandom(std::size_t n, std::mt19937& rng) {
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng());
    return s;
}

std::string deflateRaw(const std::string& data, int level) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
        std::fprintf(stderr, "deflate failed\n");
        std::exit(1);
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

bool zlibInflate(const std::string& in, std::string& out) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return r == Z_STREAM_END && z.total_out == out.size();
}

struct Piece {
    std::string name;
    std::string plain;
    std::string packed;
};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

} // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 0;
    std::mt19937 rng(2024);
    std::vector<Piece> pieces;
    const int levels[] = {1, 6, 9};
    std::size_t plainTotal = 0, packedTotal = 0;
    int which = 0;
    for (const char* kind : {"text", "source", "binary", "random", "mixed"}) {
        for (std::size_t size : {256u << 10, 1u << 20, 2u << 20}) {
            std::string plain;
            const std::string k = kind;
            if (k == "text")
                plain = makeText(size, rng);
            else if (k == "source")
                plain = makeSource(size, rng);
            else if (k == "binary")
                plain = makeBinary(size, rng);
            else if (k == "random")
                plain = makeRandom(size, rng);
            else
                plain = makeText(size / 4, rng) + makeSource(size / 4, rng) + makeBinary(size / 4, rng) +
                        makeRandom(size - 3 * (size / 4), rng);
            const int level = levels[which++ % 3];
            Piece p{k + "/" + std::to_string(size >> 10) + "K/l" + std::to_string(level), plain,
                    deflateRaw(plain, level)};
            plainTotal += p.plain.size();
            packedTotal += p.packed.size();
            pieces.push_back(std::move(p));
        }
    }
    if (rounds == 0)
        rounds = static_cast<int>((64ull << 20) / plainTotal + 1);
    std::printf(
        "corpus: %zu pieces, %.1f MiB plain, %.1f MiB packed; %d rounds (%.1f MiB output per decoder)\n",
        pieces.size(), plainTotal / 1048576.0, packedTotal / 1048576.0, rounds,
        rounds * plainTotal / 1048576.0);

    std::vector<std::string> oursOut(pieces.size()), zlibOut(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        oursOut[i].assign(pieces[i].plain.size(), '\0');
        zlibOut[i].assign(pieces[i].plain.size(), '\0');
    }

    // Decoding: alternate the two decoders round by round; keep each one's best round.
    Clock::duration bestOurs = Clock::duration::max(), bestZlib = Clock::duration::max();
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            TInflater inflater;
            if (inflater.Inflate(pieces[i].packed.data(), pieces[i].packed.size(), oursOut[i].data(),
                                 oursOut[i].size()) != TInflater::Ok) {
                std::fprintf(stderr, "TInflater failed on %s\n", pieces[i].name.c_str());
                return 1;
            }
        }
        auto t1 = Clock::now();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (!zlibInflate(pieces[i].packed, zlibOut[i])) {
                std::fprintf(stderr, "zlib failed on %s\n", pieces[i].name.c_str());
                return 1;
            }
        }
        auto t2 = Clock::now();
        bestOurs = std::min(bestOurs, t1 - t0);
        bestZlib = std::min(bestZlib, t2 - t1);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (oursOut[i] != pieces[i].plain || zlibOut[i] != pieces[i].plain) {
            std::fprintf(stderr, "output differs on %s\n", pieces[i].name.c_str());
            return 1;
        }
    }

    // Checksums over the same output bytes.
    Clock::duration crcOurs = Clock::duration::max(), crcZlib = Clock::duration::max();
    std::uint32_t sumOurs = 0, sumZlib = 0;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        for (const std::string& o : oursOut)
            sumOurs ^= TCRC32::Of(o.data(), o.size());
        auto t1 = Clock::now();
        for (const std::string& o : oursOut)
            sumZlib ^= static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(o.data()), static_cast<uInt>(o.size())));
        auto t2 = Clock::now();
        crcOurs = std::min(crcOurs, t1 - t0);
        crcZlib = std::min(crcZlib, t2 - t1);
    }
    if (sumOurs != sumZlib) {
        std::fprintf(stderr, "CRC differs\n");
        return 1;
    }

    const double mib = plainTotal / 1048576.0;
    std::printf("inflate  ours %8.1f MiB/s   zlib %8.1f MiB/s   ratio ours/zlib %.2f\n",
                mib / seconds(bestOurs), mib / seconds(bestZlib), seconds(bestZlib) / seconds(bestOurs));
    std::printf("crc32    ours %8.1f MiB/s   zlib %8.1f MiB/s   ratio ours/zlib %.2f\n",
                mib / seconds(crcOurs), mib / seconds(crcZlib), seconds(crcZlib) / seconds(crcOurs));
    std::printf("outputs identical byte for byte: yes\n");
    return 0;
}

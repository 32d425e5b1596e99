// Decodes the same DEFLATE streams with TInflater, zlib and libdeflate, and checksums the same bytes
// with TCRC32, zlib's crc32 and libdeflate's; prints throughput and the ratios ours/zlib and
// ours/libdeflate (above 1.0: ours is faster).
//
// The corpus is made here: text, PHP-like source code, binary records, already-compressed (random)
// bytes and a mix of all, compressed by zlib at levels 1, 6 and 9 in pieces of 256 KiB to 2 MiB, so that
// every decoder sees stored, fixed and dynamic blocks. Each round decodes every piece; several rounds
// (at least nine) give at least 64 MiB of output per decoder. The decoders take turns within each round, so
// that a busy machine slows them alike; the best and the median round of each are reported.

#include "shared/archive/CRC32.h"
#include "shared/archive/Inflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

// The processor time of this thread: on a shared machine it leaves out the time spent waiting for
// a processor, which wall time would add to whichever contestant was unlucky.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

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

std::vector<Piece> makeCorpus() {
    std::mt19937 rng(2024);
    std::vector<Piece> pieces;
    const int levels[] = {1, 6, 9};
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
            pieces.push_back(std::move(p));
        }
    }
    return pieces;
}

// One pass of one contestant over the whole corpus: decodes every piece into outs, or checksums every
// piece of outs into sum. False when a decoder fails. Never inlined, so that an instruction count
// (valgrind --tool=callgrind --toggle-collect=...) can be taken of one pass.
using Outputs = std::vector<std::string>;
libdeflate_decompressor* ld = nullptr;

[[gnu::noinline]] bool inflateOurs(const std::vector<Piece>& pieces, Outputs& outs, std::uint32_t&) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        TInflater inflater;
        if (inflater.Inflate(pieces[i].packed.data(), pieces[i].packed.size(), outs[i].data(),
                             outs[i].size()) != TInflater::Ok)
            return false;
    }
    return true;
}
[[gnu::noinline]] bool inflateZlib(const std::vector<Piece>& pieces, Outputs& outs, std::uint32_t&) {
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (!zlibInflate(pieces[i].packed, outs[i]))
            return false;
    return true;
}
[[gnu::noinline]] bool inflateLibdeflate(const std::vector<Piece>& pieces, Outputs& outs, std::uint32_t&) {
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (libdeflate_deflate_decompress(ld, pieces[i].packed.data(), pieces[i].packed.size(),
                                          outs[i].data(), outs[i].size(), nullptr) != LIBDEFLATE_SUCCESS)
            return false;
    return true;
}
[[gnu::noinline]] bool crcOurs(const std::vector<Piece>&, Outputs& outs, std::uint32_t& sum) {
    for (const std::string& o : outs)
        sum ^= TCRC32::Of(o.data(), o.size());
    return true;
}
[[gnu::noinline]] bool crcZlib(const std::vector<Piece>&, Outputs& outs, std::uint32_t& sum) {
    for (const std::string& o : outs)
        sum ^= static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(o.data()), static_cast<uInt>(o.size())));
    return true;
}
[[gnu::noinline]] bool crcLibdeflate(const std::vector<Piece>&, Outputs& outs, std::uint32_t& sum) {
    for (const std::string& o : outs)
        sum ^= libdeflate_crc32(0, o.data(), o.size());
    return true;
}

using Pass = bool (*)(const std::vector<Piece>&, Outputs&, std::uint32_t&);

struct Contestant {
    const char* name;
    Pass pass;
    Outputs outs;
    std::uint32_t sum = 0;
    std::vector<double> seconds; // one per round

    double best() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double median() const {
        std::vector<double> v = seconds;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    }
};

// Runs the contestants in turn, round by round, so that a busy machine slows them alike.
bool race(std::vector<Contestant>& field, const std::vector<Piece>& pieces, int rounds) {
    for (int r = 0; r < rounds; ++r) {
        for (Contestant& c : field) {
            const double t0 = cpuSeconds();
            if (!c.pass(pieces, c.outs, c.sum)) {
                std::fprintf(stderr, "%s failed\n", c.name);
                return false;
            }
            c.seconds.push_back(cpuSeconds() - t0);
        }
    }
    return true;
}

void report(const char* what, const std::vector<Contestant>& f, double mib) {
    for (const bool median : {false, true}) {
        const auto t = [median](const Contestant& c) { return median ? c.median() : c.best(); };
        std::printf("%-8s %-6s ours %8.1f MiB/s   zlib %8.1f MiB/s   libdeflate %8.1f MiB/s   "
                    "ours/zlib %.2f   ours/libdeflate %.2f\n",
                    what, median ? "median" : "best", mib / t(f[0]), mib / t(f[1]), mib / t(f[2]),
                    t(f[1]) / t(f[0]), t(f[2]) / t(f[0]));
    }
}

} // namespace

// bench_inflate [ROUNDS]   races the decoders, then the checksums, and prints the figures.
// bench_inflate --once NAME   makes the corpus and runs one pass of one contestant (inflateOurs,
//                             inflateZlib, inflateLibdeflate, crcOurs, crcZlib, crcLibdeflate), for
//                             valgrind --tool=callgrind --collect-atstart=no --toggle-collect=NAME.
int main(int argc, char** argv) {
    const std::string once = argc > 2 && std::string(argv[1]) == "--once" ? argv[2] : "";
    int rounds = argc > 1 && once.empty() ? std::max(1, std::atoi(argv[1])) : 0;
    const std::vector<Piece> pieces = makeCorpus();
    std::size_t plainTotal = 0, packedTotal = 0;
    for (const Piece& p : pieces) {
        plainTotal += p.plain.size();
        packedTotal += p.packed.size();
    }
    ld = libdeflate_alloc_decompressor();
    if (!ld) {
        std::fprintf(stderr, "libdeflate: no memory\n");
        return 1;
    }
    const auto field = [&](Pass ours, Pass zlib, Pass libdeflate) {
        std::vector<Contestant> f{
            {"ours", ours, {}, 0, {}}, {"zlib", zlib, {}, 0, {}}, {"libdeflate", libdeflate, {}, 0, {}}};
        for (Contestant& c : f)
            for (const Piece& p : pieces)
                c.outs.push_back(std::string(p.plain.size(), '\0'));
        return f;
    };
    std::vector<Contestant> inflaters = field(inflateOurs, inflateZlib, inflateLibdeflate);
    std::vector<Contestant> checksums = field(crcOurs, crcZlib, crcLibdeflate);
    for (Contestant& c : checksums)
        for (std::size_t i = 0; i < pieces.size(); ++i)
            c.outs[i] = pieces[i].plain;

    if (!once.empty()) {
        const std::string names[6] = {"inflateOurs", "inflateZlib", "inflateLibdeflate",
                                      "crcOurs",     "crcZlib",     "crcLibdeflate"};
        for (int i = 0; i < 6; ++i) {
            Contestant& c = i < 3 ? inflaters[i] : checksums[i - 3];
            if (names[i] == once) {
                const bool ok = c.pass(pieces, c.outs, c.sum);
                std::printf("%s: one pass over %.1f MiB, %s\n", once.c_str(), plainTotal / 1048576.0,
                            ok ? "ok" : "failed");
                return ok ? 0 : 1;
            }
        }
        std::fprintf(stderr, "unknown contestant %s\n", once.c_str());
        return 2;
    }

    if (rounds == 0)
        rounds = std::max(9, static_cast<int>((64ull << 20) / plainTotal + 1));
    std::printf(
        "corpus: %zu pieces, %.1f MiB plain, %.1f MiB packed; %d rounds (%.1f MiB output per decoder)\n",
        pieces.size(), plainTotal / 1048576.0, packedTotal / 1048576.0, rounds,
        rounds * plainTotal / 1048576.0);
    if (!race(inflaters, pieces, rounds) || !race(checksums, pieces, rounds))
        return 1;
    for (const Contestant& c : inflaters) {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (c.outs[i] != pieces[i].plain) {
                std::fprintf(stderr, "%s: output differs on %s\n", c.name, pieces[i].name.c_str());
                return 1;
            }
        }
    }
    if (checksums[0].sum != checksums[1].sum || checksums[0].sum != checksums[2].sum) {
        std::fprintf(stderr, "CRC differs\n");
        return 1;
    }
    libdeflate_free_decompressor(ld);

    const double mib = plainTotal / 1048576.0;
    report("inflate", inflaters, mib);
    report("crc32", checksums, mib);
    std::printf("outputs identical byte for byte: yes\n");
    return 0;
}

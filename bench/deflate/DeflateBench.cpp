// Compresses the same data with TDeflater and with zlib at the same level and prints, per corpus and
// level, the compressed size and throughput of each and the ratios ours/zlib (size: below 1.0 ours is
// smaller; speed: above 1.0 ours is faster). Every stream of ours is decoded by zlib and compared with
// the input before it counts.
//
// Corpora: this repository's own sources and data files (one text, and the same files one by one as a
// package holds them), the PHP engine library (binary code), the sample pictures and random bytes.
// Rounds of ours and zlib's alternate until each has compressed at least 32 MiB (5 rounds at least);
// the best round of each counts.
//
//     bench_deflate [level...]      levels 1, 6 and 9 when none are given

#include "shared/archive/Deflate.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Files under `folders` of the source tree whose names end in one of `extensions`, sorted by path.
std::vector<std::string> SourceFiles(const std::vector<std::string>& folders,
                                     const std::vector<std::string>& extensions) {
    std::vector<fs::path> paths;
    for (const std::string& folder : folders) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(fs::path(SCRIVEL_SOURCE_DIR) / folder, ec), end;
             !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file())
                continue;
            const std::string ext = it->path().extension().string();
            if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
                paths.push_back(it->path());
        }
    }
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> files;
    for (const fs::path& p : paths)
        files.push_back(ReadFile(p));
    return files;
}

std::string ZlibCompress(const std::string& data, int level) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        std::abort();
    std::string out(deflateBound(&z, data.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        std::abort();
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

bool ZlibDecodesTo(const std::string& packed, const std::string& expected) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    std::string out(expected.size() + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return r == Z_STREAM_END && out == expected;
}

struct TResult {
    std::size_t Packed = 0;
    double Seconds = 1e30; // best round
};

// One round: every file through `compress`; keeps the best time and the compressed bytes.
template <typename Compress>
void Round(const std::vector<std::string>& files, Compress compress, TResult& r) {
    std::size_t packed = 0;
    const auto start = Clock::now();
    for (const std::string& f : files)
        packed += compress(f).size();
    r.Seconds = std::min(r.Seconds, std::chrono::duration<double>(Clock::now() - start).count());
    r.Packed = packed;
}

// Rounds of ours and zlib's alternate, so that both see the same load on a busy machine.
template <typename Ours, typename Zlib>
void Measure(const std::vector<std::string>& files, Ours ours, Zlib zlib, TResult& o, TResult& z) {
    std::size_t total = 0;
    for (const std::string& f : files)
        total += f.size();
    const std::size_t rounds = std::max<std::size_t>(5, (32u << 20) / std::max<std::size_t>(total, 1));
    for (std::size_t round = 0; round < rounds; ++round) {
        Round(files, ours, o);
        Round(files, zlib, z);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> levels;
    for (int i = 1; i < argc; ++i)
        levels.push_back(std::atoi(argv[i]));
    if (levels.empty())
        levels = {1, 6, 9};

    struct TCorpus {
        const char* Name;
        std::vector<std::string> Files;
    };
    std::vector<TCorpus> corpora;
    std::vector<std::string> sources =
        SourceFiles({"src", "data", "tests"}, {".cpp", ".h", ".php", ".md", ".xml", ".txt", ".html", ".ksp"});
    std::string joined;
    for (const std::string& s : sources)
        joined += s;
    corpora.push_back({"sources, one text", {joined}});
    corpora.push_back({"sources, file by file", sources});
    std::string engine = ReadFile("/usr/lib/libphp8.2.so");
    if (engine.empty())
        engine = ReadFile("/usr/lib/x86_64-linux-gnu/libphp8.2.so");
    if (!engine.empty())
        corpora.push_back({"PHP engine library", {engine}});
    corpora.push_back({"sample pictures", SourceFiles({"data"}, {".bmp"})});
    std::mt19937 rng(1);
    std::string noise(4 << 20, '\0');
    for (char& c : noise)
        c = static_cast<char>(rng());
    corpora.push_back({"random bytes", {noise}});

    std::printf("%-24s %5s %11s %11s %7s %9s %9s %7s\n", "corpus", "level", "input", "ours", "size",
                "ours MB/s", "zlib MB/s", "speed");
    for (const TCorpus& corpus : corpora) {
        std::size_t input = 0;
        for (const std::string& f : corpus.Files)
            input += f.size();
        for (int level : levels) {
            for (const std::string& f : corpus.Files)
                if (!ZlibDecodesTo(TDeflater::Compress(f, level), f)) {
                    std::printf("%s, level %d: zlib does not decode our stream to the input\n", corpus.Name,
                                level);
                    return 1;
                }
            TResult ours, zlib;
            Measure(
                corpus.Files, [level](const std::string& f) { return TDeflater::Compress(f, level); },
                [level](const std::string& f) { return ZlibCompress(f, level); }, ours, zlib);
            const double mb = static_cast<double>(input) / (1 << 20);
            std::printf("%-24s %5d %11zu %11zu %7.3f %9.1f %9.1f %7.2f\n", corpus.Name, level, input,
                        ours.Packed, static_cast<double>(ours.Packed) / static_cast<double>(zlib.Packed),
                        mb / ours.Seconds, mb / zlib.Seconds, zlib.Seconds / ours.Seconds);
        }
    }
    std::printf("size: ours / zlib's compressed size (below 1.0 ours is smaller); speed: ours / zlib's "
                "throughput (above 1.0 ours is faster)\n");
    return 0;
}

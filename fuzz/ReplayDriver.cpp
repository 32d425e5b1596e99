// Stand-in for libFuzzer when the compiler has none: feeds every file of the given folders to the
// fuzz target, then a bounded number of deterministic mutations of each (bit flips, truncations,
// byte insertions), so the sanitizers see the damaged inputs a fuzzer would try first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void run(const std::vector<uint8_t>& input) {
    // An empty vector's data() may be null; give the target a valid pointer either way.
    static const uint8_t empty = 0;
    LLVMFuzzerTestOneInput(input.empty() ? &empty : input.data(), input.size());
}

void mutateAndRun(const std::vector<uint8_t>& seed, std::mt19937& rng, int rounds) {
    for (int i = 0; i < rounds; ++i) {
        std::vector<uint8_t> m = seed;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t n = m.size();
            switch (rng() % 4) {
            case 0:
                if (n)
                    m[rng() % n] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            case 1:
                if (n)
                    m.resize(rng() % n);
                break;
            case 2:
                m.insert(m.begin() + (n ? rng() % (n + 1) : 0), static_cast<uint8_t>(rng()));
                break;
            default:
                if (n)
                    m[rng() % n] = static_cast<uint8_t>(rng());
                break;
            }
        }
        run(m);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::mt19937 rng(1);
    size_t files = 0;
    for (int a = 1; a < argc; ++a) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[a], ec)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            run(data);
            mutateAndRun(data, rng, 2000);
            ++files;
        }
    }
    run({});
    std::printf("replayed %zu corpus files with mutations\n", files);
    return 0;
}

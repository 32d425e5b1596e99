// Any byte string through the DEFLATE encoder and back through our decoder: the decoded bytes must be
// the input, and the encoder's output must not depend on how the input was cut into pieces.
// Byte 0 chooses the level (0-9); byte 1 the piece size (low 7 bits, 0: one piece) and, with its high
// bit, whether the rest is repeated past 70,000 bytes so that the window slides and distances reach
// far back; the rest is the data.
#include "shared/archive/Deflate.h"
#include "shared/archive/Inflate.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const int level = data[0] % 10;
    const std::size_t piece = static_cast<std::size_t>(data[1] & 0x7F) * 37;
    std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
    if ((data[1] & 0x80) && !input.empty()) {
        const std::string unit = input;
        for (unsigned i = 0; input.size() < 70000; ++i)
            input += i % 3 ? unit : std::string(unit.rbegin(), unit.rend());
    }

    const std::string whole = TDeflater::Compress(input, level);
    if (piece > 0) {
        std::string cut;
        TDeflater d([&cut](const void* p, std::size_t n) { cut.append(static_cast<const char*>(p), n); },
                    level);
        for (std::size_t at = 0; at < input.size(); at += piece)
            d.Write(input.data() + at, std::min(piece, input.size() - at));
        d.Finish();
        if (cut != whole)
            std::abort();
    }

    std::string back(input.size(), '\0');
    TInflater inflater;
    if (inflater.Inflate(whole.data(), whole.size(), back.data(), back.size()) != TInflater::Ok ||
        inflater.OutputWritten() != input.size() || back != input)
        std::abort();
    return 0;
}

#pragma once
// Encoder for raw DEFLATE data (RFC 1951, no zlib or gzip wrapper), the writing counterpart of
// TInflater. It finds repeated strings with hash chains in a 32 KiB window (lazy matching: a match is
// taken only when the string at the next byte does not give a longer one) and writes each block in
// whichever of the three block kinds is smallest for it: dynamic Huffman codes built from the block's
// own symbol counts (limited to 15 bits, 7 for the code-length code), the fixed codes, or stored bytes.
//
// Input may arrive in pieces of any size; the encoder holds at most a window and a block of symbols,
// so a file of any length is compressed in a fixed amount of memory:
//     TDeflater deflater([&](const void* p, std::size_t n) { out.Write(p, n); });
//     while ((n = in.Read(buffer, sizeof buffer)) > 0) deflater.Write(buffer, n);
//     deflater.Finish();
// or, for bytes already in memory, TDeflater::Compress(bytes).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TDeflater {
public:
    // Receives the compressed bytes in order, in pieces of up to some 64 KiB. Exceptions pass through
    // Write and Finish to their caller.
    using TSink = std::function<void(const void* data, std::size_t size)>;

    static constexpr int kDefaultLevel = 6;

    // `level` 0 writes stored blocks only; 1 (fastest) to 9 (smallest) search ever longer for matches.
    // Values outside 0..9 are taken as the nearest of them.
    explicit TDeflater(TSink sink, int level = kDefaultLevel);
    ~TDeflater();
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    // Compresses `size` more bytes. Throws std::logic_error after Finish.
    void Write(const void* data, std::size_t size);
    // Compresses what is left, writes the final block and hands every remaining byte to the sink.
    // Later calls do nothing.
    void Finish();

    std::uint64_t BytesIn() const;
    std::uint64_t BytesOut() const;

    // The raw DEFLATE stream of `data`.
    static std::string Compress(std::string_view data, int level = kDefaultLevel);

private:
    struct TState;
    std::unique_ptr<TState> s_;
};

#pragma once
// Decoder for raw DEFLATE data (RFC 1951, no zlib or gzip wrapper).
//
// Output leaves the decoder's 32 KiB window only in whole windows (each time the window fills) and,
// after the last block, in one final partial flush. A flush that does not fit in the output space left
// is dropped and the output cursor stays; a later, smaller flush that fits is still written. Bytes of
// the output buffer that no flush reaches keep their previous content.

#include <cstddef>
#include <cstdint>

class TInflater {
public:
    enum Result : int {
        Ok = 0,          // the stream decoded completely
        BadData = 1,     // invalid code, stored length mismatch, bad header counts, incomplete code set,
                         // distance before the start of the output, or input far past its end
        BadBlock = 2,    // block type 3 or an over-subscribed code set
        OutOfMemory = 3, // no memory for the working state
        OutputFull = 4,  // InflateLimited only: the stream holds more than the output can take
    };

    // Decodes one complete raw DEFLATE stream from input into output. Input that ends early reads as
    // zero bits; a stream that needs more than a few bytes of such padding is bad data.
    int Inflate(const void* input, std::size_t inputSize, void* output, std::size_t outputSize);

    // The same decode with the output size as a hard limit: every byte that fits is written, in order,
    // and decoding stops with OutputFull as soon as the stream produces more. The time spent is
    // bounded by the output size, however far the stream would expand.
    int InflateLimited(const void* input, std::size_t inputSize, void* output, std::size_t outputSize);

    // Bytes written to the output by the last Inflate.
    std::size_t OutputWritten() const { return fWritten; }

private:
    int Run(const void* input, std::size_t inputSize, void* output, std::size_t outputSize, bool limited);

    std::size_t fWritten = 0;
};

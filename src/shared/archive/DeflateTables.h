#pragma once
// The fixed tables of the DEFLATE format (RFC 1951) that the encoder (TDeflater) and the decoder
// (TInflater) both need: the base value and extra-bit count of each length and distance code, the
// order in which a dynamic block header sends the code-length code lengths, and the alphabet sizes.

#include <cstdint>

namespace deflate_tables {

constexpr unsigned kLengthCodes = 29;  // length codes 257-285
constexpr unsigned kLitLenCodes = 286; // 0-255 literals, 256 end of block, 257-285 lengths
constexpr unsigned kDistCodes = 30;
constexpr unsigned kCodeLenCodes = 19;
constexpr unsigned kEndOfBlock = 256;

inline constexpr std::uint16_t kLengthBase[kLengthCodes] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                            15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                            67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::uint8_t kLengthExtra[kLengthCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr std::uint16_t kDistBase[kDistCodes] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr std::uint8_t kDistExtra[kDistCodes] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
inline constexpr std::uint8_t kCodeLenOrder[kCodeLenCodes] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                              11, 4,  12, 3, 13, 2, 14, 1, 15};

} // namespace deflate_tables

#pragma once
// The loader's icon image: a 32 x 32 icon at 24 bits per pixel, stored the way a program icon is
// stored in a program file: a 40-byte header, then the 3200 bytes of pixels and mask that a build
// overwrites with the project's icon:
//   bytes    0..39    header (size 40, width 32, height 64 = image and mask, 1 plane, 24 bits)
//   bytes   40..3111  pixels, bottom row first, 96 bytes per row, blue-green-red per pixel
//   bytes 3112..3239  mask, 1 bit per pixel, 4 bytes per row, bottom row first; a set bit is transparent
// The pixel bytes carry the 48-byte icon marker from pixel byte 3010 on (the top row's middle), by
// which the IDE's builder finds the image in a copy of the loader and writes a project's icon over it.
// The loader compiles the image in (LoaderIconBytes) and shows it as its window icon; because the
// bytes are read from the program's own mapped file, a built program shows its project's icon.

#include <array>
#include <cstddef>
#include <cstdint>

class QImage;

namespace loadericon {

inline constexpr std::size_t kHeaderSize = 40;
inline constexpr std::size_t kImageSize = 3240; // header, pixels and mask
inline constexpr std::size_t kPixelBytes = 3072;
inline constexpr std::size_t kMaskBytes = 128;
inline constexpr std::size_t kMarkerOffset = 3010; // within the pixel bytes
inline constexpr std::size_t kMarkerSize = 48;

// The image compiled into this program (kImageSize bytes, header first). Reading goes through an opaque
// pointer, so the bytes are those of the program file as mapped, never constants folded in by the compiler.
const std::uint8_t* LoaderIconBytes();

// The image (kImageSize bytes from its header on) as 32 x 32 colours 0xAARRGGBB, top row first; transparent
// pixels have alpha 0. All zero when the header is not that of a 32 x 32, 24-bit icon image.
std::array<std::uint32_t, 1024> IconToArgb(const std::uint8_t* image);

// The same as a QImage (Format_ARGB32); a null image when the header is not valid.
QImage IconToImage(const std::uint8_t* image);

} // namespace loadericon

/*
 * Draws a small letter-and-frame picture into a 24-bit icon image while compiling, and turns such
 * an image back into colours at run time. The drawing step places header, pixels, mask and marker
 * at fixed offsets, so the finished bytes lie in the program file, where they can be replaced
 * later. Readers fetch them through LoaderIconBytes and pass the pointer to IconToArgb or
 * IconToImage, which check the header before touching pixels. Both directions must agree on the
 * bottom-up rows and the blue-green-red byte order.
 */
#include "shared/progdata/LoaderIcon.h"

#include <string_view>

#include <QImage>

namespace loadericon {

namespace {

using TImage = std::array<std::uint8_t, kImageSize>;

// The artwork, top row first. Palette: '.' transparent, 'k' outline, 'l' light blue, 'b' blue,
// 'w' white, 'g' shadow, 'M' the colour ribbon along the top edge whose pixels hold the icon marker.
consteval TImage MakeImage() {
    // Each string must hold 32 characters, because the loops below index all of them.
    const std::string_view art[32] = {
        "...........MMMMMMMMMMMMMMMMM....", ".....kkkkkkkkkkkkkkkkkkkkkk.....",
        "....kllllllllllllllllllllllk....", "...kllllllllllllllllllllllllk...",
        "..kllllllllllllllllllllllllllk..", "..kllllllllllllllllllllllllllk..",
        "..kllllllllllwwwwwwwlllllllllk..", "..kllllllllwwwwwwwwwwwlllllllk..",
        "..klllllllwwwwwggggwwwwllllllk..", "..kllllllwwwwgggllllwwgglllllk..",
        "..kllllllwwwwglllllllggllllllk..", "..kllllllwwwwglllllllllllllllk..",
        "..kbbbbbbbwwwwwbbbbbbbbbbbbbbk..", "..kbbbbbbbbwwwwwwwbbbbbbbbbbbk..",
        "..kbbbbbbbbbgwwwwwwwwbbbbbbbbk..", "..kbbbbbbbbbbbggwwwwwwbbbbbbbk..",
        "..kbbbbbbbbbbbbbbggwwwwbbbbbbk..", "..kbbbbbbbbbbbbbbbbbwwwgbbbbbk..",
        "..kbbbbbbbbbbbbbbbbbwwwgbbbbbk..", "..kbbbbbbbbbbbbbbbbbwwwgbbbbbk..",
        "..kbbbbbbwwbbbbbbbbwwwwgbbbbbk..", "..kbbbbbbwwwbbbbbbwwwwggbbbbbk..",
        "..kbbbbbbwwwwwwwwwwwwwgbbbbbbk..", "..kbbbbbbbwwwwwwwwwwwggbbbbbbk..",
        "..kbbbbbbbbgwwwwwwwgggbbbbbbbk..", "..kbbbbbbbbbbgggggggbbbbbbbbbk..",
        "..kbbbbbbbbbbbbbbbbbbbbbbbbbbk..", "..kbbbbbbbbbbbbbbbbbbbbbbbbbbk..",
        "...kbbbbbbbbbbbbbbbbbbbbbbbbk...", "....kbbbbbbbbbbbbbbbbbbbbbbk....",
        ".....kkkkkkkkkkkkkkkkkkkkkk.....", "................................",
    };
    // The icon marker; it fixes the colours of the ribbon (top row, pixels 11 to 27).
    const std::uint8_t marker[kMarkerSize] = {
        0x80, 0x80, 0xFF, 0x6B, 0x6B, 0xFF, 0x6B, 0x6B, 0xFF, 0x6B, 0x6B, 0x57, 0x25, 0xFF, 0x57, 0x25,
        0xFF, 0x57, 0x25, 0xFF, 0x73, 0xFF, 0x48, 0x73, 0xFF, 0x48, 0x73, 0xFF, 0x48, 0x6B, 0xFF, 0xFF,
        0x6B, 0xFF, 0xFF, 0x6B, 0xFF, 0xFF, 0xFF, 0xFF, 0x48, 0xFF, 0xFF, 0x48, 0xFF, 0xFF, 0x48, 0xFF};

    // Starting from zero matters: header fields not set below stay 0, and the mask bits are only
    // ever ORed in.
    TImage img{};
    auto put32 = [&img](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            img[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(0, 40);                        // header size
    put32(4, 32);                        // width
    put32(8, 64);                        // height: image and mask
    img[12] = 1;                         // planes
    img[14] = 24;                        // bits per pixel
    put32(20, kPixelBytes + kMaskBytes); // image size

    for (std::size_t row = 0; row < 32; ++row) { // row 0 of the file is the bottom of the picture
        // File row 0 takes art[31] and file row 31 takes art[0], which turns the picture upside
        // down for storage.
        const std::string_view line = art[31 - row];
        for (std::size_t x = 0; x < 32; ++x) {
            std::uint8_t b = 0, g = 0, r = 0;
            switch (line[x]) {
            case 'k':
                b = 0x4A, g = 0x2A, r = 0x1C;
                break;
            case 'l':
                b = 0xD8, g = 0x8E, r = 0x4E;
                break;
            case 'b':
                b = 0xB0, g = 0x64, r = 0x2F;
                break;
            case 'w':
                b = 0xF0, g = 0xF6, r = 0xF8;
                break;
            case 'g':
                b = 0x70, g = 0x3C, r = 0x1E;
                break;
            case 'M':
                b = 0xFF, g = 0xFF, r = 0xFF;
                break; // overwritten by the marker below
            // A '.' stays black and gets its mask bit below; any other unlisted character would
            // come out as opaque black.
            default:
                break;
            }
            const std::size_t at = kHeaderSize + row * 96 + x * 3;
            img[at] = b;
            img[at + 1] = g;
            img[at + 2] = r;
            // The leftmost pixel is the highest bit of its mask byte: x = 11 sets 0x80 >> 3 = 0x10
            // in byte 1 of the row.
            if (line[x] == '.')
                img[kHeaderSize + kPixelBytes + row * 4 + x / 8] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    // This must follow the pixel loop, which would otherwise paint over the marker. The top row
    // starts at pixel byte 31 * 96 = 2976, so offset 3010 is its byte 34, the green of pixel 11,
    // and the last marker byte is the blue of pixel 27. The white from 'M' survives only in the
    // blue of pixel 11 and the green and red of pixel 27.
    for (std::size_t i = 0; i < kMarkerSize; ++i)
        img[kHeaderSize + kMarkerOffset + i] = marker[i];
    return img;
}

} // namespace

// The one copy of the image in the program. `used` keeps it even though code reads it only through
// LoaderIconBytes.
extern const TImage kLoaderIconImage;
// MakeImage is consteval, so the bytes are complete at build time and no startup code fills them
// in.
__attribute__((used)) const TImage kLoaderIconImage = MakeImage();

const std::uint8_t* LoaderIconBytes() {
    const std::uint8_t* p = kLoaderIconImage.data();
    // The empty asm claims to change p, so the compiler can't assume it still points at the known
    // array and must load the bytes from memory.
    asm volatile("" : "+r"(p)); // hide the constant from the optimiser
    return p;
}

namespace {

// Tests the size fields and the low byte of the bit count. The length isn't known here, so the
// caller must supply a full kImageSize bytes; null is refused.
bool HeaderValid(const std::uint8_t* image) {
    if (!image)
        return false;
    auto get32 = [image](std::size_t at) {
        return static_cast<std::uint32_t>(image[at]) | (static_cast<std::uint32_t>(image[at + 1]) << 8) |
               (static_cast<std::uint32_t>(image[at + 2]) << 16) |
               (static_cast<std::uint32_t>(image[at + 3]) << 24);
    };
    return get32(0) == 40 && get32(4) == 32 && get32(8) == 64 && image[14] == 24;
}

} // namespace

std::array<std::uint32_t, 1024> IconToArgb(const std::uint8_t* image) {
    std::array<std::uint32_t, 1024> out{};
    if (!HeaderValid(image))
        return out;
    for (std::size_t row = 0; row < 32; ++row) {
        for (std::size_t x = 0; x < 32; ++x) {
            const std::uint8_t* px = image + kHeaderSize + row * 96 + x * 3;
            const bool transparent = image[kHeaderSize + kPixelBytes + row * 4 + x / 8] & (0x80 >> (x % 8));
            const std::uint32_t rgb = (std::uint32_t{px[2]} << 16) | (std::uint32_t{px[1]} << 8) | px[0];
            // A masked pixel becomes 0 altogether, dropping its colour too. Outline bytes 4A 2A 1C
            // give 0xFF1C2A4A.
            out[(31 - row) * 32 + x] = transparent ? 0 : (0xFF000000u | rgb);
        }
    }
    return out;
}

QImage IconToImage(const std::uint8_t* image) {
    // Checked here as well, since the all-zero result of IconToArgb for a bad header looks the
    // same as a fully transparent icon.
    if (!HeaderValid(image))
        return {};
    const auto argb = IconToArgb(image);
    QImage img(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            img.setPixel(x, y, argb[y * 32 + x]);
    return img;
}

} // namespace loadericon

/*
 * Reads icon files, either to get one picture of a wanted size or to take every image out for a
 * group resource. Both ways start with ReadDirectory, which checks that each image's byte range
 * lies inside the file; the later steps index the bytes on the strength of that. An image is then
 * told apart by its signature: PNG data goes to the shared image decoder, anything else to
 * DecodeDib, which unpacks the bitmap by hand into premultiplied pixels. What cannot be read ends
 * in a KitFailure that names the icon.
 */
#include "tools/kit/IconFile.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/core/image/ImageDecoder.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/PrintableText.h"
#include "tools/kit/WholeFile.h"

namespace fs = std::filesystem;

namespace {

// ICONDIR and ICONDIRENTRY, as the icon format lays them out.
constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kDirectoryEntrySize = 16;
constexpr uint16_t kIconType = 1;
// A width or height byte of 0 stands for 256.
constexpr int kLargestByteSize = 256;

// BITMAPINFOHEADER.
constexpr std::size_t kInfoHeaderSize = 40;
constexpr uint32_t kUncompressed = 0;  // BI_RGB
constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

constexpr uint32_t kOpaqueAlpha = 255;

[[noreturn]] void Refuse(const fs::path& path, const std::string& what) {
    throw KitFailure{kExitBadInput, "icon '" + PrintableText(path.string()) + "': " + what};
}

// Little-endian: the bytes 0x34 0x12 give 0x1234. There is no range check here, so the caller must
// know that at + 1 lies inside the bytes; for Read32, at + 3.
uint16_t Read16(const std::vector<uint8_t>& bytes, std::size_t at) {
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

uint32_t Read32(const std::vector<uint8_t>& bytes, std::size_t at) {
    return static_cast<uint32_t>(Read16(bytes, at)) | (static_cast<uint32_t>(Read16(bytes, at + 2)) << 16);
}

// One directory entry, with 0 already turned into 256 for the sides. Sides and depth serve only to
// choose between images; the decoders take the real size from the image data. Offset counts from
// the start of the file.
struct IconEntry {
    int width;
    int height;
    int bitCount;
    std::size_t offset;
    std::size_t size;
};

// The entry's range must have been checked already. The size test comes first so that memcmp does
// not read past a very short image.
bool IsPng(const std::vector<uint8_t>& bytes, const IconEntry& entry) {
    return entry.size >= sizeof kPngSignature &&
           std::memcmp(bytes.data() + entry.offset, kPngSignature, sizeof kPngSignature) == 0;
}

std::vector<IconEntry> ReadDirectory(const fs::path& path, const std::vector<uint8_t>& bytes) {
    if (bytes.size() < kDirectorySize || Read16(bytes, 0) != 0 || Read16(bytes, 2) != kIconType)
        Refuse(path, "not an icon file (it does not start with an icon directory)");
    const uint16_t count = Read16(bytes, 4);
    if (count == 0) Refuse(path, "the icon directory lists no image");
    // Two images, for example, need 6 + 2 * 16 = 38 bytes. After this check the loop can read any
    // entry's fields freely.
    if (bytes.size() < kDirectorySize + count * kDirectoryEntrySize)
        Refuse(path,
               "the icon directory lists " + std::to_string(count) + " images but the file ends inside it");
    std::vector<IconEntry> entries;
    for (uint16_t i = 0; i < count; ++i) {
        const std::size_t at = kDirectorySize + i * kDirectoryEntrySize;
        IconEntry entry;
        entry.width = bytes[at] == 0 ? kLargestByteSize : bytes[at];
        entry.height = bytes[at + 1] == 0 ? kLargestByteSize : bytes[at + 1];
        entry.bitCount = Read16(bytes, at + 6);
        entry.size = Read32(bytes, at + 8);
        entry.offset = Read32(bytes, at + 12);
        // Written as a subtraction so that no sum of two file values can overflow; the first test
        // keeps that subtraction from wrapping. In a file of 100 bytes, offset 90 leaves 10, so a
        // size of 20 is refused.
        if (entry.offset > bytes.size() || entry.size > bytes.size() - entry.offset || entry.size == 0)
            Refuse(path, "image " + std::to_string(i + 1) + " lies outside the file");
        // Some writers leave the directory's depth 0; the image's own header knows it.
        if (entry.bitCount == 0) {
            // PNG data counts as 32 bits when images are compared. A bitmap too short for its
            // header keeps depth 0 and loses to an equally large image with a known depth; it is
            // refused only if it gets decoded.
            if (IsPng(bytes, entry)) {
                entry.bitCount = 32;
            } else if (entry.size >= kInfoHeaderSize) {
                entry.bitCount = Read16(bytes, entry.offset + 14);
            }
        }
        entries.push_back(entry);
    }
    return entries;
}

// The image the system would take for an icon of `wanted` pixels.
const IconEntry& PickEntry(const std::vector<IconEntry>& entries, int wanted) {
    auto side = [](const IconEntry& entry) { return std::max(entry.width, entry.height); };
    // An image at least as large as wanted beats one that is smaller. Among those large enough the
    // smallest wins, among those too small the largest; depth decides between equal sides. With
    // sides 16, 32 and 48, a wanted 24 picks 32 and a wanted 64 picks 48.
    auto better = [&](const IconEntry& candidate, const IconEntry& chosen) {
        const int a = side(candidate);
        const int b = side(chosen);
        const bool aFits = a >= wanted;
        const bool bFits = b >= wanted;
        if (aFits != bFits) return aFits;
        if (a != b) return aFits ? a < b : a > b;
        return candidate.bitCount > chosen.bitCount;
    };
    // ReadDirectory refuses an empty directory, so there is a first entry. As `better` is strict,
    // the earliest of equal images stays chosen. The result refers into `entries`, which must
    // outlive it.
    const IconEntry* chosen = &entries.front();
    for (const IconEntry& entry : entries) {
        if (better(entry, *chosen)) chosen = &entry;
    }
    return *chosen;
}

// Packs the pixel as 0xAARRGGBB with the colours scaled by alpha, rounding down: red 200 at alpha
// 128 becomes 25600 / 255 = 100. With alpha 0 the whole pixel becomes 0.
uint32_t Premultiplied(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    if (alpha != kOpaqueAlpha) {
        red = red * alpha / 255;
        green = green * alpha / 255;
        blue = blue * alpha / 255;
    }
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

// The data lies in the order header, palette, colour rows, mask rows. All offsets are worked out
// and compared with the entry's end before a pixel is read. Transparency comes either from the
// alpha channel or from the mask, never from both.
ImageBitmap DecodeDib(const fs::path& path, const std::vector<uint8_t>& bytes, const IconEntry& entry) {
    if (entry.size < kInfoHeaderSize) Refuse(path, "the image's bitmap header is cut short");
    const std::size_t base = entry.offset;
    const uint32_t headerSize = Read32(bytes, base);
    const auto width = static_cast<int32_t>(Read32(bytes, base + 4));
    const auto doubledHeight = static_cast<int32_t>(Read32(bytes, base + 8));
    const uint16_t bitCount = Read16(bytes, base + 14);
    const uint32_t compression = Read32(bytes, base + 16);
    const uint32_t coloursUsed = Read32(bytes, base + 32);
    // Larger headers than the basic 40 bytes are accepted; the fields read above sit at the same
    // places in them, and the palette is looked for after the full stated size.
    if (headerSize < kInfoHeaderSize || headerSize > entry.size)
        Refuse(path, "the image's bitmap header is malformed");
    // An icon's bitmap is as high as its picture and its AND mask together, rows bottom-up.
    const int32_t height = doubledHeight / 2;
    // A stated height of 64 means a picture 32 high. An odd height cannot be split into two equal
    // parts and is refused. This has to come before the row and pixel sizes are computed from
    // these numbers.
    if (!IsImageSizeAccepted(width, height) || doubledHeight % 2 != 0)
        Refuse(path, "the image claims " + std::to_string(width) + " x " + std::to_string(doubledHeight) +
                         " pixels, which is no icon bitmap");
    if (compression != kUncompressed) Refuse(path, "the image's bitmap is compressed, which icons never are");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        Refuse(path,
               "the image has " + std::to_string(bitCount) + " bits a pixel; icons have 1, 4, 8, 24 or 32");

    // A count of 0, or one not below the most the depth allows, means a full palette. At 4 bits, 0
    // gives 16 colours and 10 gives 10. Deeper images are taken to have no palette.
    const std::size_t paletteSize =
        bitCount <= 8 ? (coloursUsed != 0 && coloursUsed < (1u << bitCount) ? coloursUsed : (1u << bitCount))
                      : 0;
    const std::size_t paletteAt = base + headerSize;
    // Rows are padded to whole 4-byte units. A row of 17 pixels at 4 bits has 68 bits and takes 12
    // bytes; its mask row has 17 bits and takes 4.
    const std::size_t colourStride = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
    const std::size_t maskStride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
    const std::size_t colourAt = paletteAt + paletteSize * 4;
    const std::size_t maskAt = colourAt + colourStride * height;
    const std::size_t end = base + entry.size;
    // maskAt is also where the colour rows end, so this covers palette and colours. A missing mask
    // is only noted for now, since an image with a used alpha channel can do without it.
    if (maskAt > end) Refuse(path, "the image's pixels run past its end");
    const bool hasMask = maskAt + maskStride * height <= end;

    // Row r of the file is row height - 1 - r of the picture.
    auto maskBit = [&](int x, int y) {
        // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1, shifted down by
        // 5.
        const std::size_t at = maskAt + static_cast<std::size_t>(height - 1 - y) * maskStride + x / 8;
        return (bytes[at] >> (7 - x % 8)) & 1;
    };
    auto colourByte = [&](int y, std::size_t offset) {
        return bytes[colourAt + static_cast<std::size_t>(height - 1 - y) * colourStride + offset];
    };

    // A 32-bit image whose fourth bytes are all 0 is taken to have no alpha; otherwise it would
    // come out wholly transparent. One nonzero byte is enough to make the channel count for the
    // whole image, and the mask is then ignored.
    bool alphaChannelUsed = false;
    if (bitCount == 32) {
        for (int y = 0; y < height && !alphaChannelUsed; ++y) {
            for (int x = 0; x < width; ++x) {
                if (colourByte(y, static_cast<std::size_t>(x) * 4 + 3) != 0) {
                    alphaChannelUsed = true;
                    break;
                }
            }
        }
    }
    // Without alpha the loop below calls maskBit for every pixel, so the mask must be there in
    // full.
    if (!alphaChannelUsed && !hasMask) Refuse(path, "the image's AND mask runs past its end");

    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t red = 0, green = 0, blue = 0, alpha = kOpaqueAlpha;
            if (bitCount >= 24) {
                // Colours are stored blue, green, red, with alpha as a fourth byte at 32 bits.
                const std::size_t at = static_cast<std::size_t>(x) * (bitCount / 8);
                blue = colourByte(y, at);
                green = colourByte(y, at + 1);
                red = colourByte(y, at + 2);
                if (alphaChannelUsed) alpha = colourByte(y, at + 3);
            } else {
                // Pixels are packed from the high bits down. At 4 bits, x = 3 starts at bit 12:
                // byte 1, shift 8 - 4 - 4 = 0, so the low half of that byte.
                const std::size_t bit = static_cast<std::size_t>(x) * bitCount;
                const uint32_t index =
                    (colourByte(y, bit / 8) >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
                // A short palette can be overrun by an index, say 12 with 10 colours. Such a pixel
                // stays black instead of reading colour rows as palette entries.
                if (index < paletteSize) {
                    const std::size_t at = paletteAt + index * 4;
                    blue = bytes[at];
                    green = bytes[at + 1];
                    red = bytes[at + 2];
                }
            }
            // Where the AND mask is set the screen shows through.
            if (!alphaChannelUsed && maskBit(x, y)) alpha = 0;
            pixels[static_cast<std::size_t>(y) * width + x] = Premultiplied(red, green, blue, alpha);
        }
    }
    return ImageBitmap(std::move(pixels), width, height);
}

}  // namespace

ImageBitmap ReadIconFile(const fs::path& path, int wanted) {
    const std::vector<uint8_t> bytes = ReadWholeFile(path, "icon", kLargestIconFile);
    const std::vector<IconEntry> entries = ReadDirectory(path, bytes);
    // Only the picked image is decoded, so damage in another one goes unnoticed here as long as
    // its directory entry is in order.
    const IconEntry& entry = PickEntry(entries, wanted);
    if (IsPng(bytes, entry)) {
        ImageBitmap bitmap;
        bool hasAlpha = false;
        if (!DecodeImage(bytes.data() + entry.offset, entry.size, 0, bitmap, hasAlpha))
            Refuse(path, "the image's PNG cannot be decoded");
        return bitmap;
    }
    return DecodeDib(path, bytes, entry);
}

// Each image is decoded only to prove that it can be, and the pixels are dropped; what is returned
// are its bytes as they stand in the file. One bad image fails the whole icon. Results keep the
// directory's order.
std::vector<IconImage> ReadIconFileImages(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::vector<IconImage> images;
    const std::vector<IconEntry> entries = ReadDirectory(path, bytes);
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const IconEntry& entry = entries[index];
        if (IsPng(bytes, entry)) {
            ImageBitmap bitmap;
            bool hasAlpha = false;
            if (!DecodeImage(bytes.data() + entry.offset, entry.size, 0, bitmap, hasAlpha))
                Refuse(path, "image " + std::to_string(index + 1) + "'s PNG cannot be decoded");
        } else {
            DecodeDib(path, bytes, entry);
        }
        // The directory's own fields, as a group resource repeats them.
        const std::size_t at = kDirectorySize + index * kDirectoryEntrySize;
        // Taken from the raw bytes, not from `entry`, whose values were adjusted for choosing: a
        // side of 256 stays 0 here, and a depth left at 0 stays 0.
        IconImage image;
        image.width = bytes[at];
        image.height = bytes[at + 1];
        image.colourCount = bytes[at + 2];
        image.reserved = bytes[at + 3];
        image.planes = Read16(bytes, at + 4);
        image.bitCount = Read16(bytes, at + 6);
        // ReadDirectory has checked this range, so both iterators stay within `bytes`.
        image.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(entry.offset),
                           bytes.begin() + static_cast<std::ptrdiff_t>(entry.offset + entry.size));
        images.push_back(std::move(image));
    }
    return images;
}

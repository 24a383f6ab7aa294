/*
 * Decodes a cursor file held in memory into an RGBA picture with its hot spot. It reads the header
 * and the entry directory, picks one entry, then reads that entry's bitmap info header and checks
 * once that the palette, colour rows and mask rows all fit inside the entry's bytes before
 * converting pixels row by row. The image is written only after every check has passed, so any
 * failure leaves it unchanged. Every error goes through fail().
 */
#include "engine/CursorImage.h"

#include <cstdlib>

#include "engine/ByteStream.h"

namespace {

// Stores the message only when the caller asked for one and returns false, so each check can
// return this call directly.
bool fail(std::string* error, const char* text) {
    if (error != nullptr)
        *error = text;
    return false;
}

constexpr uint32_t kEntryBytes = 16;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr int kMaxSide = 256;
// This cap keeps the size within the int32_t that the stream is given below.
constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

} // namespace

bool decodeCursorFile(const std::vector<uint8_t>& bytes, CursorImage& image, std::string* error) {
    if (bytes.size() > kMaxFileBytes)
        return fail(error, "cursor file is too large");
    const std::size_t size = bytes.size();
    ByteStream stream;
    stream.initFromData(bytes.data(), static_cast<int32_t>(size));

    uint16_t reserved = 0, type = 0, count = 0;
    if (!stream.readUInt16(reserved) || !stream.readUInt16(type) || !stream.readUInt16(count))
        return fail(error, "cursor file is too short");
    // Type 2 marks a cursor rather than an icon.
    if (reserved != 0 || type != 2)
        return fail(error, "not a cursor file");
    if (count == 0 || !stream.canHold(count, kEntryBytes))
        return fail(error, "cursor directory is damaged");

    // The image closest to the usual 32 x 32 cursor size, the first of equals.
    uint16_t hotSpotX = 0, hotSpotY = 0;
    uint32_t resourceBytes = 0, offset = 0;
    int bestDistance = -1;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t entryWidth = 0, entryHeight = 0, colours = 0, entryReserved = 0;
        uint16_t x = 0, y = 0;
        uint32_t length = 0, at = 0;
        if (!stream.readUInt8(entryWidth) || !stream.readUInt8(entryHeight) || !stream.readUInt8(colours)
            || !stream.readUInt8(entryReserved) || !stream.readUInt16(x) || !stream.readUInt16(y)
            || !stream.readUInt32(length) || !stream.readUInt32(at))
            return fail(error, "cursor directory is damaged");
        // A width or height byte of 0 stands for 256.
        const int width = entryWidth == 0 ? 256 : entryWidth;
        const int height = entryHeight == 0 ? 256 : entryHeight;
        // A 48 x 48 entry gives 16 + 16 = 32, and so does a 16 x 16 one; the strict "<" keeps
        // whichever came first.
        const int distance = std::abs(width - 32) + std::abs(height - 32);
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            hotSpotX = x;
            hotSpotY = y;
            resourceBytes = length;
            offset = at;
        }
    }
    // The sum is taken in 64 bits so an offset near 2^32 cannot wrap past the size check; the
    // entry must also hold at least the 40-byte info header.
    if (uint64_t(offset) + resourceBytes > size || resourceBytes < kInfoHeaderBytes)
        return fail(error, "cursor image lies outside the file");
    const uint8_t* bitmap = bytes.data() + offset;

    ByteStream header;
    // resourceBytes fits in int32_t here, since it is no larger than the capped file size.
    header.initFromData(bitmap, static_cast<int32_t>(resourceBytes));
    uint32_t headerBytes = 0, compression = 0, imageBytes = 0, unused = 0, coloursUsed = 0;
    int32_t width = 0, doubleHeight = 0, pixelsX = 0, pixelsY = 0;
    uint16_t planes = 0, bitCount = 0;
    if (!header.readUInt32(headerBytes) || !header.readInt32(width) || !header.readInt32(doubleHeight)
        || !header.readUInt16(planes) || !header.readUInt16(bitCount) || !header.readUInt32(compression)
        || !header.readUInt32(imageBytes) || !header.readInt32(pixelsX) || !header.readInt32(pixelsY)
        || !header.readUInt32(coloursUsed) || !header.readUInt32(unused))
        return fail(error, "cursor bitmap header is damaged");
    if (headerBytes < kInfoHeaderBytes || headerBytes > resourceBytes)
        return fail(error, "cursor bitmap header is damaged");
    // The height field counts the colour rows and the mask rows together, so it must be even; 64
    // gives a 32-row picture.
    if (width < 1 || width > kMaxSide || doubleHeight < 2 || doubleHeight % 2 != 0 || doubleHeight / 2 > kMaxSide)
        return fail(error, "cursor size is not supported");
    if (planes != 1 || compression != 0)
        return fail(error, "cursor bitmap format is not supported");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return fail(error, "cursor colour depth is not supported");
    const int height = doubleHeight / 2;

    uint64_t paletteSize = 0;
    if (bitCount <= 8) {
        const uint64_t full = 1ull << bitCount;
        // A count of 0 means the full palette: 4 bits give 16 entries of 4 bytes, 64 bytes in all.
        paletteSize = coloursUsed == 0 ? full : coloursUsed;
        if (paletteSize > full)
            return fail(error, "cursor palette is damaged");
    }
    // Rows are padded to whole 32-bit words: a 32-pixel row at 24 bits is (768 + 31) / 32 = 24
    // words, 96 bytes, and its mask row is 4 bytes.
    const uint64_t colourStride = ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4;
    const uint64_t maskStride = ((static_cast<uint64_t>(width) + 31) / 32) * 4;
    // The palette follows the header as long as the header says it is, which may be more than 40
    // bytes.
    const uint64_t paletteOffset = headerBytes;
    const uint64_t colourOffset = paletteOffset + paletteSize * 4;
    const uint64_t maskOffset = colourOffset + colourStride * static_cast<uint64_t>(height);
    // Every pixel read below lies inside the image's bytes, checked here once.
    const uint64_t end = maskOffset + maskStride * static_cast<uint64_t>(height);
    if (end > resourceBytes)
        return fail(error, "cursor bitmap is cut short");

    std::vector<uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up.
        const uint64_t row = static_cast<uint64_t>(height - 1 - y);
        const uint8_t* colourRow = bitmap + colourOffset + row * colourStride;
        const uint8_t* maskRow = bitmap + maskOffset + row * maskStride;
        for (int x = 0; x < width; ++x) {
            uint8_t* out = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
            // Mask bits are taken high bit first: x = 10 reads byte 1, shifted right by 5.
            const bool masked = ((maskRow[x / 8] >> (7 - x % 8)) & 1) != 0;
            if (masked) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            uint8_t r = 0, g = 0, b = 0;
            if (bitCount == 1) {
                // A monochrome cursor shows black and white whatever its palette says.
                const bool set = ((colourRow[x / 8] >> (7 - x % 8)) & 1) != 0;
                r = g = b = set ? 255 : 0;
            } else if (bitCount <= 8) {
                const int perByte = 8 / bitCount;
                const int shift = (perByte - 1 - x % perByte) * bitCount;
                // At 4 bits, perByte is 2: x = 2 takes the high nibble of byte 1 (shift 4), x = 3
                // its low nibble (shift 0).
                const uint32_t index = (colourRow[x / perByte] >> shift) & ((1u << bitCount) - 1);
                // An index past a short palette leaves the pixel black.
                if (index < paletteSize) {
                    const uint8_t* colour = bitmap + paletteOffset + index * 4;
                    b = colour[0];
                    g = colour[1];
                    r = colour[2];
                }
            } else {
                // 24-bit pixels take 3 bytes and 32-bit pixels 4, each stored blue, green, red.
                const uint8_t* colour = colourRow + static_cast<std::size_t>(x) * (bitCount / 8);
                b = colour[0];
                g = colour[1];
                r = colour[2];
            }
            out[0] = r;
            out[1] = g;
            out[2] = b;
            out[3] = 255;
        }
    }

    image.width = width;
    image.height = height;
    image.hotSpotX = hotSpotX;
    image.hotSpotY = hotSpotY;
    image.rgba = std::move(rgba);
    return true;
}

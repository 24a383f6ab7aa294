#include "engine/CursorImage.h"

#include <cstdlib>

namespace {

// Little-endian fields read only after the caller checked the range.
uint16_t u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
        | (static_cast<uint32_t>(p[3]) << 24);
}

bool fail(std::string* error, const char* text) {
    if (error != nullptr)
        *error = text;
    return false;
}

constexpr std::size_t kDirectoryBytes = 6;
constexpr std::size_t kEntryBytes = 16;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr int kMaxSide = 256;

} // namespace

bool decodeCursorFile(const std::vector<uint8_t>& bytes, CursorImage& image, std::string* error) {
    const std::size_t size = bytes.size();
    const uint8_t* data = bytes.data();
    if (size < kDirectoryBytes)
        return fail(error, "cursor file is too short");
    if (u16(data) != 0 || u16(data + 2) != 2)
        return fail(error, "not a cursor file");
    const std::size_t count = u16(data + 4);
    if (count == 0 || kDirectoryBytes + count * kEntryBytes > size)
        return fail(error, "cursor directory is damaged");

    // The image closest to the usual 32 x 32 cursor size, the first of equals.
    std::size_t chosen = 0;
    int bestDistance = -1;
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + kDirectoryBytes + i * kEntryBytes;
        const int width = entry[0] == 0 ? 256 : entry[0];
        const int height = entry[1] == 0 ? 256 : entry[1];
        const int distance = std::abs(width - 32) + std::abs(height - 32);
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            chosen = i;
        }
    }
    const uint8_t* entry = data + kDirectoryBytes + chosen * kEntryBytes;
    const int hotSpotX = u16(entry + 4);
    const int hotSpotY = u16(entry + 6);
    const uint64_t resourceBytes = u32(entry + 8);
    const uint64_t offset = u32(entry + 12);
    if (offset + resourceBytes > size || resourceBytes < kInfoHeaderBytes)
        return fail(error, "cursor image lies outside the file");
    const uint8_t* bitmap = data + offset;

    const uint32_t headerBytes = u32(bitmap);
    const int32_t width = static_cast<int32_t>(u32(bitmap + 4));
    const int32_t doubleHeight = static_cast<int32_t>(u32(bitmap + 8));
    const uint16_t planes = u16(bitmap + 12);
    const uint16_t bitCount = u16(bitmap + 14);
    const uint32_t compression = u32(bitmap + 16);
    const uint32_t coloursUsed = u32(bitmap + 32);
    if (headerBytes < kInfoHeaderBytes || headerBytes > resourceBytes)
        return fail(error, "cursor bitmap header is damaged");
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
        paletteSize = coloursUsed == 0 ? full : coloursUsed;
        if (paletteSize > full)
            return fail(error, "cursor palette is damaged");
    }
    const uint64_t colourStride = ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4;
    const uint64_t maskStride = ((static_cast<uint64_t>(width) + 31) / 32) * 4;
    const uint64_t paletteOffset = headerBytes;
    const uint64_t colourOffset = paletteOffset + paletteSize * 4;
    const uint64_t maskOffset = colourOffset + colourStride * static_cast<uint64_t>(height);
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
                const uint32_t index = (colourRow[x / perByte] >> shift) & ((1u << bitCount) - 1);
                if (index < paletteSize) {
                    const uint8_t* colour = bitmap + paletteOffset + index * 4;
                    b = colour[0];
                    g = colour[1];
                    r = colour[2];
                }
            } else {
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

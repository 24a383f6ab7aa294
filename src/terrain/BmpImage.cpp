// The BMP codec; see BmpImage.h.
#include "terrain/BmpImage.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/ByteStream.h"
#include "platform/SafeWrite.h"
#include "platform/WholeFile.h"

namespace {

constexpr uint16_t kBmpType = 0x4D42;
// The 108-byte version-4 info header, the only size encode writes; with the 14-byte file header it
// gives the 122 bytes of kSavedHeaderBytes.
constexpr uint32_t kBmpInfoBytes = 108;
constexpr uint32_t kBmpUncompressed = 0, kBmpRle8 = 1, kBmpBitFields = 3;

// The info header's fields in file order with their byte widths; a field reads only while
// the bytes remain (a short header at the end of a tiny file leaves the rest 0).
bool bmpReadInfo(ByteStream& in, BmpInfoHeader& h) {
    // The header size comes first; the rest of the fields are read only after the stream is known
    // to hold the header's bytes, capped at 108.
    if (!in.readUInt32(h.headerSize)) return false;
    // The four bytes of the size are already read, hence the + 4. For a 124-byte header only 108
    // must remain, and the fields past 108 are never read.
    if (h.headerSize < 40 || in.bytesLeft() + 4 < static_cast<int64_t>(std::min<uint32_t>(h.headerSize, kBmpInfoBytes)))
        return false;
    in.readInt32(h.width);
    in.readInt32(h.height);
    in.readUInt16(h.planes);
    in.readUInt16(h.bitCount);
    in.readUInt32(h.compression);
    in.readUInt32(h.imageSize);
    in.readInt32(h.xPixelsPerMetre);
    in.readInt32(h.yPixelsPerMetre);
    in.readUInt32(h.coloursUsed);
    in.readUInt32(h.importantColours);
    // Past the 40 bytes only the header's own fields, plus the three masks a 40-byte
    // bit-field header keeps after it; what follows them is palette or pixels, never an
    // alpha mask (such a file has none: alpha 0).
    const uint32_t end = std::max<uint32_t>(std::min(h.headerSize, kBmpInfoBytes), h.compression == 3 ? 52u : 40u);
    // Each field counts its four bytes before the test. With a 40-byte bit-field header, end is
    // 52, so the three masks are read (at 44, 48 and 52) and alpha is not (56). With a 108-byte
    // header, the tail reaches 60, the end points 96 and the gammas 108.
    uint32_t* const tail[] = {&h.redMask, &h.greenMask, &h.blueMask, &h.alphaMask, &h.colourSpaceType};
    uint32_t at = 40;
    for (uint32_t* field : tail)
        if ((at += 4) <= end) in.readUInt32(*field);
    for (int32_t& point : h.endPoints)
        if ((at += 4) <= end) in.readInt32(point);
    for (uint32_t* field : {&h.gammaRed, &h.gammaGreen, &h.gammaBlue})
        if ((at += 4) <= end) in.readUInt32(*field);
    return true;
}

} // namespace

// The channel's width is the span from the lowest to the highest set bit of the mask. The masked
// bits are shifted down to bit 0, then widened by zero-filled low bits or narrowed by dropping low
// bits. For example, mask 0x3FF0 is 10 bits wide and loses its 2 lowest bits for n = 8.
uint32_t scaleMaskedChannel(uint32_t value, uint32_t mask, uint32_t n) {
    // An empty mask gives 0; this is how a file without an alpha mask gets alpha 0.
    if (mask == 0) return 0;
    uint32_t shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    uint32_t top = 31;
    while (((mask >> top) & 1u) == 0) --top;
    const uint32_t width = top - shift + 1;
    uint32_t result = (value & mask) >> shift;
    if (width < n) result <<= (n - width);
    else if (width > n) result >>= (width - n);
    return result;
}

// shrink_to_fit hands the memory back. Resetting the headers makes getWidth and getHeight answer
// 0.
void BmpImage::clear() {
    pixels_.clear();
    pixels_.shrink_to_fit();
    palette_.clear();
    palette_.shrink_to_fit();
    pixelCount_ = 0;
    paletteCount_ = 0;
    file_ = BmpFileHeader{};
    info_ = BmpInfoHeader{};
}

int32_t BmpImage::getWidth() const {
    // std::abs(INT_MIN) overflows, so INT_MIN reads as 0. A negative (top-down) height answers its
    // magnitude, because rows are never flipped.
    return info_.width == INT_MIN ? 0 : std::abs(info_.width);
}

int32_t BmpImage::getHeight() const {
    return info_.height == INT_MIN ? 0 : std::abs(info_.height);
}

bool BmpImage::load(const std::string& path) {
    // Cleared first, so a file that cannot be read leaves the image empty.
    clear();
    std::vector<uint8_t> bytes;
    if (platform::readWholeFile(path, platform::kMaxPictureFileBytes, bytes) != platform::WholeFileRead::Read)
        return false;
    return decode(bytes.data(), bytes.size());
}

namespace {

// The decoded pixels (R, G, B, A each) and what a palette index is looked up in.
struct BmpPixelSink {
    std::vector<uint8_t> pixels;
    // The palette is a reference to decode's local vector, so a sink must not outlive that call.
    const std::vector<uint8_t>& palette;
    uint32_t paletteCount;
    uint64_t count;

    // The palette entry `index` at pixel `at`; false for an index beyond the palette or a
    // pixel beyond the picture.
    bool putIndex(uint64_t at, uint32_t index) {
        if (index >= paletteCount || at >= count) return false;
        uint8_t* p = &pixels[size_t(at) * 4];
        const uint8_t* e = &palette[size_t(index) * 4];
        // Palette entries are stored blue, green, red, fourth byte. The pixel takes them as red,
        // green, blue, and the fourth byte becomes its alpha.
        p[0] = e[2], p[1] = e[1], p[2] = e[0], p[3] = e[3];
        return true;
    }
};

// Uncompressed rows or rows of bit fields, each padded to four bytes (the caller has
// checked that they are all there).
bool decodeBmpRows(ByteStream& in, const BmpInfoHeader& info, int64_t width, int64_t height, uint64_t rowBytes,
                   bool fields, BmpPixelSink& sink) {
    const uint32_t bits = info.bitCount;
    // The rows are read through the raw bytes, not through the checked reader; this relies on the
    // caller's canHold test for height rows of rowBytes each.
    const uint8_t* bytes = in.data();
    for (int64_t r = 0; r < height; ++r) {
        const uint8_t* row = bytes + in.readPosition();
        for (int64_t c = 0; c < width; ++c) {
            // Pixels are in file order: row r of the file is row r of the array.
            const uint64_t at = uint64_t(r) * uint64_t(width) + uint64_t(c);
            uint8_t* p = &sink.pixels[size_t(at) * 4];
            if (fields) {
                // Field pixels are little-endian 2 or 4-byte words.
                uint32_t value = bits == 16 ? uint32_t(row[c * 2]) | uint32_t(row[c * 2 + 1]) << 8
                                            : uint32_t(row[c * 4]) | uint32_t(row[c * 4 + 1]) << 8 |
                                                  uint32_t(row[c * 4 + 2]) << 16 | uint32_t(row[c * 4 + 3]) << 24;
                p[0] = uint8_t(scaleMaskedChannel(value, info.redMask, 8));
                p[1] = uint8_t(scaleMaskedChannel(value, info.greenMask, 8));
                p[2] = uint8_t(scaleMaskedChannel(value, info.blueMask, 8));
                p[3] = uint8_t(scaleMaskedChannel(value, info.alphaMask, 8));
                continue;
            }
            switch (bits) {
            case 1:
                // The most significant bit comes first; column 3 is bit 4 of byte 0.
                if (!sink.putIndex(at, (row[c / 8] >> (7 - c % 8)) & 1u)) return false;
                break;
            case 4:
                // An even column takes the high nibble, an odd column the low one.
                if (!sink.putIndex(at, (c % 2 == 0 ? row[c / 2] >> 4 : row[c / 2]) & 0xFu)) return false;
                break;
            case 8:
                if (!sink.putIndex(at, row[c])) return false;
                break;
            case 16: {
                const uint32_t v = uint32_t(row[c * 2]) | uint32_t(row[c * 2 + 1]) << 8;
                // 16-bit without fields is 5-5-5: red in bits 10-14, green in 5-9, blue in 0-4,
                // each scaled by << 3. The top bit is ignored.
                p[0] = uint8_t(((v >> 10) & 31u) << 3), p[1] = uint8_t(((v >> 5) & 31u) << 3);
                p[2] = uint8_t((v & 31u) << 3), p[3] = 255;
                break;
            }
            case 24:
                p[0] = row[c * 3 + 2], p[1] = row[c * 3 + 1], p[2] = row[c * 3], p[3] = 255;
                break;
            // Only 32 reaches this point, since decode admits no other depth here.
            default: // 32
                p[0] = row[c * 4 + 2], p[1] = row[c * 4 + 1], p[2] = row[c * 4], p[3] = row[c * 4 + 3];
                break;
            }
        }
        // Rows advance by rowBytes, so the padding up to four bytes is skipped.
        in.setReadPosition(in.readPosition() + static_cast<int32_t>(rowBytes));
    }
    return true;
}

// RLE8: runs carry on into the next row; the end of the bytes ends the picture too.
bool decodeBmpRle8(ByteStream& in, int64_t width, BmpPixelSink& sink) {
    const uint8_t* bytes = in.data();
    const uint64_t count = sink.count;
    uint64_t x = 0, y = 0;
    uint8_t pair[2];
    while (in.read(2, pair)) {
        // An encoded run places pair[0] copies of index pair[1]. Since x is never wrapped, a run
        // past the row's end carries on into the following rows.
        if (pair[0] > 0) {
            const uint64_t at = y * uint64_t(width) + x;
            // The whole run is bounded before any pixel is written.
            if (at + pair[0] > count) return false;
            for (uint32_t k = 0; k < pair[0]; ++k)
                if (!sink.putIndex(at + k, pair[1])) return false;
            x += pair[0];
        } else if (pair[1] == 0) {
            ++y, x = 0;
        } else if (pair[1] == 1) {
            break;
        } else if (pair[1] == 2) {
            uint8_t delta[2];
            if (!in.read(2, delta)) break;
            x += delta[0], y += delta[1];
            // A delta may land exactly at the end; that is allowed because nothing is written
            // there.
            if (y * uint64_t(width) + x > count) return false;
        } else {
            // Absolute mode: pair[1] literal indices follow in the stream.
            const uint32_t n = pair[1];
            const uint64_t at = y * uint64_t(width) + x;
            if (at + n > count) return false;
            // A literal run cut short by the end of the bytes ends the picture as a success,
            // leaving the rest at 0.
            if (in.bytesLeft() < static_cast<int32_t>(n)) break;
            for (uint32_t k = 0; k < n; ++k)
                if (!sink.putIndex(at + k, bytes[in.readPosition() + static_cast<int32_t>(k)])) return false;
            in.setReadPosition(in.readPosition() + static_cast<int32_t>(n));
            x += n;
            // Literal runs end on an even stream position. If the padding byte cannot be skipped,
            // the picture ends there.
            if (in.readPosition() % 2 != 0 && !in.setReadPosition(in.readPosition() + 1)) break;
        }
    }
    return true;
}

} // namespace

bool BmpImage::decode(const uint8_t* data, size_t size) {
    clear();
    // ByteStream takes an int32_t size, so larger buffers are refused before the cast.
    if (!data || size > static_cast<size_t>(INT32_MAX)) return false;
    ByteStream in;
    in.initFromData(data, static_cast<int32_t>(size));
    BmpFileHeader file;
    BmpInfoHeader info;
    // The 14-byte file header: 2 + 4 + 2 + 2 + 4.
    if (!in.readUInt16(file.type) || file.type != kBmpType || !in.readUInt32(file.size) ||
        !in.readUInt16(file.reserved1) || !in.readUInt16(file.reserved2) || !in.readUInt32(file.pixelOffset))
        return false;
    if (!bmpReadInfo(in, info)) return false;
    // Refused here because std::abs(INT_MIN) overflows.
    if (info.width == INT_MIN || info.height == INT_MIN) return false;
    const int64_t width = std::abs(info.width), height = std::abs(info.height);
    // A picture without pixels is no picture: nothing would read it, and its saved form
    // (a pixel offset at the end of the file) would not read back.
    if (width == 0 || height == 0) return false;
    // 8192 x 8192 = 2^26 passes; 16384 x 16384 = 2^28 is within kMaxSide but over kMaxPixels.
    if (width > kMaxSide || height > kMaxSide || uint64_t(width) * uint64_t(height) > kMaxPixels) return false;
    const uint32_t bits = info.bitCount;
    // What can be decoded: uncompressed 1, 4, 8, 16, 24, 32; RLE8 of 8 bits; 16 or 32-bit fields.
    const bool uncompressed = info.compression == kBmpUncompressed &&
                              (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool rle8 = info.compression == kBmpRle8 && bits == 8;
    const bool fields = info.compression == kBmpBitFields && (bits == 16 || bits == 32);
    if (!uncompressed && !rle8 && !fields) return false;

    // The palette follows the header as its size field says.
    const uint32_t paletteCount = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    std::vector<uint8_t> palette;
    if (paletteCount) {
        // headerSize can approach 2^32, so the offset is capped before the int32_t cast; an offset
        // that large then fails to seek.
        if (!in.setReadPosition(static_cast<int32_t>(std::min<uint64_t>(14ull + info.headerSize, INT32_MAX))) ||
            !in.canHold(paletteCount, 4))
            return false;
        palette.resize(size_t(paletteCount) * 4);
        in.read(static_cast<int32_t>(palette.size()), palette.data());
    }
    // Checked before the cast, so an offset above INT32_MAX cannot turn negative.
    if (file.pixelOffset > static_cast<uint32_t>(INT32_MAX) || !in.setReadPosition(static_cast<int32_t>(file.pixelOffset)))
        return false;

    const uint64_t count = uint64_t(width) * uint64_t(height);
    // Each row is rounded up to whole 32-bit words. Width 3 at 24 bits is 72 bits, which gives 3
    // words or 12 bytes; width 10 at 1 bit gives 4 bytes.
    const uint64_t rowBytes = ((uint64_t(width) * bits + 31) / 32) * 4;
    // Only the row formats are checked up front; RLE8 bounds each run as it goes.
    if ((uncompressed || fields) && !in.canHold(uint64_t(height), static_cast<uint32_t>(rowBytes)))
        return false; // rows cut short
    BmpPixelSink sink{std::vector<uint8_t>(size_t(count) * 4, 0), palette, paletteCount, count};
    const bool decoded = uncompressed || fields ? decodeBmpRows(in, info, width, height, rowBytes, fields, sink)
                                                : decodeBmpRle8(in, width, sink);
    if (!decoded) return false;
    std::vector<uint8_t> pixels = std::move(sink.pixels);
    // The members are set only after a full decode, so every earlier false leaves the cleared
    // image.
    file_ = file;
    info_ = info;
    pixels_ = std::move(pixels);
    // count is at most 2^26, so it fits in uint32_t.
    pixelCount_ = static_cast<uint32_t>(count);
    palette_ = std::move(palette);
    paletteCount_ = paletteCount;
    return true;
}

void BmpImage::createFromPixels(int32_t width, int32_t height, const uint32_t* source) {
    clear();
    // A side out of range leaves the image empty; kMaxSide caps the array at 2^28 pixels.
    if (width == INT_MIN || height == INT_MIN || std::abs(width) > kMaxSide || std::abs(height) > kMaxSide) return;
    info_.width = width;
    info_.height = height;
    info_.bitCount = 32;
    info_.compression = kBmpBitFields;
    // The signed sides stay in info_, and the pixel count uses their magnitudes.
    pixelCount_ = static_cast<uint32_t>(getWidth()) * static_cast<uint32_t>(getHeight());
    pixels_.assign(size_t(pixelCount_) * 4, 0);
    // source must hold width x height values. Without one, every pixel stays 0, which means
    // transparent black.
    if (source)
        for (uint32_t i = 0; i < pixelCount_; ++i) {
            const uint32_t v = source[i];
            // Each value is unpacked low byte first into red, green, blue, alpha, the same order
            // on any host.
            pixels_[i * 4] = uint8_t(v), pixels_[i * 4 + 1] = uint8_t(v >> 8);
            pixels_[i * 4 + 2] = uint8_t(v >> 16), pixels_[i * 4 + 3] = uint8_t(v >> 24);
        }
}

std::vector<uint8_t> BmpImage::encode() const {
    const uint32_t w = static_cast<uint32_t>(getWidth()), h = static_cast<uint32_t>(getHeight());
    // The side limits keep this at most 2^30, within uint32_t.
    const uint32_t pixelBytes = w * h * 4;
    ByteStream out;
    out.writeUInt16(kBmpType);
    out.writeUInt32(kSavedHeaderBytes + pixelBytes);
    out.writeUInt16(0);
    out.writeUInt16(0);
    out.writeUInt32(kSavedHeaderBytes);
    out.writeUInt32(kBmpInfoBytes);
    out.writeInt32(static_cast<int32_t>(w));
    // A negative height is written as positive. Since decode never flips rows, the array reads
    // back in the same order.
    out.writeInt32(static_cast<int32_t>(h));
    out.writeUInt16(1);
    out.writeUInt16(32);
    out.writeUInt32(kBmpBitFields);
    out.writeUInt32(pixelBytes);
    out.writeInt32(3780);
    out.writeInt32(3780);
    out.writeUInt32(0);
    out.writeUInt32(0);
    // The masks place red in byte 0 through alpha in byte 3, matching pixels_, so the array is
    // written as it is and scaleMaskedChannel maps it back unchanged.
    for (const uint32_t mask : {0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u}) out.writeUInt32(mask);
    // 13 zero words fill the rest: 40 + 16 + 52 = 108.
    for (int i = 0; i < 1 + 9 + 3; ++i) out.writeUInt32(0); // colour space, end points, gammas
    // An empty image writes only the 122 header bytes.
    if (pixelBytes && pixels_.size() >= pixelBytes) out.write(static_cast<int32_t>(pixelBytes), pixels_.data());
    return std::vector<uint8_t>(out.data(), out.data() + out.bytesUsed());
}

bool BmpImage::save(const std::string& path) const {
    // The whole file is built before the write starts.
    const std::vector<uint8_t> bytes = encode();
    return platform::safeWriteFile(path, bytes.data(), bytes.size());
}

bool BmpImage::getPackedPixels(uint32_t& size, uint8_t* destination, uint32_t bitCount) const {
    // Rounded down: 10 pixels at 24 bits need 30 bytes.
    const uint64_t needed = uint64_t(pixelCount_) * bitCount / 8;
    // A size query; nothing is written.
    if (!destination || size == 0) {
        size = static_cast<uint32_t>(needed);
        return true;
    }
    if (bitCount > 32 || size < needed) return false;
    for (uint32_t i = 0; i < pixelCount_; ++i) {
        const uint8_t* p = &pixels_[size_t(i) * 4];
        if (bitCount == 16) {
            // 5-5-5, blue in the low bits, keeping each channel's top five bits, so 248 becomes
            // 31.
            const uint16_t v = uint16_t((p[2] >> 3) | ((p[1] >> 3) << 5) | ((p[0] >> 3) << 10));
            destination[i * 2] = uint8_t(v), destination[i * 2 + 1] = uint8_t(v >> 8);
        } else if (bitCount == 24) {
            // Blue first, as in BMP files.
            destination[i * 3] = p[2], destination[i * 3 + 1] = p[1], destination[i * 3 + 2] = p[0];
        } else if (bitCount == 32) {
            destination[i * 4] = p[2], destination[i * 4 + 1] = p[1], destination[i * 4 + 2] = p[0];
            destination[i * 4 + 3] = p[3];
        }
    }
    return true;
}

bool BmpImage::getPalettedPixels(uint32_t& size, uint8_t* destination, uint32_t bitCount,
                                 std::vector<uint8_t>& palette, uint32_t& paletteCount) const {
    // Rounded up: 5 pixels at 4 bits need (20 + 7) / 8 = 3 bytes.
    const uint64_t needed = (uint64_t(pixelCount_) * bitCount + 7) / 8;
    if (!destination || size == 0) {
        size = static_cast<uint32_t>(needed);
        return true;
    }
    if (size < needed) return false;
    // Any bit count other than 4 or 8 leaves the palette empty, paletteCount 0 and the destination
    // untouched.
    palette.clear();
    paletteCount = 0;
    if (bitCount == 4) {
        palette.assign(16 * 4, 0);
        for (uint32_t b = 0; b < 2; ++b)
            for (uint32_t g = 0; g < 2; ++g)
                for (uint32_t r = 0; r < 4; ++r) {
                    // The index holds 1 bit of blue, 1 of green and 2 of red. Red 3, green 1, blue
                    // 0 is index 7, with entry blue 0x55, green 0xD5, red 0xF5.
                    uint8_t* e = &palette[((b << 3) | (g << 2) | r) * 4];
                    e[0] = uint8_t((b << 7) | 0x55), e[1] = uint8_t((g << 7) | 0x55), e[2] = uint8_t((r << 6) | 0x35);
                    e[3] = 255;
                }
        paletteCount = 16;
        // Zeroed because the nibbles are ORed in.
        std::memset(destination, 0, size_t(needed));
        for (uint32_t i = 0; i < pixelCount_; ++i) {
            const uint8_t* p = &pixels_[size_t(i) * 4];
            // The top bit of blue and of green and the top two bits of red; alpha is dropped.
            const uint8_t index = uint8_t(((p[2] >> 7) << 3) | ((p[1] >> 7) << 2) | (p[0] >> 6));
            // Even pixels fill the low nibble, odd pixels the high one.
            destination[i / 2] |= i % 2 == 0 ? index : uint8_t(index << 4);
        }
    } else if (bitCount == 8) {
        palette.assign(256 * 4, 0);
        for (uint32_t b = 0; b < 4; ++b)
            for (uint32_t g = 0; g < 8; ++g)
                for (uint32_t r = 0; r < 8; ++r) {
                    // 2 bits of blue, 3 of green, 3 of red. Index 7 is red 7: blue 0x35, green
                    // 0x15, red 0xF5.
                    uint8_t* e = &palette[((b << 6) | (g << 3) | r) * 4];
                    e[0] = uint8_t((b << 6) | 0x35), e[1] = uint8_t((g << 5) | 0x15), e[2] = uint8_t((r << 5) | 0x15);
                    e[3] = 255;
                }
        paletteCount = 256;
        for (uint32_t i = 0; i < pixelCount_; ++i) {
            const uint8_t* p = &pixels_[size_t(i) * 4];
            // Pure red (255, 0, 0) maps to index 7.
            destination[i] = uint8_t(((p[2] >> 6) << 6) | ((p[1] >> 5) << 3) | (p[0] >> 5));
        }
    }
    return true;
}

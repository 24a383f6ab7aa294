#pragma once
// BmpImage: one Windows BMP picture in memory, always as red, green, blue, alpha bytes per
// pixel, with the file's two headers. It reads the common depths (1, 4 and 8-bit palettes,
// 16, 24 and 32 bits, RLE8, 16 and 32-bit bit fields) and writes a picture back as a 32-bit
// bit-field file that it reads again unchanged. Used by the floor's heightmap and
// texture-map exchange.
//
// Reading goes field by field through ByteStream, the checked reader: a header, palette or
// uncompressed row cut short, a compression or bit count it cannot decode (RLE4 among
// them), a size past 16384 a side (or 2^26 pixels), an RLE8 run, delta or absolute run that would leave the
// picture and a palette index past the palette all answer false with the image empty.
// The pixel array starts zeroed, so an RLE8 stream that ends without its end code leaves
// the pixels it never reached at 0. Rows are never flipped: row 0 is the first row stored.
// Saving goes through the safe-write helper: on any failure the old file stays.
// Any thread; one image per caller.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct BmpFileHeader {
    uint16_t type = 0; // "BM" = 0x4D42
    uint32_t size = 0;
    uint16_t reserved1 = 0;
    uint16_t reserved2 = 0;
    uint32_t pixelOffset = 0;
};

// The 108-byte version-4 info header; a shorter header leaves the later fields 0, except
// that the three masks stored after a 40-byte bit-field header land in the mask fields.
struct BmpInfoHeader {
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t xPixelsPerMetre = 0;
    int32_t yPixelsPerMetre = 0;
    uint32_t coloursUsed = 0;
    uint32_t importantColours = 0;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
    uint32_t colourSpaceType = 0;
    int32_t endPoints[9] = {};
    uint32_t gammaRed = 0, gammaGreen = 0, gammaBlue = 0;
};

class BmpImage {
public:
    static constexpr int32_t kMaxSide = 16384;
    // At most 256 MiB of pixels, however the sides share it (an RLE8 file can name a huge
    // picture in a few bytes).
    static constexpr uint64_t kMaxPixels = uint64_t(1) << 26;
    static constexpr uint32_t kSavedHeaderBytes = 122;

    BmpImage() = default;
    ~BmpImage() { clear(); }
    BmpImage(const BmpImage&) = delete;
    BmpImage& operator=(const BmpImage&) = delete;

    void clear();
    // Replaces the whole content; false (image empty) for a missing, damaged or unsupported file.
    bool load(const std::string& path);
    // The same over bytes in memory.
    bool decode(const uint8_t* data, size_t size);
    // A 32-bit bit-field file of the pixel array; false (old file kept) when it cannot be written.
    bool save(const std::string& path) const;
    // The file bytes save writes.
    std::vector<uint8_t> encode() const;
    // width x height values: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
    void createFromPixels(int32_t width, int32_t height, const uint32_t* source);

    int32_t getWidth() const;
    int32_t getHeight() const;
    uint16_t getBitCount() const { return info_.bitCount; }
    const uint8_t* getPixels() const { return pixels_.empty() ? nullptr : pixels_.data(); }
    uint32_t getPixelCount() const { return pixelCount_; }
    const std::vector<uint8_t>& getPalette() const { return palette_; }
    uint32_t getPaletteCount() const { return paletteCount_; }
    const BmpFileHeader& getFileHeader() const { return file_; }
    const BmpInfoHeader& getInfoHeader() const { return info_; }

    // Null destination or size 0: size = the bytes needed, true. Otherwise 16, 24 or 32-bit
    // pixels (blue first) into a destination of at least that size; false for a bit count
    // above 32 or a destination too small.
    bool getPackedPixels(uint32_t& size, uint8_t* destination, uint32_t bitCount) const;
    // The same for 4 and 8-bit pixels with the fixed palette they index (entries blue,
    // green, red, 255).
    bool getPalettedPixels(uint32_t& size, uint8_t* destination, uint32_t bitCount, std::vector<uint8_t>& palette,
                           uint32_t& paletteCount) const;

private:
    BmpFileHeader file_;
    BmpInfoHeader info_;
    std::vector<uint8_t> pixels_;
    uint32_t pixelCount_ = 0;
    std::vector<uint8_t> palette_; // 4 bytes an entry: blue, green, red, fourth byte
    uint32_t paletteCount_ = 0;
};

// The masked bits of the value scaled to n bits (a 5-bit 31 becomes 248 for n = 8).
uint32_t scaleMaskedChannel(uint32_t value, uint32_t mask, uint32_t n);

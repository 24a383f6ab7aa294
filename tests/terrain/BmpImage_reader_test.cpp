// The BMP codec over fixtures from a small writer here: every depth and escape it decodes,
// bit fields, top-down files, packed and paletted output, save and reload, and a table of
// damaged and unsupported files that answer false and leave the image empty.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/SafeWrite.h"
#include "support/FuzzReplay.h"
#include "support/TempFolder.h"
#include "terrain/fuzz/BmpImageFuzz.h"
#include "terrain/BmpImage.h"

namespace {

void put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

struct BmpSpec {
    int32_t width = 2, height = 2;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    std::vector<uint32_t> palette;      // as stored: blue | green << 8 | red << 16 | fourth << 24
    std::vector<uint32_t> masks;        // written after the 40 bytes (or inside a 108-byte header)
    std::vector<uint8_t> data;          // the pixel bytes as stored
};

// A BMP file as the format lays it out.
std::vector<uint8_t> writeBmp(const BmpSpec& s) {
    std::vector<uint8_t> info;
    put(info, s.headerSize, 4);
    put(info, uint32_t(s.width), 4);
    put(info, uint32_t(s.height), 4);
    put(info, 1, 2);
    put(info, s.bits, 2);
    put(info, s.compression, 4);
    put(info, uint32_t(s.data.size()), 4);
    put(info, 2835, 4);
    put(info, 2835, 4);
    put(info, 0, 4);
    put(info, 0, 4);
    for (const uint32_t m : s.masks) put(info, m, 4);
    while (info.size() < s.headerSize) info.push_back(0);
    std::vector<uint8_t> out;
    const uint32_t offset = 14 + uint32_t(info.size()) + 4 * uint32_t(s.palette.size());
    put(out, 0x4D42, 2);
    put(out, offset + uint32_t(s.data.size()), 4);
    put(out, 0, 4);
    put(out, offset, 4);
    out.insert(out.end(), info.begin(), info.end());
    for (const uint32_t e : s.palette) put(out, e, 4);
    out.insert(out.end(), s.data.begin(), s.data.end());
    return out;
}

std::vector<uint8_t> rgba(const BmpImage& image) {
    const uint8_t* p = image.getPixels();
    return p ? std::vector<uint8_t>(p, p + image.getPixelCount() * 4) : std::vector<uint8_t>{};
}

bool decode(BmpImage& image, const std::vector<uint8_t>& file) { return image.decode(file.data(), file.size()); }

TEST(BmpImage, DecodesEveryDepthItReads) {
    BmpImage image;
    // 1 bit, width 10: two bytes and two of padding a row; the palette's fourth byte is alpha.
    BmpSpec one;
    one.width = 10, one.height = 1, one.bits = 1;
    one.palette = {0x00112233u, 0x80AABBCCu};
    one.data = {0xA0, 0x40, 0xEE, 0xEE};
    ASSERT_TRUE(decode(image, writeBmp(one)));
    ASSERT_EQ(image.getWidth(), 10);
    const std::vector<uint8_t> px = rgba(image);
    EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 8), (std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0x80, 0x11, 0x22, 0x33, 0}));
    EXPECT_EQ(px[4 * 9], 0xAA); // bit 1 of the second byte
    EXPECT_EQ(px[4 * 8], 0x11);

    // 4 bits: the high nibble first.
    BmpSpec four;
    four.width = 3, four.height = 1, four.bits = 4;
    four.palette.assign(16, 0);
    four.palette[2] = 0xFF000010u, four.palette[15] = 0x00300000u;
    four.data = {0x2F, 0x20, 0, 0};
    ASSERT_TRUE(decode(image, writeBmp(four)));
    EXPECT_EQ(rgba(image), (std::vector<uint8_t>{0, 0, 0x10, 0xFF, 0x30, 0, 0, 0, 0, 0, 0x10, 0xFF}));

    // 16 bits 5-5-5: 0x7FFF is 248 each, alpha 255; 24 bits with row padding; 32 bits.
    BmpSpec sixteen;
    sixteen.width = 1, sixteen.height = 1, sixteen.bits = 16;
    sixteen.data = {0xFF, 0x7F, 0, 0};
    ASSERT_TRUE(decode(image, writeBmp(sixteen)));
    EXPECT_EQ(rgba(image), (std::vector<uint8_t>{248, 248, 248, 255}));
    BmpSpec rgb;
    rgb.width = 1, rgb.height = 2, rgb.bits = 24;
    rgb.data = {1, 2, 3, 0, 4, 5, 6, 0};
    ASSERT_TRUE(decode(image, writeBmp(rgb)));
    EXPECT_EQ(rgba(image), (std::vector<uint8_t>{3, 2, 1, 255, 6, 5, 4, 255}));
    BmpSpec argb;
    argb.width = 1, argb.height = -2, argb.bits = 32; // top-down: read as stored, sizes positive
    argb.data = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(decode(image, writeBmp(argb)));
    EXPECT_EQ(image.getHeight(), 2);
    EXPECT_EQ(rgba(image), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
}

TEST(BmpImage, Rle8EscapesAndBitFields) {
    BmpImage image;
    BmpSpec rle;
    rle.width = 4, rle.height = 3, rle.bits = 8, rle.compression = 1;
    rle.palette.assign(256, 0);
    for (uint32_t i = 0; i < 256; ++i) rle.palette[i] = i << 16 | 0x7F000000u; // red = index
    rle.data = {6, 9,          // a run of six crossing into row 1 (x ends at 6 in row 0)
                0, 0,          // end of line: row 1, x 0
                0, 2, 1, 0,    // delta: x + 1
                0, 3, 1, 2, 3, // absolute run of three ending at file position 1093: one byte skipped
                0xCC,          // (read as a count it would run past the picture)
                1, 7};         // and no end code: still valid
    ASSERT_TRUE(decode(image, writeBmp(rle)));
    const std::vector<uint8_t> px = rgba(image);
    const int expected[12] = {9, 9, 9, 9, 9, 1, 2, 3, 7, 0, 0, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(px[i * 4], expected[i]) << i;
    EXPECT_EQ(px[3], 0x7F);
    rle.data = {2, 5, 0, 1, 7, 7}; // the end code stops the picture
    ASSERT_TRUE(decode(image, writeBmp(rle)));
    EXPECT_EQ(rgba(image)[8], 0);

    EXPECT_EQ(scaleMaskedChannel(0x1F, 0x1F, 8), 248u);
    EXPECT_EQ(scaleMaskedChannel(0xABCD1234u, 0x00FF0000u, 8), 0xCDu);
    EXPECT_EQ(scaleMaskedChannel(0xFFFFu, 0xFFF0u, 8), 0xFFu);
    EXPECT_EQ(scaleMaskedChannel(5, 0, 8), 0u);
    // A 40-byte header with its three masks after it (no alpha mask: alpha 0) ...
    BmpSpec fields;
    fields.width = 1, fields.height = 1, fields.bits = 16, fields.compression = 3;
    fields.masks = {0xF800, 0x07E0, 0x001F}; // 5-6-5
    fields.data = {0xFF, 0xFF, 0, 0};
    ASSERT_TRUE(decode(image, writeBmp(fields)));
    EXPECT_EQ(rgba(image), (std::vector<uint8_t>{248, 252, 248, 0}));
    // ... and a 108-byte header with all four.
    fields.headerSize = 108, fields.bits = 32;
    fields.masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
    fields.data = {1, 2, 3, 4};
    ASSERT_TRUE(decode(image, writeBmp(fields)));
    EXPECT_EQ(rgba(image), (std::vector<uint8_t>{3, 2, 1, 4}));
}

TEST(BmpImage, SavedPicturesReloadEqualAndPackTheirPixels) {
    const std::string folder = testsupport::makeTempFolder("tallowfen-bmp-");
    const uint32_t source[6] = {0x11223344u, 0xFF000000u, 0x00FFFFFFu, 0x80402010u, 0, 0xFFFFFFFFu};
    BmpImage image;
    image.createFromPixels(3, 2, source);
    const std::string path = folder + "/height.bmp";
    ASSERT_TRUE(image.save(path));
    EXPECT_EQ(std::filesystem::file_size(path), 122u + 6 * 4);
    BmpImage back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back.getWidth(), 3);
    EXPECT_EQ(back.getHeight(), 2);
    EXPECT_EQ(rgba(back), rgba(image));
    EXPECT_EQ(rgba(back)[0], 0x44);

    uint32_t size = 0;
    ASSERT_TRUE(back.getPackedPixels(size, nullptr, 24));
    EXPECT_EQ(size, 18u);
    std::vector<uint8_t> packed(size);
    ASSERT_TRUE(back.getPackedPixels(size, packed.data(), 24));
    EXPECT_EQ(std::vector<uint8_t>(packed.begin(), packed.begin() + 3), (std::vector<uint8_t>{0x22, 0x33, 0x44}));
    uint32_t small = 4;
    EXPECT_FALSE(back.getPackedPixels(small, packed.data(), 32)) << "destination too small";
    std::vector<uint8_t> palette;
    uint32_t paletteCount = 0;
    size = 0;
    ASSERT_TRUE(back.getPalettedPixels(size, nullptr, 4, palette, paletteCount));
    EXPECT_EQ(size, 3u);
    std::vector<uint8_t> indexes(size);
    ASSERT_TRUE(back.getPalettedPixels(size, indexes.data(), 4, palette, paletteCount));
    EXPECT_EQ(paletteCount, 16u);
    EXPECT_EQ(indexes[1] & 0xF, (1 << 3) | (1 << 2) | 3); // the white pixel 0x00FFFFFF is third (low nibble)
    EXPECT_EQ(palette[15 * 4 + 2], 0xF5);                // red (3 << 6) | 0x35

    // An unwritable path: false, the old file unchanged.
    platform::setSafeWritesFailForTests(true);
    BmpImage other;
    other.createFromPixels(1, 1, source);
    EXPECT_FALSE(other.save(path));
    platform::setSafeWritesFailForTests(false);
    EXPECT_EQ(std::filesystem::file_size(path), 122u + 6 * 4);
    EXPECT_FALSE(other.save(folder + "/no/such/folder/x.bmp"));
    std::filesystem::remove_all(folder);
}

TEST(BmpImage, DamagedAndUnsupportedFilesAnswerFalseAndLeaveItEmpty) {
    BmpSpec base;
    base.width = 2, base.height = 2, base.bits = 8;
    base.palette.assign(4, 0x00102030u); // four entries: indexes past them are damage
    base.data = {0, 1, 0, 0, 2, 3, 0, 0};
    std::vector<uint8_t> good = writeBmp(base);
    // The palette of 8 bits holds 256 entries: a file with only four is cut in its palette.
    BmpSpec full = base;
    full.palette.assign(256, 0x00102030u);
    const std::vector<uint8_t> valid = writeBmp(full);

    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    const auto with = [&](auto change) {
        BmpSpec s = full;
        change(s);
        return writeBmp(s);
    };
    std::vector<uint8_t> notBm = valid;
    notBm[0] = 'X';
    std::vector<uint8_t> badOffset = valid;
    badOffset[10] = 0xFF, badOffset[11] = 0xFF, badOffset[12] = 0xFF;
    const Case cases[] = {
        {"empty", {}},
        {"not BM", notBm},
        {"cut file header", std::vector<uint8_t>(valid.begin(), valid.begin() + 10)},
        {"cut info header", std::vector<uint8_t>(valid.begin(), valid.begin() + 30)},
        {"cut palette", good},
        {"cut rows", std::vector<uint8_t>(valid.begin(), valid.end() - 1)},
        {"pixel offset past the end", badOffset},
        {"header size below 40", with([](BmpSpec& s) { s.headerSize = 12; })},
        {"RLE4", with([](BmpSpec& s) { s.bits = 4, s.compression = 2, s.palette.assign(16, 0); })},
        {"unknown compression", with([](BmpSpec& s) { s.compression = 7; })},
        {"bit count 2", with([](BmpSpec& s) { s.bits = 2, s.palette.clear(); })},
        {"bit fields of 24 bits", with([](BmpSpec& s) { s.bits = 24, s.compression = 3, s.palette.clear(); })},
        {"huge width", with([](BmpSpec& s) { s.width = 16385; })},
        {"no width", with([](BmpSpec& s) { s.width = 0; })},
        {"no height", with([](BmpSpec& s) { s.height = 0; })},
        {"INT_MIN height", with([](BmpSpec& s) { s.height = INT_MIN; })},
        {"RLE8 run past the end", with([](BmpSpec& s) { s.compression = 1, s.data = {5, 1}; })},
        {"RLE8 absolute run past the end", with([](BmpSpec& s) { s.compression = 1, s.data = {0, 0, 0, 0, 0, 3, 1, 2, 3, 0}; })},
        {"RLE8 delta past the end", with([](BmpSpec& s) { s.compression = 1, s.data = {0, 2, 0, 9, 1, 1}; })},
        {"RLE8 of 4 bits: index past the palette",
         with([](BmpSpec& s) { s.bits = 4, s.compression = 1, s.palette.assign(16, 0), s.data = {1, 200}; })},
    };
    BmpImage image;
    ASSERT_TRUE(decode(image, valid));
    for (const Case& c : cases) {
        ASSERT_TRUE(decode(image, valid));
        EXPECT_FALSE(decode(image, c.file)) << c.name;
        EXPECT_EQ(image.getPixels(), nullptr) << c.name;
        EXPECT_EQ(image.getWidth(), 0) << c.name;
        EXPECT_EQ(image.getPaletteCount(), 0u) << c.name;
    }
    EXPECT_FALSE(image.load("/no/such/picture.bmp"));
}

// The fuzz target over small valid files of every kind it reads (written to
// TALLOWFEN_FUZZ_SEED_DIR as its seeds), their mutations and the saved crash inputs.
TEST(BmpImageReplay, SeedsMutationsAndSavedCrashesDecodeCleanly) {
    std::vector<std::string> seeds;
    const auto add = [&](const BmpSpec& s) {
        const std::vector<uint8_t> file = writeBmp(s);
        seeds.emplace_back(file.begin(), file.end());
    };
    BmpSpec s;
    s.width = 10, s.height = 2, s.bits = 1, s.palette = {0, 0xFFFFFFFFu}, s.data.assign(8, 0x5A);
    add(s);
    s.width = 3, s.bits = 4, s.palette.assign(16, 0x00123456u), s.data.assign(8, 0x31);
    add(s);
    s.width = 4, s.height = 3, s.bits = 8, s.compression = 1, s.palette.assign(256, 0x01020304u);
    s.data = {3, 1, 0, 0, 0, 2, 1, 0, 0, 3, 4, 5, 6, 0, 2, 9, 0, 1};
    add(s);
    s = BmpSpec{};
    s.width = 3, s.height = -2, s.bits = 24, s.data.assign(24, 0x33);
    add(s);
    s.height = 2, s.bits = 16, s.compression = 3, s.masks = {0xF800, 0x07E0, 0x001F}, s.data.assign(16, 0x77);
    add(s);
    s.headerSize = 108, s.bits = 32, s.masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000u}, s.data.assign(24, 0x42);
    add(s);
    testsupport::replayFuzzTarget("bmp", fuzzBmpReader, mutateBmp, seeds, "tests/terrain/fuzz/crashes");
}

} // namespace

/*
 * Tests decodeCursorFile, which turns an in-memory cursor file into top-down RGBA pixels and a hot
 * spot, and tests how setHardwareCursor fails. The file is a directory entry, then a bitmap
 * header, an optional palette, colour rows and an AND mask, with rows stored bottom-up. makeCursor
 * builds single-image files byte by byte, so each damage case can change one field. Each refused
 * file must set an error text and leave the destination image as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/CursorImage.h"
#include "engine/MathHelpers.h"
#include "platform/DirectXErrors.h"
#include "platform/gl/GlWindow.h"
#include "support/TempFolder.h"

namespace {

// Little-endian: low byte first.
void put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A one-image cursor file. `colour` and `mask` are the bottom-up rows as stored.
std::vector<uint8_t> makeCursor(int width, int height, int bitCount, int hotX, int hotY,
    const std::vector<uint8_t>& palette, const std::vector<uint8_t>& colour, const std::vector<uint8_t>& mask) {
    std::vector<uint8_t> image;
    // A 40-byte header; the height field counts the colour rows and the mask rows together, so it
    // is twice the pixel height.
    put32(image, 40);
    put32(image, static_cast<uint32_t>(width));
    put32(image, static_cast<uint32_t>(height * 2));
    put16(image, 1);
    put16(image, static_cast<uint32_t>(bitCount));
    // Six zero fields follow, among them compression at header offset 16 and the colour count at
    // offset 32, which the damage cases overwrite.
    put32(image, 0);
    put32(image, 0);
    put32(image, 0);
    put32(image, 0);
    put32(image, 0);
    put32(image, 0);
    image.insert(image.end(), palette.begin(), palette.end());
    image.insert(image.end(), colour.begin(), colour.end());
    image.insert(image.end(), mask.begin(), mask.end());

    std::vector<uint8_t> file;
    // Directory: reserved 0, type 2, one entry, then the size, the hot spot, the image's length
    // and its offset 22, which is 6 + 16 bytes of directory.
    put16(file, 0);
    put16(file, 2);
    put16(file, 1);
    file.push_back(static_cast<uint8_t>(width));
    file.push_back(static_cast<uint8_t>(height));
    file.push_back(0);
    file.push_back(0);
    put16(file, static_cast<uint32_t>(hotX));
    put16(file, static_cast<uint32_t>(hotY));
    put32(file, static_cast<uint32_t>(image.size()));
    put32(file, 22);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

// 2 x 2 monochrome: top row white, black; bottom row masked, white. Rows are 4 bytes.
std::vector<uint8_t> monochromeCursor() {
    const std::vector<uint8_t> palette = {0, 0, 0, 0, 255, 255, 255, 0};
    const std::vector<uint8_t> colour = {0x40, 0, 0, 0,   // bottom row: x0 0, x1 1
                                         0x80, 0, 0, 0};  // top row: x0 1, x1 0
    const std::vector<uint8_t> mask = {0x80, 0, 0, 0,     // bottom row: x0 masked
                                       0x00, 0, 0, 0};
    return makeCursor(2, 2, 1, 1, 0, palette, colour, mask);
}

// 2 x 2 at 32 bits: BGRA pixels, alpha ignored; top right masked.
std::vector<uint8_t> trueColourCursor() {
    const std::vector<uint8_t> colour = {
        1, 2, 3, 0,     4, 5, 6, 7,       // bottom row
        10, 20, 30, 40, 50, 60, 70, 80};  // top row
    const std::vector<uint8_t> mask = {0x00, 0, 0, 0, 0x40, 0, 0, 0};
    return makeCursor(2, 2, 32, 0, 1, {}, colour, mask);
}

TEST(CursorImage, MonochromeCursorGivesBlackWhiteAndTransparentPixels) {
    CursorImage image;
    ASSERT_TRUE(decodeCursorFile(monochromeCursor(), image));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.hotSpotX, 1);
    EXPECT_EQ(image.hotSpotY, 0);
    // Rows come out top-down: white then black, and below them the masked pixel as all zero, then
    // white.
    EXPECT_EQ(image.rgba, (std::vector<uint8_t>{255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255}));
}

TEST(CursorImage, TrueColourCursorKeepsColoursWithFullAlpha) {
    CursorImage image;
    ASSERT_TRUE(decodeCursorFile(trueColourCursor(), image));
    EXPECT_EQ(image.hotSpotX, 0);
    EXPECT_EQ(image.hotSpotY, 1);
    // BGR becomes RGB with alpha forced to 255, the stored alpha values ignored; the masked
    // top-right pixel becomes all zero.
    EXPECT_EQ(image.rgba, (std::vector<uint8_t>{30, 20, 10, 255, 0, 0, 0, 0, 3, 2, 1, 255, 6, 5, 4, 255}));
}

TEST(CursorImage, DamagedFilesAreRefusedAndLeaveTheImage) {
    const std::vector<uint8_t> good = trueColourCursor();
    std::vector<uint8_t> wrongType = good;
    wrongType[2] = 1; // an icon, not a cursor
    std::vector<uint8_t> offsetOutside = good;
    // The image offset becomes 240, past the end of the 86-byte file.
    offsetOutside[18] = 0xF0;
    std::vector<uint8_t> hugeCount = good;
    // The count's low byte 0xFF claims 255 images where only one exists.
    hugeCount[4] = 0xFF;
    std::vector<uint8_t> badDepth = good;
    // Sets the bit-count field to 16.
    badDepth[22 + 14] = 16;
    std::vector<uint8_t> compressed = good;
    // Sets the compression field to a nonzero value.
    compressed[22 + 16] = 3;
    std::vector<uint8_t> tooWide = good;
    tooWide[22 + 5] = 0x10; // width 4098
    std::vector<uint8_t> oddHeight = good;
    // A stored height of 3 cannot split evenly into colour and mask halves.
    oddHeight[22 + 8] = 3;
    std::vector<uint8_t> cutInside = good;
    cutInside.resize(good.size() - 1);
    std::vector<uint8_t> bigPalette = monochromeCursor();
    bigPalette[22 + 32] = 3; // three colours for one bit
    const struct {
        const char* label;
        std::vector<uint8_t> bytes;
    } cases[] = {{"empty", {}}, {"directory only", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
        {"wrong type", wrongType}, {"offset outside", offsetOutside}, {"huge count", hugeCount},
        {"bad depth", badDepth}, {"compressed", compressed}, {"too wide", tooWide}, {"odd height", oddHeight},
        {"cut", cutInside}, {"big palette", bigPalette}};
    for (const auto& c : cases) {
        CursorImage image;
        // 77 is a marker: a refused file must not overwrite it.
        image.width = 77;
        std::string error;
        EXPECT_FALSE(decodeCursorFile(c.bytes, image, &error)) << c.label;
        EXPECT_FALSE(error.empty()) << c.label;
        EXPECT_EQ(image.width, 77) << c.label;
        EXPECT_TRUE(image.rgba.empty()) << c.label;
    }
}

TEST(CursorImage, SetHardwareCursorFailsForBadFilesAndWithoutCursors) {
    const std::string folder = testsupport::makeTempFolder("cursor-");
    const std::vector<uint8_t> good = monochromeCursor();
    testsupport::writeFile(folder + "/cut.cur", std::string(good.begin(), good.end() - 3));
    testsupport::writeFile(folder + "/good.cur", std::string(good.begin(), good.end()));
    // A truncated file, a missing file and a folder all fail.
    EXPECT_EQ(setHardwareCursor(folder + "/cut.cur"), platform::E_FAIL);
    EXPECT_EQ(setHardwareCursor(folder + "/missing.cur"), platform::E_FAIL);
    EXPECT_EQ(setHardwareCursor(folder), platform::E_FAIL);
    // Without a running video system no colour cursors exist. An earlier test of this
    // program may have started it (the options' desktop size keeps it up for the run): it
    // is stopped for this check and started again after.
    int starts = 0;
    // The stops are counted, so the same number of starts can restore the video system afterwards.
    for (; starts < 16 && !platform::videoDriverName().empty(); ++starts) platform::stopVideo();
    ASSERT_EQ(platform::videoDriverName(), "");
    EXPECT_EQ(setHardwareCursor(folder + "/good.cur"), platform::E_FAIL);
    // The video system is started once for each stop made above.
    for (std::string error; starts > 0; --starts) EXPECT_TRUE(platform::startVideo(error)) << error;
}

} // namespace

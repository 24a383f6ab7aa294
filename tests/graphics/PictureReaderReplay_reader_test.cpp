// The PNG and JPEG fuzz targets replayed under the normal build: small valid pictures of
// every kind the store meets, their mutations, and the saved crash inputs must decode or
// fail cleanly (with TALLOWFEN_FUZZ_SEED_DIR set the seeds are also written there).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/fuzz/PictureReaderFuzz.h"
#include "support/FuzzReplay.h"
#include "support/PictureFiles.h"

namespace {

using testsupport::PngPicture;

std::vector<std::string> pngSeeds() {
    std::vector<std::string> seeds;
    seeds.push_back(testsupport::solidPng(4, 4, 10, 20, 30, 40));
    PngPicture palette;
    palette.width = 4;
    palette.height = 2;
    palette.colourType = 3;
    palette.bitDepth = 2;
    palette.rows = {0b00011011, 0b11100100};
    palette.palette = {{0, 0, 0}, {10, 10, 10}, {20, 30, 40}, {255, 255, 255}};
    palette.paletteAlpha = {0, 128};
    seeds.push_back(testsupport::encodePng(palette));
    PngPicture grey;
    grey.width = 8;
    grey.height = 8;
    grey.colourType = 0;
    grey.bitDepth = 1;
    grey.interlaced = true;
    grey.rows.assign(8, 0xA5);
    seeds.push_back(testsupport::encodePng(grey));
    PngPicture deep;
    deep.width = 2;
    deep.height = 2;
    deep.colourType = 2;
    deep.bitDepth = 16;
    deep.rows.assign(2 * 2 * 6, 0x7F);
    deep.transparentRgb = {0x7F7F, 0x7F7F, 0x7F7F};
    seeds.push_back(testsupport::encodePng(deep));
    return seeds;
}

std::vector<std::string> jpegSeeds() {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {uint8_t(i), uint8_t(255 - i), 90});
    std::vector<uint8_t> grey(8 * 8);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 4);
    return {testsupport::encodeJpegPicture(16, 16, 3, rgb, 75), testsupport::encodeJpegPicture(8, 8, 1, grey, 90),
            testsupport::encodeJpegPicture(24, 8, 3, std::vector<uint8_t>(24 * 8 * 3, 200), 50)};
}

TEST(PictureReaderReplay, PngSeedsMutationsAndSavedCrashesDecodeOrFailCleanly) {
    testsupport::replayFuzzTarget("png", fuzzPngReader, mutatePng, pngSeeds(), "tests/graphics/fuzz/crashes");
}

TEST(PictureReaderReplay, JpegSeedsMutationsAndSavedCrashesDecodeOrFailCleanly) {
    testsupport::replayFuzzTarget("jpeg", fuzzJpegReader, mutateJpeg, jpegSeeds(), "tests/graphics/fuzz/crashes");
}

} // namespace

// The cursor and ini fuzz targets replayed under the normal build: small valid files, their
// mutations and the saved crash inputs must read (and, for ini files, write) cleanly (with
// TALLOWFEN_FUZZ_SEED_DIR set the seeds are also written there).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/fuzz/EngineReaderFuzz.h"
#include "support/FuzzReplay.h"

namespace {

void put(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i));
}

// A one-image cursor: 40-byte header, palette, colour rows and mask rows (bottom-up).
std::string cursor(int width, int height, int bitCount, int paletteEntries) {
    const size_t colourStride = ((size_t(width) * size_t(bitCount) + 31) / 32) * 4;
    const size_t maskStride = ((size_t(width) + 31) / 32) * 4;
    std::string image;
    put(image, 40, 4);
    put(image, uint32_t(width), 4);
    put(image, uint32_t(height * 2), 4);
    put(image, 1, 2);
    put(image, uint32_t(bitCount), 2);
    for (int i = 0; i < 6; ++i) put(image, 0, 4);
    for (int i = 0; i < paletteEntries; ++i) put(image, 0x00102030u * uint32_t(i + 1), 4);
    for (size_t i = 0; i < colourStride * size_t(height); ++i) image += char(i * 37);
    for (size_t i = 0; i < maskStride * size_t(height); ++i) image += char(i % 3 == 0 ? 0xF0 : 0);
    std::string file;
    put(file, 0, 2);
    put(file, 2, 2);
    put(file, 1, 2);
    file += char(width);
    file += char(height);
    file += '\0';
    file += '\0';
    put(file, 1, 2);
    put(file, 2, 2);
    put(file, uint32_t(image.size()), 4);
    put(file, 22, 4);
    return file + image;
}

TEST(EngineReaderReplay, CursorSeedsMutationsAndSavedCrashesReadCleanly) {
    const std::vector<std::string> seeds = {cursor(2, 2, 1, 2), cursor(4, 4, 4, 16), cursor(3, 2, 8, 4),
                                            cursor(2, 3, 24, 0), cursor(2, 2, 32, 0)};
    testsupport::replayFuzzTarget("cursor", fuzzCursorReader, mutateCursor, seeds, "tests/engine/fuzz/crashes");
}

TEST(EngineReaderReplay, IniSeedsMutationsAndSavedCrashesReadAndWriteAlike) {
    // The first byte picks what is written (see EngineReaderFuzz.h).
    const std::vector<std::string> seeds = {
        std::string(1, '\0') + "[Setting]\nworldSize=120\nname=fen\n\n[Other]\nx=1\n",
        std::string(1, '\x07') + "\xEF\xBB\xBF[Setting]\r\nworldSize=1\r\n",
        std::string(1, '\x1F') + "[Setting]\rworldSize=3\r; note\r[Sound]\rx=2",
        std::string(1, '\x30') + "  [ setting ]  \n  WorldSize = 5\n[Other]\n[SETTING]\nname=late\n",
        std::string(1, '\x55') + "[\n Setting]\nx=1\n[Other\nkey two=2\n",
        std::string(1, '\x02') + "",
    };
    testsupport::replayFuzzTarget("ini", fuzzIniFile, mutateIni, seeds, "tests/engine/fuzz/crashes");
}

} // namespace

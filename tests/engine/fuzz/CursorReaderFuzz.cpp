// The cursor reader's fuzz target; see EngineReaderFuzz.h.
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/CursorImage.h"
#include "engine/fuzz/EngineReaderFuzz.h"

using fuzzfields::ByteMutator;
using fuzzfields::Random;

// Decoding may fail on any input. A decode that succeeds must give a width and height from 1 to
// 256 and exactly four RGBA bytes per pixel; anything else aborts, so the fuzzer keeps the input.
int fuzzCursorReader(const uint8_t* data, size_t size) {
    CursorImage image;
    if (decodeCursorFile(std::vector<uint8_t>(data, data + size), image)) {
        if (image.width < 1 || image.height < 1 || image.width > 256 || image.height > 256 ||
            image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
            std::abort();
    }
    return 0;
}

size_t mutateCursor(uint8_t* data, size_t size, size_t maxSize, unsigned seed, ByteMutator bytes) {
    Random random(seed);
    std::string file(reinterpret_cast<const char*>(data), size);
    // Inputs shorter than 22 bytes, and one in sixteen of the rest, get only the plain byte
    // mutator.
    if (file.size() < 22 || random.oneIn(16)) return bytes(data, size, maxSize);
    // The image count is read little-endian from bytes 4 and 5. The entry is the start of a
    // randomly chosen 16-byte directory record from byte 6: a count of 3 drawing 2 gives 6 + 32 =
    // 38.
    const uint32_t count = uint8_t(file[4]) | (uint32_t(uint8_t(file[5])) << 8);
    const size_t entry = 6 + 16 * size_t(count > 0 ? random.below(count) : 0);
    uint32_t offset = 0;
    // The 32-bit offset is read only when the whole record lies inside the file; otherwise it
    // stays 0.
    if (entry + 16 <= file.size())
        offset = uint8_t(file[entry + 12]) | uint32_t(uint8_t(file[entry + 13])) << 8 |
                 uint32_t(uint8_t(file[entry + 14])) << 16 | uint32_t(uint8_t(file[entry + 15])) << 24;
    // Fields as (offset in the directory entry or bitmap header, width in bytes).
    static const int entryFields[][2] = {{0, 1}, {1, 1}, {2, 1}, {4, 2}, {6, 2}, {8, 4}, {12, 4}};
    static const int headerFields[][2] = {{0, 4}, {4, 4}, {8, 4}, {12, 2}, {14, 2}, {16, 4}, {20, 4}, {32, 4}};
    switch (random.below(6)) {
    case 0:
        fuzzfields::putLittle(file, 4, random.interesting(16), 2); // the image count
        break;
    case 1: {
        const int* field = entryFields[random.below(7)];
        fuzzfields::putLittle(file, entry + size_t(field[0]), random.interesting(8 * field[1]), field[1]);
        break;
    }
    case 2:
    case 3: {
        const int* field = headerFields[random.below(8)];
        uint32_t v = random.interesting(8 * field[1]);
        if (field[0] == 14 && random.oneIn(2)) { // colour depth: mostly the supported ones
            static const uint32_t depths[] = {1, 4, 8, 16, 24, 32};
            v = depths[random.below(6)];
        }
        // Header fields are written at that offset plus the field's position, and skipped when the
        // offset already lies past the end.
        if (offset < file.size()) fuzzfields::putLittle(file, size_t(offset) + size_t(field[0]), v, field[1]);
        break;
    }
    case 4:
        // Cuts the file to a random length shorter than it is now.
        file.resize(random.below(uint32_t(file.size())));
        break;
    default:
        file = fuzzfields::mutateBytes(file, bytes, 64);
        break;
    }
    return fuzzfields::putBack(file, data, maxSize);
}

#ifdef TALLOWFEN_FUZZ_TARGET
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzCursorReader(data, size); }
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return mutateCursor(data, size, maxSize, seed, LLVMFuzzerMutate);
}
#endif

// The BMP codec's fuzz target; see BmpImageFuzz.h.
#include "terrain/fuzz/BmpImageFuzz.h"

#include <cstdlib>
#include <string>

#include "terrain/BmpImage.h"

using fuzzfields::ByteMutator;
using fuzzfields::Random;

// When decoding fails, the image must be left with no pixels and zero sides. Every abort is a
// failure that libFuzzer reports.
int fuzzBmpReader(const uint8_t* data, size_t size) {
    BmpImage image;
    if (!image.decode(data, size)) {
        if (image.getPixels() || image.getWidth() || image.getHeight()) std::abort();
        return 0;
    }
    // The product is taken in 64 bits so that two large sides cannot wrap before the comparison.
    const uint64_t count = uint64_t(image.getWidth()) * uint64_t(image.getHeight());
    if (image.getWidth() > BmpImage::kMaxSide || image.getHeight() > BmpImage::kMaxSide || count != image.getPixelCount())
        std::abort();
    if (count > 4096) return 0; // the round trip of small pictures only
    const std::vector<uint8_t> saved = image.encode();
    BmpImage back;
    if (!back.decode(saved.data(), saved.size()) || back.getPixelCount() != image.getPixelCount()) std::abort();
    // Four bytes per pixel are compared, so both images hold their pixels at four bytes each.
    for (uint64_t i = 0; i < count * 4; ++i)
        if (back.getPixels()[i] != image.getPixels()[i]) std::abort();
    return 0;
}

size_t mutateBmp(uint8_t* data, size_t size, size_t maxSize, unsigned seed, ByteMutator bytes) {
    Random random(seed);
    std::string file(reinterpret_cast<const char*>(data), size);
    // Files shorter than the 54-byte file and info headers, and one in sixteen of the others, go
    // to the plain byte mutator.
    if (file.size() < 54 || random.oneIn(16)) return bytes(data, size, maxSize);
    // Fields as (offset in the file, width in bytes): file size, pixel offset, header size,
    // width, height, planes, bit count, compression, image size, colours used, the masks.
    static const int fields[][2] = {{2, 4},  {10, 4}, {14, 4}, {18, 4}, {22, 4}, {26, 2}, {28, 2},
                                    {30, 4}, {34, 4}, {46, 4}, {54, 4}, {58, 4}, {62, 4}, {66, 4}};
    // The pixel data offset is read little-endian from bytes 10 to 13.
    const uint32_t pixelOffset = uint8_t(file[10]) | uint32_t(uint8_t(file[11])) << 8 |
                                 uint32_t(uint8_t(file[12])) << 16 | uint32_t(uint8_t(file[13])) << 24;
    // Cases 0 and 1 both edit a header field, so that edit is drawn two times in seven. Values 5
    // and 6 fall to the default byte mutation.
    switch (random.below(7)) {
    case 0:
    case 1: {
        const int* field = fields[random.below(14)];
        uint32_t v = random.interesting(8 * field[1]);
        // At offset 28, half the draws pick one of the listed bit depths instead of an arbitrary
        // value.
        if (field[0] == 28 && random.oneIn(2)) { // bit count: mostly the known ones
            static const uint32_t depths[] = {1, 2, 4, 8, 16, 24, 32};
            v = depths[random.below(7)];
        } else if (field[0] == 30 && random.oneIn(2)) {
            v = random.below(5);
        }
        // A field reaching past the end of a short file is left unwritten.
        if (size_t(field[0] + field[1]) <= file.size()) fuzzfields::putLittle(file, size_t(field[0]), v, field[1]);
        break;
    }
    case 2: { // an RLE8 escape or run in the pixel data
        if (pixelOffset + 2 > file.size()) return bytes(data, size, maxSize);
        // The pair starts at an even distance from the pixel offset.
        const size_t at = pixelOffset + 2 * random.below(uint32_t((file.size() - pixelOffset) / 2));
        if (at + 2 > file.size()) break;
        file[at] = char(random.oneIn(2) ? 0 : random.below(256));
        file[at + 1] = char(random.oneIn(2) ? random.below(4) : random.below(256));
        break;
    }
    case 3: { // a palette entry index far away: a pixel byte made large
        if (pixelOffset >= file.size()) return bytes(data, size, maxSize);
        // The pixel offset was checked against the size above, so this write stays inside the
        // file.
        file[pixelOffset + random.below(uint32_t(file.size() - pixelOffset))] = char(0xF0 | random.below(16));
        break;
    }
    case 4:
        // The file is cut to a random length shorter than it was.
        file.resize(random.below(uint32_t(file.size())));
        break;
    default:
        file = fuzzfields::mutateBytes(file, bytes, 64);
        break;
    }
    // The edited file is copied back into libFuzzer's buffer, limited by maxSize.
    return fuzzfields::putBack(file, data, maxSize);
}

#ifdef TALLOWFEN_FUZZ_TARGET
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzBmpReader(data, size); }
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return mutateBmp(data, size, maxSize, seed, LLVMFuzzerMutate);
}
#endif

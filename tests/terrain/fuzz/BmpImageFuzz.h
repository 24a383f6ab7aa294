#pragma once
// The fuzz entry point of the BMP codec with its structure-aware mutator
// (BmpImageFuzz.cpp). Built as the libFuzzer target bmp_reader_fuzz (the fuzz build
// defines TALLOWFEN_FUZZ_TARGET); the replay test links the same code.
#include <cstddef>
#include <cstdint>

#include "support/FuzzFields.h"

// Decodes the bytes; a picture that decodes must hold exactly its sides' pixels, within the
// caps, and save again as bytes that decode to the same pixels.
int fuzzBmpReader(const uint8_t* data, size_t size);
// The file and info header fields (sizes, bit count, compression, offset, masks), palette
// entries, RLE8 escape pairs, cuts, and libFuzzer's own bytes.
size_t mutateBmp(uint8_t* data, size_t size, size_t maxSize, unsigned seed, fuzzfields::ByteMutator bytes);

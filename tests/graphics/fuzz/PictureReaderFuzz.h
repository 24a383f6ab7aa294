#pragma once
// The fuzz entry points of the texture store's PNG and JPEG decoders and their
// structure-aware mutators. Every input is decoded as a texture; a decoded picture must
// hold exactly its 4 bytes a pixel, and never more than the store allows. Built as the
// libFuzzer targets png_reader_fuzz and jpeg_reader_fuzz (the fuzz build defines
// TALLOWFEN_FUZZ_TARGET and picks one with TALLOWFEN_FUZZ_PNG or TALLOWFEN_FUZZ_JPEG); the
// replay test links the same code.
#include <cstddef>
#include <cstdint>

#include "support/FuzzFields.h"

int fuzzPngReader(const uint8_t* data, size_t size);
int fuzzJpegReader(const uint8_t* data, size_t size);

// PNG: IHDR fields (sides, depth, colour type, interlacing), the inflated pixel rows, the
// chunk list (dropped, doubled, split IDAT, cut); check sums are made to fit.
size_t mutatePng(uint8_t* data, size_t size, size_t maxSize, unsigned seed, fuzzfields::ByteMutator bytes);
// JPEG: frame sizes, component sampling, the frame kind (baseline, progressive,
// arithmetic), scan parameters, tables, restart intervals, the coded data and cuts.
size_t mutateJpeg(uint8_t* data, size_t size, size_t maxSize, unsigned seed, fuzzfields::ByteMutator bytes);

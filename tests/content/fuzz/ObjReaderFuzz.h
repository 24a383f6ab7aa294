#pragma once
// The OBJ model reader's fuzz entry point and its structure-aware mutator. The first call
// sets up a content root in a temporary folder (the current folder moves there) with the
// main content; every input is written to "mainmod/models/fuzz.obj" and read through the
// model cache, which is emptied again. A model that loads must index only its own
// vertices, three indices a triangle. Built as the libFuzzer target obj_reader_fuzz (the
// fuzz build defines TALLOWFEN_FUZZ_TARGET); the replay test links the same code.
#include <cstddef>
#include <cstdint>

#include "support/FuzzFields.h"

int fuzzObjReader(const uint8_t* data, size_t size);

// Lines as lines: numbers of "v", "vt", "vn" and face elements swapped for values that
// matter (0, negative, past the lists, huge, not finite), elements added or dropped,
// lines added, dropped or doubled, line ends changed.
size_t mutateObj(uint8_t* data, size_t size, size_t maxSize, unsigned seed, fuzzfields::ByteMutator bytes);

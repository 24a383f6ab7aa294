#pragma once
// The fuzz entry point of the dialogue editor's ".dia" reader with its structure-aware
// mutator (DialogueFileFuzz.cpp). Built as the libFuzzer target dialogue_file_fuzz (the fuzz
// build defines TALLOWFEN_FUZZ_TARGET); the replay test links the same code.
#include <cstddef>
#include <cstdint>

#include "support/FuzzFields.h"

// Reads the bytes as a ".dia" file into a bot that has a dialogue: a refused file leaves
// that dialogue exactly as it was; a taken one is written again and read back equal.
int fuzzDialogueFile(const uint8_t* data, size_t size);
// The file's fields moved, not only its bytes: the count field (at, below and past the bytes
// present, zero, all ones), the node count, the first node's text length and reply and
// script counts, cuts, bytes added after the counted ones, and libFuzzer's bytes.
size_t mutateDialogueFile(uint8_t* data, size_t size, size_t maxSize, unsigned seed, fuzzfields::ByteMutator bytes);

#pragma once
// The fuzz entry point of the player-file reader (both forms) with its structure-aware
// mutator (PlayerFileFuzz.cpp). Built as the libFuzzer target player_file_fuzz (the fuzz
// build defines TALLOWFEN_FUZZ_TARGET); the replay test links the same code.
#include <cstddef>
#include <cstdint>

#include "support/FuzzFields.h"

// Reads the bytes as a whole "player.dat" (header and payload); a file that parses must
// write again as a current file that parses to the same bytes once more.
int fuzzPlayerFileReader(const uint8_t* data, size_t size);
// The outer length, the version byte (moving a file between the forms and across the
// version gates), the value's own fields and lists (parsed, changed, written back), the
// numeric fields the field mutator finds (bit step by form), cuts, and libFuzzer's bytes.
size_t mutatePlayerFile(uint8_t* data, size_t size, size_t maxSize, unsigned seed, fuzzfields::ByteMutator bytes);

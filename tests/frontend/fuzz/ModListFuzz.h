#pragma once
// The fuzz entry point of the mod-list parser and merge (`ModListLoad::mergeList`) with its
// structure-aware mutator (ModListFuzz.cpp). Built as the libFuzzer target mod_list_fuzz (the
// fuzz build defines TALLOWFEN_FUZZ_TARGET); the replay test links the same code.
#include <cstddef>
#include <cstdint>

#include "support/FuzzFields.h"

// Merges the bytes as a mod list into fresh launcher lists: the main content stays as it
// was, every merged record has an id above 0 and no list holds an id twice; a list that does
// not parse merges nothing.
int fuzzModList(const uint8_t* data, size_t size);
// The list's fields moved, not only its bytes: ids and numbers set to values at and past the
// int range, signs, blanks and trailing text; news spelled in other ways; records repeated,
// dropped or turned into news; declarations and comments added; elements nested at and past
// the deepest list the loader reads; long texts; and libFuzzer's bytes.
size_t mutateModList(uint8_t* data, size_t size, size_t maxSize, unsigned seed, fuzzfields::ByteMutator bytes);

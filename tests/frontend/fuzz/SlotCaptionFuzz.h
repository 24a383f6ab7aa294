#pragma once
// The fuzz entry point of the slot caption reader (both player-file forms) with its
// structure-aware mutator (SlotCaptionFuzz.cpp). Built as the libFuzzer target
// slot_caption_fuzz (the fuzz build defines TALLOWFEN_FUZZ_TARGET); the replay test links
// the same code.
#include <cstddef>
#include <cstdint>

#include "support/FuzzFields.h"

// Reads the bytes as a whole "player.dat": the caption is "Unused" or fits the caption
// buffer, and a file the game's own player-file reader takes whole shows the caption that
// reader found.
int fuzzSlotCaptionReader(const uint8_t* data, size_t size);
// The head's fields moved, not only its bytes: the caption (long at the buffer's edge, empty,
// with a zero byte) written back in place with the rest kept, the version moved across the
// gates 27, 35 and 43 (sub-versions added or dropped, the file moved between the forms),
// the caption's length field, the outer length, cuts, the field mutator at the form's bit
// step and libFuzzer's bytes.
size_t mutateSlotCaption(uint8_t* data, size_t size, size_t maxSize, unsigned seed, fuzzfields::ByteMutator bytes);

#pragma once
// Field-aware mutation for the reader fuzzers. Byte flips almost never turn a stored float
// into NaN, an infinity, a negative or a denormal value, nor a small id into a huge one,
// and those are the values that reach Box2D or size memory. This mutator looks for spots
// that read as a plausible float (a magnitude between 1e-6 and 1e6, or 0) or double, or
// as a small count or id, and writes one of the hostile values there. `bitStep` is 8 for
// byte-stream files and 1 for the old bit-stream records, whose fields lie at any bit; a
// field is read the way BitStream::readBits reads it (each byte from the next eight bits).
#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

// Changes one to three fields of data[0, size) in place; the size stays. The choices come
// from `seed` alone. Returns false when no field was found (then nothing changed).
bool mutateFields(uint8_t* data, size_t size, unsigned int seed, int bitStep);

}  // namespace fuzzsupport

// Each fuzz target uses this macro with its bit step (an expression that may read `data`
// and `size`) to get a libFuzzer custom mutator that mixes field mutation with libFuzzer's
// own (only in the fuzz build).
#define TALLOWFEN_FIELD_MUTATOR(bitStep)                                                                   \
    extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);                      \
    extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) { \
        if (seed % 3 == 0 && fuzzsupport::mutateFields(data, size, seed / 3, bitStep)) return size;        \
        return LLVMFuzzerMutate(data, size, maxSize);                                                     \
    }

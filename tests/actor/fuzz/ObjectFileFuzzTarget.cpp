// The libFuzzer target of the ObjectFile reader (fuzz build only); see ReaderFuzz.h.
#include "actor/fuzz/ReaderFuzz.h"
#include "fuzz/FieldMutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return actorfuzz::fuzzObjectFile(data, size);
}

// Files of the current form start with 27 and hold byte-aligned fields; the old form is a
// bit stream.
TALLOWFEN_FIELD_MUTATOR(size > 0 && data[0] == 27 ? 8 : 1)

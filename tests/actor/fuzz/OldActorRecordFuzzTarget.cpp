// The libFuzzer target of the OldActorRecord reader (fuzz build only); see ReaderFuzz.h.
#include "actor/fuzz/ReaderFuzz.h"
#include "fuzz/FieldMutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return actorfuzz::fuzzOldActorRecord(data, size);
}

TALLOWFEN_FIELD_MUTATOR(1)

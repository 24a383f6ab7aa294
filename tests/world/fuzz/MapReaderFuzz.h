#pragma once
// The map-reader fuzz entry point. The first call sets up the fuzz content root
// (fuzz/FuzzContentRoot.h); every input is then written to "fuzz.map" and read by loadWorld
// into a new world, which is torn down again, and the log is emptied. The replay test links
// the same code. The fuzz build adds the field mutator (fuzz/FieldMutator.h).
#include <cstddef>
#include <cstdint>

class View;

// The view the inputs load into (set up on first use).
View* mapReaderFuzzView();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

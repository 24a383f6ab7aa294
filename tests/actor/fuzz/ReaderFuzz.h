#pragma once
// The actor reader fuzz entry points: the current actor record reader (`unserialize`), the
// old bit-stream record reader (`unserializeOldFromMemory`) and the object-file reader
// (`WorldCreateActorsFromFile` and `ActorLoadFile` on one ".ob2" file). Each input goes into
// a new world on the fuzz content root (fuzz/FuzzContentRoot.h); what was read is written
// again and stepped once, as the game does next, and the world is torn down and the log
// emptied. The fuzz build wraps each in a libFuzzer target of its own (with the field
// mutator, fuzz/FieldMutator.h); the replay test of the normal build links all three.
#include <cstddef>
#include <cstdint>

namespace actorfuzz {

int fuzzActorRecord(const uint8_t* data, size_t size);
int fuzzOldActorRecord(const uint8_t* data, size_t size);
int fuzzObjectFile(const uint8_t* data, size_t size);

}  // namespace actorfuzz

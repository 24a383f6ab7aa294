#pragma once
// Shared by the fuzz replay tests: seeds are fed to the entry point, written to
// $TALLOWFEN_FUZZ_SEED_DIR/<target>/ when that is set (the fuzz scripts seed the fuzzer
// from there), and run through the target's mutator many times so that the mutator and the
// reader meet every kind of change under the normal and the sanitizer builds; then every
// saved crash input of the target is fed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/FuzzFields.h"

namespace testsupport {

using FuzzEntry = int (*)(const uint8_t* data, size_t size);
using FuzzMutator = size_t (*)(uint8_t* data, size_t size, size_t maxSize, unsigned seed, fuzzfields::ByteMutator bytes);

// Feeds seeds, `rounds` chains of mutations per seed, and the saved crash inputs whose
// names start with "<target>-" in `crashFolder` (relative to the source folder).
void replayFuzzTarget(const std::string& target, FuzzEntry entry, FuzzMutator mutator,
    const std::vector<std::string>& seeds, const std::string& crashFolder, int rounds = 64);

} // namespace testsupport

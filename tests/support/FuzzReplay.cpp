/*
 * Runs a fuzz target's entry point without the fuzzer. It can export the seeds as files, then
 * feeds each seed and `rounds` mutated copies of it, and last feeds the target's saved crash
 * inputs from the source tree.
 */
#include "support/FuzzReplay.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/TempFolder.h"

namespace testsupport {

namespace fs = std::filesystem;

void replayFuzzTarget(const std::string& target, FuzzEntry entry, FuzzMutator mutator,
    const std::vector<std::string>& seeds, const std::string& crashFolder, int rounds) {
    if (const char* dir = std::getenv("TALLOWFEN_FUZZ_SEED_DIR")) {
        const fs::path folder = fs::path(dir) / target;
        fs::create_directories(folder);
        // Seed files are named seed0, seed1, and so on, in the order of `seeds`.
        for (size_t i = 0; i < seeds.size(); ++i)
            writeFile((folder / ("seed" + std::to_string(i))).string(), seeds[i]);
    }
    // One counter runs across every seed and round, so each mutator call gets a different seed and
    // a run repeats exactly.
    unsigned seed = 1;
    for (const std::string& bytes : seeds) {
        entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        for (int round = 0; round < rounds; ++round) {
            std::string buffer = bytes;
            // Round r chains 1 + r % 4 mutations on the same buffer: rounds 0 to 3 apply 1, 2, 3
            // and 4, then the cycle starts again.
            for (int step = 0; step < 1 + round % 4; ++step) {
                const size_t size = buffer.size();
                // Gives the mutator 4096 bytes of room to grow; the size it answers is checked
                // against that room before the buffer is cut to it.
                buffer.resize(size + 4096);
                const size_t made = mutator(reinterpret_cast<uint8_t*>(buffer.data()), size, buffer.size(), seed++,
                    fuzzfields::simpleByteMutator);
                ASSERT_LE(made, buffer.size());
                buffer.resize(made);
            }
            entry(reinterpret_cast<const uint8_t*>(buffer.data()), buffer.size());
        }
    }
    const fs::path crashes = fs::path(TALLOWFEN_SOURCE_DIR) / crashFolder;
    ASSERT_TRUE(fs::is_directory(crashes)) << crashes;
    for (const auto& entryFile : fs::directory_iterator(crashes)) {
        const std::string name = entryFile.path().filename().string();
        // rfind at position 0 is a prefix test: only names starting with "<target>-" belong to
        // this target.
        if (name.rfind(target + "-", 0) != 0) continue;
        SCOPED_TRACE(entryFile.path().string());
        const std::string bytes = readFile(entryFile.path().string());
        entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}

} // namespace testsupport

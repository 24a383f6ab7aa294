// The OBJ model reader's fuzz target replayed under the normal build: small valid models,
// their mutations and the saved crash inputs must load or be refused cleanly (with
// TALLOWFEN_FUZZ_SEED_DIR set the seeds are also written there).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/fuzz/ObjReaderFuzz.h"
#include "support/FuzzReplay.h"

namespace {

TEST(ObjReaderReplay, SeedsMutationsAndSavedCrashesLoadOrFailCleanly) {
    const std::vector<std::string> seeds = {
        "# a triangle\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n",
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\nvn 0 0 1\n"
        "g quad\ns off\nusemtl skin\nf 1/1/1 2/2/1 3/3/1\nf 2/2/1 4/4/1 3/3/1\n",
        "v 0.5 -2.25 1e2\r\nv 3 4 5\r\nv 6 7 8\r\nvt 0.5 0.5\r\nf 1/1 2/1 3/1\r\n",
    };
    testsupport::replayFuzzTarget("obj", fuzzObjReader, mutateObj, seeds, "tests/content/fuzz/crashes");
}

} // namespace

// The map-reader fuzz target; see MapReaderFuzz.h.
#include "world/fuzz/MapReaderFuzz.h"

#include <fstream>

#include "engine/GameLog.h"
#include "fuzz/FieldMutator.h"
#include "fuzz/FuzzContentRoot.h"
#include "world/World.h"

View* mapReaderFuzzView() {
    return fuzzsupport::fuzzContentView();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    View* view = mapReaderFuzzView();
    {
        // The stream is scoped so it closes and flushes before loadWorld opens the same path; the
        // trunc flag keeps a shorter input from carrying bytes left over from a longer earlier
        // one.
        std::ofstream out("maps/fuzz.map", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    World* world = new World(view, false);
    // currentWorld names the new world only while loadWorld runs, and it is cleared before the
    // delete so it never points at a freed world.
    currentWorld = world;
    loadWorld(world, "maps/fuzz.map");
    currentWorld = nullptr;
    delete world;
    getGameLog().flush();
    return 0;
}

#ifdef TALLOWFEN_FUZZ_TARGET
TALLOWFEN_FIELD_MUTATOR(8)
#endif

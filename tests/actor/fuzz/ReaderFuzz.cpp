// The actor reader fuzz entry points; see ReaderFuzz.h.
#include "actor/fuzz/ReaderFuzz.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "actor/Actor.h"
#include "actor/ActorLoadFile.h"
#include "actor/ActorRecord.h"
#include "actor/ObjectFile.h"
#include "actor/OldActorRecord.h"
#include "content/ObjectCache.h"
#include "engine/ByteStream.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "fuzz/FuzzContentRoot.h"
#include "world/World.h"

namespace actorfuzz {
namespace {

// Inputs over 1 MiB are ignored; the cap also keeps the size within int32_t for the casts below.
constexpr size_t kMaxInput = 1 << 20;

// Each input gets its own world on the fuzz content root, installed as currentWorld so code that
// reads the global sees it.
World* freshWorld() {
    World* world = new World(fuzzsupport::fuzzContentView(), false);
    currentWorld = world;
    return world;
}

// What the game does with a loaded actor next: write it (saving) and step the world.
void useAndTearDown(World* world, const Actor* actor) {
    if (actor) {
        ByteStream out;
        // The written bytes are discarded; the write runs the serializer on whatever the reader
        // accepted.
        actorSerialize(*actor, out);
    }
    world->updatePhysics(0.05f, true);
    // currentWorld is cleared before the delete so it never points at a freed world.
    currentWorld = nullptr;
    delete world;
    getGameLog().flush();
}

}  // namespace

int fuzzActorRecord(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    World* world = freshWorld();
    Actor* actor = world->createActor(ActorObject, false);
    ByteStream in;
    in.initFromData(data, static_cast<int32_t>(size));
    // Only a read that returns Done counts; any other result skips the loaded-actor handling and
    // the write.
    const bool read = actor && unserialize(*actor, in, true) == RecordReadResult::Done;
    if (read) WorldHandleLoadedActor(actor);
    useAndTearDown(world, read ? actor : nullptr);
    return 0;
}

int fuzzOldActorRecord(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    World* world = freshWorld();
    Actor* actor = world->createActor(ActorObject, false);
    // The old reader reports failure with a negative result.
    const bool read = actor && unserializeOldFromMemory(*actor, data, static_cast<int32_t>(size), false) >= 0;
    if (read) WorldHandleLoadedActor(actor);
    useAndTearDown(world, read ? actor : nullptr);
    return 0;
}

int fuzzObjectFile(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    static const std::string path = "objects/fuzz.ob2";
    {
        // The object cache's form: a u32 length, then the content.
        const std::string file = fuzzsupport::fuzzContentRoot() + "/mainmod/" + path;
        // Only the first input creates the file, so only then is the file index rebuilt; later
        // inputs overwrite it in place.
        const bool known = std::filesystem::exists(file);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        const uint32_t length = static_cast<uint32_t>(size);
        // The length goes out low byte first: size 300 gives the bytes 44, 1, 0, 0.
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((length >> (8 * i)) & 0xFF));
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.close();
        if (!known) getModConfig().buildFileIndex();
    }
    // Preloaded object files are dropped before and after, so each run reads this input and leaves
    // nothing cached for the next.
    clearPreloadedObjFiles();
    World* world = freshWorld();
    // The same file is read twice, once while creating world actors and once into a single actor.
    WorldCreateActorsFromFile(world, path, 3.0, -2.0);
    Actor* actor = world->createActor(ActorObject, false);
    const bool read = actor && ActorLoadFile(actor, path, false);
    useAndTearDown(world, read ? actor : nullptr);
    clearPreloadedObjFiles();
    return 0;
}

}  // namespace actorfuzz

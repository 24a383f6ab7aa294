/*
 * makeTemplate builds one source actor for each kind from 0 through ActorLight on top of the
 * fields fillShared gives every kind, and an empty target actor of the same kind goes into a slot
 * of its own. Each iteration empties one ByteStream, serializes the templates round-robin into it,
 * rewinds, and unserializes every record into the target of the matching kind, counting the Done
 * results. The World is made on the heap and set as currentWorld for the whole run, then cleared
 * before it is deleted.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorRecord.h"
#include "engine/ByteStream.h"
#include "world/World.h"

// 10,000 mixed actor records (objects with body parts and an animation, items, terrain with
// a chain outline, bots with dialogue and skills, lights) written into one stream and read
// back into actors of their kind. Reported as records per second.
namespace {

constexpr int kRecords = 10000;

// Fields every kind carries: a name, two tags, one variable, one map entry, three links and one
// script whose two actions each hold two parameters.
void fillShared(Actor* a, int32_t kind) {
    a->name = "actor " + std::to_string(kind);
    a->tags = {"bench", "mixed"};
    a->variables[VarHealth] = 50.0f;
    a->variableMap[123456] = 2.0f;
    a->linkedIds = {1, 2, 3};
    MapScript script;
    script.name = "tick";
    script.minInterval = 1.0f;
    script.maxInterval = 2.0f;
    ScriptComponent action;
    action.definitionId = 4;
    action.parameters = {{0, "this"}, {0, "3"}};
    script.actions = {action, action};
    a->mapScripts = {script};
    a->shapeKind = ShapeCircle;
    a->shapeWidth = a->shapeHeight = 1.0f;
    a->x = 10.0f;
    a->y = -5.0f;
}

Actor* makeTemplate(World& world, int32_t kind) {
    Actor* a = world.createActorInSlot(kind + 1, kind);
    fillShared(a, kind);
    if (kind == ActorObject || kind == ActorItem || kind == ActorLight) {
        for (int32_t id = 0; id < 4; ++id) {
            BodyPartRecord record;
            record.id = id;
            // parentId = id - 1 chains the parts: part 0 gets -1, part 1 hangs on part 0, and so
            // on up to part 3.
            record.parentId = id - 1;
            record.texturePath = "graphics/part" + std::to_string(id) + ".png";
            actor_add_body_part(a, record);
        }
        // The returned index selects the new animation inside animations.
        const int32_t index = a->addAnimation(0);
        Animation& animation = a->animations[static_cast<size_t>(index)];
        animation.name = "wobble";
        for (int32_t row = 0; row < 4; ++row) {
            Keyframe k;
            // Track rows 0..3 get angleZ 0, 30, 60 and 90; each row holds two equal keyframes, and
            // the second is then moved to frame 4.
            k.angleZ = 30.0f * row;
            animation.tracks[static_cast<size_t>(row)].keyframes = {k, k};
            animation.tracks[static_cast<size_t>(row)].keyframes[1].frame = 4;
        }
    }
    if (kind == ActorItem) {
        a->itemTypeId = 5;
        a->itemCount = 3;
    }
    if (kind == ActorTerrain) {
        // rootBodyPart is used without a check, so a terrain actor made by createActorInSlot must
        // already have one.
        a->rootBodyPart->texturePath = "grass.png";
        a->shapeKind = ShapeChain;
        // Twelve outline vertices (i, i % 3) give the chain shape its points.
        for (int i = 0; i < 12; ++i) a->physicsOutline.addVertex(float(i), float(i % 3), 0.0f);
    }
    if (kind == ActorBot) {
        DialogueNode node;
        node.text = "A fine day in the fen.";
        node.replyIds = {1, 2};
        a->dialogue = {node, node};
        ActorSkill skill;
        skill.name = "swim";
        a->skills = {skill, skill};
        a->sideRelations = {0.5, 1.0};
    }
    if (kind == ActorLight) a->lightArea = 8.0;
    return a;
}

void BM_ActorRecordWriteRead(benchmark::State& state) {
    World* world = new World(nullptr, 0);
    currentWorld = world;
    std::vector<Actor*> templates;
    std::vector<Actor*> targets;
    // Templates take slots kind + 1 and targets take slots 10 + kind, so the two sets never share
    // a slot while ActorLight stays below 9.
    for (int32_t kind = 0; kind <= ActorLight; ++kind) templates.push_back(makeTemplate(*world, kind));
    for (int32_t kind = 0; kind <= ActorLight; ++kind) targets.push_back(world->createActorInSlot(10 + kind, kind));
    ByteStream stream;
    for (auto _ : state) {
        // Emptied each iteration so the stream holds only this pass's 10,000 records.
        stream.reset();
        // i % 5 cycles through the templates, and the read loop uses the same index for targets,
        // so record i is read into an actor of the kind it was written from; this needs exactly
        // five kinds in templates.
        for (int i = 0; i < kRecords; ++i) actorSerialize(*templates[static_cast<size_t>(i % 5)], stream);
        // Reading starts again at the first record written.
        stream.resetReadPosition();
        int done = 0;
        for (int i = 0; i < kRecords; ++i)
            done += unserialize(*targets[static_cast<size_t>(i % 5)], stream, false) == RecordReadResult::Done;
        // Any record that does not read back as Done marks the run as failed rather than reporting
        // a rate.
        if (done != kRecords) state.SkipWithError("a record did not read back");
        benchmark::DoNotOptimize(done);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    // kIsRate divides the total number of records by the elapsed time.
    state.counters["records_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
    // Cleared before the delete so the global never points at a freed world.
    currentWorld = nullptr;
    delete world;
}
BENCHMARK(BM_ActorRecordWriteRead)->Unit(benchmark::kMillisecond);

}  // namespace

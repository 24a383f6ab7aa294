// The world object: defaults and scene layers, the logged destruction order, the clock
// under a scripted tick, the actor table's id choice, removal and destruction, finishing
// loaded actors and the search for referencing actors.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <limits>

#include "actor/ActorFixture.h"
#include "actor/ActorRecords.h"
#include "combat/Brain.h"
#include "graphics/scene/ParticleSceneNode.h"
#include "world/ReferencingActors.h"
#include "engine/StepRecorder.h"
#include "script/ScriptDefinitions.h"
#include "support/TempFolder.h"
#include "graphics/scene/SpriteSceneNode.h"
#include "terrain/FloorSceneNode.h"

namespace {

// Millisecond counter that the world reads as its tick source during WorldTest; tests move it by
// hand, so each clock result can be computed exactly, e.g. +500 ticks adds 0.5 s.
uint32_t worldFakeTicks = 0;
uint32_t worldFakeTickSource() {
    return worldFakeTicks;
}

// Fixture that points the world clock at worldFakeTicks and undoes everything a test may have
// changed on teardown. It clears the tick source, stops any world the test started and turns off
// step recording with its log. It also clears the player id before the base fixture tears its own
// world down.
class WorldTest : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        worldFakeTicks = 1000;
        // Installed after the base setup, so only clock reads made from here on see the fake
        // counter, which starts at 1000.
        setWorldTickSourceForTests(&worldFakeTickSource);
    }
    void TearDown() override {
        setWorldTickSourceForTests(nullptr);
        if (currentWorld != world_) World::stopWorld(); // a world a test started
        // Tests set currentWorld to null or to a world they started; the fixture's world is made
        // current again so the base TearDown finds the world it owns.
        currentWorld = world_;
        setStepRecording(false);
        clearRecordedSteps();
        getSinglePlayer().playerId = -1;
        ActorFixture::TearDown();
    }
    // Table indexes that hold an actor, in ascending order; used to show that refused creations
    // leave the table unchanged.
    std::vector<int32_t> occupied() const {
        std::vector<int32_t> ids;
        for (size_t i = 0; i < world_->actors.size(); ++i)
            if (world_->actors[i]) ids.push_back(static_cast<int32_t>(i));
        return ids;
    }
};

TEST_F(WorldTest, NewWorldHasTheDefaultsLayersAndBodies) {
    getModConfig().worldSize = 50.0;
    getModConfig().defaultGravityX = 1.5;
    getModConfig().defaultGravityY = -9.82;
    getModConfig().dayLength = 321;
    World world(view_, false);
    EXPECT_EQ(world.spawnedActorId, -1);
    EXPECT_EQ(world.dayCycle, 1);
    EXPECT_EQ(world.fixedLightR, 255);
    EXPECT_EQ(world.fixedLightG, 255);
    EXPECT_EQ(world.fixedLightB, 255);
    EXPECT_EQ(world.fogOn, 0);
    EXPECT_EQ(world.fogR + world.fogG + world.fogB, 3 * 255);
    EXPECT_EQ(world.fogStartOffset, 10.0);
    EXPECT_EQ(world.fogEndOffset, 0.0);
    EXPECT_EQ(world.mapSize, 50.0f);
    // With worldSize 50 the four borders come out as -50, 50, 50, -50 in this index order.
    EXPECT_EQ(world.borders[0], -50.0);
    EXPECT_EQ(world.borders[1], 50.0);
    EXPECT_EQ(world.borders[2], 50.0);
    EXPECT_EQ(world.borders[3], -50.0);
    EXPECT_EQ(world.getClock(), 0.0);
    EXPECT_EQ(world.dayLength, 321);
    EXPECT_EQ(world.getReservedActorId(7), -1);
    world.setReservedActorId(7, 12);
    EXPECT_EQ(world.getReservedActorId(7), 12);
    // Both grids size themselves from worldSize with integer division: the actor grid has 50 / 2 +
    // 5 = 30 half cells and the soundscape grid 50 / 6 + 5 = 8 + 5 = 13.
    EXPECT_EQ(world.actorGrid.getHalfCells(), 50 / 2 + 5);
    EXPECT_EQ(world.soundscapeHalfCells, 50 / 6 + 5);
    // The soundscape table's last row is already filled with -1 after construction.
    EXPECT_EQ(world.soundscapeSounds[255][1], -1);

    ASSERT_NE(world.floor, nullptr);
    // The floor's parent is layer 0, yet layer 2 also lists it among its children, so it is found
    // in both.
    EXPECT_EQ(world.floor->getParent(), &view_->renderLayers[0]);
    const auto& layer2 = view_->renderLayers[2].getChildren();
    EXPECT_NE(std::find(layer2.begin(), layer2.end(), world.floor), layer2.end());
    EXPECT_EQ(world.particleNode->getParent(), &view_->renderLayers[3]);
    // The reticle is built detached from every layer and with depth writing off.
    EXPECT_EQ(world.reticle->getParent(), nullptr);
    EXPECT_FALSE(world.reticle->depthWrite);

    ASSERT_NE(world.physicsWorld, nullptr);
    EXPECT_EQ(world.physicsWorld->GetGravity().x, 1.5f);
    EXPECT_EQ(world.physicsWorld->GetGravity().y, -9.82f);
    EXPECT_FALSE(world.physicsWorld->GetAutoClearForces());
    // Construction leaves exactly two bodies, the ground and floor-edge bodies checked below, both
    // static at the origin; gravity comes straight from the mod config.
    EXPECT_EQ(world.physicsWorld->GetBodyCount(), 2);
    for (const b2Body* body : {world.groundBody, world.floorEdgeBody}) {
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetType(), b2_staticBody);
        EXPECT_EQ(body->GetPosition().x, 0.0f);
        EXPECT_EQ(body->GetPosition().y, 0.0f);
    }
    EXPECT_NE(world.groundBody, world.floorEdgeBody);
}

TEST_F(WorldTest, WorldSizeOutsideTheGridFallsBackTo120) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each size here is at or below zero, 392 or above, NaN or infinite; each falls back to 120
    // and logs a warning, while 391.5 just below is kept.
    for (const double size : {0.0, -5.0, 392.0, 1e9, nan, inf}) {
        getModConfig().worldSize = size;
        getGameLog().flush();
        World world(nullptr, false);
        EXPECT_EQ(world.mapSize, 120.0f) << size;
        EXPECT_NE(getGameLog().text().find("Warning: worldSize"), std::string::npos) << size;
    }
    getModConfig().worldSize = 391.5;
    World world(nullptr, false);
    EXPECT_EQ(world.mapSize, 391.5f);
}

TEST_F(WorldTest, StartWorldOverALiveWorldLogsTheTakeDownInOrder) {
    currentWorld = nullptr; // the fixture's world is not the live one here
    startWorld(view_, false);
    ASSERT_NE(currentWorld, nullptr);
    World* first = currentWorld;
    getGameLog().flush();
    startWorld(view_, false);
    EXPECT_NE(currentWorld, nullptr);
    (void)first;
    // Taking down the live world writes these lines in this order; only this prefix of the log is
    // compared, so whatever the new world logs afterwards does not matter.
    const std::string expected = "World::stopWorld \n"
                                 "Close world. \n"
                                 "Delete floor.\n"
                                 "Delete floor: indexes.\n"
                                 "Delete floor: uninitialize.\n"
                                 "Delete floor: grids 1.\n"
                                 "Delete floor: grids 2.\n"
                                 "Delete floor: textures.\n"
                                 "Delete floor: stateblocks.\n"
                                 "Delete particle system.\n"
                                 "Delete minimap.\n"
                                 "Delete soundscapes.\n"
                                 "Delete pathfinder.\n"
                                 "Delete freeline.\n"
                                 "Delete actors.\n"
                                 "Delete particles. \n"
                                 "Delete physics.\n"
                                 "Delete graphics.\n"
                                 "World closed.\n";
    EXPECT_EQ(getGameLog().text().substr(0, expected.size()), expected);

    World::stopWorld();
    EXPECT_EQ(currentWorld, nullptr);
    getGameLog().flush();
    World::stopWorld(); // no world: only the line
    EXPECT_EQ(getGameLog().text(), "World::stopWorld \n");
    // Restores the fixture's world, because the stopWorld calls above left currentWorld null.
    currentWorld = world_;
}

TEST_F(WorldTest, EditorWorldGetsAnEmptyPathGraphAtOnce) {
    currentWorld = nullptr;
    startWorld(view_, true);
    ASSERT_NE(currentWorld, nullptr);
    // An editor world gets its path graph at once, with only the spare slots, none used and the
    // cells allocated; a game world started next has capacity 0 and no cells.
    EXPECT_EQ(currentWorld->pathFinder.capacity, PathFinder::kSpareSlots);
    EXPECT_EQ(currentWorld->pathFinder.used, 0);
    EXPECT_FALSE(currentWorld->pathFinder.cells.empty());
    EXPECT_EQ(currentWorld->editorFlag, 1);
    // The floor's size is the map size truncated to an integer.
    EXPECT_EQ(currentWorld->floor->getSize(), static_cast<int32_t>(currentWorld->mapSize));
    World::stopWorld();
    startWorld(view_, false);
    EXPECT_EQ(currentWorld->pathFinder.capacity, 0);
    EXPECT_TRUE(currentWorld->pathFinder.cells.empty());
    World::stopWorld();
    currentWorld = world_;
}

TEST_F(WorldTest, ClockFollowsTheTickHoldsWhilePausedAndSetsActorClocks) {
    Actor* a = make(1, ActorObject);
    Actor* b = make(2, ActorBot);
    // 12.3456 s becomes a base of 12345 ms by truncation; each actor's clock takes the float value
    // widened to double, not the truncated base.
    world_->setClock(12.3456f);
    EXPECT_EQ(world_->clockBaseMs, 12345);
    EXPECT_EQ(a->clock, static_cast<double>(12.3456f));
    EXPECT_EQ(b->clock, static_cast<double>(12.3456f));

    // 500 ticks after setClock: 12.345 + 0.5 = 12.845.
    worldFakeTicks += 500;
    world_->advanceClock();
    EXPECT_DOUBLE_EQ(world_->getClock(), 12.845);
    world_->setPaused(true);
    worldFakeTicks += 10000; // ten seconds paused
    world_->advanceClock();
    worldFakeTicks += 16;
    world_->advanceClock();
    // Of the 10016 ticks spent paused and the 16 after, only the last 16 count, giving 12.861.
    world_->setPaused(false);
    worldFakeTicks += 16;
    world_->advanceClock();
    // The ten paused seconds are not counted; the first tick after the pause is.
    EXPECT_DOUBLE_EQ(world_->getClock(), 12.845 + 0.016);

    // A tick wrap is harmless; long world times do not overflow.
    world_->setClock(3.0e6f); // about 35 days
    // Re-setting the clock at a tick count just below the 32-bit wrap makes 0xFFFFFFF0 the
    // reference for the next advance.
    worldFakeTicks = 0xFFFFFFF0u;
    world_->setClock(static_cast<float>(world_->getClock()));
    // From 0xFFFFFFF0 to 0x10 is 32 ticks in unsigned arithmetic, so the clock gains 0.032 s
    // rather than jumping backwards or far ahead.
    worldFakeTicks = 0x10u; // wrapped
    world_->advanceClock();
    EXPECT_DOUBLE_EQ(world_->getClock(), 3.0e6 + 0.032);
}

TEST_F(WorldTest, PausedTimeIsNeverCounted) {
    // 100 ms pass before the pause; the first paused advance takes them into the base, and the 625
    // paused steps of 16 ms (10 s) add nothing afterwards.
    world_->setClock(0.0f);
    worldFakeTicks += 100;
    world_->advanceClock();
    world_->setPaused(true);
    world_->advanceClock(); // folds the 100 ms into the base
    const double atPause = world_->getClock();
    for (int i = 0; i < 625; ++i) {
        worldFakeTicks += 16;
        world_->advanceClock();
    }
    world_->setPaused(false);
    world_->advanceClock();
    EXPECT_DOUBLE_EQ(world_->getClock(), atPause);
    EXPECT_DOUBLE_EQ(atPause, 0.1);
}

TEST_F(WorldTest, ActorIdsAreChosenByTheTableRules) {
    struct Case {
        const char* name;
        std::vector<int32_t> filled;
        std::vector<int32_t> freeIds;
        bool firstFree;
        int32_t expectedId;
        std::vector<int32_t> freeAfter;
    };
    // With firstFree the lowest empty slot above 0 wins and the free list is left as it is.
    // Otherwise ids are popped from the back of the free list, and ids that are occupied or past
    // the table end are dropped. With none left, the id is the table end; slot 0 is never handed
    // out by either rule.
    const std::vector<Case> cases = {
        {"empty, first free", {}, {}, true, 1, {}},
        {"empty, free list", {}, {}, false, 1, {}},
        {"gap at 2, first free", {0, 1, 3, 4}, {}, true, 2, {}},
        {"gap at 2, no free ids", {0, 1, 3, 4}, {}, false, 5, {}},
        {"free id taken from the back", {0, 1, 2, 4, 5}, {7, 3}, false, 3, {7}},
        {"free id beyond the table dropped", {0, 1, 2, 3, 4, 5}, {7}, false, 6, {}},
        {"occupied free id dropped", {0, 1, 2, 3}, {1, 2}, false, 4, {}},
        {"only slot 0: the end", {0}, {}, true, 1, {}},
        {"first free ignores the free list", {0, 1, 3}, {3}, true, 2, {3}},
    };
    // Each case starts from an emptied table and fills the listed slots. It then checks the chosen
    // id, its slot, the spawned-actor record and the free list left behind.
    for (const Case& c : cases) {
        world_->removeAllActors();
        for (int32_t id : c.filled) make(id, ActorObject);
        world_->freeActorIds = c.freeIds;
        Actor* actor = world_->createActor(ActorObject, c.firstFree);
        ASSERT_NE(actor, nullptr) << c.name;
        EXPECT_EQ(actor->id, c.expectedId) << c.name;
        EXPECT_EQ(world_->getActor(c.expectedId), actor) << c.name;
        EXPECT_EQ(world_->spawnedActorId, c.expectedId) << c.name;
        EXPECT_EQ(world_->getSpawnedActor(), actor) << c.name;
        EXPECT_EQ(world_->freeActorIds, c.freeAfter) << c.name;
        if (c.filled.empty()) {
            EXPECT_EQ(world_->getActor(0), nullptr) << c.name;
        }
    }
    // The sequence of the Part: [7, 3] with 3 free takes 3, then drops 7 and appends at 6.
    world_->removeAllActors();
    for (int32_t id : {0, 1, 2, 4, 5}) make(id, ActorObject);
    world_->freeActorIds = {7, 3};
    // Pops 3, which is empty, and leaves {7}; the next call pops 7, past the 6-slot table, drops
    // it and uses the end, 6.
    EXPECT_EQ(world_->createActor(ActorObject, false)->id, 3);
    EXPECT_EQ(world_->createActor(ActorObject, false)->id, 6);
    EXPECT_TRUE(world_->freeActorIds.empty());
}

TEST_F(WorldTest, TableGrowsInStepsOfFiftyAndRefusesBadIds) {
    world_->removeAllActors();
    world_->actors.shrink_to_fit();
    make(0, ActorObject);
    // Capacity grows in whole steps of 50: slot 0 gives 50 and slot 49 still fits. Slot 50 needs
    // 51 slots, so 100; slot 170 needs 171, so 200.
    EXPECT_EQ(world_->actors.capacity(), 50u);
    make(49, ActorObject);
    EXPECT_EQ(world_->actors.capacity(), 50u);
    make(50, ActorObject);
    EXPECT_EQ(world_->actors.capacity(), 100u);
    make(170, ActorObject);
    EXPECT_EQ(world_->actors.capacity(), 200u);
    // The size is the highest id plus one, even with empty slots between.
    EXPECT_EQ(world_->actors.size(), 171u);

    // Refused ids: a log line, null, the table unchanged.
    const std::vector<int32_t> before = occupied();
    const size_t size = world_->actors.size();
    // Negative ids and the large ids 1000001 and INT32_MAX are each refused without growing or
    // touching the table.
    for (const int32_t id : {-1, -100, 1000001, std::numeric_limits<int32_t>::max()}) {
        getGameLog().flush();
        EXPECT_EQ(world_->createActorInSlot(id, ActorObject), nullptr) << id;
        EXPECT_NE(getGameLog().text().find("refused"), std::string::npos) << id;
        EXPECT_EQ(occupied(), before) << id;
        EXPECT_EQ(world_->actors.size(), size) << id;
        // The spawned-actor id still names the last creation that succeeded, 170.
        EXPECT_EQ(world_->spawnedActorId, 170) << id;
    }
    // Replacing an occupied slot keeps one actor there.
    Actor* old = world_->getActor(49);
    // Creating in an occupied slot puts the new actor there instead of refusing.
    Actor* replaced = make(49, ActorItem);
    EXPECT_NE(replaced, nullptr);
    EXPECT_EQ(world_->getActor(49)->type, ActorItem);
    (void)old;
}

TEST_F(WorldTest, LookupsAnswerNullOutsideTheTable) {
    make(3, ActorObject);
    EXPECT_EQ(world_->getActor(-1), nullptr);
    EXPECT_EQ(world_->getActor(4), nullptr);
    EXPECT_EQ(world_->getActor(1000), nullptr);
    EXPECT_EQ(world_->getActor(2), nullptr);
    EXPECT_NE(world_->getActor(3), nullptr);
    // A null actor and an id past the table end are both ignored without touching the table.
    world_->removeActor(nullptr);
    world_->removeActorById(77);
    EXPECT_EQ(occupied(), std::vector<int32_t>{3});
}

TEST_F(WorldTest, RemovalIsDeferredAndDestroysOnce) {
    Actor* crate = make(2, ActorObject);
    crate->makeRectangleShape(1.0f, 1.0f);
    // removeActor only marks the actor and turns off its mass and visibility; the slot stays
    // filled until the scheduled release.
    world_->removeActor(crate);
    EXPECT_EQ(crate->removeRequested, 1);
    EXPECT_EQ(crate->hasMass, 0);
    EXPECT_EQ(crate->visible, 0);
    EXPECT_EQ(world_->getActor(2), crate); // still in the table until the tick
    world_->removeActor(crate);             // twice: harmless
    // The release empties slot 2 and pushes its id once; a second release finds nothing scheduled
    // and leaves the free list as it is.
    world_release_scheduled_actors();
    EXPECT_EQ(world_->getActor(2), nullptr);
    EXPECT_EQ(world_->freeActorIds, std::vector<int32_t>{2});
    world_release_scheduled_actors();
    EXPECT_EQ(world_->freeActorIds, std::vector<int32_t>{2});
}

TEST_F(WorldTest, DestroyActorCleansUpJointsEffectsAndWalls) {
    setStepRecording(true);
    Actor* anchor = make(1, ActorObject);
    Actor* other = make(2, ActorObject);
    // Partners 1, 3 and 1: destroying actor 1 removes both joints naming it and keeps the one to
    // 3.
    for (uint16_t partner : {uint16_t(1), uint16_t(3), uint16_t(1)}) {
        auto* joint = new ActorJoint();
        joint->partnerId = partner;
        other->joints.push_back(joint);
    }
    // Effects tied to the destroyed actor are ended by setting their lifetime to -1; the effect
    // tied to actor 2 keeps 2.0.
    for (int32_t actorId : {1, 2}) {
        auto effect = std::make_unique<ParticleEffect>();
        effect->actorId = actorId;
        effect->lifetime = 2.0;
        world_->particleEffects.push_back(std::move(effect));
    }
    world_->freeLine->reset(world_);
    // A wall from (0,0) to (3,0) owned by actor 1; once actor 1 is destroyed, a vertical probe
    // across x = 1 is clear and the index counts one free segment.
    const uint16_t wall = world_->freeLine->FreeLineAddLine(0.0f, 0.0f, 3.0f, 0.0f, 1, 0, 1);
    clearRecordedSteps();
    world_->destroyActor(anchor);
    EXPECT_EQ(world_->getActor(1), nullptr);
    ASSERT_EQ(other->joints.size(), 1u);
    EXPECT_EQ(other->joints[0]->partnerId, 3);
    EXPECT_EQ(world_->particleEffects[0]->lifetime, -1.0);
    EXPECT_EQ(world_->particleEffects[1]->lifetime, 2.0);
    // Its wall left the index and lost its owner.
    EXPECT_EQ(world_->freeLine->getSegment(wall).ownerActor, -1);
    EXPECT_TRUE(world_->freeLine->IsClearLine(1.0f, -1.0f, 1.0f, 1.0f, nullptr, true, false, nullptr, false, false));
    EXPECT_EQ(world_->freeLine->getFreeSegmentCount(), 1);
    EXPECT_EQ(world_->freeActorIds, std::vector<int32_t>{1});

    // A follower of the player is not released: its id is not reused.
    getSinglePlayer().playerId = kPlayerId;
    Actor* follower = make(5, ActorBot);
    ASSERT_NE(follower->aiBrain, nullptr);
    // Following the player is what keeps this actor's id out of the free list below.
    follower->aiBrain->leaderId = kPlayerId;
    world_->destroyActor(follower);
    EXPECT_EQ(world_->freeActorIds, std::vector<int32_t>{1});

    // A pending refile entry is set so the test can see removeAllActors empty the refile queue as
    // well as the table and free list.
    world_->refileQueue = {2};
    world_->removeAllActors();
    EXPECT_TRUE(world_->actors.empty());
    EXPECT_TRUE(world_->freeActorIds.empty());
    EXPECT_TRUE(world_->refileQueue.empty());
}

TEST_F(WorldTest, HandleLoadedActorFinishesEachType) {
    setStepRecording(true);
    Actor* terrain = make(1, ActorTerrain);
    terrain->roof = 1;
    Actor* item = make(2, ActorItem);
    Actor* object = make(3, ActorObject);
    clearRecordedSteps();
    // Each type, once handled, has its changed flag cleared.
    for (Actor* actor : {terrain, item, object}) {
        actor->changed = 1;
        WorldHandleLoadedActor(actor);
        EXPECT_EQ(actor->changed, 0);
    }
    // The roof terrain goes to the floor, which keeps no roofs yet.
    const auto calls = recordedSteps();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "WorldHandleLoadedActor 1"), 1);
}

TEST_F(WorldTest, ReferencingActorsAreListedOncePerParameterInOrder) {
    // One action definition, id 5, with two actorSelector parameters, and one condition, id 4,
    // with one; the loader reads them from the data folder under exeFolder.
    testsupport::writeFile(root_ + "/data/map_script_actions.dat",
                           "5\nmoveToActor\nMoves the target.\nactor\n; ------\n"
                           "0\nactor\n0\nactorSelector\nThe actor.\n"
                           "0\nother\n0\nactorSelector\nAnother actor.\nendParameters\n");
    testsupport::writeFile(root_ + "/data/map_script_conditions.dat",
                           "4\nnear\nNear the actor.\nnear\nactor\n; ------\n"
                           "0\nactor\n0\nactorSelector\nThe actor.\nendParameters\n");
    const std::string savedExeFolder = getModConfig().exeFolder;
    // exeFolder is pointed at the temporary root so the load reads these files; the old value is
    // restored at the end.
    getModConfig().exeFolder = root_ + "/";
    getScriptDefinitions().load();
    ASSERT_NE(getScriptDefinitions().getAction(5), nullptr);

    // Builds a component of action 5 with one stored parameter per text, in the order given.
    auto action = [](std::vector<std::string> texts) {
        ScriptComponent component;
        component.definitionId = 5;
        for (const std::string& text : texts) component.parameters.push_back(StoredScriptParameter{0, text});
        return component;
    };
    Actor* target = make(12, ActorObject);
    MapScript own;
    own.actions.push_back(action({"12"}));
    target->mapScripts.push_back(own); // the asked slot itself is never listed
    Actor* talker = make(3, ActorBot);
    DialogueNode node;
    MapScript spoken;
    spoken.actions.push_back(action({"12", "12.7"}));
    node.scripts.push_back(spoken);
    talker->dialogue.push_back(node);
    Actor* lever = make(7, ActorObject);
    MapScript script;
    script.elseActions.push_back(action({"5", "12", "12"})); // the third has no definition
    lever->mapScripts.push_back(script);
    Actor* unrelated = make(8, ActorObject);
    MapScript none;
    none.actions.push_back(action({"13"}));
    unrelated->mapScripts.push_back(none);

    // Results are per parameter, in table order: actor 3 twice, for "12" and for "12.7", which
    // also names 12. Actor 7 appears once, because "5" does not match and its third "12" has no
    // definition. Actor 12 itself and actor 8 with "13" are left out.
    EXPECT_EQ(findReferencingActors(world_, 12), (std::vector<int32_t>{3, 3, 7}));
    EXPECT_TRUE(findReferencingActors(world_, 99).empty());

    // Removes the test files and reloads, so these definitions do not leak into later tests.
    std::filesystem::remove(root_ + "/data/map_script_actions.dat");
    std::filesystem::remove(root_ + "/data/map_script_conditions.dat");
    getScriptDefinitions().load();
    getModConfig().exeFolder = savedExeFolder;
}

} // namespace

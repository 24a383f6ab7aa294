// Where an actor stands (floor, bridges, holders, the per-position cache), the contact
// bits and the collision sound.
#include <gtest/gtest.h>

#include <memory>

#include <box2d/box2d.h>

#include <cmath>
#include <vector>

#include "ActorFixture.h"
#include "actor/Actor.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "sound/SoundEngine.h"
#include "terrain/ScenerySceneNode.h"
#include "world/World.h"

namespace {

using actortest::ActorFixture;

Polygon rectangleAt(float x1, float y1, float x2, float y2, float z) {
    Polygon outline;
    outline.addVertex(x1, y1, z);
    outline.addVertex(x2, y1, z);
    outline.addVertex(x2, y2, z);
    outline.addVertex(x1, y2, z);
    outline.addVertex(x1, y1, z);
    return outline;
}

class ActorElevation : public ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        floor(0.0f);
    }

    // The real floor, every vertex at the height of the function.
    template <typename HeightAt>
    void floor(HeightAt&& heightAt) {
        setFloorHeights(heightAt);
    }
    void floor(float height) {
        setFloorHeights([height](float, float) { return height; });
    }

    // A terrain actor filed in the grid at (atX, 0) whose scenery node covers the
    // rectangle at height z (its root node untransformed: the rectangle is in world units).
    Actor* bridgeOver(int32_t id, float x1, float y1, float x2, float y2, float z, float atX = 0.0f) {
        Actor* terrain = make(id, ActorTerrain);
        terrain->bridge = 1;
        terrain->x = atX;
        world_->actorGrid.updateActor(terrain);
        sceneryNodes.push_back(
            std::make_unique<ScenerySceneNode>(rectangleAt(x1, y1, x2, y2, z), 1.0f, 0.0f, 0, 0.0f, 0.0f, false));
        terrain->getRootNode()->addChild(sceneryNodes.back().get());
        terrains.push_back(terrain);
        return terrain;
    }

    Actor* at(int32_t id, int32_t type, float x, float y) {
        Actor* actor = make(id, type);
        actor->x = x;
        actor->y = y;
        return actor;
    }

    std::vector<Actor*> terrains;
    // The test's scenery nodes (a node never deletes its children).
    std::vector<std::unique_ptr<ScenerySceneNode>> sceneryNodes;
};

TEST_F(ActorElevation, TerrainFixedAndHeldActors) {
    Actor* terrain = at(1, ActorTerrain, 0, 0);
    terrain->altitude = 2.0;
    EXPECT_FLOAT_EQ(terrain->getElevation(), -2.0f);

    Actor* fixed = at(2, ActorObject, 0, 0);
    fixed->fixedElevation = 1;
    fixed->altitude = 0.5;
    EXPECT_FLOAT_EQ(fixed->getElevation(), -0.5f);

    Actor* held = at(3, ActorItem, 5, 5);
    held->holderId = 1;
    held->altitude = 0.75;
    EXPECT_FLOAT_EQ(held->getElevation(), -2.75f);

    // A holder that is gone: the ground is searched.
    held->holderId = 40;
    floor(1.0f);
    EXPECT_FLOAT_EQ(held->getElevation(), 1.0f - 0.75f - 0.01f);

    // Holders holding each other in a ring end in a search instead of running forever.
    Actor* a = at(4, ActorObject, 0, 0);
    Actor* b = at(5, ActorObject, 0, 0);
    a->holderId = 5;
    b->holderId = 4;
    EXPECT_TRUE(std::isfinite(a->getElevation()));
}

TEST_F(ActorElevation, CachedPerPositionExceptInTheEditor) {
    floor(1.0f);
    Actor* object = at(1, ActorObject, 0, 0);
    const float first = object->getElevation();
    EXPECT_FLOAT_EQ(first, 0.99f);

    // A new floor under a position that moved less than the cache's step is not seen.
    floor(2.0f);
    object->x = 0.01f;
    object->y = -0.019f;
    EXPECT_EQ(object->getElevation(), first);
    EXPECT_FLOAT_EQ(object->groundElevation, 0.99f);

    object->x = 0.03f;
    object->getElevation();
    EXPECT_FLOAT_EQ(object->groundElevation, 1.99f);

    // The editor searches every time.
    world_->editorFlag = 1;
    floor(3.0f);
    object->getElevation();
    EXPECT_FLOAT_EQ(object->groundElevation, 2.99f);
    floor(4.0f);
    object->getElevation();
    EXPECT_FLOAT_EQ(object->groundElevation, 3.99f);

    // Resetting the cache makes the next call search; a stored ground elevation is cached.
    world_->editorFlag = 0;
    object->resetElevationCache();
    EXPECT_EQ(object->elevationSampleX, -1000000000.0f);
    EXPECT_EQ(object->displayElevation, -99999.0f);
    object->fallSpeed = 3.0f;
    object->resetElevationCache();
    EXPECT_EQ(object->fallSpeed, 0.0f);
    Actor* item = at(2, ActorItem, 4, 4);
    item->setGroundElevation(-7.0f);
    EXPECT_EQ(item->elevationSampleX, 4.0f);
    EXPECT_FLOAT_EQ(item->getElevation(), -7.0f);
}

TEST_F(ActorElevation, FloorUnderTheTurnedFootprint) {
    // The floor rises toward +x: a footprint reaching further in x stands higher (the
    // real floor interpolates between vertices, so within a few float steps).
    floor([](float x, float) { return -x; });
    Actor* wide = at(1, ActorObject, 0, 0);
    wide->shapeKind = ShapeRectangle;
    wide->shapeWidth = 2.0f;
    wide->shapeHeight = 0.5f;
    EXPECT_NEAR(wide->getElevation(), -2.0f - 0.01f, 1e-5f);

    Actor* turned = at(2, ActorObject, 0, 0);
    turned->shapeKind = ShapeRectangle;
    turned->shapeWidth = 2.0f;
    turned->shapeHeight = 0.5f;
    turned->angle = static_cast<float>(M_PI / 2);
    EXPECT_NEAR(turned->getElevation(), -0.5f - 0.01f, 1e-5f);

    Actor* round = at(3, ActorObject, 0, 0);
    round->shapeKind = ShapeCircle;
    round->shapeWidth = 1.5f;
    round->shapeHeight = 0.2f;
    EXPECT_NEAR(round->getElevation(), -1.5f - 0.01f, 1e-5f);

    // Items measure with their item type's size.
    Actor* item = at(4, ActorItem, 0, 0);
    item->shapeKind = ShapeCircle;
    item->shapeWidth = 3.0f;
    EXPECT_NEAR(item->getElevation(), -0.01f, 1e-5f) << "no item type: size 0, only the centre";
    ItemType& type = addItemType(9, "stone", "stones");
    type.size = 0.5f;
    item->itemTypeId = 9;
    item->resetElevationCache();
    EXPECT_NEAR(item->getElevation(), -3.0f - 0.01f, 1e-5f);
}

TEST_F(ActorElevation, BridgesWithCornerRaysForThePlayerAndBrains) {
    // The bridge starts 0.5 to the right: the centre ray misses, a corner ray hits.
    Actor* bridge = bridgeOver(10, 0.5f, -3.0f, 3.0f, 3.0f, -2.0f);
    Actor* player = at(0, ActorBot, 0, 0);
    player->shapeKind = ShapeCircle;
    player->shapeWidth = 1.0f;
    player->altitude = 0.25;
    EXPECT_FLOAT_EQ(player->getElevation(), -2.0f - 0.25f - 0.01f);
    EXPECT_EQ(player->standingOnId, 10);

    Actor* bot = at(1, ActorBot, 0, 0);
    bot->shapeKind = ShapeCircle;
    bot->shapeWidth = 1.0f;
    ASSERT_NE(bot->aiBrain, nullptr);
    EXPECT_FLOAT_EQ(bot->getElevation(), -2.01f);

    Actor* object = at(2, ActorObject, 0, 0);
    object->shapeKind = ShapeCircle;
    object->shapeWidth = 1.0f;
    EXPECT_FLOAT_EQ(object->getElevation(), -0.01f) << "no brain: the centre ray only";
    EXPECT_EQ(object->standingOnId, -1);

    // Straight over the bridge every kind but items finds it; the highest hit wins.
    bridgeOver(11, -1.0f, -1.0f, 1.0f, 1.0f, -4.0f);
    object->x = 0.75f;
    EXPECT_FLOAT_EQ(object->getElevation(), -4.01f);
    EXPECT_EQ(object->standingOnId, 11);
    Actor* item = at(3, ActorItem, 0.75f, 0);
    EXPECT_FLOAT_EQ(item->getElevation(), -0.01f);
    EXPECT_EQ(item->standingOnId, -1);

    // Hidden terrain, roofs and terrain that is no bridge are not stood on.
    for (int variant = 0; variant < 3; ++variant) {
        Actor* high = bridgeOver(20 + variant, -1.0f, -1.0f, 1.0f, 1.0f, -9.0f);
        if (variant == 0) high->hidden = 1;
        if (variant == 1) high->roof = 1;
        if (variant == 2) high->bridge = 0;
    }
    object->x = 0.8f;
    EXPECT_FLOAT_EQ(object->getElevation(), -4.01f);
    EXPECT_EQ(object->standingOnId, 11);
    (void)bridge;
}

// Bridges are searched among the terrain actors filed within 20 units.
TEST_F(ActorElevation, BridgesFiledWithinTwentyUnits) {
    bridgeOver(10, -1.0f, -1.0f, 1.0f, 1.0f, -2.0f, 20.5f);
    Actor* object = at(1, ActorObject, 0, 0);
    EXPECT_FLOAT_EQ(object->getElevation(), -0.01f);
    EXPECT_EQ(object->standingOnId, -1);
    bridgeOver(11, -1.0f, -1.0f, 1.0f, 1.0f, -3.0f, 19.5f);
    object->resetElevationCache();
    EXPECT_FLOAT_EQ(object->getElevation(), -3.01f);
    EXPECT_EQ(object->standingOnId, 11);
}

TEST_F(ActorElevation, StandingOnABridgeRefreshesTheFilter) {
    bridgeOver(10, -1.0f, -1.0f, 1.0f, 1.0f, -2.0f);
    Actor* bot = at(1, ActorBot, 5, 0);
    bot->shapeKind = ShapeCircle;
    bot->shapeWidth = 0.4f;
    bot->collideObjects = bot->collideBots = bot->collidePlayer = 0;
    ActorRecreatePhysics(bot);
    ASSERT_NE(bot->body, nullptr);
    EXPECT_EQ(bot->body->GetFixtureList()->GetFilterData().maskBits, 1 + 2 + 32);
    bot->getElevation();
    EXPECT_EQ(bot->body->GetFixtureList()->GetFilterData().maskBits, 1 + 2 + 32);

    bot->setPositionClamped(0.0f, 0.0f, true);
    bot->getElevation();
    EXPECT_EQ(bot->standingOnId, 10);
    EXPECT_EQ(bot->body->GetFixtureList()->GetFilterData().maskBits, 1 + 2);

    bot->setPositionClamped(5.0f, 0.0f, true);
    bot->getElevation();
    EXPECT_EQ(bot->body->GetFixtureList()->GetFilterData().maskBits, 1 + 2 + 32);
}

TEST_F(ActorElevation, DisplayedElevationSnapsOnBigChanges) {
    floor(0.0f);
    Actor* bot = at(1, ActorBot, 0, 0);
    EXPECT_FLOAT_EQ(bot->getElevation(), -0.01f) << "a fresh cache snaps";

    struct Step {
        float x;
        float ground;
        float expectedDisplay;
        float fallSpeedAfter;
    };
    const Step steps[] = {
        {0.5f, 2.0f, -0.01f, 1.0f},   // small move, small change: eased later, not snapped
        {1.0f, 3.5f, 3.49f, 0.0f},    // 3.5 away from the display value: snap
        {1.9f, 4.0f, 3.49f, 1.0f},    // moved 0.9: kept
        {3.0f, 4.5f, 4.49f, 0.0f},    // moved 1.1: snap
    };
    for (const Step& step : steps) {
        bot->fallSpeed = 1.0f;
        bot->x = step.x;
        floor(step.ground);
        EXPECT_FLOAT_EQ(bot->getElevation(), step.expectedDisplay) << "x " << step.x;
        EXPECT_FLOAT_EQ(bot->groundElevation, step.ground - 0.01f);
        EXPECT_EQ(bot->fallSpeed, step.fallSpeedAfter) << "x " << step.x;
    }

    // Items and lights answer the ground itself.
    Actor* light = at(2, ActorLight, 0, 0);
    light->displayElevation = 50.0f;
    floor(1.0f);
    EXPECT_FLOAT_EQ(light->getElevation(), 0.99f);
}

TEST_F(ActorElevation, TouchingBitsGrowWithTheActorTable) {
    for (int32_t id = 0; id < 30; ++id) make(id, ActorObject);
    Actor* actor = world_->getActor(1);
    actor->setTouching(5, true);
    EXPECT_EQ(actor->touching.words.size(), (30u + 41u) / 32u);
    EXPECT_EQ(actor->touching.words[0], 1u << 5);
    actor->setTouching(40, true);
    EXPECT_EQ(actor->touching.words[1], 1u << 8);
    actor->setTouching(5, false);
    EXPECT_EQ(actor->touching.words[0], 0u);
    EXPECT_EQ(actor->touching.words.size(), 2u);

    // An id past what the table gives room for still gets its bit; negative ids are ignored.
    actor->setTouching(100, true);
    ASSERT_EQ(actor->touching.words.size(), 4u);
    EXPECT_EQ(actor->touching.words[3], 1u << 4);
    actor->setTouching(-1, true);
    EXPECT_EQ(actor->touching.words.size(), 4u);
}

class CollisionSound : public ActorElevation {
protected:
    // An actor of that kind in the scene whose box has the mass.
    Actor* inScene(int32_t id, int32_t type, float mass) {
        Actor* actor = at(id, type, 0, 0);
        actor->shapeKind = ShapeRectangle;
        actor->shapeWidth = actor->shapeHeight = std::sqrt(mass) / 2.0f;
        ActorRecreatePhysics(actor);
        view_->renderLayers[1].addChild(actor->getRootNode());
        return actor;
    }
    const SoundEngine::SoundView& sound(int32_t soundId) {
        return getSoundEngine().playingSounds().at(soundId);
    }
};

TEST_F(CollisionSound, VolumeAndPitchFromSpeedAndMass) {
    struct Case {
        int32_t type;
        float mass;
        float speed;
        float volume;
        float pitch;
    };
    const Case cases[] = {
        {ActorBot, 4.0f, 10.0f, 0.18f, 1.4142135f},
        {ActorObject, 64.0f, 1.0f, 0.24f, 0.35355339f},
        {ActorObject, 100.0f, -1.0f, 0.3f, 0.3f},
        {ActorObject, 4.0f, 100.0f, 1.0f, 1.4142135f},
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        Actor* actor = inScene(id++, c.type, c.mass);
        ASSERT_FLOAT_EQ(actor->body->GetMass(), c.mass);
        actor->playCollisionSound(c.speed);
        ASSERT_NE(actor->collisionSoundId, -1);
        const SoundEngine::SoundView& played = sound(actor->collisionSoundId);
        EXPECT_EQ(played.name, "collision");
        EXPECT_EQ(played.actorId, actor->id);
        EXPECT_FLOAT_EQ(played.volume, c.volume);
        EXPECT_NEAR(played.pitch, c.pitch, 1e-5f);
    }
}

TEST_F(CollisionSound, QuietOrUnseenCollisionsAreSilent) {
    const size_t soundsBefore = getSoundEngine().playingSounds().size();
    Actor* quiet = inScene(1, ActorBot, 4.0f);
    quiet->playCollisionSound(5.0f); // 0.09
    EXPECT_EQ(quiet->collisionSoundId, -1);

    Actor* unseen = inScene(2, ActorObject, 4.0f);
    unseen->getRootNode()->detachFromParent();
    unseen->playCollisionSound(50.0f);
    EXPECT_EQ(unseen->collisionSoundId, -1);

    Actor* bodiless = at(3, ActorObject, 0, 0);
    view_->renderLayers[1].addChild(bodiless->getRootNode());
    bodiless->playCollisionSound(50.0f);
    EXPECT_EQ(bodiless->collisionSoundId, -1);
    EXPECT_EQ(getSoundEngine().playingSounds().size(), soundsBefore);
}

TEST_F(CollisionSound, APlayingSoundIsOnlyEverRaised) {
    const size_t soundsBefore = getSoundEngine().playingSounds().size();
    Actor* actor = inScene(1, ActorObject, 4.0f);
    actor->playCollisionSound(5.0f); // 0.3
    const int32_t first = actor->collisionSoundId;
    actor->playCollisionSound(2.0f); // 0.12: lower, kept
    EXPECT_EQ(actor->collisionSoundId, first);
    EXPECT_FLOAT_EQ(sound(first).volume, 0.3f);
    actor->playCollisionSound(10.0f); // 0.6: raised
    EXPECT_FLOAT_EQ(sound(first).volume, 0.6f);
    EXPECT_EQ(getSoundEngine().playingSounds().size(), soundsBefore + 1);

    // Once it has stopped, the next collision starts a new one.
    getSoundEngine().stopSound(first, true);
    actor->playCollisionSound(2.0f);
    EXPECT_NE(actor->collisionSoundId, first);
    EXPECT_NE(actor->collisionSoundId, -1);
    EXPECT_FLOAT_EQ(sound(actor->collisionSoundId).volume, 0.12f);
}

} // namespace

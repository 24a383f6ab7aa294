// Ray physics: straight steps by the stored velocity against the world's wall index (walls
// added with FreeLineAddLine, bots filed in the grid), knock-back, deflection or hit,
// facing the flight, leaving at the map edge. Fixed steps and seed, exact results. A fired
// projectile that hits goes (what the hit does is the combat tests' part).
#include <box2d/box2d.h>

#include <cmath>

#include "ActorFixture.h"
#include "engine/RandomGenerator.h"

namespace {

using actortest::ActorFixture;

class RayPhysics : public ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        world_->mapSize = 100.0f;
        world_->actorGrid.resize(100);
        world_->freeLine->reset(world_);
    }

    // A projectile at (0, 0) flying along x at 10 units per second.
    Actor* shot(int32_t id, bool fired) {
        Actor* actor = make(id, ActorObject);
        actor->shapeKind = ShapeRayPhysics;
        actor->velocityX = 10.0;
        actor->velocityY = 0.0;
        actor->firedProjectile = fired ? 1 : 0;
        actor->deflectable = fired ? 1 : 0;
        return actor;
    }

    // A wall across x = at, owned by the actor, facing back along -x.
    uint16_t wall(float at, int32_t ownerId) {
        return world_->freeLine->FreeLineAddLine(at, 1.0f, at, -1.0f, ownerId, 0, 1);
    }

    Actor* bot(int32_t id, int32_t raceId) {
        Actor* actor = make(id, ActorBot);
        actor->raceId = raceId;
        return actor;
    }

    // A bot of radius 0.5 filed in the grid at (1.5, 0): a ray along x meets it at x = 1.
    Actor* botInTheWay(int32_t id, int32_t raceId) {
        Actor* actor = bot(id, raceId);
        actor->x = 1.5f;
        actor->shapeWidth = 0.5f;
        world_->actorGrid.updateActor(actor);
        return actor;
    }

    b2World physics_{b2Vec2(0.0f, 0.0f)};
};

TEST_F(RayPhysics, MovesByItsVelocityAndFacesTheFlight) {
    Actor* projectile = shot(1, false);
    projectile->velocityY = 10.0;
    projectile->faceFlightDirection = 1;
    projectile->server_update_rayPhysics(0.25f);
    EXPECT_EQ(projectile->x, 2.5f);
    EXPECT_EQ(projectile->y, 2.5f);
    EXPECT_NEAR(projectile->angle, std::atan2(10.0, 10.0) - M_PI / 2, 1e-6);
    EXPECT_EQ(projectile->removeRequested, 0);
}

TEST_F(RayPhysics, KnocksBackTheNearestOwner) {
    Actor* light = make(2, ActorObject);  // no body: gets 1/15 of the velocity
    Actor* heavy = make(3, ActorObject);  // mass 10: 1/60 as a queued impulse
    b2BodyDef definition;
    definition.type = b2_dynamicBody;
    heavy->body = physics_.CreateBody(&definition);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    heavy->body->CreateFixture(&box, 10.0f);
    heavy->physicsWorld = &physics_;
    // Tall owners: the rays of ray physics pass walls that are not tall.
    light->tallObject = heavy->tallObject = 1;
    wall(2.0f, 3);
    const uint16_t nearWall = wall(1.0f, 2);

    Actor* projectile = shot(1, false);
    projectile->server_update_rayPhysics(0.3f);
    EXPECT_EQ(projectile->x, 3.0f); // not moved back
    EXPECT_NEAR(light->velocityX, 10.0 / 15.0, 1e-9);
    EXPECT_TRUE(heavy->queuedImpulses.empty());
    EXPECT_EQ(projectile->removeRequested, 0); // not fired: only the knock

    // The nearest one is hit; with the near wall out of the way the heavy one.
    world_->freeLine->removeLine(nearWall);
    projectile->x = 0.0f;
    projectile->server_update_rayPhysics(0.3f);
    ASSERT_EQ(heavy->queuedImpulses.size(), 1u);
    const QueuedImpulse& impulse = heavy->queuedImpulses[0];
    EXPECT_NEAR(impulse.impulseX, 10.0 / 60.0, 1e-6);
    EXPECT_EQ(impulse.impulseY, 0.0);
    EXPECT_FLOAT_EQ(static_cast<float>(impulse.pointX), 2.0f);
    EXPECT_EQ(impulse.pointY, 0.0);
}

// Bots on the way: the ones on the ray-ignore list are passed, the others hit.
TEST_F(RayPhysics, PassesIgnoredBotsAndHitsTheOthers) {
    Actor* projectile = shot(1, true);
    Actor* target = bot(2, 0);
    target->x = 2.0f;
    target->shapeWidth = 0.5f;
    world_->actorGrid.updateActor(target);
    projectile->rayIgnoredActors = {2};
    projectile->server_update_rayPhysics(0.3f);
    EXPECT_EQ(projectile->removeRequested, 0);
    EXPECT_EQ(target->velocityX, 0.0); // not even knocked

    projectile->x = 0.0f;
    projectile->rayIgnoredActors.clear();
    projectile->server_update_rayPhysics(0.3f);
    EXPECT_EQ(projectile->removeRequested, 1);
    EXPECT_NEAR(target->velocityX, 10.0 / 15.0, 1e-9);
}

TEST_F(RayPhysics, AFiredProjectileHitsWhatItMeets) {
    Actor* target = bot(2, 0);
    wall(1.0f, 2);
    Actor* projectile = shot(1, true);
    projectile->server_update_rayPhysics(0.3f);
    EXPECT_EQ(projectile->removeRequested, 1);
    EXPECT_NEAR(target->velocityX, 10.0 / 15.0, 1e-9);
}

TEST_F(RayPhysics, DeflectionByChanceFromRaceAndVariable) {
    Race& race = addRace(4, "Knight");
    race.deflectProjectiles = 0.5f;
    struct Case {
        const char* what;
        float variable;
        bool shooterExists;
        bool deflectable;
        bool friends;
        bool deflected;
    };
    for (const Case c : {Case{"chance 1.1", 0.6f, true, true, false, true},
                         Case{"no shooter", 0.6f, false, true, false, false},
                         Case{"already deflected", 0.6f, true, false, false, false},
                         Case{"friends", 0.6f, true, true, true, false}}) {
        SCOPED_TRACE(c.what);
        world_->freeLine->reset(world_);
        if (Actor* old = world_->getActor(3)) {
            deleteActor(old);
            world_->actors[3] = nullptr;
        }
        Actor* knight = botInTheWay(2, 4);
        knight->side = 1;
        knight->setVariable(36, c.variable);
        Actor* shooter = c.shooterExists ? bot(3, 0) : nullptr;
        if (shooter) shooter->side = 2;
        if (c.friends) {
            knight->setRelationToSide(2, false, 1.0);
            shooter->setRelationToSide(1, false, 1.0);
        }
        Actor* projectile = shot(1, true);
        projectile->deflectable = c.deflectable ? 1 : 0;
        projectile->setVariable(VarShooterId, 3);
        projectile->server_update_rayPhysics(0.3f);
        if (c.deflected) {
            EXPECT_EQ(projectile->velocityX, -10.0);
            EXPECT_EQ(projectile->deflectable, 0);
            EXPECT_EQ(projectile->rayIgnoredActors, std::vector<int32_t>{2});
            EXPECT_EQ(projectile->removeRequested, 0);
            // On the way back it passes through the knight.
            projectile->server_update_rayPhysics(0.3f);
            EXPECT_EQ(projectile->removeRequested, 0);
            EXPECT_NEAR(projectile->x, 0.0f, 1e-6);
        } else {
            EXPECT_EQ(projectile->velocityX, 10.0);
            EXPECT_EQ(projectile->removeRequested, c.friends ? 0 : 1); // friends let it pass
        }
    }
}

// The random number is drawn only when there is a chance to deflect.
TEST_F(RayPhysics, DrawsARandomNumberOnlyWithAChance) {
    struct Case {
        float raceChance;
        bool drawn;
    };
    for (const Case c : {Case{0.0f, false}, Case{0.25f, true}}) {
        SCOPED_TRACE(c.raceChance);
        addRace(4, "Knight").deflectProjectiles = c.raceChance;
        world_->freeLine->reset(world_);
        botInTheWay(2, 4);
        bot(3, 0);
        Actor* projectile = shot(1, true);
        projectile->setVariable(VarShooterId, 3);
        seedRandom(42);
        const uint32_t first = nextRandomUInt32();
        const uint32_t second = nextRandomUInt32();
        seedRandom(42);
        projectile->server_update_rayPhysics(0.3f);
        EXPECT_EQ(nextRandomUInt32(), c.drawn ? second : first);
    }
}

TEST_F(RayPhysics, LeavesBeyondTheMapEdgeOnly) {
    Actor* projectile = shot(1, false);
    projectile->x = 99.0f;
    projectile->server_update_rayPhysics(0.1f); // exactly on the edge
    EXPECT_EQ(projectile->x, 100.0f);
    EXPECT_EQ(projectile->removeRequested, 0);
    projectile->server_update_rayPhysics(0.1f);
    EXPECT_EQ(projectile->removeRequested, 1);

    Actor* other = shot(2, false);
    other->velocityX = 0.0;
    other->velocityY = -10.0;
    other->y = -99.5f;
    other->server_update_rayPhysics(0.1f);
    EXPECT_EQ(other->removeRequested, 1);
}

TEST_F(RayPhysics, TheUpdateMovesBodylessRayActorsOnly) {
    Actor* projectile = shot(1, false);
    projectile->update(0.5f, 0.0);
    EXPECT_EQ(projectile->x, 5.0f);
    Actor* plain = make(2, ActorObject);
    plain->velocityX = 10.0;
    plain->update(0.5f, 0.0);
    EXPECT_EQ(plain->x, 0.0f);
}

} // namespace

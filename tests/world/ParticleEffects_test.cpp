// Particle effects on actors: slot choice and growth, unknown types and bad slots, an
// occupied slot, stopping (also while paused), the per-tick update with lifetimes, missing
// actors, the rate factor, the camera test and the particles of a burst (fixed seed); the
// world's particle node drawn in the view's scene and through a device reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/SessionHelpers.h"
#include "actor/ActorFixture.h"
#include "actor/BodyPart.h"
#include "content/ParticleType.h"
#include "graphics/View.h"
#include "graphics/scene/ParticleSceneNode.h"
#include "platform/RecordingRenderDevice.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Emitted {
    int32_t typeId;
    Particle particle;
};

class ParticleEffectsTest : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        // Two types from the definitions file, so their names are known.
        writeDefinitions("[smoke]\nid=3\n[spark]\nid=4\n");
        testsupport::setPlayTime(0.0);
        CameraBounds = CameraRect{-50.0f, -50.0f, 50.0f, 50.0f};
    }
    void TearDown() override {
        writeDefinitions("");
        CameraBounds = CameraRect{};
        testsupport::setPlayTime(0.0);
        ActorFixture::TearDown();
    }
    void writeDefinitions(const std::string& text) {
        testsupport::writeFile(root_ + "/mainmod/script/particles.ini", text);
        getModConfig().buildFileIndex();
        InfoHandler::loadParticleTypes();
    }
    // Which slots hold an effect.
    std::vector<int32_t> used() const {
        std::vector<int32_t> slots;
        for (size_t i = 0; i < world_->particleEffects.size(); ++i)
            if (world_->particleEffects[i]) slots.push_back(static_cast<int32_t>(i));
        return slots;
    }
    bool create(int32_t slot, int32_t typeId, int32_t actorId, double lifetime = 0.0) {
        return world_->createParticleEffect(slot, typeId, actorId, lifetime, -1, 0, 0, 0, 0, 0, 0);
    }
    ParticleEffect& effect(size_t slot) { return *world_->particleEffects.at(slot); }
    // What the world's particle node holds, by type id and in list order.
    std::vector<Emitted> emitted() const {
        std::vector<Emitted> all;
        const auto& lists = world_->particleNode->particleLists;
        for (size_t id = 0; id < lists.size(); ++id)
            for (const Particle& p : lists[id]) all.push_back({static_cast<int32_t>(id), p});
        return all;
    }
    void clearEmitted() {
        for (auto& list : world_->particleNode->particleLists) list.clear();
    }
};

TEST_F(ParticleEffectsTest, AddTakesTheFirstFreeSlotAndCreateGrowsTheList) {
    make(7, ActorObject);
    for (int i = 0; i < 3; ++i) world_->addParticleEffect("smoke", 7, 2.5f, -1, 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(used(), (std::vector<int32_t>{0, 1, 2}));
    world_->particleEffects[1].reset();
    world_->addParticleEffect("spark", 7, 0.0f, 2, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(used(), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(effect(1).particleTypeId, 4);
    EXPECT_EQ(effect(1).slot, 1);
    EXPECT_EQ(effect(1).bodyPart, 2);

    // The fields as given, the timers and last position zero.
    const ParticleEffect& first = effect(0);
    EXPECT_EQ(first.particleTypeId, 3);
    EXPECT_EQ(first.actorId, 7);
    EXPECT_EQ(first.lifetime, 2.5);
    EXPECT_EQ(first.bodyPart, -1);
    EXPECT_EQ(first.offsetX, 1.0);
    EXPECT_EQ(first.offsetY, 2.0);
    EXPECT_EQ(first.offsetZ, 3.0);
    EXPECT_EQ(first.velocityX, 4.0);
    EXPECT_EQ(first.velocityY, 5.0);
    EXPECT_EQ(first.velocityZ, 6.0);
    EXPECT_EQ(first.emitTimer, 0.0);
    EXPECT_EQ(first.lastX, 0.0);
    EXPECT_EQ(first.lastY, 0.0);

    // A saved slot beyond the end: nulls up to it, room reserved past it.
    world_->particleEffects.clear();
    ASSERT_TRUE(create(5, 3, 7));
    EXPECT_EQ(world_->particleEffects.size(), 6u);
    EXPECT_EQ(used(), std::vector<int32_t>{5});
    EXPECT_GE(world_->particleEffects.capacity(), 15u);
    EXPECT_EQ(effect(5).slot, 5);
    // A name that no type has is read as a number.
    world_->addParticleEffect("4", 7, 0.0f, -1, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(effect(0).particleTypeId, 4);
}

TEST_F(ParticleEffectsTest, CreatingInAnOccupiedSlotReplacesTheEffect) {
    // The list owns its effects: the one replaced is freed, not left behind.
    ASSERT_TRUE(create(2, 3, 7, 1.0));
    ASSERT_TRUE(create(2, 4, 8, 5.0));
    EXPECT_EQ(world_->particleEffects.size(), 3u);
    EXPECT_EQ(used(), std::vector<int32_t>{2});
    EXPECT_NE(world_->particleEffects[2].get(), nullptr);
    EXPECT_EQ(effect(2).particleTypeId, 4);
    EXPECT_EQ(effect(2).actorId, 8);
    EXPECT_EQ(effect(2).lifetime, 5.0);
}

TEST_F(ParticleEffectsTest, UnknownTypesAndBadSlotsCreateNothing) {
    ASSERT_TRUE(create(0, 3, 7));
    struct Case {
        int32_t slot;
        int32_t typeId;
        const char* log;
    };
    const Case cases[] = {
        {1, 42, "Couldn't find particle type 42"},
        {1, -1, "Couldn't find particle type -1"}, // the template key is no type
        {-1, 3, "Particle effect slot -1 is outside 0..1000000; the effect is not started.\n"},
        {1000001, 3, "Particle effect slot 1000001 is outside 0..1000000; the effect is not started.\n"},
        {INT32_MIN, 3, "Particle effect slot -2147483648 is outside 0..1000000; the effect is not started.\n"},
    };
    ASSERT_NE(particleTypeTable.find(-1), particleTypeTable.end()); // the loader's template
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        getGameLog().flush();
        EXPECT_FALSE(create(c.slot, c.typeId, 7));
        EXPECT_EQ(logText(), c.log);
        EXPECT_EQ(world_->particleEffects.size(), 1u);
        EXPECT_EQ(used(), std::vector<int32_t>{0});
        EXPECT_EQ(effect(0).particleTypeId, 3);
    }
    getGameLog().flush();
    world_->addParticleEffect("", 7, 0.0f, -1, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(logText(), "Couldn't find particle type -1");
    EXPECT_EQ(world_->particleEffects.size(), 1u);

    // The highest slot a map may hold is taken.
    EXPECT_TRUE(create(1000000, 3, 7));
    EXPECT_EQ(world_->particleEffects.size(), 1000001u);
}

TEST_F(ParticleEffectsTest, StoppingEndsByTypeActorOrBoth) {
    struct Case {
        const char* name;
        int32_t actorId;
        std::vector<bool> ended; // of the effects below, in slot order
    };
    // Effects: smoke on 7, spark on 7, smoke on 8, spark on 9.
    const Case cases[] = {
        {"smoke", 7, {true, false, false, false}},
        {"", 7, {true, true, false, false}},     // empty name: type -1, every effect of actor 7
        {"smoke", -1, {true, false, true, false}}, // no actor: every smoke effect
        {"spark", 8, {false, false, false, false}},
        {"", -1, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.actorId));
        world_->particleEffects.clear();
        create(0, 3, 7, 4.0);
        create(1, 4, 7, 0.0);
        create(2, 3, 8, 4.0);
        create(3, 4, 9, 0.0);
        world_->stopParticleEffects(c.name, c.actorId);
        ASSERT_EQ(used(), (std::vector<int32_t>{0, 1, 2, 3})); // not paused: kept until the update
        for (size_t i = 0; i < 4; ++i) {
            const double before = i == 0 || i == 2 ? 4.0 : 0.0;
            EXPECT_EQ(effect(i).lifetime, c.ended[i] ? -0.001 : before) << i;
        }
    }
}

TEST_F(ParticleEffectsTest, StoppingWhilePausedDeletesEndedEffectsAtOnce) {
    make(7, ActorObject);
    create(0, 3, 7, 4.0);
    create(1, 4, 7, 4.0);
    create(2, 3, 8, 4.0);
    world_->particleEffects[2]->lifetime = -1.0; // ended by its actor's destruction earlier
    world_->setPaused(true);
    world_->stopParticleEffects("spark", 7);
    EXPECT_EQ(used(), std::vector<int32_t>{0});
    EXPECT_EQ(world_->particleEffects.size(), 3u);
    EXPECT_EQ(effect(0).lifetime, 4.0);
    // The freed slot is taken again.
    world_->addParticleEffect("spark", 7, 0.0f, -1, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(used(), (std::vector<int32_t>{0, 1}));
}

TEST_F(ParticleEffectsTest, UpdateCountsLifetimesAndDropsEffectsOfMissingActors) {
    particleTypeTable[3].emitTimeMin = particleTypeTable[3].emitTimeMax = 100.0f;
    make(7, ActorObject);
    Actor* doomed = make(8, ActorObject);
    create(0, 3, 7, 0.0);   // endless
    create(1, 3, 7, 0.25);  // stopped below
    create(2, 3, 99, 0.0);  // no such actor
    create(3, 3, 8, 0.0);   // its actor is destroyed
    create(4, 3, 7, 10.0);
    world_->stopParticleEffects("", 7);
    create(0, 3, 7, 0.0);
    create(4, 3, 7, 10.0);

    Particle resting;
    resting.lifetime = 100.0f;
    world_->particleNode->addParticle(5, resting);
    for (float dt : {0.0f, -1.0f, std::nanf("")}) {
        world_->updateParticleEffects(dt); // not above 0: nothing at all
        EXPECT_EQ(used(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    }
    EXPECT_EQ(world_->particleNode->particleLists[5].at(0).age, 0.0f);
    EXPECT_EQ(effect(1).lifetime, -0.001);

    world_->destroyActor(doomed);
    EXPECT_EQ(effect(3).lifetime, -1.0);
    world_->updateParticleEffects(0.1f);
    // The particle node ages its particles once per update.
    EXPECT_EQ(world_->particleNode->particleLists[5].at(0).age, 0.1f);
    // The stopped effect, the one without an actor and the destroyed actor's are gone.
    EXPECT_EQ(used(), (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(effect(0).lifetime, 0.0);
    EXPECT_EQ(effect(4).lifetime, 10.0 - 0.1f);
    for (int i = 0; i < 98; ++i) world_->updateParticleEffects(0.1f);
    EXPECT_EQ(used(), (std::vector<int32_t>{0, 4}));
    world_->updateParticleEffects(0.5f);
    EXPECT_EQ(used(), std::vector<int32_t>{0});
    EXPECT_EQ(effect(0).lifetime, 0.0);
    // The endless effect ends with its actor.
    world_->destroyActor(world_->getActor(7));
    world_->updateParticleEffects(0.1f);
    EXPECT_TRUE(used().empty());
}

TEST_F(ParticleEffectsTest, EmitTimerFallsByTheRateFactor) {
    ParticleType& type = particleTypeTable[3];
    type.emitTimeMin = type.emitTimeMax = 10.0f;
    make(7, ActorObject);
    struct Case {
        float dt;
        double fall; // of the emit timer per update: dt x k
    };
    const Case cases[] = {
        {1.0f / 64.0f, 1.0 / 64.0},                  // above 60 per second: k = 1
        {1.0f / 32.0f, (1.0 / 32.0) * (32.0 / 60.0)}, // k = (1 / dt) / 60
        {0.125f, 0.125 * 0.2},                       // 8 per second: k stays at a fifth
        {0.5f, 0.5 * 0.2},
        {0.000005f, 0.000005f},                      // below 0.00001 s: k = 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        world_->particleEffects.clear();
        create(0, 3, 7);
        world_->updateParticleEffects(c.dt); // the first update emits and sets the timer
        ASSERT_EQ(effect(0).emitTimer, 10.0);
        world_->updateParticleEffects(c.dt);
        EXPECT_EQ(effect(0).emitTimer, 10.0 - c.fall);
    }
    // At 30 frames per second the timer falls by 1/60 per frame, at 60 by 1/60 too.
    for (float dt : {1.0f / 30.0f, 1.0f / 60.0f}) {
        world_->particleEffects.clear();
        create(0, 3, 7);
        world_->updateParticleEffects(dt);
        world_->updateParticleEffects(dt);
        EXPECT_NEAR(effect(0).emitTimer, 10.0 - 1.0 / 60.0, 1e-9) << dt;
    }
}

TEST_F(ParticleEffectsTest, BurstsFollowTheEmitTimer) {
    ParticleType& type = particleTypeTable[3];
    type.emitTimeMin = type.emitTimeMax = 0.05f;
    type.simultaneousEmitCount = 3;
    type.life_time_min = type.life_time_max = 100.0f; // every particle stays to be counted
    make(7, ActorObject);
    create(0, 3, 7);
    // Four seconds at 60 frames per second, then four seconds of game time at 30: the
    // emitters slow down to half as many bursts.
    for (int i = 0; i < 240; ++i) world_->updateParticleEffects(1.0f / 60.0f);
    const size_t fast = emitted().size();
    clearEmitted();
    create(0, 3, 7);
    for (int i = 0; i < 120; ++i) world_->updateParticleEffects(1.0f / 30.0f);
    const size_t slow = emitted().size();
    // A burst every fourth frame: 0.05 s lasts a hair more than three falls of 1/60 s.
    EXPECT_EQ(fast, 3u * 60u);
    EXPECT_EQ(slow, 3u * 30u);
    for (const Emitted& e : emitted()) EXPECT_EQ(e.typeId, 3);
}

TEST_F(ParticleEffectsTest, AParticleTakesItsValuesFromTheTypeActorAndEffect) {
    ParticleType& type = particleTypeTable[3];
    type.emitTimeMin = 0.5f;
    type.emitTimeMax = 1.5f;
    type.emitterArea = 0.75f;
    type.emitterOffsetZ = -0.25f;
    type.simultaneousEmitCount = 2;
    type.sizeMin = 0.1f;
    type.sizeMax = 0.3f;
    type.min_speed = 1.0f;
    type.max_speed = 2.0f;
    type.max_speed_z = -0.5f;
    type.life_time_min = 2.0f;
    type.life_time_max = 4.0f;
    type.gravity = 0.125f;
    type.emitAngle = 90.0f;
    type.removeIfOutsideCamera = false;
    Actor* actor = make(7, ActorObject);
    actor->setPosition(3.0f, 4.0f);
    actor->angle = 0.5f;
    ASSERT_TRUE(world_->createParticleEffect(0, 3, 7, 0.0, -1, 1.0, 0.5, -2.0, 0.01, 0.02, 0.03));
    const double pz = actor->getElevation();

    seedRandom(1234);
    world_->updateParticleEffects(1.0f / 60.0f);
    ASSERT_EQ(emitted().size(), 2u);

    // The same draws in the same order: the next emit time, then per particle the
    // emitter angle and radius, rotation, size, life time, direction spread and speed.
    seedRandom(1234);
    const double timer = randomDouble(0.5f, 1.5f);
    EXPECT_EQ(effect(0).emitTimer, timer);
    const double angle = 0.5f;
    for (const Emitted& e : emitted()) {
        const double a = randomDouble(0.0, 2.0 * kPi);
        const double r = randomDouble(0.0, 0.75f);
        const double rotation = randomDouble(0.0, 2.0 * kPi);
        const double size = randomDouble(0.1f, 0.3f);
        const double life = randomDouble(2.0f, 4.0f);
        const double spread = 90.0 * kPi / 360.0;
        const double direction = angle + kPi / 2.0 + randomDouble(-spread, spread);
        const double speed = randomDouble(1.0f, 2.0f);
        EXPECT_EQ(e.typeId, 3);
        const Particle& p = e.particle;
        EXPECT_EQ(p.x, static_cast<float>(3.0 + 1.0 * std::cos(angle) - 0.5 * std::sin(angle) + r * std::cos(a)));
        EXPECT_EQ(p.y, static_cast<float>(4.0 + 1.0 * std::sin(angle) + 0.5 * std::cos(angle) + r * std::sin(a)));
        EXPECT_EQ(p.z, static_cast<float>(pz - 0.25f - 2.0));
        EXPECT_EQ(p.angle, static_cast<float>(rotation));
        EXPECT_EQ(p.sine, std::sin(p.angle));
        EXPECT_EQ(p.size, static_cast<float>(size));
        EXPECT_EQ(p.age, 0.0f);
        EXPECT_EQ(p.lifetime, static_cast<float>(life));
        EXPECT_EQ(p.gravity, 0.125f);
        EXPECT_EQ(p.vx, static_cast<float>(speed * std::cos(direction) + 0.01));
        EXPECT_EQ(p.vy, static_cast<float>(speed * std::sin(direction) + 0.02));
        EXPECT_EQ(p.vz, static_cast<float>(-0.5f + 0.03));
        EXPECT_FALSE(p.removeOutsideView);
        EXPECT_GE(size, 0.1f);
        EXPECT_LT(size, 0.3f);
    }
    EXPECT_EQ(effect(0).lastX, 3.0);
    EXPECT_EQ(effect(0).lastY, 4.0);
}

TEST_F(ParticleEffectsTest, OffsetsTurnWithTheActorAndMotionIsInherited) {
    // No spread, no speed, no area: every velocity is the effect's plus the inherited one.
    ParticleType& type = particleTypeTable[3];
    type.emitTimeMin = type.emitTimeMax = 0.5f;
    type.emitterArea = 0.0f;
    type.sizeMin = type.sizeMax = 1.0f;
    type.min_speed = type.max_speed = 0.0f;
    type.life_time_min = type.life_time_max = 1.0f;
    type.emitAngle = 0.0f;
    Actor* actor = make(7, ActorObject);
    actor->setPosition(3.0f, 4.0f);
    actor->angle = static_cast<float>(kPi / 2.0);
    ASSERT_TRUE(world_->createParticleEffect(0, 3, 7, 0.0, -1, 1.0, 0.0, 0.0, 0.01, 0.0, 0.0));

    world_->updateParticleEffects(1.0f / 60.0f);
    ASSERT_EQ(emitted().size(), 1u);
    // The offset (1, 0) turned by a quarter turn points along y; nothing inherited yet.
    EXPECT_NEAR(emitted()[0].particle.x, 3.0f, 1e-6f);
    EXPECT_EQ(emitted()[0].particle.y, 5.0f);
    EXPECT_EQ(emitted()[0].particle.vx, 0.01f);
    EXPECT_EQ(emitted()[0].particle.vy, 0.0f);

    struct Step {
        float moveX, moveY;
        double playTime;
        float inheritedX, inheritedY;
    };
    // d is the play time since the last burst clamped to [0.5, 0.5].
    const Step steps[] = {
        {0.1f, -0.05f, 0.5, static_cast<float>(0.4 * (3.1f - 3.0f) / 0.5), static_cast<float>(0.4 * (3.95f - 4.0f) / 0.5)},
        {1.0f, -1.0f, 0.7, 0.2f, -0.2f}, // clamped to 0.2
        {0.0f, 0.0f, 5.0, 0.0f, 0.0f},
    };
    for (const Step& s : steps) {
        const double oldX = actor->x, oldY = actor->y;
        actor->setPosition(actor->x + s.moveX, actor->y + s.moveY);
        testsupport::setPlayTime(s.playTime);
        clearEmitted();
        for (int i = 0; i < 60 && emitted().empty(); ++i) world_->updateParticleEffects(1.0f / 60.0f);
        ASSERT_EQ(emitted().size(), 1u);
        const float inheritedX = static_cast<float>(std::clamp(0.4 * (actor->x - oldX) / 0.5, -0.2, 0.2));
        const float inheritedY = static_cast<float>(std::clamp(0.4 * (actor->y - oldY) / 0.5, -0.2, 0.2));
        EXPECT_NEAR(inheritedX, s.inheritedX, 1e-6f);
        EXPECT_NEAR(inheritedY, s.inheritedY, 1e-6f);
        EXPECT_EQ(emitted()[0].particle.vx, static_cast<float>(0.01 + std::clamp(0.4 * (actor->x - oldX) / 0.5, -0.2, 0.2)));
        EXPECT_EQ(emitted()[0].particle.vy, static_cast<float>(std::clamp(0.4 * (actor->y - oldY) / 0.5, -0.2, 0.2)));
        EXPECT_EQ(effect(0).lastTime, s.playTime);
    }
}

TEST_F(ParticleEffectsTest, EmittingEveryFrameNeverInheritsADivisionByZero) {
    ParticleType& type = particleTypeTable[3];
    type.emitTimeMin = type.emitTimeMax = 0.0f; // a burst every update
    type.min_speed = type.max_speed = 0.0f;
    type.emitAngle = 0.0f;
    Actor* actor = make(7, ActorObject);
    actor->setPosition(3.0f, 4.0f);
    create(0, 3, 7);
    for (int i = 0; i < 3; ++i) {
        if (i == 2) actor->setPosition(5.0f, 4.0f);
        world_->updateParticleEffects(1.0f / 60.0f);
    }
    ASSERT_EQ(emitted().size(), 3u);
    for (const Emitted& e : emitted()) {
        EXPECT_EQ(e.particle.vx, 0.0f);
        EXPECT_EQ(e.particle.vy, 0.0f);
    }
}

TEST_F(ParticleEffectsTest, TypesRemovedOutsideTheCameraStayQuietThere) {
    ParticleType& type = particleTypeTable[3];
    type.emitTimeMin = type.emitTimeMax = 1.0f;
    type.removeIfOutsideCamera = true;
    particleTypeTable[4] = type;
    particleTypeTable[4].id = 4;
    particleTypeTable[4].removeIfOutsideCamera = false;
    CameraBounds = CameraRect{-10.0f, -10.0f, 10.0f, 10.0f};
    struct Case {
        float x, y;
        int32_t typeId;
        bool emits;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 3, true},   {14.9f, 0.0f, 3, true}, {15.5f, 0.0f, 3, false},
        {0.0f, -15.5f, 3, false}, {40.0f, 40.0f, 4, true},
    };
    Actor* actor = make(7, ActorObject);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        actor->setPosition(c.x, c.y);
        world_->particleEffects.clear();
        clearEmitted();
        create(0, c.typeId, 7);
        world_->updateParticleEffects(0.1f);
        EXPECT_EQ(emitted().size(), c.emits ? 1u : 0u);
        EXPECT_EQ(effect(0).emitTimer, c.emits ? 1.0 : 0.0); // the timer waits too
        if (!emitted().empty()) {
            EXPECT_EQ(emitted()[0].particle.removeOutsideView, c.typeId == 3);
        }
    }
}

TEST_F(ParticleEffectsTest, AnEffectWhoseTypeVanishedStaysSilent) {
    particleTypeTable[3].emitTimeMin = particleTypeTable[3].emitTimeMax = 1.0f;
    make(7, ActorObject);
    create(0, 3, 7, 5.0);
    particleTypeTable.erase(3);
    world_->updateParticleEffects(0.5f);
    EXPECT_TRUE(emitted().empty());
    EXPECT_EQ(used(), std::vector<int32_t>{0});
    EXPECT_EQ(effect(0).lifetime, 4.5);
}

TEST_F(ParticleEffectsTest, AnEffectOnABodyPartFollowsThePart) {
    ParticleType& type = particleTypeTable[3];
    type.emitTimeMin = type.emitTimeMax = 1.0f;
    type.emitterArea = 0.0f;
    type.emitterOffsetZ = 0.5f;
    type.removeIfOutsideCamera = false;
    Actor* actor = make(7, ActorObject);
    actor->setPosition(3.0f, 4.0f);
    BodyPartRecord record;
    record.id = 2;
    record.texturePath = "graphics/body.png";
    record.x = 1.0f;
    record.y = 2.0f;
    record.angleZ = 30.0f;
    ASSERT_NE(actor_add_body_part(actor, record), nullptr);
    actor->updateTransform(true);
    actor->animateBodyParts(true);
    const double bx = actor->getBodyPartX(2), by = actor->getBodyPartY(2), bz = actor->getBodyPartZ(2);
    const double turn = actor->getBodyPartRotation(2);
    ASSERT_NE(bx, static_cast<double>(actor->x));
    ASSERT_TRUE(world_->createParticleEffect(0, 3, 7, 0.0, 2, 1.0, 0.0, 0.25, 0, 0, 0));
    world_->updateParticleEffects(0.1f);
    ASSERT_EQ(emitted().size(), 1u);
    EXPECT_EQ(emitted()[0].particle.x, static_cast<float>(bx + std::cos(turn)));
    EXPECT_EQ(emitted()[0].particle.y, static_cast<float>(by + std::sin(turn)));
    EXPECT_EQ(emitted()[0].particle.z, static_cast<float>(bz + 0.5f + 0.25));
    EXPECT_EQ(effect(0).lastX, bx);
    EXPECT_EQ(effect(0).lastY, by);
}

TEST_F(ParticleEffectsTest, TheParticleNodeDrawsInTheSceneAndOutlivesADeviceReset) {
    ASSERT_EQ(world_->particleNode->getParent(), &view_->renderLayers[3]);
    auto& device = static_cast<platform::RecordingRenderDevice&>(*view_->device);
    Particle p;
    p.lifetime = 100.0f;
    p.size = 0.5f;
    world_->particleNode->addParticle(3, p);
    const uint32_t format = platform::Fvf::Xyz | platform::Fvf::Diffuse | platform::Fvf::Tex1;
    // The frame's particle batches: indexed quads of the particle vertex format at z 0.
    auto particleDraws = [&] {
        int count = 0;
        for (const platform::RecordedDraw& d : device.draws())
            if (d.indexed && d.fvf == format && d.primitiveCount == 2 && d.position(d.indices[0]).z == 0.0f) ++count;
        return count;
    };
    device.clearRecord();
    view_->drawSceneFrame(0.016f);
    EXPECT_EQ(particleDraws(), 1);
    EXPECT_TRUE(world_->particleNode->vertexBuffer);

    // The dynamic buffer lives in the default pool: the reset only succeeds when the view
    // has the node let go of it first.
    const int resets = device.resetCount();
    view_->forceDeviceLoss(1);
    for (int i = 0; i < 3 && view_->deviceLost; ++i) EXPECT_TRUE(view_->pumpMessages());
    EXPECT_FALSE(view_->deviceLost);
    EXPECT_EQ(device.resetCount(), resets + 1);
    EXPECT_FALSE(world_->particleNode->vertexBuffer);
    device.clearRecord();
    view_->drawSceneFrame(0.016f);
    EXPECT_EQ(particleDraws(), 1);
    EXPECT_TRUE(world_->particleNode->vertexBuffer);
}

} // namespace

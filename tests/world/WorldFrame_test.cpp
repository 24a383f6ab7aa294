// The world frame: the physics tick's sub-steps and the order of its later steps, the day
// light with its keyframe lists, time of day and sun, the ambient light and light 0, the
// fog colour, the wind under a fixed seed, and the hardware lamp selection on the
// recording device.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <vector>

#include "actor/ActorFixture.h"
#include "engine/RandomGenerator.h"
#include "engine/StepRecorder.h"
#include "platform/RenderDevice.h"
#include "terrain/FloorSceneNode.h"
#include "world/DebugView.h"
#include "world/WorldFrame.h"

namespace {

using platform::Color4;
using platform::Light;
using platform::LightType;
using platform::RenderState;

uint32_t fakeTicks = 0;
uint32_t fakeTickSource() {
    return fakeTicks;
}

class WorldFrame : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        fakeTicks = 1000;
        setWorldTickSourceForTests(&fakeTickSource);
        world_->setClock(0.0f); // counted from the scripted tick from now on
        savedDayR_ = getModConfig().dayR;
        savedDayG_ = getModConfig().dayG;
        savedDayB_ = getModConfig().dayB;
        DebugView::clear();
    }
    void TearDown() override {
        setPhysicsStepHookForTests(nullptr);
        setWorldTickSourceForTests(nullptr);
        getModConfig().dayR = savedDayR_;
        getModConfig().dayG = savedDayG_;
        getModConfig().dayB = savedDayB_;
        DebugView::clear();
        setStepRecording(false);
        clearRecordedSteps();
        ActorFixture::TearDown();
    }
    platform::RenderDevice& device() { return *view_->device; }
    Light light(int slot) {
        Light out;
        device().getLight(slot, out);
        return out;
    }
    std::vector<bool> enabledLights() {
        std::vector<bool> on;
        for (int i = 0; i < view_->maxActiveLights; ++i) on.push_back(device().isLightEnabled(i));
        return on;
    }
    // The day fraction t on a day of 100 s.
    void setDayFraction(float t) {
        world_->dayLength = 100;
        world_->setClock(t * 100.0f);
    }
    // A lit light actor at (x, y).
    Actor* lamp(int32_t id, float x, float y, double radius = 7.0) {
        Actor* actor = make(id, ActorLight);
        actor->x = x;
        actor->y = y;
        actor->lightArea = radius;
        actor->lightRed = 255;
        actor->lightGreen = 102;
        actor->lightBlue = 51;
        return actor;
    }
    std::vector<int32_t> lampIds() const {
        std::vector<int32_t> ids;
        for (const World::ActiveLamp& l : world_->activeLamps) ids.push_back(l.id);
        return ids;
    }

    std::vector<int32_t> savedDayR_, savedDayG_, savedDayB_;
};

// ---- physics tick ----

TEST_F(WorldFrame, SubStepsCoverTheOwedTimeWithinTheCapAndCarryTheRemainder) {
    struct Case {
        const char* name;
        std::vector<float> ticks;         // dt of each tick in turn
        std::vector<float> steps;         // every sub-step of all ticks
        float remainder;
    };
    const std::vector<float> eight(8, 0.025f);
    const Case cases[] = {
        {"two full steps", {0.05f}, {0.025f, 0.025f}, 0.0f},
        {"a long frame is capped at 0.2 s", {1.0f}, eight, 0.0f},
        {"a short last step", {0.03f}, {0.025f, 0.005f}, 0.0f},
        {"too little to step carries over", {0.001f}, {}, 0.001f},
        {"the carried time is added", {0.001f, 0.0015f}, {0.0025f}, 0.0f},
        {"at most 0.002 s is left", {0.0265f}, {0.025f}, 0.0015f},
    };
    for (const Case& c : cases) {
        world_->physicsAccumulator = 0.0f;
        std::vector<float> steps;
        setPhysicsStepHookForTests([&](float seconds) { steps.push_back(seconds); });
        for (float dt : c.ticks) world_->updatePhysics(dt, true);
        ASSERT_EQ(steps.size(), c.steps.size()) << c.name;
        for (size_t i = 0; i < steps.size(); ++i) EXPECT_NEAR(steps[i], c.steps[i], 1e-6f) << c.name << " step " << i;
        EXPECT_NEAR(world_->physicsAccumulator, c.remainder, 1e-6f) << c.name;
        EXPECT_LE(world_->physicsAccumulator, 0.002f) << c.name;
    }
    // Without the step flag nothing is stepped and the owed time stays as it was.
    world_->physicsAccumulator = 0.0015f;
    int stepped = 0;
    setPhysicsStepHookForTests([&](float) { ++stepped; });
    world_->updatePhysics(0.5f, false);
    EXPECT_EQ(stepped, 0);
    EXPECT_EQ(world_->physicsAccumulator, 0.0015f);
}

TEST_F(WorldFrame, TheTickStepsThenClearsForcesDrawsSyncsDeletesRefilesAndRunsTheClock) {
    b2World* physics = world_->physicsWorld;
    ASSERT_NE(physics, nullptr);
    physics->SetGravity(b2Vec2(0.0f, 0.0f));
    Actor* box = make(1, ActorObject);
    box->shapeKind = ShapeRectangle;
    box->shapeWidth = box->shapeHeight = 0.5f;
    box->x = 3.0f;
    box->y = 4.0f;
    ActorRecreatePhysics(box);
    ASSERT_NE(box->body, nullptr);
    Actor* doomed = make(2, ActorObject);
    Actor* moved = make(3, ActorObject);
    moved->x = 10.0f;
    moved->y = -6.0f;
    world_->removeActor(doomed);
    world_->refileQueue = {3, 99}; // 99 names no actor and is skipped
    world_->setPhysicsDebugDraw(true);
    box->body->ApplyForceToCenter(b2Vec2(40.0f, 0.0f), true);

    int stepsSeen = 0;
    setPhysicsStepHookForTests([&](float) {
        ++stepsSeen;
        // Inside the steps: nothing drawn yet, the doomed actor still there, nothing refiled.
        EXPECT_TRUE(DebugView::lines().empty());
        EXPECT_EQ(world_->getActor(2), doomed);
        EXPECT_TRUE(moved->gridCells.empty());
        EXPECT_EQ(box->x, 3.0f); // the actor follows its body only after the steps
    });
    fakeTicks = 1250;
    world_->updatePhysics(0.05f, true);
    EXPECT_EQ(stepsSeen, 2);
    const float pushed = box->body->GetLinearVelocity().x;
    EXPECT_GT(pushed, 0.0f); // the force acted in the steps
    EXPECT_GT(box->x, 3.0f);                              // synced from the body
    EXPECT_FALSE(DebugView::lines().empty());             // Box2D's shapes drawn
    EXPECT_EQ(world_->getActor(2), nullptr);              // deferred deletion done
    EXPECT_FALSE(moved->gridCells.empty());               // filed again
    EXPECT_TRUE(world_->refileQueue.empty());
    EXPECT_DOUBLE_EQ(world_->getClock(), 0.25);           // the clock ran

    // Paused physics: no step, but the debug drawing still runs.
    DebugView::clear();
    setPhysicsStepHookForTests([&](float) { ++stepsSeen; });
    world_->updatePhysics(0.05f, true);
    EXPECT_LE(box->body->GetLinearVelocity().x, pushed); // the force was cleared after the tick
    stepsSeen = 2;
    DebugView::clear();
    world_->updatePhysics(0.05f, false);
    EXPECT_EQ(stepsSeen, 2);
    EXPECT_FALSE(DebugView::lines().empty());
    world_->setPhysicsDebugDraw(false);
    DebugView::clear();
    world_->updatePhysics(0.05f, true);
    EXPECT_TRUE(DebugView::lines().empty());
}

TEST_F(WorldFrame, TheWorldDrawsItsBodiesOnlyWhileTheDebugDrawIsOn) {
    world_->physicsWorld->SetGravity(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* crate = world_->physicsWorld->CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    crate->CreateFixture(&box, 1.0f);
    world_->updatePhysics(0.0f, false);
    EXPECT_TRUE(DebugView::lines().empty());
    world_->setPhysicsDebugDraw(true);
    world_->updatePhysics(0.0f, false);
    EXPECT_EQ(DebugView::lines().size(), 4u);
    world_->setPhysicsDebugDraw(false);
}

// ---- day light, sun and ambient light ----

TEST_F(WorldFrame, KeyframeListsBlendEvenlySpacedKeysAndWrap) {
    const std::vector<int32_t> ramp = {0, 255};
    EXPECT_EQ(dayKeyframeValue(ramp, 0.0f), 0);
    EXPECT_EQ(dayKeyframeValue(ramp, 0.25f), 127);
    EXPECT_EQ(dayKeyframeValue(ramp, 0.5f), 255);
    EXPECT_EQ(dayKeyframeValue(ramp, 0.75f), 127); // back toward the first key
    EXPECT_EQ(dayKeyframeValue({255}, 0.6f), 255);
    EXPECT_EQ(dayKeyframeValue({0, 100, 200}, 0.5f), 150);
    EXPECT_EQ(dayKeyframeValue({}, 0.5f), 0);
    // A clock set before 0 gives a negative fraction, counted back from the day's end.
    EXPECT_EQ(dayKeyframeValue(ramp, -0.25f), 127);
    EXPECT_EQ(dayKeyframeValue(ramp, -0.75f), 127);
    EXPECT_EQ(dayKeyframeValue({0, 100, 200, 50}, -0.875f), 50);
}

TEST_F(WorldFrame, DayLightFollowsTheListsTheBuiltInCurveOrTheFixedColour) {
    struct Case {
        const char* name;
        bool cycle;
        std::vector<int32_t> r, g, b;
        float t;
        uint8_t red, green, blue;
    };
    const std::vector<int32_t> white = {255}; // the keys' default when missing
    const std::vector<int32_t> none;
    const Case cases[] = {
        {"default keys at dawn", true, white, white, white, 0.0f, 255, 255, 255},
        {"default keys in the evening", true, white, white, white, 0.6f, 255, 255, 255},
        {"empty keys: the curve at 0", true, none, none, none, 0.0f, 153, 191, 255},
        {"empty keys: the curve at 0.5", true, none, none, none, 0.5f, 229, 191, 220},
        {"lists per channel", true, {0, 255}, white, none, 0.25f, 127, 255, 255},
        {"the cycle off: the fixed colour", false, none, none, none, 0.5f, 10, 44, 30},
    };
    world_->fixedLightR = 10;
    world_->fixedLightG = 300; // cut to a byte
    world_->fixedLightB = 30;
    for (const Case& c : cases) {
        world_->dayCycle = c.cycle ? 1 : 0;
        getModConfig().dayR = c.r;
        getModConfig().dayG = c.g;
        getModConfig().dayB = c.b;
        setDayFraction(c.t);
        world_->animateWorld(0.0f);
        EXPECT_EQ(world_->lightR, c.red) << c.name;
        EXPECT_EQ(world_->lightG, c.green) << c.name;
        EXPECT_EQ(world_->lightB, c.blue) << c.name;
    }
}

TEST_F(WorldFrame, TimeOfDayAndSun) {
    setDayFraction(0.7f);
    EXPECT_NEAR(world_->getTimeOfDay(), 1.2f, 1e-5f); // 25.2 - 24
    setDayFraction(0.0f);
    EXPECT_NEAR(world_->getTimeOfDay(), 8.4f, 1e-5f);
    world_->dayLength = 100;
    world_->setClock(1065.0f); // ten days and 0.65
    EXPECT_NEAR(world_->getDayFraction(), 0.65f, 1e-5f);

    setDayFraction(0.25f);
    world_->dayCycle = 1;
    EXPECT_NEAR(world_->getSunDirectionX(), 1.0f, 1e-6f);
    EXPECT_NEAR(world_->getSunDirectionY(), 0.0f, 1e-6f);
    EXPECT_NEAR(world_->getSunDirectionZ(), 2.0f, 1e-6f);
    setDayFraction(0.75f);
    EXPECT_NEAR(world_->getSunDirectionX(), -1.0f, 1e-6f);
    EXPECT_NEAR(world_->getSunDirectionZ(), 0.0f, 1e-6f);
    world_->animateWorld(0.0f);
    EXPECT_NEAR(world_->getSunAngle(), 3.14159265f, 1e-5f); // 2 pi t - pi / 2
    world_->dayCycle = 0;
    EXPECT_EQ(world_->getSunDirectionX(), 1.0f);
    EXPECT_EQ(world_->getSunDirectionY(), 0.0f);
    EXPECT_EQ(world_->getSunDirectionZ(), 0.0f);
    world_->animateWorld(0.0f);
    EXPECT_NEAR(world_->getSunAngle(), 3.14159265f, 1e-5f); // whatever the cycle

    // The floor's light preview holds the day at a quarter.
    world_->floor->highlightOn();
    EXPECT_EQ(world_->getDayFraction(), 0.25f);
    EXPECT_NEAR(world_->getTimeOfDay(), 14.4f, 1e-5f);
    world_->floor->highlightOff();
}

TEST_F(WorldFrame, AmbientLightAndTheSunInLightZero) {
    getModConfig().dayR = {200};
    getModConfig().dayG = {100};
    getModConfig().dayB = {51};
    world_->dayCycle = 1;
    setDayFraction(0.25f);
    device().lightEnable(0, false);
    world_->animateWorld(0.0f);
    EXPECT_EQ(device().getRenderState(RenderState::Ambient), 0xFF000000u);
    EXPECT_TRUE(device().isLightEnabled(0));
    const Light sun = light(0);
    EXPECT_EQ(sun.type, LightType::Directional);
    const float length = std::sqrt(1.0f + 4.0f); // (1, 0, 2) normalised
    EXPECT_NEAR(sun.direction.x, 1.0f / length, 1e-5f);
    EXPECT_NEAR(sun.direction.y, 0.0f, 1e-5f);
    EXPECT_NEAR(sun.direction.z, 2.0f / length, 1e-5f);
    EXPECT_EQ(sun.diffuse, (Color4{200 / 255.0f, 100 / 255.0f, 51 / 255.0f, 1.0f}));
    EXPECT_EQ(sun.ambient, (Color4{200 / 255.0f * 0.35f, 100 / 255.0f * 0.35f, 51 / 255.0f * 0.35f, 1.0f}));
    EXPECT_EQ(sun.specular, (Color4{0, 0, 0, 0}));

    // The cycle off: the fixed colour as ambient, light 0 left alone.
    world_->dayCycle = 0;
    world_->fixedLightR = 1;
    world_->fixedLightG = 2;
    world_->fixedLightB = 3;
    device().lightEnable(0, false);
    world_->animateWorld(0.0f);
    EXPECT_EQ(device().getRenderState(RenderState::Ambient), 0xFF010203u);
    EXPECT_FALSE(device().isLightEnabled(0));

    // An editor world is lit white unless the floor previews the light.
    world_->editorFlag = 1;
    world_->dayCycle = 1;
    world_->applyAmbientLight();
    EXPECT_EQ(device().getRenderState(RenderState::Ambient), 0xFFFFFFFFu);
    EXPECT_FALSE(device().isLightEnabled(0));
    world_->floor->highlightOn();
    world_->applyAmbientLight();
    EXPECT_EQ(device().getRenderState(RenderState::Ambient), 0xFF000000u);
    EXPECT_TRUE(device().isLightEnabled(0));
    world_->floor->highlightOff();
    world_->editorFlag = 0;
}

TEST_F(WorldFrame, FogTakesTheLightColourOnlyWithTheDayCycle) {
    world_->fogOn = 1;
    world_->fogR = 255;
    world_->fogG = 128;
    world_->fogB = 0;
    world_->lightR = 200;
    world_->lightG = 100;
    world_->lightB = 50;
    device().setRenderState(RenderState::FogColor, 0x12345678u);
    world_->dayCycle = 0;
    world_->updateActors(0.016f);
    EXPECT_EQ(device().getRenderState(RenderState::FogColor), 0x12345678u); // untouched
    world_->dayCycle = 1;
    world_->updateActors(0.016f);
    EXPECT_EQ(device().getRenderState(RenderState::FogColor), 0xFFC83200u); // 200, 100 x 128 / 255, 0
    world_->fogOn = 0;
    device().setRenderState(RenderState::FogColor, 0x12345678u);
    world_->updateActors(0.016f);
    EXPECT_EQ(device().getRenderState(RenderState::FogColor), 0x12345678u);
}

TEST_F(WorldFrame, AnimateAdvancesTheFloorClockUnlessPausedAndPacesTheEditor) {
    const float clock = world_->floor->getClock();
    world_->animateWorld(0.5f);
    world_->paused = true;
    world_->animateWorld(0.25f);
    world_->paused = false;
    EXPECT_EQ(world_->floor->getClock(), clock + 0.5f);
    EXPECT_EQ(world_->floor->getLastStep(), 0.5f);

    // The editor poses at most every 0.02 s.
    world_->editorFlag = 1;
    world_->editorAnimationTimer = 0.0;
    const double expected[] = {0.02, 0.004, -0.012, 0.008};
    for (double value : expected) {
        world_->animateWorld(0.016f);
        EXPECT_NEAR(world_->editorAnimationTimer, value, 1e-6);
    }
    world_->editorFlag = 0;
}

// ---- wind ----

TEST_F(WorldFrame, WindGustsAndCalmsFromTheGlobalGenerator) {
    const double pi = 3.14159265358979323846;
    seedRandom(77);
    const double angle = randomDouble(-pi, pi);
    const double strength = randomDouble(0.0, 3.0);
    const double gust = randomDouble(4.0, 8.0);
    const double calm = randomDouble(8.0, 16.0);

    seedRandom(77);
    world_->updateActors(0.5f); // the calm start: the first tick starts a gust
    EXPECT_EQ(world_->windTargetAngle, angle);
    EXPECT_EQ(world_->windTargetStrength, strength);
    EXPECT_EQ(world_->gustTimer, gust);
    EXPECT_DOUBLE_EQ(world_->windAngle, angle * 0.5 * 1.1);
    EXPECT_DOUBLE_EQ(world_->windStrength, strength * 0.5f * 1.1);

    // The gust blows until its timer runs out, then a calm follows.
    const double strengthBefore = world_->windStrength;
    world_->gustTimer = 0.1;
    world_->updateActors(0.05f);
    EXPECT_EQ(world_->windTargetStrength, strength); // 0.05 left
    EXPECT_GT(world_->windStrength, strengthBefore);
    world_->updateActors(0.1f);
    EXPECT_EQ(world_->windTargetStrength, 0.0);
    EXPECT_EQ(world_->gustTimer, calm);
    EXPECT_EQ(world_->windTargetAngle, angle); // a calm keeps the direction

    // A paused world (dt 0) keeps its wind.
    const double windNow = world_->windStrength;
    world_->updateActors(0.0f);
    EXPECT_EQ(world_->windStrength, windNow);
}

// ---- hardware lamps ----

TEST_F(WorldFrame, NearestLampsTakeTheFreeSlotsAndFadeIn) {
    ASSERT_EQ(view_->maxActiveLights, 8);
    world_->dayCycle = 1; // slot 0 is the sun: seven lamp slots
    view_->setCamera({100.0f, 50.0f, -25.0f}, {100.0f, 50.0f, 0.0f}, 0.0f, 0.0f);
    for (int32_t i = 1; i <= 9; ++i) lamp(10 - i, 100.0f + static_cast<float>(i), 50.0f); // id 9 nearest
    Actor* hidden = lamp(20, 100.0f, 50.0f);
    hidden->hidden = 1; // switched off: never a candidate

    world_->updateActors(0.1f);
    EXPECT_EQ(lampIds(), (std::vector<int32_t>{9, 8, 7, 6, 5, 4, 3}));
    EXPECT_EQ(world_->enabledLampCount, 8);
    EXPECT_EQ(enabledLights(), std::vector<bool>(8, true));
    const Light nearest = light(1);
    EXPECT_EQ(nearest.type, LightType::Point);
    EXPECT_EQ(nearest.position.x, 101.0f);
    EXPECT_EQ(nearest.position.y, 50.0f);
    EXPECT_EQ(nearest.diffuse, (Color4{0, 0, 0, 1})); // new lamps start dark
    EXPECT_EQ(light(7).position.x, 107.0f);

    // Half a unit of fade per second.
    for (int i = 0; i < 4; ++i) world_->updateActors(0.5f);
    EXPECT_EQ(world_->activeLamps[0].fade, 1.0f);
    const Light full = light(1);
    EXPECT_EQ(full.diffuse, (Color4{1.0f, 0.4f, 0.2f, 1.0f}));
    EXPECT_EQ(full.specular, full.diffuse);
    EXPECT_EQ(full.ambient, (Color4{0.07f, 0.4f * 0.07f, 0.2f * 0.07f, 0.0f}));
    world_->updateActors(0.5f);
    EXPECT_EQ(world_->activeLamps[0].fade, 1.0f); // capped
}

TEST_F(WorldFrame, LampRangeAndAttenuationFollowTheRadius) {
    world_->dayCycle = 0; // the lamps start at slot 0
    struct Case {
        double radius;
        float range, linear, quadratic;
    };
    const Case cases[] = {
        {3.0, 3.6f, 0.1f, 0.03f},     // m = 1
        {7.0, 8.4f, 0.1f, 0.03f},     // m = 1
        {14.0, 16.8f, 0.025f, 0.0075f}, // m = 2
        {35.0, 42.0f, 0.004f, 0.0012f}, // m = 5
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        Actor* actor = lamp(id, 0.0f, 0.0f, c.radius);
        world_->updateActors(0.1f);
        ASSERT_EQ(world_->activeLamps.size(), 1u);
        const Light l = light(0);
        EXPECT_NEAR(l.range, c.range, 1e-5f) << c.radius;
        EXPECT_EQ(l.attenuation0, 0.0f);
        EXPECT_NEAR(l.attenuation1, c.linear, 1e-7f) << c.radius;
        EXPECT_NEAR(l.attenuation2, c.quadratic, 1e-7f) << c.radius;
        world_->destroyActor(actor);
        world_->activeLamps.clear();
        ++id;
    }
}

TEST_F(WorldFrame, LampsOutOfReachFadeOutAndFreeTheirSlot) {
    world_->dayCycle = 1;
    lamp(1, 0.0f, 0.0f);
    lamp(2, 1.0f, 0.0f);
    world_->activeLamps = {{1, 1.0f}, {2, 1.0f}};
    world_->updateActors(0.1f);
    EXPECT_EQ(enabledLights(), (std::vector<bool>{true, true, true, false, false, false, false, false}));

    // Both lamps vanish: without a candidate a lamp goes dark and gives up its slot at
    // once, and is erased in the next frame.
    for (int32_t id : {1, 2}) world_->destroyActor(world_->getActor(id));
    world_->updateActors(0.25f);
    ASSERT_EQ(world_->activeLamps.size(), 2u);
    EXPECT_EQ(world_->activeLamps[0].fade, 0.0f);
    EXPECT_EQ(world_->enabledLampCount, 1);
    EXPECT_EQ(enabledLights(), (std::vector<bool>{true, false, false, false, false, false, false, false}));
    world_->updateActors(0.25f);
    EXPECT_TRUE(world_->activeLamps.empty());

    // A lamp still seen but no longer among the nearest fades in its slot over 0.5 s.
    world_->dayCycle = 0;
    view_->maxActiveLights = 2;
    view_->setCamera({0.0f, 50.0f, -25.0f}, {0.0f, 50.0f, 0.0f}, 0.0f, 0.0f);
    lamp(3, 5.0f, 0.0f);
    lamp(4, 6.0f, 0.0f);
    world_->activeLamps = {{3, 1.0f}, {4, 1.0f}};
    world_->updateActors(0.1f);
    EXPECT_EQ(enabledLights()[1], true);
    lamp(5, 1.0f, 0.0f); // comes nearest
    world_->updateActors(0.25f);
    EXPECT_EQ(lampIds(), (std::vector<int32_t>{3, 4})); // no room for the newcomer yet
    EXPECT_EQ(world_->activeLamps[1].fade, 0.5f);
    EXPECT_EQ(light(1).diffuse.r, 0.5f); // still lit in its slot while fading
    world_->updateActors(0.25f);
    EXPECT_EQ(lampIds(), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(world_->activeLamps[1].fade, 0.0f);
    world_->updateActors(0.25f);
    EXPECT_EQ(lampIds(), (std::vector<int32_t>{3, 5})); // 4 erased, 5 took its place
    EXPECT_EQ(world_->activeLamps[1].fade, 0.0f);
    EXPECT_EQ(light(1).position.x, 1.0f);
    EXPECT_EQ(world_->enabledLampCount, 2);
}

TEST_F(WorldFrame, LampZeroReplacesTheFarthestLampAtFullStrength) {
    world_->dayCycle = 0;
    view_->maxActiveLights = 3;
    lamp(1, 2.0f, 0.0f);
    lamp(2, 3.0f, 0.0f);
    lamp(3, 4.0f, 0.0f);
    world_->activeLamps = {{3, 1.0f}, {1, 1.0f}, {2, 1.0f}};
    world_->updateActors(0.1f);
    lamp(0, 0.0f, 0.0f); // the player's light, nearest
    world_->updateActors(0.1f);
    EXPECT_EQ(lampIds(), (std::vector<int32_t>{1, 2, 0})); // sorted nearest first, 3 replaced
    EXPECT_EQ(world_->activeLamps[2].fade, 1.0f);
    EXPECT_EQ(light(2).position.x, 0.0f);
    EXPECT_EQ(light(2).diffuse.r, 1.0f);

    // With at most one lamp active lamp 0 joins instead of replacing it.
    world_->activeLamps = {{1, 1.0f}};
    world_->updateActors(0.1f);
    ASSERT_GE(world_->activeLamps.size(), 2u);
    EXPECT_EQ(world_->activeLamps[0].id, 1);
    EXPECT_EQ(world_->activeLamps[1].id, 0);
    EXPECT_EQ(world_->activeLamps[1].fade, 1.0f);
}

TEST_F(WorldFrame, ShadingOffFreesEveryLampSlot) {
    world_->dayCycle = 1;
    lamp(1, 0.0f, 0.0f);
    lamp(2, 1.0f, 0.0f);
    world_->updateActors(0.1f);
    EXPECT_EQ(world_->enabledLampCount, 3);
    view_->shadingEnabled = false;
    world_->updateActors(0.1f);
    EXPECT_EQ(world_->enabledLampCount, 1);
    EXPECT_EQ(enabledLights(), (std::vector<bool>{true, false, false, false, false, false, false, false}));
    // Without the day cycle slot 0 is a lamp slot too.
    world_->dayCycle = 0;
    world_->updateActors(0.1f);
    EXPECT_EQ(world_->enabledLampCount, 0);
    EXPECT_EQ(enabledLights(), std::vector<bool>(8, false));
    view_->shadingEnabled = true;
}

} // namespace

// Physics contacts and debug drawing: touching marks from begin, end and pre-solve on real
// Box2D bodies, the collision sound of a newly added first point (which actor, the speed
// threshold, persisting points), ids beyond 16 bits and contacts without an actor; Box2D's
// debug shapes as overlay lines, and the overlay's record cap and drawing.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "actor/ActorFixture.h"
#include "platform/RecordingRenderDevice.h"
#include "world/B2Debug.h"
#include "world/ContactListener.h"
#include "world/DebugView.h"

namespace {

class Contacts : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        physics()->SetGravity(b2Vec2(0.0f, 0.0f));
        setCollisionSoundHookForTests([this](int32_t id, float speed) { sounds.emplace_back(id, speed); });
    }
    void TearDown() override {
        setCollisionSoundHookForTests(nullptr);
        ActorFixture::TearDown();
    }
    b2World* physics() { return world_->physicsWorld; }

    // A body at (x, y) whose fixture carries the id at `idSlot` (null: no user data).
    b2Body* body(const int32_t* idSlot, b2BodyType type, float x, float y, bool circle, float density = 1.0f) {
        b2BodyDef def;
        def.type = type;
        def.position.Set(x, y);
        b2Body* made = physics()->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        b2CircleShape ball;
        ball.m_radius = 0.5f;
        b2FixtureDef fixture;
        fixture.shape = circle ? static_cast<const b2Shape*>(&ball) : &box;
        fixture.density = density;
        fixture.friction = 0.0f;
        fixture.restitution = 0.0f;
        fixture.userData.pointer = reinterpret_cast<uintptr_t>(idSlot);
        made->CreateFixture(&fixture);
        return made;
    }
    b2Body* body(Actor* actor, b2BodyType type, float x, float y, bool circle, float density = 1.0f) {
        return body(&actor->id, type, x, y, circle, density);
    }
    void step() { physics()->Step(1.0f / 60.0f, 8, 3); }
    // The actor ids of the first contact's fixtures A and B.
    std::pair<int32_t, int32_t> contactIds() {
        b2Contact* contact = physics()->GetContactList();
        if (!contact) return {-1, -1};
        const auto id = [](b2Fixture* f) { return *reinterpret_cast<const int32_t*>(f->GetUserData().pointer); };
        return {id(contact->GetFixtureA()), id(contact->GetFixtureB())};
    }

    std::vector<std::pair<int32_t, float>> sounds;
};

TEST_F(Contacts, TouchingMarksFollowBeginEndAndPreSolve) {
    // Ids beyond 16 bits are read whole.
    Actor* a = make(40000, ActorObject);
    Actor* b = make(70001, ActorObject);
    b2Body* bodyA = body(a, b2_dynamicBody, 0.0f, 0.0f, false);
    b2Body* bodyB = body(b, b2_dynamicBody, 0.9f, 0.0f, false);
    step();
    EXPECT_TRUE(a->isTouching(70001));
    EXPECT_TRUE(b->isTouching(40000));

    // Pre-solve marks them again while they keep touching.
    a->setTouching(70001, false);
    b->setTouching(40000, false);
    step();
    EXPECT_TRUE(a->isTouching(70001));
    EXPECT_TRUE(b->isTouching(40000));

    // Apart: the end of the contact clears both marks.
    bodyB->SetTransform(b2Vec2(20.0f, 0.0f), 0.0f);
    bodyA->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    bodyB->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    step();
    step();
    EXPECT_FALSE(a->isTouching(70001));
    EXPECT_FALSE(b->isTouching(40000));
}

TEST_F(Contacts, RealActorBodiesCarryTheirIds) {
    Actor* a = make(33000, ActorObject);
    Actor* b = make(33001, ActorObject);
    for (Actor* actor : {a, b}) {
        actor->shapeKind = ShapeRectangle;
        actor->shapeWidth = actor->shapeHeight = 0.5f;
    }
    b->x = 0.9f;
    ActorRecreatePhysics(a);
    ActorRecreatePhysics(b);
    ASSERT_TRUE(a->body && b->body);
    step();
    EXPECT_TRUE(a->isTouching(33001));
    EXPECT_TRUE(b->isTouching(33000));
}

TEST_F(Contacts, ContactsWithoutTwoActorsAreIgnored) {
    Actor* ball = make(1, ActorObject);
    const int32_t noActor = 555; // names an empty slot
    body(static_cast<const int32_t*>(nullptr), b2_staticBody, -0.5f, 0.0f, false); // a wall without an id
    body(&noActor, b2_staticBody, 0.5f, 1.45f, false);   // an id without an actor
    b2Body* moving = body(ball, b2_dynamicBody, 0.45f, 0.5f, true);
    moving->SetLinearVelocity(b2Vec2(-3.0f, 3.0f));
    step();
    ASSERT_NE(physics()->GetContactCount(), 0);
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(ball->touching.words.empty() ||
                std::all_of(ball->touching.words.begin(), ball->touching.words.end(), [](uint32_t w) { return w == 0; }));
}

TEST_F(Contacts, ANewPointSoundsFromTheLighterMovingBody) {
    struct Case {
        const char* name;
        b2BodyType typeA;
        float densityA;
        float vxA;
        float densityB;
        float vxB;
        bool bSounds; // otherwise A
        float speed;
    };
    // Two balls: A at 0, B at 0.95; the normal points from A to B.
    const Case cases[] = {
        {"a ball hitting a static one", b2_staticBody, 1.0f, 0.0f, 1.0f, -3.0f, true, -3.0f},
        {"equal moving masses: A", b2_dynamicBody, 1.0f, 1.0f, 1.0f, -1.0f, false, -2.0f},
        {"A heavier: B", b2_dynamicBody, 4.0f, 1.0f, 1.0f, 0.0f, true, -1.0f},
        {"A lighter: A", b2_dynamicBody, 1.0f, 1.0f, 4.0f, 0.0f, false, -1.0f},
        {"moving apart still counts", b2_dynamicBody, 1.0f, -1.0f, 1.0f, 0.0f, false, 1.0f},
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        // A fresh Box2D world, so the first body made is fixture A of the contact.
        world_->createPhysicsWorld();
        physics()->SetGravity(b2Vec2(0.0f, 0.0f));
        Actor* a = make(id++, ActorObject);
        Actor* b = make(id++, ActorObject);
        b2Body* bodyA = body(a, c.typeA, 0.0f, 0.0f, true, c.densityA);
        b2Body* bodyB = body(b, b2_dynamicBody, 0.95f, 0.0f, true, c.densityB);
        bodyA->SetLinearVelocity(b2Vec2(c.vxA, 0.0f));
        bodyB->SetLinearVelocity(b2Vec2(c.vxB, 0.0f));
        sounds.clear();
        step();
        ASSERT_EQ(contactIds(), std::make_pair(a->id, b->id)) << c.name; // the first body is fixture A
        ASSERT_EQ(sounds.size(), 1u) << c.name;
        EXPECT_EQ(sounds[0].first, c.bSounds ? b->id : a->id) << c.name;
        EXPECT_FLOAT_EQ(sounds[0].second, c.speed) << c.name;
    }
}

TEST_F(Contacts, OnlyANewlyAddedPointFasterThanTheThresholdSounds) {
    // A box wall (fixture A) and a ball pressing into it from the right (fixture B).
    const float speeds[] = {-0.05f, 0.05f, -0.0501f};
    const size_t expectedSounds[] = {0, 0, 1};
    int32_t id = 1;
    for (size_t i = 0; i < 3; ++i) {
        Actor* wall = make(id++, ActorObject);
        Actor* ball = make(id++, ActorObject);
        b2Body* wallBody = body(wall, b2_staticBody, -0.5f, 0.0f, false);
        b2Body* ballBody = body(ball, b2_dynamicBody, 0.45f, 0.0f, true);
        ballBody->SetLinearVelocity(b2Vec2(speeds[i], 0.0f));
        sounds.clear();
        step();
        EXPECT_EQ(sounds.size(), expectedSounds[i]) << speeds[i];
        physics()->DestroyBody(wallBody);
        physics()->DestroyBody(ballBody);
    }

    // A point that already existed in the step before plays nothing, however fast.
    Actor* wall = make(id++, ActorObject);
    Actor* ball = make(id++, ActorObject);
    body(wall, b2_staticBody, -0.5f, 0.0f, false);
    b2Body* ballBody = body(ball, b2_dynamicBody, 0.45f, 0.0f, true);
    ballBody->SetLinearVelocity(b2Vec2(-3.0f, 0.0f));
    sounds.clear();
    step();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].first, ball->id);
    for (int i = 0; i < 3; ++i) {
        ballBody->SetLinearVelocity(b2Vec2(-30.0f, 0.0f));
        step();
        ASSERT_GT(physics()->GetContactCount(), 0);
    }
    EXPECT_EQ(sounds.size(), 1u);
}

TEST_F(Contacts, WithoutTheHookTheActorPlaysItsCollisionSound) {
    setCollisionSoundHookForTests(nullptr);
    Actor* wall = make(1, ActorObject);
    Actor* ball = make(2, ActorObject);
    view_->renderLayers[1].addChild(ball->getRootNode()); // only actors in the scene sound
    body(wall, b2_staticBody, -0.5f, 0.0f, false);
    b2Body* ballBody = body(ball, b2_dynamicBody, 0.45f, 0.0f, true, 4.0f);
    ballBody->SetLinearVelocity(b2Vec2(-10.0f, 0.0f));
    ball->body = ballBody; // the sound's volume reads the actor's body mass
    step();
    ball->body = nullptr;
    EXPECT_NE(ball->collisionSoundId, -1);
    EXPECT_EQ(wall->collisionSoundId, -1);
}

// ---- Box2D's debug drawing ----

class DebugDrawing : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        DebugView::clear();
    }
    void TearDown() override {
        DebugView::clear();
        ActorFixture::TearDown();
    }
};

TEST_F(DebugDrawing, PolygonsCloseAndSolidCirclesAreTenSegments) {
    const std::unique_ptr<b2Draw> drawer = makeB2Debug();
    b2Draw& draw = *drawer;
    EXPECT_EQ(draw.GetFlags(), static_cast<uint32>(b2Draw::e_shapeBit | b2Draw::e_jointBit));
    const b2Vec2 triangle[3] = {b2Vec2(0, 0), b2Vec2(2, 0), b2Vec2(0, 3)};
    draw.DrawPolygon(triangle, 3, b2Color(1.0f, 0.5f, 0.0f));
    ASSERT_EQ(DebugView::lines().size(), 3u);
    const DebugLine& closing = DebugView::lines()[2];
    EXPECT_EQ(closing.x1, 0.0f);
    EXPECT_EQ(closing.y1, 3.0f);
    EXPECT_EQ(closing.x2, 0.0f);
    EXPECT_EQ(closing.y2, 0.0f);
    EXPECT_EQ(closing.z1, 0.0f);
    EXPECT_EQ(closing.colour, 0xFFFF7F00u); // 0.5 x 255 truncated

    DebugView::clear();
    draw.DrawSolidPolygon(triangle, 3, b2Color(0.0f, 0.0f, 1.0f));
    ASSERT_EQ(DebugView::lines().size(), 3u); // outline only
    EXPECT_EQ(DebugView::lines()[0].colour, 0xFF0000FFu);

    DebugView::clear();
    draw.DrawSolidCircle(b2Vec2(5.0f, -1.0f), 2.0f, b2Vec2(1.0f, 0.0f), b2Color(0.0f, 1.0f, 0.0f));
    const std::vector<DebugLine>& ring = DebugView::lines();
    ASSERT_EQ(ring.size(), 10u); // the axis is not drawn
    EXPECT_FLOAT_EQ(ring[0].x1, 7.0f);
    EXPECT_FLOAT_EQ(ring[0].y1, -1.0f);
    for (size_t i = 0; i < ring.size(); ++i) {
        EXPECT_NEAR(std::hypot(ring[i].x2 - 5.0f, ring[i].y2 + 1.0f), 2.0f, 1e-5f);
        if (i + 1 < ring.size()) {
            EXPECT_FLOAT_EQ(ring[i].x2, ring[i + 1].x1);
        }
    }
    EXPECT_NEAR(ring[9].x2, 7.0f, 1e-4f); // back at the start
    EXPECT_NEAR(ring[9].y2, -1.0f, 1e-4f);

    DebugView::clear();
    draw.DrawCircle(b2Vec2(0, 0), 1.0f, b2Color(1, 1, 1));
    draw.DrawTransform(b2Transform());
    EXPECT_TRUE(DebugView::lines().empty());
    draw.DrawSegment(b2Vec2(1, 2), b2Vec2(3, 4), b2Color(1, 1, 1));
    ASSERT_EQ(DebugView::lines().size(), 1u);
    EXPECT_EQ(DebugView::lines()[0].x2, 3.0f);
    EXPECT_EQ(DebugView::lines()[0].colour, 0xFFFFFFFFu);
}

TEST_F(DebugDrawing, EachListKeepsAtMost10001RecordsUntilCleared) {
    const vmath::Vector3 a{1, 2, 3}, b{4, 5, 6};
    for (int i = 0; i < 10001; ++i) DebugView::addLine(a, b, static_cast<uint32_t>(i));
    EXPECT_EQ(DebugView::lines().size(), 10001u);
    DebugView::addLine(a, b, 0xDEADu);
    EXPECT_EQ(DebugView::lines().size(), 10001u);
    EXPECT_EQ(DebugView::lines().back().colour, 10000u); // the extra one was dropped
    // The box list has a cap of its own.
    DebugView::addBox(a, b, 7u);
    EXPECT_EQ(DebugView::boxes().size(), 1u);
    for (int i = 0; i < 10005; ++i) DebugView::addBox(a, b, 7u);
    EXPECT_EQ(DebugView::boxes().size(), 10001u);
    DebugView::clear();
    EXPECT_TRUE(DebugView::lines().empty());
    EXPECT_TRUE(DebugView::boxes().empty());
    DebugView::addLine3D(1, 2, 3, 4, 5, 6, 9u);
    ASSERT_EQ(DebugView::lines().size(), 1u);
    const DebugLine& line = DebugView::lines()[0];
    EXPECT_EQ(std::vector<float>({line.x1, line.y1, line.z1, line.x2, line.y2, line.z2}),
              std::vector<float>({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(line.colour, 9u);
}

TEST_F(DebugDrawing, RenderDrawsTheLinesAndTheBoxesOnScreen) {
    auto* device = dynamic_cast<platform::RecordingRenderDevice*>(view_->device);
    ASSERT_NE(device, nullptr);
    device->clearRecord();
    DebugView::addLine3D(0, 0, 0, 1, 2, 3, 0xFF00FF00u);
    DebugView::addLine3D(4, 5, 6, 7, 8, 9, 0xFFFF0000u);
    // The camera shows x and y from -10 to 10 (span 20 around 0).
    DebugView::addBox(vmath::Vector3{-1, -1, 0}, vmath::Vector3{1, 1, 0}, 0x80FFFFFFu);   // on screen
    DebugView::addBox(vmath::Vector3{-30, 0, 0}, vmath::Vector3{-20, 1, 0}, 0x80FF0000u); // left of it
    DebugView::addBox(vmath::Vector3{0, 40, 0}, vmath::Vector3{1, 50, 0}, 0x8000FF00u);   // below it
    DebugView::addBox(vmath::Vector3{-30, 0, 0}, vmath::Vector3{0, 1, 0}, 0x800000FFu);   // reaching in
    view_->clearDrawLayersForTests();
    // Whatever drew before left transforms of its own: the overlay puts the camera's back.
    vmath::Matrix4 stray{};
    stray.m[3][0] = 50.0f;
    device->setTransform(platform::TransformKind::View, stray);
    device->setTransform(platform::TransformKind::Projection, stray);
    device->beginScene(); // the overlay draws inside the frame's scene
    DebugView::render(view_, 0.016f);
    device->endScene();

    ASSERT_EQ(device->draws().size(), 1u);
    const platform::RecordedDraw& draw = device->draws()[0];
    EXPECT_EQ(draw.type, platform::PrimitiveType::LineList);
    EXPECT_EQ(draw.primitiveCount, 2u);
    EXPECT_EQ(draw.position(3).z, 9.0f);
    EXPECT_EQ(draw.diffuse(0), 0xFF00FF00u);
    EXPECT_EQ(draw.diffuse(2), 0xFFFF0000u);
    EXPECT_EQ(draw.states.render[static_cast<size_t>(platform::RenderState::Lighting)], 0u);
    EXPECT_EQ(draw.states.render[static_cast<size_t>(platform::RenderState::ZEnable)], 0u);
    const auto same = [](const vmath::Matrix4& a, const vmath::Matrix4& b) {
        return std::memcmp(a.m, b.m, sizeof a.m) == 0;
    };
    EXPECT_TRUE(same(draw.states.transform(platform::TransformKind::View), view_->camera->view));
    EXPECT_TRUE(same(draw.states.transform(platform::TransformKind::Projection), view_->camera->projection));
    EXPECT_TRUE(same(draw.states.transform(platform::TransformKind::World), view_->camera->world));

    std::vector<uint32_t> rects;
    for (const GuiDrawCommand& command : view_->queuedCommandsForTests(0))
        if (command.kind == GuiDrawKind::Rect) rects.push_back(command.color);
    EXPECT_EQ(rects, (std::vector<uint32_t>{0x80FFFFFFu, 0x800000FFu}));
    view_->clearDrawLayersForTests();
}

} // namespace

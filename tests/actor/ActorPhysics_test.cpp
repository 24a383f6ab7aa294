// The actor's Box2D body on the world's real b2World: fixtures, filters, shapes, joints,
// placement, motion and the copy back after each step. Simulations use fixed steps.
#include <gtest/gtest.h>

#include <memory>

#include <box2d/box2d.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorJoint.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/GameLog.h"
#include "engine/Profiler.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "terrain/ScenerySceneNode.h"
#include "terrain/FloorSceneNode.h"
#include "world/World.h"

namespace {

// Checks that an actor builds, rebuilds and releases its Box2D body inside the world's real
// b2World, and that the body's state is copied back into the actor. The ActorPhysics fixture
// starts a fresh world for each test and creates actors in slots with make or box. It steps the
// b2World directly with kStep and 8 velocity and 3 position iterations. After each step it calls
// syncFromBody on every live actor, so motion is driven without the game's own update loop.
// fixturesOf and jointsOf flatten a body's Box2D lists for assertions, and logSince exposes only
// log text written during the test.
constexpr float kStep = 1.0f / 60.0f;

// Builds a closed square centred on the origin at z 0. For half 2 the corners sit at ±2, giving
// five vertices in all because the outline repeats its first point.
Polygon squareOutline(float half) {
    Polygon outline;
    outline.addVertex(-half, -half, 0.0f);
    outline.addVertex(half, -half, 0.0f);
    outline.addVertex(half, half, 0.0f);
    outline.addVertex(-half, half, 0.0f);
    outline.addVertex(-half, -half, 0.0f); // the last vertex repeats the first
    return outline;
}

// Copies the body's fixture list into a vector in Box2D's list order. An actor without a body
// yields an empty vector, so tests can assert "no fixtures" without a null check.
std::vector<b2Fixture*> fixturesOf(const Actor& actor) {
    std::vector<b2Fixture*> list;
    if (!actor.body) return list;
    for (b2Fixture* f = actor.body->GetFixtureList(); f; f = f->GetNext()) list.push_back(f);
    return list;
}

// Collects every joint touching this body through its joint edges, whichever end the body is on.
// Tests then check GetBodyA or GetBodyB to see which side built a joint.
std::vector<b2Joint*> jointsOf(const Actor& actor) {
    std::vector<b2Joint*> list;
    if (!actor.body) return list;
    for (b2JointEdge* e = actor.body->GetJointList(); e; e = e->next) list.push_back(e->joint);
    return list;
}

// Per-test world plus helpers; each test starts from a new world, so slot ids such as 1 and 2 can
// be reused freely between tests.
class ActorPhysics : public ::testing::Test {
protected:
    // logStart records the log length after the world has started. Startup messages are therefore
    // excluded from logSince, and tests can compare the log exactly.
    void SetUp() override {
        startWorld(nullptr, false);
        world = currentWorld;
        logStart = getGameLog().text().size();
    }
    // The race and item-type tables outlive the world, and some tests push entries into them.
    // Clearing them keeps the next test from seeing those entries.
    void TearDown() override {
        World::stopWorld();
        raceTable.clear();
        itemTypes.clear();
    }

    // Creates the actor in slot id and places it by writing x and y directly. No body is built
    // here, so the actor keeps whatever shape kind it starts with until a rebuild.
    Actor* make(int32_t id, int32_t type, float x, float y) {
        Actor* actor = world->createActorInSlot(id, type);
        actor->x = x;
        actor->y = y;
        return actor;
    }
    // A box of half extents (w, h) with a body.
    Actor* box(int32_t id, float x, float y, float w = 0.5f, float h = 0.5f, int32_t type = ActorObject) {
        Actor* actor = make(id, type, x, y);
        actor->shapeKind = ShapeRectangle;
        actor->shapeWidth = w;
        actor->shapeHeight = h;
        // Builds the body from the shape fields set just above. Changing shapeKind or the sizes
        // afterwards has no effect until another rebuild.
        ActorRecreatePhysics(actor);
        return actor;
    }
    // Repeats one fixed Box2D step followed by the copy back into every non-null slot. Positions
    // read by the tests are therefore the body's positions after the last step.
    void step(int count) {
        for (int i = 0; i < count; ++i) {
            world->physicsWorld->Step(kStep, 8, 3);
            for (Actor* actor : world->actors)
                if (actor) actor->syncFromBody();
        }
    }

    // Relies on the log only growing after SetUp; substr would throw if the text became shorter
    // than logStart.
    std::string logSince() const { return getGameLog().text().substr(logStart); }

    World* world = nullptr;
    size_t logStart = 0;
};

// The world must own a b2World and a static ground body, and every actor must point at that same
// b2World.
TEST_F(ActorPhysics, WorldHasRealPhysicsWorldWithStaticGroundBody) {
    ASSERT_NE(world->physicsWorld, nullptr);
    ASSERT_NE(world->groundBody, nullptr);
    EXPECT_EQ(world->groundBody->GetType(), b2_staticBody);
    Actor* actor = make(1, ActorObject, 0, 0);
    EXPECT_EQ(actor->physicsWorld, world->physicsWorld);
}

// Table-driven check of computeCollisionFilter. Category comes from the actor type, and the mask
// is summed from the collide flags and standingOnId. Compare actor 5 with actor 6: both are bots
// that collide with terrain only. Actor 5 has no standingOnId and gets mask 1+2+32, while actor 6,
// with standingOnId 9, loses the 32 and gets 1+2.
TEST_F(ActorPhysics, CollisionFilterCategoriesAndMasks) {
    struct Case {
        int32_t id;
        int32_t type;
        uint8_t objects, bots, terrain, player;
        int32_t standingOn;
        uint16_t category, mask;
    };
    // Items and lights get category 1 and mask 0xFFFF whatever their flags are, and terrain gets
    // category 2. Bots get category 4, except a bot in slot 0, which gets 16. Objects get category
    // 8. Actor 9 shows the smallest mask: an object with no flags set that stands on something
    // gets only 1.
    const Case cases[] = {
        {1, ActorItem, 0, 0, 0, 0, -1, 1, 0xFFFF},
        {2, ActorLight, 1, 1, 1, 1, -1, 1, 0xFFFF},
        {3, ActorTerrain, 0, 0, 0, 0, -1, 2, 0xFFFF},
        {0, ActorBot, 1, 1, 1, 1, -1, 16, 1 + 8 + 4 + 2 + 32 + 16},
        {4, ActorBot, 1, 1, 1, 1, -1, 4, 1 + 8 + 4 + 2 + 32 + 16},
        {5, ActorBot, 0, 0, 1, 0, -1, 4, 1 + 2 + 32},
        {6, ActorBot, 0, 0, 1, 0, 9, 4, 1 + 2},
        {7, ActorObject, 1, 0, 0, 0, -1, 8, 1 + 8},
        {8, ActorObject, 0, 1, 0, 1, -1, 8, 1 + 4 + 16},
        {9, ActorObject, 0, 0, 0, 0, 3, 8, 1},
    };
    for (const Case& c : cases) {
        Actor* actor = make(c.id, c.type, 0, 0);
        actor->collideObjects = c.objects;
        actor->collideBots = c.bots;
        actor->collideTerrain = c.terrain;
        actor->collidePlayer = c.player;
        actor->standingOnId = c.standingOn;
        b2Filter filter;
        // groupIndex is preset to -1 so the test can prove that computeCollisionFilter writes only
        // the category and mask bits.
        filter.groupIndex = -1;
        actor->computeCollisionFilter(filter);
        EXPECT_EQ(filter.categoryBits, c.category) << "actor " << c.id;
        EXPECT_EQ(filter.maskBits, c.mask) << "actor " << c.id;
        EXPECT_EQ(filter.groupIndex, -1) << "the group is kept";
    }
}

// Each case rebuilds a fresh actor and checks its body type and fixture values. Friction is always
// 0.05. With bounciness -1, dynamic boxes and circles get restitution 0, while static bodies and
// chains get 0.2. A bounciness of 0.5 is used as the restitution in every case. Either hasMass 0
// or density 0 gives fixture density 0 and a static body.
TEST_F(ActorPhysics, FixtureFrictionRestitutionAndEffectiveDensity) {
    struct Case {
        int32_t shape;
        float density;
        uint8_t hasMass;
        double bounciness;
        float restitution;
        float fixtureDensity;
        b2BodyType bodyType;
    };
    const Case cases[] = {
        {ShapeRectangle, 2.0f, 1, -1.0, 0.0f, 2.0f, b2_dynamicBody},
        {ShapeRectangle, 2.0f, 0, -1.0, 0.2f, 0.0f, b2_staticBody},
        {ShapeCircle, 1.0f, 1, -1.0, 0.0f, 1.0f, b2_dynamicBody},
        {ShapeCircle, 0.0f, 1, -1.0, 0.2f, 0.0f, b2_staticBody},
        {ShapeChain, 1.0f, 1, -1.0, 0.2f, 1.0f, b2_dynamicBody},
        {ShapeRectangle, 2.0f, 1, 0.5, 0.5f, 2.0f, b2_dynamicBody},
        {ShapeRectangle, 2.0f, 0, 0.5, 0.5f, 0.0f, b2_staticBody},
        {ShapeChain, 1.0f, 1, 0.5, 0.5f, 1.0f, b2_dynamicBody},
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        Actor* actor = make(id, ActorObject, 0, 0);
        actor->shapeKind = c.shape;
        actor->shapeWidth = actor->shapeHeight = 1.0f;
        // The outline is set for every case, but only the chain cases read it. A chain then yields
        // two fixtures, as checked below.
        actor->graphicsOutline = squareOutline(2.0f);
        actor->density = c.density;
        actor->hasMass = c.hasMass;
        actor->bounciness = c.bounciness;
        ActorRecreatePhysics(actor);
        ASSERT_NE(actor->body, nullptr);
        EXPECT_EQ(actor->body->GetType(), c.bodyType) << "case " << id;
        EXPECT_EQ(reinterpret_cast<Actor*>(actor->body->GetUserData().pointer), actor);
        const std::vector<b2Fixture*> fixtures = fixturesOf(*actor);
        ASSERT_EQ(fixtures.size(), c.shape == ShapeChain ? 2u : 1u) << "case " << id;
        for (b2Fixture* f : fixtures) {
            EXPECT_FLOAT_EQ(f->GetFriction(), 0.05f);
            EXPECT_FLOAT_EQ(f->GetRestitution(), c.restitution) << "case " << id;
            EXPECT_FLOAT_EQ(f->GetDensity(), c.fixtureDensity) << "case " << id;
            EXPECT_FALSE(f->IsSensor());
            EXPECT_EQ(*reinterpret_cast<const int32_t*>(f->GetUserData().pointer), actor->id);
        }
        // The slot is emptied before deleteActor, so the world's actor list never holds a deleted
        // pointer while the next case reuses a new id.
        world->actors[static_cast<size_t>(id)] = nullptr;
        deleteActor(actor);
        ++id;
    }
    // Terrain and shape kind 4 have no effective density.
    Actor* terrain = make(20, ActorTerrain, 0, 0);
    EXPECT_EQ(terrain->getEffectiveDensity(), 0.0f);
    // An object made without box keeps its default shape kind, which reports density 0. Switching
    // only shapeKind to circle makes getEffectiveDensity return 1 with no rebuild.
    Actor* none = make(21, ActorObject, 0, 0);
    EXPECT_EQ(none->getEffectiveDensity(), 0.0f);
    none->shapeKind = ShapeCircle;
    EXPECT_EQ(none->getEffectiveDensity(), 1.0f);
}

// makeRectangleShape raises a width of 0.01 to the minimum of 0.045 and sets changed. The
// polygon's corners are at (±0.045, ±3) with a 0.01 skin radius. makeCircleShape(0, -1) raises
// both sizes to 0.045, and the circle radius equals that value.
TEST_F(ActorPhysics, BoxAndCircleSizesHaveAMinimum) {
    Actor* actor = box(1, 0, 0);
    actor->changed = 0;
    actor->makeRectangleShape(0.01f, 3.0f);
    EXPECT_EQ(actor->changed, 1);
    EXPECT_FLOAT_EQ(actor->shapeWidth, 0.045f);
    EXPECT_FLOAT_EQ(actor->shapeHeight, 3.0f);
    const std::vector<b2Fixture*> fixtures = fixturesOf(*actor);
    ASSERT_EQ(fixtures.size(), 1u);
    const auto* polygon = static_cast<const b2PolygonShape*>(fixtures[0]->GetShape());
    ASSERT_EQ(polygon->m_count, 4);
    EXPECT_FLOAT_EQ(polygon->m_radius, 0.01f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(std::fabs(polygon->m_vertices[i].x), 0.045f);
        EXPECT_FLOAT_EQ(std::fabs(polygon->m_vertices[i].y), 3.0f);
    }

    actor->makeCircleShape(0.0f, -1.0f);
    EXPECT_EQ(actor->shapeKind, ShapeCircle);
    EXPECT_FLOAT_EQ(actor->shapeWidth, 0.045f);
    EXPECT_FLOAT_EQ(actor->shapeHeight, 0.045f);
    ASSERT_EQ(fixturesOf(*actor).size(), 1u);
    EXPECT_FLOAT_EQ(fixturesOf(*actor)[0]->GetShape()->m_radius, 0.045f);

    // setShapeSize keeps a size of 0 or less and re-makes only a box or circle.
    actor->setShapeSize(2.0f, 0.0f);
    EXPECT_FLOAT_EQ(actor->shapeWidth, 2.0f);
    EXPECT_FLOAT_EQ(actor->shapeHeight, 0.045f);
    EXPECT_FLOAT_EQ(fixturesOf(*actor)[0]->GetShape()->m_radius, 2.0f);
    actor->switchToRayPhysics();
    EXPECT_EQ(actor->body, nullptr);
    actor->setShapeSize(5.0f, 5.0f);
    EXPECT_EQ(actor->shapeKind, ShapeRayPhysics);
    EXPECT_FLOAT_EQ(actor->shapeWidth, 2.0f);
}

// makeChainShape stores the chain width and keeps the five-point outline as both the graphics and
// physics outline. It leaves the body asleep. It builds two chain loops whose points run in
// opposite orders: point i of the first loop equals point 3-i of the second. Both loops share the
// filter and the same user-data pointer.
TEST_F(ActorPhysics, ChainOutlineIsTwoLoopsOfOppositeWindingAndShortOnesAreRefused) {
    Actor* actor = box(1, 0, 0);
    const Polygon outline = squareOutline(2.0f);
    actor->makeChainShape(outline, 3.0f);
    EXPECT_EQ(actor->shapeKind, ShapeChain);
    EXPECT_FLOAT_EQ(actor->chainWidth, 3.0f);
    EXPECT_EQ(actor->graphicsOutline.vertices.size(), 5u);
    EXPECT_EQ(actor->physicsOutline.vertices.size(), 5u);
    EXPECT_FALSE(actor->body->IsAwake());
    const std::vector<b2Fixture*> fixtures = fixturesOf(*actor);
    ASSERT_EQ(fixtures.size(), 2u);
    const auto* first = static_cast<const b2ChainShape*>(fixtures[0]->GetShape());
    const auto* second = static_cast<const b2ChainShape*>(fixtures[1]->GetShape());
    // A loop stores its points plus the first again.
    ASSERT_EQ(first->m_count, 5);
    ASSERT_EQ(second->m_count, 5);
    EXPECT_FLOAT_EQ(first->m_radius, 0.01f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(first->m_vertices[i].x, second->m_vertices[3 - i].x);
        EXPECT_EQ(first->m_vertices[i].y, second->m_vertices[3 - i].y);
    }
    EXPECT_EQ(fixtures[0]->GetFilterData().maskBits, fixtures[1]->GetFilterData().maskBits);
    EXPECT_EQ(fixtures[0]->GetUserData().pointer, fixtures[1]->GetUserData().pointer);

    // Filter updates cover both loops.
    actor->collideBots = 0;
    actor->updateCollisionFilters();
    for (b2Fixture* f : fixturesOf(*actor)) EXPECT_EQ(f->GetFilterData().maskBits & 4, 0);

    // Fewer than 4 vertices: nothing but `changed` moves.
    Polygon shortOutline;
    shortOutline.addVertex(0, 0, 0);
    shortOutline.addVertex(1, 0, 0);
    shortOutline.addVertex(0, 0, 0);
    actor->changed = 0;
    // This three-point outline is below the four-vertex minimum. The width of 7 is not stored, and
    // the old outline and both old fixtures remain.
    actor->makeChainShape(shortOutline, 7.0f);
    EXPECT_EQ(actor->changed, 1);
    EXPECT_FLOAT_EQ(actor->chainWidth, 3.0f);
    EXPECT_EQ(actor->graphicsOutline.vertices.size(), 5u);
    EXPECT_EQ(fixturesOf(*actor).size(), 2u);

    // setOutline keeps the chain width.
    actor->setOutline(squareOutline(1.0f));
    EXPECT_FLOAT_EQ(actor->chainWidth, 3.0f);
    EXPECT_FLOAT_EQ(actor->graphicsOutline.vertices[0].x, -1.0f);
}

TEST_F(ActorPhysics, ChainWithRepeatedPointsBuildsWithoutThem) {
    // Box2D aborts on loop points closer than its linear slop; such points are left out.
    Actor* actor = box(1, 0, 0);
    Polygon outline;
    // Trace of the duplicate filter: the repeated (0,0), the point (0.001, 0.001) near the start
    // and the closing (0,0) are all dropped. That leaves (0,0), (2,0) and (2,2), and a loop of
    // three points stores 4 vertices.
    outline.addVertex(0, 0, 0);
    outline.addVertex(0, 0, 0);
    outline.addVertex(2, 0, 0);
    outline.addVertex(2, 2, 0);
    outline.addVertex(0.001f, 0.001f, 0); // as good as the first point
    outline.addVertex(0, 0, 0);
    actor->makeChainShape(outline, 1.0f);
    EXPECT_EQ(actor->graphicsOutline.vertices.size(), 6u) << "the outline itself is kept";
    const std::vector<b2Fixture*> fixtures = fixturesOf(*actor);
    ASSERT_EQ(fixtures.size(), 2u);
    EXPECT_EQ(static_cast<const b2ChainShape*>(fixtures[0]->GetShape())->m_count, 4);

    // Nothing usable left: the body keeps no chain.
    Polygon dot;
    // Four identical points leave nothing to build. The shape kind still becomes chain, but the
    // body ends up with no fixtures.
    for (int i = 0; i < 4; ++i) dot.addVertex(1, 1, 0);
    actor->makeChainShape(dot, 1.0f);
    EXPECT_EQ(actor->shapeKind, ShapeChain);
    EXPECT_TRUE(fixturesOf(*actor).empty());
}

// A terrain chain at ±5 gets a static body. One box starts inside at 0 moving +20 and one starts
// outside at 10 moving -20, with damping 0. Unhindered, each would travel 40 in 120 steps. The
// bounds show each box stopping against its own side of the wall: a half-size of 0.5 puts the
// contact at about 4.5 or 5.5. Each then moves back from its extreme position.
TEST_F(ActorPhysics, BoxesDroppedInsideAndOutsideAChainOutlineBothCollide) {
    Actor* wall = make(1, ActorTerrain, 0, 0);
    wall->graphicsOutline = squareOutline(5.0f);
    wall->shapeKind = ShapeChain;
    ActorRecreatePhysics(wall);
    ASSERT_NE(wall->body, nullptr);
    EXPECT_EQ(wall->body->GetType(), b2_staticBody);

    Actor* inside = make(2, ActorObject, 0, 0);
    Actor* outside = make(3, ActorObject, 10, 0);
    for (Actor* actor : {inside, outside}) {
        actor->shapeKind = ShapeRectangle;
        actor->shapeWidth = actor->shapeHeight = 0.5f;
        actor->damping = 0.0f;
        ActorRecreatePhysics(actor);
    }
    inside->setVelocity(20.0, 0.0);
    outside->setVelocity(-20.0, 0.0);
    float insideMost = inside->x;
    float outsideLeast = outside->x;
    for (int i = 0; i < 120; ++i) {
        step(1);
        insideMost = std::max(insideMost, inside->x);
        outsideLeast = std::min(outsideLeast, outside->x);
    }
    // Both reached the wall and were turned back by it.
    EXPECT_GT(insideMost, 4.0f);
    EXPECT_LT(insideMost, 5.0f);
    EXPECT_LT(inside->x, insideMost);
    EXPECT_LT(outsideLeast, 6.0f);
    EXPECT_GT(outsideLeast, 5.0f);
    EXPECT_GT(outside->x, outsideLeast);
}

TEST_F(ActorPhysics, BodySettingsAndBotDampingFromTheRace) {
    // The rebuilt bot reads this race from raceTable: its linear damping is 1.5 × 4 = 6, while
    // angular damping stays at the actor's 1.5.
    Race race;
    race.id = 0;
    race.isPlaceholder = false;
    race.dampingMultiplier = 4.0f;
    raceTable.push_back(race);

    Actor* bot = make(1, ActorBot, 0, 0);
    bot->shapeKind = ShapeCircle;
    bot->shapeWidth = 0.5f;
    bot->damping = 1.5f;
    // canRotate 0 makes the built body fixed-rotation. The bullet field is set too, to show that a
    // rebuild alone does not apply it.
    bot->canRotate = 0;
    bot->bullet = 1;
    ActorRecreatePhysics(bot);
    ASSERT_NE(bot->body, nullptr);
    EXPECT_FLOAT_EQ(bot->body->GetLinearDamping(), 6.0f);
    EXPECT_FLOAT_EQ(bot->body->GetAngularDamping(), 1.5f);
    EXPECT_TRUE(bot->body->IsFixedRotation());
    EXPECT_FALSE(bot->body->IsBullet()) << "the bullet flag is set on a body only by setBullet";
    bot->setBullet(true);
    EXPECT_TRUE(bot->body->IsBullet());

    Actor* object = box(2, 0, 0);
    // An object box keeps the default damping, which yields linear damping 1.7. setFixedRotation
    // changes only canRotate, and the body follows at the next ActorRecreatePhysics.
    EXPECT_FLOAT_EQ(object->body->GetLinearDamping(), 1.7f);
    EXPECT_FALSE(object->body->IsFixedRotation());
    object->setFixedRotation(true);
    EXPECT_EQ(object->canRotate, 0);
    EXPECT_FALSE(object->body->IsFixedRotation()) << "taken at the next rebuild";
    ActorRecreatePhysics(object);
    EXPECT_TRUE(object->body->IsFixedRotation());
}

// Each actor here is left without a body: a light, terrain with terrainPhysics 0, a hidden actor,
// the ray-physics kind, and an actor whose physics is disabled. The hidden and ray actors had
// bodies and lose them on rebuild. The final count checks that no body was left behind in the
// b2World.
TEST_F(ActorPhysics, WhoGetsABody) {
    Actor* light = make(1, ActorLight, 0, 0);
    light->shapeKind = ShapeRectangle;
    ActorRecreatePhysics(light);
    EXPECT_EQ(light->body, nullptr);

    Actor* terrain = make(2, ActorTerrain, 0, 0);
    terrain->graphicsOutline = squareOutline(1.0f);
    terrain->shapeKind = ShapeChain;
    terrain->terrainPhysics = 0;
    ActorRecreatePhysics(terrain);
    EXPECT_EQ(terrain->body, nullptr);

    Actor* hidden = box(3, 0, 0);
    ASSERT_NE(hidden->body, nullptr);
    hidden->hidden = 1;
    ActorRecreatePhysics(hidden);
    EXPECT_EQ(hidden->body, nullptr);

    Actor* ray = box(4, 0, 0);
    ray->shapeKind = ShapeRayPhysics;
    ActorRecreatePhysics(ray);
    EXPECT_EQ(ray->body, nullptr);

    Actor* none = box(5, 0, 0);
    none->disablePhysics();
    EXPECT_EQ(none->shapeKind, ShapeNone);
    EXPECT_EQ(none->body, nullptr);

    EXPECT_EQ(world->physicsWorld->GetBodyCount(), 2) << "only the ground and floor-edge bodies are left";
}

// The first rebuild applies damping 0. The state is then set by hand and the body rebuilt.
// Position, angle and linear velocity must carry over exactly, because they are copied rather than
// simulated. Angular velocity restarts at 0.
TEST_F(ActorPhysics, RebuildKeepsPositionAngleAndVelocity) {
    Actor* actor = box(1, 1.0f, 2.0f);
    actor->damping = 0.0f;
    ActorRecreatePhysics(actor);
    actor->body->SetTransform(b2Vec2(3.0f, 4.0f), 0.5f);
    actor->body->SetLinearVelocity(b2Vec2(1.5f, -2.5f));
    actor->body->SetAngularVelocity(3.0f);
    ActorRecreatePhysics(actor);
    EXPECT_EQ(actor->body->GetPosition().x, 3.0f);
    EXPECT_EQ(actor->body->GetPosition().y, 4.0f);
    EXPECT_EQ(actor->body->GetAngle(), 0.5f);
    EXPECT_EQ(actor->body->GetLinearVelocity().x, 1.5f);
    EXPECT_EQ(actor->body->GetLinearVelocity().y, -2.5f);
    EXPECT_EQ(actor->body->GetAngularVelocity(), 0.0f) << "angular velocity is not kept";
    EXPECT_EQ(actor->x, 3.0f) << "the rebuild ends with the copy from the body";
    EXPECT_EQ(actor->angle, 0.5f);
}

// With no movement, syncFromBody records a step move of 0, leaves positionChanged at 0 and queues
// nothing for refiling.
TEST_F(ActorPhysics, SyncFromBodyRecordsStepMovement) {
    Actor* actor = box(1, 0, 0);
    actor->damping = 0.0f;
    ActorRecreatePhysics(actor);
    world->refileQueue.clear();
    actor->positionChanged = 0;
    actor->syncFromBody();
    EXPECT_EQ(actor->stepMoveX, 0.0f);
    EXPECT_EQ(actor->positionChanged, 0);
    EXPECT_TRUE(world->refileQueue.empty());

    // At velocity 6 with damping 0, one step of 1/60 moves the body 0.1. The sync records
    // stepMoveX 0.1, sets positionChanged, queues id 1 for refiling and resets previousX to the
    // new x.
    actor->setVelocity(6.0, 0.0);
    world->physicsWorld->Step(kStep, 8, 3);
    actor->syncFromBody();
    EXPECT_EQ(actor->x, actor->body->GetPosition().x);
    EXPECT_FLOAT_EQ(actor->stepMoveX, 0.1f);
    EXPECT_EQ(actor->stepMoveY, 0.0f);
    EXPECT_EQ(actor->positionChanged, 1);
    EXPECT_EQ(world->refileQueue, std::vector<int32_t>{1});
    EXPECT_EQ(actor->previousX, actor->x);

    // A disabled body is not copied; a body-less actor moved by script counts as well.
    actor->body->SetEnabled(false);
    actor->x = 9.0f;
    actor->syncFromBody();
    EXPECT_EQ(actor->x, 9.0f);
    EXPECT_FLOAT_EQ(actor->stepMoveX, 9.0f - 0.1f);
}

// setMovementAxis only stores the axis. The rebuild then ties the body to the ground body with a
// prismatic joint that has no limit and no motor.
TEST_F(ActorPhysics, MovementAxisTiesTheBodyToTheGround) {
    Actor* actor = box(1, 2.0f, 3.0f);
    actor->damping = 0.0f;
    actor->setMovementAxis(true, 0.0f);
    EXPECT_TRUE(jointsOf(*actor).empty()) << "stored for the next rebuild";
    ActorRecreatePhysics(actor);
    const std::vector<b2Joint*> joints = jointsOf(*actor);
    ASSERT_EQ(joints.size(), 1u);
    EXPECT_EQ(joints[0]->GetType(), e_prismaticJoint);
    EXPECT_EQ(joints[0]->GetBodyA(), world->groundBody);
    const auto* prismatic = static_cast<const b2PrismaticJoint*>(joints[0]);
    EXPECT_FALSE(prismatic->IsLimitEnabled());
    EXPECT_FALSE(prismatic->IsMotorEnabled());

    // Over 30 steps the velocity (3, 4) moves x from 2 to about 3.5. The axis at angle 0 cancels
    // the y motion and the rotation, so y stays at 3 and the angle at 0.
    actor->setVelocity(3.0, 4.0);
    step(30);
    EXPECT_GT(actor->x, 2.5f);
    EXPECT_NEAR(actor->y, 3.0f, 1e-4f);
    EXPECT_NEAR(actor->angle, 0.0f, 1e-4f);
    // The joint keeps the body: releasing it does nothing.
    actor->releaseBodyIfUnjointed();
    EXPECT_NE(actor->body, nullptr);
    // Once the axis is removed and the body rebuilt, the body has no joints, so
    // releaseBodyIfUnjointed drops it.
    actor->setMovementAxis(false, 0.0f);
    ActorRecreatePhysics(actor);
    actor->releaseBodyIfUnjointed();
    EXPECT_EQ(actor->body, nullptr);
}

// A record with frequency 2 becomes a distance joint of length 2. Its stiffness and damping come
// from b2LinearStiffness with damping ratio 0.5, its minimum length is b2_linearSlop and it has no
// maximum. A record with frequency 0 is rigid: stiffness 0, with the minimum and maximum both
// pinned to its length of 3. Both joints use a as body A, do not collide connected bodies and keep
// the record's anchors.
TEST_F(ActorPhysics, DistanceJointsSpringOrRigid) {
    Actor* a = box(1, 0, 0);
    Actor* b = box(2, 3, 0);
    ActorJoint spring;
    spring.kind = JointDistance;
    spring.partnerId = 2;
    spring.anchorAX = 0.25f;
    spring.anchorBY = -0.25f;
    spring.lengthOrAngle = 2.0f;
    spring.frequency = 2.0f;
    a->addJointRecord(spring);
    ActorJoint rigid = spring;
    rigid.frequency = 0.0f;
    rigid.lengthOrAngle = 3.0f;
    a->addJointRecord(rigid);
    ActorRecreatePhysics(a);

    const std::vector<b2Joint*> joints = jointsOf(*a);
    ASSERT_EQ(joints.size(), 2u);
    for (b2Joint* joint : joints) {
        ASSERT_EQ(joint->GetType(), e_distanceJoint);
        auto* distance = static_cast<b2DistanceJoint*>(joint);
        EXPECT_FALSE(joint->GetCollideConnected());
        EXPECT_EQ(joint->GetBodyA(), a->body);
        EXPECT_EQ(joint->GetBodyB(), b->body);
        EXPECT_FLOAT_EQ(distance->GetLocalAnchorA().x, 0.25f);
        EXPECT_FLOAT_EQ(distance->GetLocalAnchorB().y, -0.25f);
        // The joint's user data points at its ActorJoint record, which tells the two joints apart
        // whatever order the joint list has.
        const auto* record = reinterpret_cast<const ActorJoint*>(joint->GetUserData().pointer);
        if (record == a->joints[0]) {
            float stiffness = 0, damping = 0;
            b2LinearStiffness(stiffness, damping, 2.0f, 0.5f, a->body, b->body);
            EXPECT_FLOAT_EQ(distance->GetLength(), 2.0f);
            EXPECT_FLOAT_EQ(distance->GetStiffness(), stiffness);
            EXPECT_FLOAT_EQ(distance->GetDamping(), damping);
            EXPECT_GT(stiffness, 0.0f);
            EXPECT_FLOAT_EQ(distance->GetMinLength(), b2_linearSlop);
            EXPECT_EQ(distance->GetMaxLength(), FLT_MAX);
        } else {
            ASSERT_EQ(record, a->joints[1]);
            EXPECT_EQ(distance->GetStiffness(), 0.0f);
            EXPECT_FLOAT_EQ(distance->GetMinLength(), 3.0f);
            EXPECT_FLOAT_EQ(distance->GetMaxLength(), 3.0f);
        }
    }
}

// A nonzero motorSpeed makes the revolute joint a motor. No spring joint is added even though
// frequency is 3. The built speed and torque are the values asserted below. Equal lower and upper
// angles leave the limit off.
TEST_F(ActorPhysics, RevoluteJointsMotorSpringAndLimit) {
    Actor* a = box(1, 0, 0);
    Actor* b = box(2, 1, 0);
    ActorJoint motor;
    motor.kind = JointRevolute;
    motor.partnerId = 2;
    motor.motorSpeed = 0.5f;
    motor.frequency = 3.0f;
    motor.lowerAngle = motor.upperAngle = 0.5f;
    a->addJointRecord(motor);
    ActorRecreatePhysics(a);
    std::vector<b2Joint*> joints = jointsOf(*a);
    ASSERT_EQ(joints.size(), 1u) << "a motor gets no spring";
    auto* revolute = static_cast<b2RevoluteJoint*>(joints[0]);
    ASSERT_EQ(joints[0]->GetType(), e_revoluteJoint);
    EXPECT_TRUE(revolute->IsMotorEnabled());
    EXPECT_FLOAT_EQ(revolute->GetMotorSpeed(), 10.0f);
    EXPECT_FLOAT_EQ(revolute->GetMaxMotorTorque(), 10.0f);
    EXPECT_FALSE(revolute->IsLimitEnabled()) << "equal angles: no limit";

    ActorJoint sprung;
    sprung.kind = JointRevolute;
    sprung.partnerId = 2;
    sprung.anchorAX = 0.1f;
    sprung.anchorBX = -0.2f;
    sprung.lengthOrAngle = 0.3f;
    sprung.frequency = 3.0f;
    sprung.springAngle = 0.7f;
    sprung.lowerAngle = -0.25f;
    sprung.upperAngle = 0.75f;
    // The whole record is replaced by the sprung one, and actorUpdateJoint rebuilds only record 0
    // of a. A spring now yields two Box2D joints, a distance joint and a revolute joint, and both
    // carry the same record as user data.
    a->joints[0]->motorSpeed = 0.0f;
    *a->joints[0] = sprung;
    actorUpdateJoint(a, 0);
    joints = jointsOf(*a);
    ASSERT_EQ(joints.size(), 2u);
    const b2DistanceJoint* spring = nullptr;
    const b2RevoluteJoint* hinge = nullptr;
    for (b2Joint* joint : joints) {
        EXPECT_EQ(reinterpret_cast<ActorJoint*>(joint->GetUserData().pointer), a->joints[0]);
        if (joint->GetType() == e_distanceJoint) spring = static_cast<const b2DistanceJoint*>(joint);
        if (joint->GetType() == e_revoluteJoint) hinge = static_cast<const b2RevoluteJoint*>(joint);
    }
    ASSERT_NE(spring, nullptr);
    ASSERT_NE(hinge, nullptr);
    float stiffness = 0, damping = 0;
    // The spring's stiffness is expected to match b2LinearStiffness(0.3, 0.4) for these two
    // bodies, and its rest length is 0.1.
    b2LinearStiffness(stiffness, damping, 0.3f, 0.4f, a->body, b->body);
    EXPECT_FLOAT_EQ(spring->GetStiffness(), stiffness);
    EXPECT_FLOAT_EQ(spring->GetDamping(), damping);
    EXPECT_FLOAT_EQ(spring->GetLength(), 0.1f);
    // Anchor A moves 1.1 along x from the record's 0.1. Anchor B is offset by the unit vector at
    // -springAngle: (cos(-0.7), sin(-0.7)) added to (-0.2, 0).
    EXPECT_FLOAT_EQ(spring->GetLocalAnchorA().x, 0.1f + 1.1f);
    EXPECT_FLOAT_EQ(spring->GetLocalAnchorB().x, -0.2f + std::cos(-0.7f));
    EXPECT_FLOAT_EQ(spring->GetLocalAnchorB().y, std::sin(-0.7f));
    EXPECT_FALSE(hinge->IsMotorEnabled());
    EXPECT_TRUE(hinge->IsLimitEnabled());
    EXPECT_FLOAT_EQ(hinge->GetLowerLimit(), -0.25f);
    EXPECT_FLOAT_EQ(hinge->GetUpperLimit(), 0.75f);
    // The hinge takes lengthOrAngle 0.3 as its reference angle. Because the lower and upper angles
    // differ, the limit is on, from -0.25 to 0.75.
    EXPECT_FLOAT_EQ(hinge->GetReferenceAngle(), 0.3f);
    EXPECT_FLOAT_EQ(hinge->GetLocalAnchorA().x, 0.1f);
}

// A no-collision record builds no Box2D joint. Instead it sets groupIndex -1 on the fixtures of
// both bodies. In Box2D, fixtures that share the same negative group never collide.
TEST_F(ActorPhysics, NoCollisionPairPutsBothBodiesInGroupMinusOne) {
    Actor* a = box(1, 0, 0);
    Actor* b = box(2, 0.2f, 0);
    ActorJoint pair;
    pair.kind = JointNoCollision;
    pair.partnerId = 2;
    a->addJointRecord(pair);
    ActorRecreatePhysics(a);
    EXPECT_TRUE(jointsOf(*a).empty());
    for (Actor* actor : {a, b})
        for (b2Fixture* f : fixturesOf(*actor)) EXPECT_EQ(f->GetFilterData().groupIndex, -1);

    // Any third body of group -1 is ignored too, not only the partner.
    Actor* c = box(3, 3, 0);
    Actor* d = box(4, 30, 0);
    ActorJoint other = pair;
    other.partnerId = 4;
    c->addJointRecord(other);
    Actor* plain = box(5, 0, 3);
    // A rebuild of a partner alone gives its fixtures group 0 again, so the actors holding
    // the records are rebuilt last.
    for (Actor* actor : {b, d, plain, a, c}) {
        actor->damping = 0.0f;
        ActorRecreatePhysics(actor);
    }
    // With damping 0, c starts at x 3 and moves -30 for half a second, about 15 units. It ends
    // past -5 only if it passed through a and b.
    c->setVelocity(-30.0, 0.0);
    step(30);
    EXPECT_LT(c->x, -5.0f) << "c passed through a and b";
    // plain starts at (0, 3) and falls at -30. It is not in the group, so it strikes a and drives
    // a below -1.
    plain->setVelocity(0.0, -30.0);
    step(30);
    EXPECT_LT(a->y, -1.0f) << "a body outside the group still collides: plain pushed a away";
}

// With no anchors set, the weld is anchored at the midpoint of a (0,0) and b (2,0), and the result
// is written back into the record. Anchor A is (1,0). Anchor B is (-1,0) expressed in b's frame,
// which is rotated by 0.25, so its x is -cos(0.25). lengthOrAngle stores the angle difference of
// 0.25.
TEST_F(ActorPhysics, WeldAtTheMidpointIsWrittenBackOnce) {
    Actor* a = box(1, 0, 0);
    Actor* b = box(2, 2, 0);
    b->body->SetTransform(b2Vec2(2, 0), 0.25f);
    b->syncFromBody();
    ActorJoint weld;
    weld.kind = JointWeld;
    weld.partnerId = 2;
    a->addJointRecord(weld);
    ActorRecreatePhysics(a);
    const ActorJoint& record = *a->joints[0];
    EXPECT_FLOAT_EQ(record.anchorAX, 1.0f);
    EXPECT_FLOAT_EQ(record.anchorAY, 0.0f);
    EXPECT_FLOAT_EQ(record.anchorBX, -1.0f * std::cos(0.25f));
    EXPECT_FLOAT_EQ(record.lengthOrAngle, 0.25f);
    const ActorJoint firstBuild = record;

    // Later rebuilds reuse the stored anchors wherever the actors are.
    b->body->SetTransform(b2Vec2(8, 5), 1.0f);
    b->syncFromBody();
    ActorRecreatePhysics(a);
    EXPECT_EQ(record.anchorAX, firstBuild.anchorAX);
    EXPECT_EQ(record.anchorBX, firstBuild.anchorBX);
    EXPECT_EQ(record.anchorBY, firstBuild.anchorBY);
    EXPECT_EQ(record.lengthOrAngle, firstBuild.lengthOrAngle);
    const std::vector<b2Joint*> joints = jointsOf(*a);
    ASSERT_EQ(joints.size(), 1u);
    ASSERT_EQ(joints[0]->GetType(), e_weldJoint);
    const auto* built = static_cast<const b2WeldJoint*>(joints[0]);
    EXPECT_EQ(built->GetLocalAnchorA().x, firstBuild.anchorAX);
    EXPECT_EQ(built->GetReferenceAngle(), firstBuild.lengthOrAngle);
    EXPECT_EQ(built->GetStiffness(), 0.0f);
    EXPECT_EQ(built->GetDamping(), 0.0f);
}

// a is at 0 and the partner at 4, so the midpoint anchors are 2 and -2, replacing the record's
// anchorAX of 7. The second record sets a partner anchor (anchorBX 0.5), so its own anchors stay,
// and anchorAX keeps the value 7.
TEST_F(ActorPhysics, WeldToPartner238UsesTheMidpointWhateverItsOwnAnchor) {
    Actor* a = box(1, 0, 0);
    box(238, 4, 0);
    ActorJoint weld;
    weld.kind = JointWeld;
    weld.partnerId = 238;
    weld.anchorAX = 7.0f;
    a->addJointRecord(weld);
    ActorJoint other = weld;
    other.partnerId = 238;
    other.anchorBX = 0.5f;
    a->addJointRecord(other);
    ActorRecreatePhysics(a);
    EXPECT_FLOAT_EQ(a->joints[0]->anchorAX, 2.0f);
    EXPECT_FLOAT_EQ(a->joints[0]->anchorBX, -2.0f);
    EXPECT_FLOAT_EQ(a->joints[1]->anchorAX, 7.0f) << "a partner anchor set: the record's anchors hold";
}

// The record naming missing actor 77 and the record naming a itself are each logged once and
// removed. The record marked builtByPartner is kept even though its partner is missing, and it
// produces no log line.
TEST_F(ActorPhysics, BrokenJointsAreLoggedAndRemoved) {
    Actor* a = box(5, 0, 0);
    ActorJoint missing;
    missing.partnerId = 77;
    a->addJointRecord(missing);
    ActorJoint self = missing;
    self.partnerId = 5;
    a->addJointRecord(self);
    ActorJoint waiting = missing;
    waiting.builtByPartner = 1;
    a->addJointRecord(waiting);
    ActorRecreatePhysics(a);
    ASSERT_EQ(a->joints.size(), 1u);
    EXPECT_EQ(a->joints[0]->builtByPartner, 1);
    EXPECT_EQ(logSince(), "Broken joint in Actor 5\nBroken joint in Actor 5\n");
}

TEST_F(ActorPhysics, JointsWaitWhileHiddenOrWithoutBody) {
    Actor* a = box(1, 0, 0);
    Actor* b = make(2, ActorObject, 2, 0);
    ActorJoint joint;
    joint.partnerId = 2;
    joint.lengthOrAngle = 2.0f;
    a->addJointRecord(joint);

    // The partner has no body: it is rebuilt first (shape kind 4: still none), then waits.
    ActorRecreatePhysics(a);
    EXPECT_EQ(a->joints.size(), 1u);
    EXPECT_TRUE(jointsOf(*a).empty());

    // A hidden partner waits as well.
    b->shapeKind = ShapeRectangle;
    b->shapeWidth = b->shapeHeight = 0.5f;
    b->hidden = 1;
    ActorRecreatePhysics(a);
    EXPECT_EQ(b->body, nullptr);
    EXPECT_TRUE(jointsOf(*a).empty());

    // Once the partner may have a body, a's rebuild builds it on the way.
    b->hidden = 0;
    ActorRecreatePhysics(a);
    ASSERT_NE(b->body, nullptr);
    ASSERT_EQ(jointsOf(*a).size(), 1u);
    EXPECT_EQ(jointsOf(*a)[0]->GetBodyB(), b->body);
    // Waiting for a partner is not a broken joint, so none of these rebuilds writes to the log.
    EXPECT_TRUE(logSince().empty());
}

// Each bodyless actor's rebuild would rebuild its partner first. The test passes only if that
// mutual recursion stops, and both records survive.
TEST_F(ActorPhysics, BodylessActorsJoinedToEachOtherDoNotRebuildEachOtherForever) {
    Actor* a = make(1, ActorObject, 0, 0);
    Actor* b = make(2, ActorObject, 1, 0);
    ActorJoint toB;
    toB.partnerId = 2;
    a->addJointRecord(toB);
    ActorJoint toA;
    toA.partnerId = 1;
    b->addJointRecord(toA);
    ActorRecreatePhysics(a);
    EXPECT_EQ(a->joints.size(), 1u);
    EXPECT_EQ(b->joints.size(), 1u);
}

// a's record is marked builtByPartner, so a's rebuild builds the joint from b's record instead. b
// becomes body A, b's record becomes the user data and b's flag is cleared, while a's flag stays
// at 1.
TEST_F(ActorPhysics, RecordBuiltByPartnerIsBuiltFromThePartnersSide) {
    Actor* a = box(1, 0, 0);
    Actor* b = box(2, 2, 0);
    ActorJoint mine;
    mine.partnerId = 2;
    mine.builtByPartner = 1;
    a->addJointRecord(mine);
    ActorJoint theirs;
    theirs.partnerId = 1;
    theirs.builtByPartner = 1;
    theirs.lengthOrAngle = 2.0f;
    b->addJointRecord(theirs);
    ActorRecreatePhysics(a);
    EXPECT_EQ(b->joints[0]->builtByPartner, 0);
    EXPECT_EQ(a->joints[0]->builtByPartner, 1);
    const std::vector<b2Joint*> joints = jointsOf(*a);
    ASSERT_EQ(joints.size(), 1u);
    EXPECT_EQ(reinterpret_cast<ActorJoint*>(joints[0]->GetUserData().pointer), b->joints[0]);
    EXPECT_EQ(joints[0]->GetBodyA(), b->body);
}

TEST_F(ActorPhysics, RemovingJoints) {
    Actor* a = box(1, 0, 0);
    box(2, 2, 0);
    Actor* c = box(3, -2, 0);
    ActorJoint joint;
    joint.lengthOrAngle = 2.0f;
    joint.partnerId = 2;
    a->addJointRecord(joint);
    joint.partnerId = 3;
    a->addJointRecord(joint);
    joint.partnerId = 1;
    c->addJointRecord(joint);
    ActorRecreatePhysics(a);
    ASSERT_EQ(jointsOf(*a).size(), 2u);
    // c's rebuild takes a's joint to c with c's old body and builds c's own.
    ActorRecreatePhysics(c);
    ASSERT_EQ(jointsOf(*a).size(), 2u);
    ASSERT_EQ(jointsOf(*c).size(), 1u);

    // Removing record 0 (partner 2) removes its Box2D joint. The one joint left on a belongs to
    // c's record, because c's rebuild took over the a–c joint.
    a->removeJoint(0);
    ASSERT_EQ(a->joints.size(), 1u);
    EXPECT_EQ(a->joints[0]->partnerId, 3);
    ASSERT_EQ(jointsOf(*a).size(), 1u);
    EXPECT_EQ(reinterpret_cast<ActorJoint*>(jointsOf(*a)[0]->GetUserData().pointer), c->joints[0]);

    // removeJointsExcept(2) keeps only a's records whose partner is 2. It also deletes c's record
    // naming a, together with c's Box2D joint.
    a->addJointRecord(ActorJoint{JointDistance, 2});
    a->removeJointsExcept(2);
    ASSERT_EQ(a->joints.size(), 1u);
    EXPECT_EQ(a->joints[0]->partnerId, 2);
    EXPECT_TRUE(c->joints.empty()) << "records of others naming this actor go too";
    EXPECT_TRUE(jointsOf(*c).empty());
}

TEST_F(ActorPhysics, RotateJointAnglesRebuildsOncePerRevoluteRecord) {
    Actor* a = box(1, 0, 0);
    box(2, 1, 0);
    ActorJoint hinge;
    hinge.kind = JointRevolute;
    hinge.partnerId = 2;
    for (int i = 0; i < 3; ++i) a->addJointRecord(hinge);
    hinge.kind = JointDistance;
    a->addJointRecord(hinge);
    getProfiler().reset();
    a->rotateJointAngles(0.5f);
    const ProfilerNode* rebuilds = getProfiler().root().children[162].get();
    ASSERT_NE(rebuilds, nullptr);
    EXPECT_EQ(rebuilds->calls, 3);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(a->joints[static_cast<size_t>(i)]->springAngle, 0.5f);
    EXPECT_EQ(a->joints[3]->springAngle, 0.0f);
}

// With a map size and half size of 50, (80, -70) clamps to (50, -50). The body is moved too, and
// id 1 is queued for refiling. Passing false leaves previousX at its old 0, while passing true
// sets previousX and previousY to the new position.
TEST_F(ActorPhysics, PlacementAndAngles) {
    Actor* actor = box(1, 0, 0);
    world->mapSize = 50.0f;
    actor->worldHalfSize = 50.0;
    world->refileQueue.clear();
    actor->setPositionClamped(80.0f, -70.0f, false);
    EXPECT_EQ(actor->x, 50.0f);
    EXPECT_EQ(actor->y, -50.0f);
    EXPECT_EQ(actor->previousX, 0.0f);
    EXPECT_EQ(actor->body->GetPosition().x, 50.0f);
    EXPECT_EQ(world->refileQueue, std::vector<int32_t>{1});
    actor->setPositionClamped(1.0f, 2.0f, true);
    EXPECT_EQ(actor->previousX, 1.0f);
    EXPECT_EQ(actor->previousY, 2.0f);

    // setPosition also zeroes the velocity and moves the body to (3, 4).
    actor->setVelocity(1.0, 1.0);
    actor->setPosition(3.0f, 4.0f);
    EXPECT_EQ(actor->getVelocityX(), 0.0);
    EXPECT_EQ(actor->body->GetPosition().y, 4.0f);

    // Setting the current angle leaves a sleeping body asleep.
    actor->putBodyToSleep();
    actor->setAngle(actor->angle);
    EXPECT_FALSE(actor->body->IsAwake());
    actor->setAngleDegrees(90.0f);
    EXPECT_TRUE(actor->body->IsAwake());
    EXPECT_FLOAT_EQ(actor->body->GetAngle(), static_cast<float>(M_PI / 2));
    EXPECT_FLOAT_EQ(static_cast<float>(actor->smoothedAngle), static_cast<float>(M_PI / 2));
    actor->body->SetAngularVelocity(2.0f);
    actor->stopRotation();
    EXPECT_EQ(actor->body->GetAngularVelocity(), 0.0f);
}

// Without a body, an impulse goes straight into velocityX, and two calls to addForce with y 2
// accumulate to a pendingForceY of 4. A timed force lasting 0 seconds is dropped. A 3-second force
// is stored with secondsLeft and totalSeconds both 3 and fade 1.
TEST_F(ActorPhysics, MotionWithAndWithoutBody) {
    Actor* free = make(1, ActorObject, 0, 0);
    free->applyImpulse(2, 0, 0, 0);
    EXPECT_EQ(free->velocityX, 2.0);
    free->setVelocity(1.0, -1.0);
    EXPECT_EQ(free->getVelocityY(), -1.0);
    free->addForce(1.0, 2.0);
    free->addForce(1.0, 2.0);
    EXPECT_EQ(free->pendingForceY, 4.0);
    free->addTimedForce(1, 1, 0.0f, false);
    EXPECT_TRUE(free->timedForces.empty());
    free->addTimedForce(1, 2, 3.0f, true);
    ASSERT_EQ(free->timedForces.size(), 1u);
    EXPECT_EQ(free->timedForces[0].secondsLeft, 3.0f);
    EXPECT_EQ(free->timedForces[0].totalSeconds, 3.0f);
    EXPECT_EQ(free->timedForces[0].fade, 1);

    Actor* body = box(2, 0, 0);
    // With a body, the impulse is queued and the velocity stays 0 until the next update.
    body->applyImpulse(2, 0, 1, 1);
    ASSERT_EQ(body->queuedImpulses.size(), 1u);
    EXPECT_EQ(body->getVelocityX(), 0.0) << "applied at the next update";
    // Setting a zero velocity leaves a sleeping body asleep, while a nonzero velocity wakes it and
    // takes effect at once.
    body->putBodyToSleep();
    body->setVelocity(0.0, 0.0);
    EXPECT_FALSE(body->body->IsAwake());
    body->setVelocity(1.0, 0.0);
    EXPECT_TRUE(body->body->IsAwake());
    EXPECT_EQ(body->getVelocityX(), 1.0);

    // A static body keeps still.
    Actor* fixed = box(3, 0, 0);
    fixed->hasMass = 0;
    ActorRecreatePhysics(fixed);
    fixed->setVelocity(5.0, 0.0);
    EXPECT_EQ(fixed->body->GetLinearVelocity().x, 0.0f);
}

TEST_F(ActorPhysics, ItemIsLaidOnTheHighestSurfaceUnderIt) {
    // The floor lies at 0.5 everywhere.
    world->floor->resize(static_cast<int32_t>(world->getMapSize()));
    for (int32_t v = 0; v < world->floor->getVertexCount(); ++v) world->floor->setVertexHeight(v, 0.5f);
    ItemType coin;
    coin.id = 3;
    coin.zOffset = 0.25f;
    // The item type's zOffset of 0.25 appears in each altitude expected below.
    itemTypes.store(coin);

    // A dynamic crate whose top is 2 above the floor, and static terrain 1 above it.
    Actor* crate = box(1, 0, 0);
    crate->altitude = 0.0;
    Polygon top = squareOutline(1.0f);
    // With every vertex of the crate's top at z -1.5, the test expects a surface 2 above the
    // floor.
    for (PolygonVertex& v : top.vertices) v.z = -1.5f;
    // The test's unique_ptr owns the scene node; the actor's root node receives only a raw
    // pointer.
    auto crateTop = std::make_unique<ScenerySceneNode>(top, 1, 0, 0, 0, 0, false);
    crate->getRootNode()->addChild(crateTop.get());

    Actor* ledge = make(2, ActorTerrain, 10, 0);
    Polygon ledgeTop = squareOutline(1.0f);
    for (PolygonVertex& v : ledgeTop.vertices) v.z = -0.5f;
    // The ledge's root is translated to x 10, so its top square, of half size 1, covers x from 9
    // to 11 around the item's second position.
    ledge->getRootNode()->setLocalMatrix(vmath::translation(10, 0, 0));
    auto ledgeNode = std::make_unique<ScenerySceneNode>(ledgeTop, 1, 0, 0, 0, 0, false);
    ledge->getRootNode()->addChild(ledgeNode.get());

    Actor* item = make(3, ActorItem, 0, 0);
    item->itemTypeId = 3;
    // (0.2, 0.3) lies inside the crate's top square. The dynamic crate therefore becomes the
    // holder and records the item as an attachment, and the altitude is expected to be 2 + 0.25 +
    // 0.4.
    item->setPosition(0.2f, 0.3f);
    EXPECT_EQ(item->holderId, 1);
    EXPECT_FLOAT_EQ(static_cast<float>(item->altitude), 2.0f - 0.0f + 0.25f + 0.4f);
    ASSERT_EQ(crate->attachments.size(), 1u);
    EXPECT_EQ(crate->attachments[0].actorId, 3);

    // Over the static ledge the item takes the ledge's height but no holder, and the crate's
    // attachment is removed: 1 + 0.25 + 0.4.
    item->setPosition(10.0f, 0.0f);
    EXPECT_EQ(item->holderId, -1) << "static terrain gives height, not a holder";
    EXPECT_TRUE(crate->attachments.empty());
    EXPECT_FLOAT_EQ(static_cast<float>(item->altitude), 1.0f + 0.25f + 0.4f);

    // At x 30 neither surface lies under the item, so only 0.25 + 0.4 remains, and the x position
    // is kept.
    item->setPosition(30.0f, 0.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(item->altitude), 0.25f + 0.4f);
    EXPECT_EQ(item->x, 30.0f);
}

} // namespace

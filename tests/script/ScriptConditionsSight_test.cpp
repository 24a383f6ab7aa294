// What can be seen and where things stand: on screen with strict bounds at the target's
// elevation (10), the player's sight of the target (12), the free way ahead with and
// without a body (27) and standing inside body-part outlines (95, 96).
#include <box2d/box2d.h>

#include <limits>

#include "ScriptConditionsFixture.h"
#include "engine/MathHelpers.h"

namespace catalogtest {
namespace {

class ScriptConditionsSightTest : public ScriptConditionsFixture {
protected:
    // The screen's bottom-left and top-right corners on the plane of that elevation.
    void corners(float elevation, vmath::Vector3& a, vmath::Vector3& b) {
        a = view_->screenToWorld(0.0f, static_cast<float>(view_->height()), elevation);
        b = view_->screenToWorld(static_cast<float>(view_->width()), 0.0f, elevation);
    }
    // A body part with that outline placed at (x, y) under the actor's root.
    static void addOutlinePart(Actor* actor, int32_t id, const std::vector<vmath::Vector2>& points, float x, float y) {
        BodyPart* part = new BodyPart();
        part->id = id;
        for (const vmath::Vector2& point : points) part->outline.addVertex(point.x, point.y, 0.0f);
        setMatrixTranslation(part->worldMatrix, x, y, 0.0f);
        actor->getRootBodyPart()->children.push_back(part);
    }
    // A one-unit box of that mass at the point (mass 0: static).
    b2Body* addBox(float x, float y, float mass) {
        b2BodyDef definition;
        definition.type = mass > 0.0f ? b2_dynamicBody : b2_staticBody;
        definition.position.Set(x, y);
        b2Body* body = world_->physicsWorld->CreateBody(&definition);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        b2FixtureDef fixture;
        fixture.shape = &box;
        fixture.density = mass;
        body->CreateFixture(&fixture);
        return body;
    }
};

TEST_F(ScriptConditionsSightTest, OnScreenBoundsAreStrictAtTheTargetsElevation) {
    cameraOver(0.0f, 0.0f);
    Actor* target = placed(3, ActorObject, 0.0f, 0.0f);
    vmath::Vector3 a, b;
    corners(0.0f, a, b);
    ASSERT_LT(a.x, b.x);
    ASSERT_LT(a.y, b.y);
    const struct {
        const char* what;
        float x, y;
        double m;
        bool expected;
    } cases[] = {
        {"the centre", 0.0f, 0.0f, 0.0, true},
        {"on the left edge", a.x, 0.0f, 0.0, false},
        {"on the left edge with a margin", a.x, 0.0f, 0.01, true},
        {"on the right edge", b.x, 0.0f, 0.0, false},
        {"on the bottom edge", 0.0f, a.y, 0.0, false},
        {"on the top edge", 0.0f, b.y, 0.0, false},
        {"on the top edge with a margin", 0.0f, b.y, 0.01, true},
        {"beyond the margin", b.x + 3.0f, 0.0f, 2.99, false},
        {"within the margin", b.x + 3.0f, 0.0f, 3.01, true},
        {"a negative margin shrinks the screen", 0.0f, 0.0f, -1e6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        target->x = c.x;
        target->y = c.y;
        EXPECT_EQ(condition(10, target, {num(c.m)}), c.expected);
    }
    // Raised by 10 the target is tested on its own plane, where the screen shows less.
    target->fixedElevation = 1;
    target->altitude = 10.0;
    vmath::Vector3 high, highTop;
    corners(-10.0f, high, highTop);
    ASSERT_GT(high.x, a.x);
    target->x = (high.x + a.x) * 0.5f;
    target->y = 0.0f;
    EXPECT_FALSE(condition(10, target, {num(0.0)}));
    target->x = high.x + 0.01f;
    EXPECT_TRUE(condition(10, target, {num(0.0)}));
}

TEST_F(ScriptConditionsSightTest, ThePlayerSeesTheTargetOverAFreeLineOnScreen) {
    cameraOver(0.0f, 0.0f);
    Actor* target = placed(3, ActorObject, 4.0f, 0.0f);
    EXPECT_FALSE(condition(12, target)); // no player
    makePlayer(-4.0f, 0.0f);
    EXPECT_TRUE(condition(12, target));
    addWall(0.0f, -1.0f, 0.0f, 1.0f, true); // a floor edge does not hide it
    EXPECT_TRUE(condition(12, target));
    addWall(0.0f, 5.0f, 0.0f, 7.0f); // beside the line
    EXPECT_TRUE(condition(12, target));
    addWall(1.0f, -1.0f, 1.0f, 1.0f);
    EXPECT_FALSE(condition(12, target));
    // Off screen beyond the margin of 2, with a free line.
    vmath::Vector3 a, b;
    corners(0.0f, a, b);
    Actor* far = placed(4, ActorObject, -4.0f, b.y + 2.5f);
    EXPECT_FALSE(condition(12, far));
    far->y = b.y + 1.5f;
    EXPECT_TRUE(condition(12, far));
}

TEST_F(ScriptConditionsSightTest, TheWayAheadWithoutABodyTakesTheTargetsCollisionFlags) {
    Actor* target = placed(3, ActorObject, 0.0f, 0.0f);
    target->angle = 0.0f; // an angle of 0 looks along +y
    addWall(-5.0f, 3.0f, 5.0f, 3.0f);
    const struct {
        const char* what;
        double d, angle;
        bool collideWalls;
        bool expected;
    } cases[] = {
        {"short of the wall", 2.9, 0.0, true, true},
        {"through the wall", 3.1, 0.0, true, false},
        {"through the wall, not colliding with walls", 3.1, 0.0, false, true},
        {"turned away", 10.0, 90.0, true, true},
        {"turned around", 10.0, 180.0, true, true},
        {"backwards through it", -3.1, 180.0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        target->collideTerrain = c.collideWalls ? 1 : 0;
        EXPECT_EQ(condition(27, target, {num(c.d), num(c.angle)}), c.expected);
    }
    EXPECT_FALSE(condition(27, target, {num(std::numeric_limits<double>::quiet_NaN()), num(0.0)}));
    target->angle = static_cast<float>(M_PI); // the facing turns the way
    target->collideTerrain = 1;
    EXPECT_TRUE(condition(27, target, {num(3.1), num(0.0)}));
    EXPECT_FALSE(condition(27, target, {num(3.1), num(180.0)}));
}

TEST_F(ScriptConditionsSightTest, TheWayAheadWithABodyIsOnePhysicsRay) {
    Actor* target = placed(3, ActorObject, 0.0f, 0.0f);
    target->makeCircleShape(0.5f, 0.5f);
    ActorRecreatePhysics(target);
    ASSERT_NE(target->getBody(), nullptr);
    addWall(-5.0f, 3.0f, 5.0f, 3.0f); // walls of the index are not asked
    EXPECT_TRUE(condition(27, target, {num(10.0), num(0.0)}));
    b2Body* rock = addBox(0.0f, 5.0f, 0.0f); // static
    EXPECT_FALSE(condition(27, target, {num(10.0), num(0.0)}));
    EXPECT_TRUE(condition(27, target, {num(4.0), num(0.0)})); // short of it
    world_->physicsWorld->DestroyBody(rock);
    b2Body* crate = addBox(-5.0f, 0.0f, 2.0f); // movable with a mass
    EXPECT_FALSE(condition(27, target, {num(10.0), num(90.0)}));
    EXPECT_TRUE(condition(27, target, {num(10.0), num(-90.0)}));
    world_->physicsWorld->DestroyBody(crate);
    EXPECT_TRUE(condition(27, target, {num(10.0), num(90.0)}));
    // No ray of no length and none to a point that is not a number: Box2D takes neither.
    EXPECT_TRUE(condition(27, target, {num(0.0), num(0.0)}));
    const double infinity = std::numeric_limits<double>::infinity();
    for (const double d : {infinity, -infinity, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(d);
        EXPECT_FALSE(condition(27, target, {num(d), num(0.0)}));
        EXPECT_FALSE(condition(27, target, {num(1.0), num(d)}));
    }
    target->angle = static_cast<float>(infinity);
    EXPECT_FALSE(condition(27, target, {num(1.0), num(0.0)}));
}

TEST_F(ScriptConditionsSightTest, StandingInsideAnOutlineCountsCrossingsWithoutTheClosingEdge) {
    const std::vector<vmath::Vector2> square{{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    std::vector<vmath::Vector2> closed = square;
    closed.push_back(square.front());
    Actor* open = placed(3, ActorObject, 0.0f, 0.0f);
    addOutlinePart(open, 1, square, 10.0f, 0.0f);
    Actor* shut = placed(4, ActorObject, 0.0f, 0.0f);
    addOutlinePart(shut, 1, {{0.0f, 0.0f}}, 30.0f, 0.0f); // one vertex: skipped
    addOutlinePart(shut, 2, closed, 30.0f, 0.0f);
    Actor* visitor = placed(5, ActorObject, 0.0f, 0.0f);
    const struct {
        const char* what;
        Actor* target;
        float x, y;
        bool expected;
    } cases[] = {
        {"inside", open, 10.0f, 0.0f, true},
        {"right of it", open, 12.0f, 0.0f, false},
        {"left of it: the closing edge is not tested", open, 8.0f, 0.0f, true},
        {"above it", open, 10.0f, 2.0f, false},
        {"beyond twice the radius", open, 7.0f, 0.0f, false},
        {"inside a closed outline", shut, 30.5f, 0.5f, true},
        {"left of a closed outline", shut, 28.0f, 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        visitor->x = c.x;
        visitor->y = c.y;
        EXPECT_EQ(condition(96, c.target, {num(5)}), c.expected);
    }
    EXPECT_FALSE(condition(96, open, {num(99)})); // no such actor
    EXPECT_FALSE(condition(95, open));            // no player
    makePlayer(10.5f, 0.0f);
    EXPECT_TRUE(condition(95, open));
    EXPECT_TRUE(condition(96, open, {num(-1)}));
    EXPECT_FALSE(condition(95, shut));
}

} // namespace
} // namespace catalogtest

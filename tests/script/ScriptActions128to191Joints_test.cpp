// Actions 128-191 on joints: two records per joint (the flag on the lower id), anchors and
// angles from Box2D's set-ups, the caller as the other actor for -1, links added once,
// welds removed from both sides, and real Box2D joints after the rebuilds.
#include <box2d/box2d.h>

#include <cmath>

#include "ScriptActions128to191Fixture.h"

namespace catalogtest {
namespace {

class JointActions128 : public Actions128to191 {
protected:
    void SetUp() override {
        Actions128to191::SetUp();
        low = bodied(3, 0.0f, 0.0f);
        high = bodied(8, 4.0f, 2.0f);
        caller = bodied(5, -2.0f, 0.0f);
    }
    static int32_t liveJoints(const Actor& actor) {
        int32_t count = 0;
        for (const b2JointEdge* edge = actor.body->GetJointList(); edge; edge = edge->next) ++count;
        return count;
    }
    Actor* low = nullptr;
    Actor* high = nullptr;
    Actor* caller = nullptr;
};

TEST_F(JointActions128, DistanceJointRecordsOnBothSidesWithClampedLength) {
    ASSERT_NE(low->body, nullptr);
    action(137, low, {num(250.0), num(-5000.0), num(8)}, caller);
    const std::vector<ActorJoint> held = records(*high, JointDistance);
    const std::vector<ActorJoint> mirrored = records(*low, JointDistance);
    ASSERT_EQ(held.size(), 1u);
    ASSERT_EQ(mirrored.size(), 1u);
    EXPECT_EQ(held[0].partnerId, 3);
    EXPECT_EQ(held[0].builtByPartner, 0);
    EXPECT_EQ(mirrored[0].partnerId, 8);
    EXPECT_EQ(mirrored[0].builtByPartner, 1);
    for (const ActorJoint& record : {held[0], mirrored[0]}) {
        EXPECT_EQ(record.lengthOrAngle, 100.0f); // the clamped length, not the measured one
        EXPECT_EQ(record.frequency, -1000.0f);
        // Each actor's own position: the origin of its own body.
        EXPECT_NEAR(record.anchorAX, 0.0f, 1e-6f);
        EXPECT_NEAR(record.anchorAY, 0.0f, 1e-6f);
        EXPECT_NEAR(record.anchorBX, 0.0f, 1e-6f);
        EXPECT_NEAR(record.anchorBY, 0.0f, 1e-6f);
    }
    ASSERT_NE(high->body, nullptr);
    EXPECT_EQ(liveJoints(*high), 1);
    EXPECT_EQ(liveJoints(*low), 1);
}

TEST_F(JointActions128, DistanceJointToTheCallerAndRefusals) {
    action(137, low, {num(3.0), num(2.0), num(-1)}, caller);
    ASSERT_EQ(records(*caller, JointDistance).size(), 1u);
    EXPECT_EQ(records(*caller, JointDistance)[0].partnerId, 3); // the caller (5) is the higher id

    Actor* plain = placed(12, ActorObject, 9.0f, 9.0f); // no body
    action(137, plain, {num(3.0), num(2.0), num(3)}, caller);
    EXPECT_EQ(getScriptParameterCursor(), 2); // the id is not read without a body
    EXPECT_TRUE(plain->joints.empty());

    action(137, high, {num(3.0), num(2.0), num(8)}, caller); // itself
    action(137, high, {num(3.0), num(2.0), num(40)}, caller); // nobody
    action(137, high, {num(3.0), num(2.0), num(3)});          // no caller
    EXPECT_TRUE(high->joints.empty());
}

TEST_F(JointActions128, NoCollisionLinkAddedOnce) {
    action(142, low, {num(8)});
    action(142, low, {num(8)});
    action(142, high, {num(3)});
    EXPECT_EQ(records(*low, JointNoCollision).size(), 1u);
    ASSERT_EQ(records(*high, JointNoCollision).size(), 1u);
    EXPECT_EQ(records(*high, JointNoCollision)[0].builtByPartner, 0);
    action(142, low, {num(3)}); // itself
    EXPECT_EQ(records(*low, JointNoCollision).size(), 1u);
}

TEST_F(JointActions128, RotateJointAnchorsByModeAndOffset) {
    high->setAngle(0.5f);
    ActorRecreatePhysics(high);
    struct Case {
        int32_t mode;
        float worldX, worldY; // the anchor point; NAN: no set-up
    };
    const Case cases[] = {{0, 2.0f, 1.0f}, {1, 0.0f, 0.0f}, {2, 4.0f, 2.0f}, {7, NAN, NAN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        low->removeJointsExcept(-1);
        high->removeJointsExcept(-1);
        action(161, low, {num(30.0), num(8), num(c.mode)}, caller);
        const std::vector<ActorJoint> held = records(*high, JointRevolute);
        ASSERT_EQ(held.size(), 1u);
        ASSERT_EQ(records(*low, JointRevolute).size(), 1u);
        const float offset = static_cast<float>(30.0 * 0.017453293005625408);
        if (std::isnan(c.worldX)) {
            EXPECT_EQ(held[0].anchorAX, 0.0f);
            EXPECT_EQ(held[0].anchorBX, 0.0f);
            EXPECT_FLOAT_EQ(held[0].lengthOrAngle, offset);
            continue;
        }
        // The higher id's body comes first.
        const b2Vec2 localA = high->body->GetLocalPoint(b2Vec2(c.worldX, c.worldY));
        const b2Vec2 localB = low->body->GetLocalPoint(b2Vec2(c.worldX, c.worldY));
        EXPECT_NEAR(held[0].anchorAX, localA.x, 1e-5f);
        EXPECT_NEAR(held[0].anchorAY, localA.y, 1e-5f);
        EXPECT_NEAR(held[0].anchorBX, localB.x, 1e-5f);
        EXPECT_NEAR(held[0].anchorBY, localB.y, 1e-5f);
        EXPECT_NEAR(held[0].lengthOrAngle, -0.5f + offset, 1e-6f);
        EXPECT_EQ(held[0].lowerAngle, 0.0f);
        EXPECT_EQ(held[0].springAngle, 0.0f);
    }
}

TEST_F(JointActions128, WeldAtTheMidpointAndRemovalFromBothSides) {
    action(180, low, {num(8)}, caller);
    const std::vector<ActorJoint> held = records(*high, JointWeld);
    ASSERT_EQ(held.size(), 1u);
    const b2Vec2 localA = high->body->GetLocalPoint(b2Vec2(2.0f, 1.0f));
    EXPECT_NEAR(held[0].anchorAX, localA.x, 1e-5f);
    EXPECT_NEAR(held[0].anchorAY, localA.y, 1e-5f);
    EXPECT_EQ(liveJoints(*high), 1);
    action(142, low, {num(8)});
    action(180, caller, {num(3)}, high); // a second weld of the target, held by the caller

    action(181, low);
    EXPECT_TRUE(records(*low, JointWeld).empty());
    EXPECT_TRUE(records(*high, JointWeld).empty());
    EXPECT_TRUE(records(*caller, JointWeld).empty());
    EXPECT_EQ(records(*high, JointNoCollision).size(), 1u); // other kinds stay
}

} // namespace
} // namespace catalogtest
